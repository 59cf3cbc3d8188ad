/*
 * Checks formula nodes on their own, without any rewriting: their answers as plain expressions,
 * their exact text, the walks for atoms and next operators, and visitor dispatch. Small helpers
 * build the formulas, and an atom comes with its probe, the predicate object, so that a test can
 * compare identities and count evaluations. The dispatch test uses a visitor that notes which
 * operation was called and how many references the node had at that moment.
 */
#include "model/mitl_expr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/exceptions.h"
#include "model/mitl_test_support.h"

namespace {

using namespace mitl_test;

TEST(MitlExpr, AsAnExpressionAFormulaDoesNothing) {
  Network n;
  const Atom p = bitAtom("p", 0, 0);
  ObjectRef<MitlExpr> f = until(p.formula, p.formula, 0, 10);
  // Only `f` owns the until node; the atom used for both operands has its own count.
  EXPECT_EQ(f->refCount(), 1);
  {
    // The inner scope ends the life of `negated`, so the count can be seen to rise to 2 and fall
    // back to 1.
    ObjectRef<Expression> negated = f->negate();
    EXPECT_EQ(negated.get(), f.get());
    EXPECT_EQ(f->refCount(), 2);
  }
  EXPECT_EQ(f->refCount(), 1);
  n.setCells(1, 0);
  EXPECT_EQ(f->evaluate(*n.state), 0);
  EXPECT_EQ(p.formula->evaluate(*n.state), 0);
  // With no evaluation counted, the zeros above come from the formula nodes themselves and not
  // from a predicate that happened to be false.
  EXPECT_EQ(p.probe->evaluations, 0);
  try {
    f->getReads();
    FAIL() << "getReads must throw";
  } catch (const Bug& e) {
    EXPECT_STREQ(e.what(), "getReads should not be called on MitlExpressions");
  }
  // The predicate is checked while the base class is being built, so no atom without one can
  // exist.
  EXPECT_THROW(MitlAtom(nullptr, identifier("p")), Bug);
  // The atom takes its flags from the predicate.
  EXPECT_TRUE(p.formula->isTrivial());
  EXPECT_TRUE(p.formula->isConvex());
  EXPECT_FALSE(p.formula->usesFloatingPoint());
}

TEST(MitlExpr, PrintsEveryClass) {
  const Atom p = bitAtom("p", 0, 0);
  const Atom q = bitAtom("q", 0, 1);
  struct Case {
    const char* name;
    ObjectRef<MitlExpr> formula;
    const char* printed;
  };
  // The backslashes are escaped here: "(p/\\q)" is the text (p/\q). The nested case shows that
  // each compound node adds its own pair of parentheses and an atom adds none.
  const Case cases[] = {
      {"atom", p.formula, "p"},
      {"true", ObjectRef<MitlExpr>(new MitlTrue), "(true)"},
      {"false", ObjectRef<MitlExpr>(new MitlFalse), "(false)"},
      {"conjunction", conj(p.formula, q.formula), "(p/\\q)"},
      {"disjunction", disj(p.formula, q.formula), "(p\\/q)"},
      {"next", next(p.formula), "(X p)"},
      {"until", until(p.formula, q.formula, 0, 10), "(pU[0;10]q)"},
      {"release", release(p.formula, q.formula, 2.5, 7), "(pR[2.5;7]q)"},
      {"strict until", ObjectRef<MitlExpr>(new MitlUntil(p.formula, q.formula, 1, 1, 2)),
       "(pU[1;2]*q)"},
      {"nested", disj(conj(p.formula, q.formula), next(until(q.formula, p.formula, 0, 1))),
       "((p/\\q)\\/(X (qU[0;1]p)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(c.formula), c.printed);
  }
  // Bounds follow the stream's number formatting.
  std::ostringstream fixed;
  // Fixed notation with one digit turns the bounds 0 and 10 into 0.0 and 10.0, which shows that
  // print leaves the stream's settings in force.
  fixed << std::fixed;
  fixed.precision(1);
  until(p.formula, q.formula, 0, 10)->print(fixed);
  EXPECT_EQ(fixed.str(), "(pU[0.0;10.0]q)");
}

TEST(MitlExpr, QuantifiersPrintTheirInstancesNotTheirBody) {
  Network n;
  ObjectRef<Variable> v(n.net.a);
  const Atom p = bitAtom("p", 0, 0);
  const Atom q = bitAtom("q", 0, 1);
  ObjectRef<MitlQuantifier> exists(new MitlExists(v, p.formula, 0));
  ObjectRef<MitlQuantifier> forall(new MitlForall(v, p.formula, 0));
  // The body p does not appear, because only instances are printed and there are none yet. An
  // empty list alone does not decide the node either, as the next four checks show.
  EXPECT_EQ(text(exists), "(=");
  EXPECT_EQ(text(forall), "(=");
  EXPECT_FALSE(exists->isTrue());
  EXPECT_FALSE(exists->isFalse());
  EXPECT_FALSE(forall->isTrue());
  EXPECT_FALSE(forall->isFalse());

  exists->addSubscript(3, p.formula);
  exists->addSubscript(5, q.formula);
  // A null formula still takes a place in both lists, so id 6 stays paired with it and it prints
  // as (NULL).
  exists->addSubscript(6, nullptr);
  EXPECT_TRUE(exists->isInstantiated());
  EXPECT_EQ(text(exists), "(p||q||(NULL)||=");
  EXPECT_EQ(exists->getInstanceIds(), (std::vector<int32_t>{3, 5, 6}));
  forall->addSubscript(1, q.formula);
  EXPECT_EQ(text(forall), "(q&&=");

  // Instantiated with no instance left: exists is false, forall is true and prints a line.
  ObjectRef<MitlQuantifier> emptyExists(new MitlExists(v, p.formula, 0));
  ObjectRef<MitlQuantifier> emptyForall(new MitlForall(v, p.formula, 0));
  // Marking the node without adding a subscript is how "no live instance" is expressed; this is
  // what separates these two nodes from the undecided ones above.
  emptyExists->setInstantiated();
  emptyForall->setInstantiated();
  EXPECT_TRUE(emptyExists->isFalse());
  EXPECT_FALSE(emptyExists->isTrue());
  EXPECT_TRUE(emptyForall->isTrue());
  EXPECT_FALSE(emptyForall->isFalse());
  // The newline is part of the text of a decided forall and has to be matched too.
  EXPECT_EQ(text(emptyForall), "(true)\n");
}

TEST(MitlExpr, ContainsNextAndCollectAtomsWalkLeftFirst) {
  Network n;
  ObjectRef<Variable> v(n.net.a);
  const Atom a = bitAtom("a", 0, 0);
  const Atom b = bitAtom("b", 0, 1);
  // The next operator sits on the right here and on the left in the following line, so both
  // operands are proven to be searched.
  EXPECT_TRUE(until(a.formula, next(b.formula), 0, 1)->containsNext());
  EXPECT_TRUE(release(next(a.formula), b.formula, 0, 1)->containsNext());
  EXPECT_FALSE(until(a.formula, b.formula, 0, 1)->containsNext());
  EXPECT_FALSE(a.formula->containsNext());
  EXPECT_FALSE(ObjectRef<MitlExpr>(new MitlTrue)->containsNext());
  // The body holds a next, and later an instance does too, yet the answer stays false both times
  // because quantifiers are not searched.
  ObjectRef<MitlQuantifier> exists(new MitlExists(v, next(a.formula), 0));
  EXPECT_FALSE(exists->containsNext());
  exists->addSubscript(1, next(a.formula));
  EXPECT_FALSE(exists->containsNext());

  std::vector<ObjectRef<Expression>> atoms;
  // The atom a is used under the conjunction and again under the next, so it is collected twice:
  // a, b, a. Comparing pointers shows that the predicates themselves are returned, not copies.
  disj(conj(a.formula, b.formula), next(a.formula))->collectAtoms(atoms);
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[0].get(), a.probe.get());
  EXPECT_EQ(atoms[1].get(), b.probe.get());
  EXPECT_EQ(atoms[2].get(), a.probe.get());
  atoms.clear();
  // This quantifier has an instance with an atom under a next, so the empty result shows that
  // instances are skipped, not that none exist.
  exists->collectAtoms(atoms);
  ObjectRef<MitlExpr>(new MitlFalse)->collectAtoms(atoms);
  EXPECT_TRUE(atoms.empty());
}

// Records which visit operation each node reaches and the reference count during the visit.
class RecordingVisitor : public MitlVisitor {
 public:
  // The destructor of the interface is protected and not virtual, so deletion through a base
  // pointer can start at this class but not at MitlVisitor.
  virtual ~RecordingVisitor() = default;

  // Each operation passes its own fixed name, so a node sent to the wrong one shows up as a
  // different string.
  void visitMitlConj(const ObjectRef<MitlExpr>& n) override { record("conj", n); }
  void visitMitlDisj(const ObjectRef<MitlExpr>& n) override { record("disj", n); }
  void visitMitlUntil(const ObjectRef<MitlExpr>& n) override { record("until", n); }
  void visitMitlRelease(const ObjectRef<MitlExpr>& n) override { record("release", n); }
  void visitMitlAtom(const ObjectRef<MitlExpr>& n) override { record("atom", n); }
  void visitMitlNext(const ObjectRef<MitlExpr>& n) override { record("next", n); }
  void visitMitlTrue(const ObjectRef<MitlExpr>& n) override { record("true", n); }
  void visitMitlFalse(const ObjectRef<MitlExpr>& n) override { record("false", n); }
  void visitMitlExists(const ObjectRef<MitlExpr>& n) override { record("exists", n); }
  void visitMitlForall(const ObjectRef<MitlExpr>& n) override { record("forall", n); }

  // Keeps only the latest visit, so the table test below takes a new visitor for each case.
  std::string visited;
  int32_t countDuringVisit = 0;
  // When set, the visit drops this (the caller's only) reference to the node.
  ObjectRef<MitlExpr>* dropDuringVisit = nullptr;

 private:
  void record(const char* name, const ObjectRef<MitlExpr>& node) {
    visited = name;
    // The drop must come before the count is read. `node` refers to the reference held by accept,
    // not to the caller's, so it is still valid after the caller's is reset.
    if (dropDuringVisit != nullptr) dropDuringVisit->reset();
    countDuringVisit = node->refCount();
  }
};

TEST(MitlExpr, AcceptDispatchesByClassAndHoldsTheNode) {
  Network n;
  ObjectRef<Variable> v(n.net.a);
  const Atom p = bitAtom("p", 0, 0);
  struct Case {
    ObjectRef<MitlExpr> formula;
    const char* visit;
  };
  // The operands are plain atoms, but the recorded name is that of the outer node, because accept
  // does not descend; walking further is left to the visitor.
  const Case cases[] = {
      {conj(p.formula, p.formula), "conj"},
      {disj(p.formula, p.formula), "disj"},
      {until(p.formula, p.formula, 0, 1), "until"},
      {release(p.formula, p.formula, 0, 1), "release"},
      {p.formula, "atom"},
      {next(p.formula), "next"},
      {ObjectRef<MitlExpr>(new MitlTrue), "true"},
      {ObjectRef<MitlExpr>(new MitlFalse), "false"},
      {ObjectRef<MitlExpr>(new MitlExists(v, p.formula, 0)), "exists"},
      {ObjectRef<MitlExpr>(new MitlForall(v, p.formula, 0)), "forall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visit);
    RecordingVisitor visitor;
    c.formula->accept(visitor);
    EXPECT_EQ(visitor.visited, c.visit);
  }
  // The visit holds its own reference: dropping the caller's one inside does not destroy the node.
  ObjectRef<MitlExpr> only = until(p.formula, p.formula, 0, 1);
  // `only` becomes null in the middle of the call, so the node is reached through a raw pointer.
  // It is destroyed when accept returns, and `raw` must not be used after that.
  MitlExpr* raw = only.get();
  RecordingVisitor visitor;
  visitor.dropDuringVisit = &only;
  raw->accept(visitor);
  // During the visit there are at first two references, `only` and the one held by accept.
  // Dropping `only` leaves 1, so the node outlives its last outside owner until the visit ends.
  EXPECT_EQ(visitor.countDuringVisit, 1);
  EXPECT_TRUE(only.isNull());
}

}  // namespace
