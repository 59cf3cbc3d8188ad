#include "smc/mitl_rewriting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/exceptions.h"
#include "model/mitl_test_support.h"

namespace {

using namespace mitl_test;

const MitlBounded& bounded(const ObjectRef<MitlExpr>& f) {
  const auto* b = dynamic_cast<const MitlBounded*>(f.get());
  if (b == nullptr) throw std::logic_error("not an until or release: " + text(f));
  return *b;
}

TEST(Alterator, UntilWindowsMoveWithTheElapsedTime) {
  Network n;
  Alterator alterator;
  const Atom a = bitAtom("a", 0, 0);
  const Atom b = bitAtom("b", 0, 1);
  n.setCells(1, 0);  // a holds, b does not

  ObjectRef<MitlExpr> r = alterator.alter(until(a.formula, b.formula, 0, 10), *n.state, 3);
  ASSERT_NE(dynamic_cast<MitlUntil*>(r.get()), nullptr);
  EXPECT_EQ(bounded(r).getLower(), 0);
  EXPECT_EQ(bounded(r).getUpper(), 7);
  EXPECT_EQ(bounded(r).getLeft(), a.formula);
  EXPECT_EQ(bounded(r).getRight(), b.formula);

  r = alterator.alter(until(a.formula, b.formula, 4, 20), *n.state, 3);
  EXPECT_EQ(text(r), "(aU[1;17]b)");
  r = alterator.alter(r, *n.state, 3);
  EXPECT_EQ(text(r), "(aU[0;14]b)");
  EXPECT_EQ(bounded(r).getStrict(), 0);

  // Window [0, 5] closes before the next state: b decides now.
  EXPECT_TRUE(alterator.alter(until(a.formula, b.formula, 0, 5), *n.state, 10)->isFalse());
  n.setCells(2, 0);
  EXPECT_TRUE(alterator.alter(until(a.formula, b.formula, 0, 5), *n.state, 10)->isTrue());
}

TEST(Alterator, AWindowBetweenTwoStatesFailsAnUntilButAsksBOfARelease) {
  Network n;
  Alterator alterator;
  const Atom a = bitAtom("a", 0, 0);
  const Atom b = bitAtom("b", 0, 1);
  n.setCells(3, 0);
  EXPECT_TRUE(alterator.alter(until(a.formula, b.formula, 2, 5), *n.state, 10)->isFalse());
  EXPECT_EQ(a.probe->evaluations + b.probe->evaluations, 0);
  EXPECT_TRUE(alterator.alter(release(a.formula, b.formula, 2, 5), *n.state, 10)->isTrue());
  n.setCells(1, 0);
  EXPECT_TRUE(alterator.alter(release(a.formula, b.formula, 2, 5), *n.state, 10)->isFalse());
  EXPECT_EQ(a.probe->evaluations, 0);

  // Before its window a release asks nothing, even when a holds.
  ObjectRef<MitlExpr> r = alterator.alter(release(a.formula, b.formula, 4, 20), *n.state, 3);
  EXPECT_EQ(text(r), "(aR[1;17]b)");
  EXPECT_EQ(a.probe->evaluations + b.probe->evaluations, 2);
  // Inside the window: b now, and a or the rest of the window.
  n.setCells(2, 0);  // b holds, a does not
  r = alterator.alter(release(a.formula, b.formula, 0, 20), *n.state, 3);
  EXPECT_EQ(text(r), "(aR[0;17]b)");
  n.setCells(3, 0);
  EXPECT_TRUE(alterator.alter(release(a.formula, b.formula, 0, 20), *n.state, 3)->isTrue());
}

TEST(Alterator, NextConjunctionAndDisjunction) {
  Network n;
  Alterator alterator;
  const Atom a = bitAtom("a", 0, 0);
  const Atom b = bitAtom("b", 0, 1);
  n.setCells(3, 0);
  EXPECT_EQ(alterator.alter(next(a.formula), *n.state, 1), a.formula);
  EXPECT_EQ(a.probe->evaluations, 0);

  struct Case {
    int32_t cells;
    bool conjunction, disjunction;
  };
  const Case cases[] = {{3, true, true}, {1, false, true}, {2, false, true}, {0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    n.setCells(c.cells, 0);
    const int before = a.probe->evaluations + b.probe->evaluations;
    ObjectRef<MitlExpr> r = alterator.alter(conj(a.formula, b.formula), *n.state, 1);
    EXPECT_EQ(r->isTrue(), c.conjunction);
    EXPECT_EQ(r->isFalse(), !c.conjunction);
    EXPECT_TRUE(r->isTrivial());
    r = alterator.alter(disj(a.formula, b.formula), *n.state, 1);
    EXPECT_EQ(r->isTrue(), c.disjunction);
    // Both sides are evaluated every time.
    EXPECT_EQ(a.probe->evaluations + b.probe->evaluations, before + 4);
  }
  // One side decided, the other pending: the pending side is the result.
  n.setCells(1, 0);
  const ObjectRef<MitlExpr> pending = next(b.formula);
  EXPECT_EQ(alterator.alter(conj(a.formula, pending), *n.state, 1), b.formula);
  n.setCells(0, 0);
  EXPECT_EQ(alterator.alter(disj(a.formula, pending), *n.state, 1), b.formula);
  EXPECT_EQ(text(alterator.alter(conj(next(a.formula), pending), *n.state, 1)), "(a/\\b)");
  // Constants stay constants.
  EXPECT_TRUE(alterator.alter(ObjectRef<MitlExpr>(new MitlTrue), *n.state, 1)->isTrue());
  EXPECT_TRUE(alterator.alter(ObjectRef<MitlExpr>(new MitlFalse), *n.state, 1)->isFalse());
}

TEST(Alterator, EvaluationErrorsPassThrough) {
  Network n;
  Alterator alterator;
  const Atom bad = atom("bad", [](PublicState&) -> int32_t {
    throw CannotEvaluateExpression("Division by zero", QELT::position_t());
  });
  EXPECT_THROW(alterator.alter(conj(bad.formula, bad.formula), *n.state, 1),
               CannotEvaluateExpression);
}

// Instances 3, 5 and 7 of dynamic template 0 are alive; the bound variable is a (cell 0).
struct QuantifierFixture {
  QuantifierFixture() : v(n.net.a) {
    table = std::make_shared<InstanceTable>(2);
    (*table)[0].numbers = {3, 5, 7};
    n.state->setInstances(table);
  }
  Network n;
  ObjectRef<Variable> v;
  std::shared_ptr<InstanceTable> table;
};

TEST(Alterator, QuantifiersOverNoInstanceAreDecidedAtOnce) {
  Network n;
  Alterator alterator;
  ObjectRef<Variable> v(n.net.a);
  const Atom p = bitAtom("p", 1, 0);
  // No instance table at all, then an empty record.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ObjectRef<MitlExpr> exists(new MitlExists(v, p.formula, 0));
    ObjectRef<MitlExpr> forall(new MitlForall(v, p.formula, 0));
    EXPECT_TRUE(alterator.alter(exists, *n.state, 1)->isFalse());
    EXPECT_TRUE(alterator.alter(forall, *n.state, 1)->isTrue());
    n.state->setInstances(std::make_shared<InstanceTable>(1));
  }
  ObjectRef<MitlExpr> unknown(new MitlExists(v, p.formula, 4));
  EXPECT_THROW(alterator.alter(unknown, *n.state, 1), Bug);
  EXPECT_EQ(p.probe->evaluations, 0);
}

TEST(Alterator, ExistsKeepsTheUndecidedInstancesAndRewritesThemInPlace) {
  QuantifierFixture f;
  Alterator alterator;
  std::vector<int32_t> seen;
  const Atom isFive =
      atom("isFive", [](PublicState& s) { return std::as_const(s).integers()[0] == 5 ? 1 : 0; });
  const Atom q = atom("q", [&seen](PublicState& s) {
    seen.push_back(std::as_const(s).integers()[0]);
    return std::as_const(s).integers()[1];
  });
  // Instances 3 and 7 give false, instance 5 leaves "next q" pending.
  ObjectRef<MitlExpr> exists(new MitlExists(f.v, conj(isFive.formula, next(q.formula)), 0));
  ObjectRef<MitlExpr> r = alterator.alter(exists, *f.n.state, 1);
  auto* node = dynamic_cast<MitlExists*>(r.get());
  ASSERT_NE(node, nullptr);
  EXPECT_NE(r, exists);
  EXPECT_TRUE(node->isInstantiated());
  EXPECT_EQ(node->getInstanceIds(), std::vector<int32_t>{5});
  ASSERT_EQ(node->getInstanceFormulas().size(), 1u);
  EXPECT_EQ(node->getInstanceFormulas()[0], q.formula);
  EXPECT_EQ(isFive.probe->evaluations, 3);
  EXPECT_EQ(text(r), "(q||=");
  EXPECT_EQ(DepthCalculator().calculate(r), 2);
  EXPECT_EQ(TermCalculator().calculate(r), 1);
  // The compiled node is untouched.
  EXPECT_FALSE(static_cast<MitlQuantifier&>(*exists).isInstantiated());

  // The next step looks only at instance 5, and rewrites the node in place.
  f.n.state->integers()[1] = 0;
  ObjectRef<MitlExpr> again = alterator.alter(r, *f.n.state, 1);
  EXPECT_EQ(seen, std::vector<int32_t>{5});
  EXPECT_EQ(again, r);
  EXPECT_TRUE(again->isFalse());
  EXPECT_TRUE(node->getInstanceIds().empty());
  EXPECT_EQ(isFive.probe->evaluations, 3);
}

TEST(Alterator, ForallIsTheDual) {
  QuantifierFixture f;
  Alterator alterator;
  const Atom notFive =
      atom("notFive", [](PublicState& s) { return std::as_const(s).integers()[0] != 5 ? 1 : 0; });
  const Atom q = bitAtom("q", 1, 0);
  // Instances 3 and 7 are true at once and dropped; 5 leaves "next q" pending.
  ObjectRef<MitlExpr> forall(new MitlForall(f.v, disj(notFive.formula, next(q.formula)), 0));
  ObjectRef<MitlExpr> r = alterator.alter(forall, *f.n.state, 1);
  auto* node = dynamic_cast<MitlForall*>(r.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getInstanceIds(), std::vector<int32_t>{5});
  EXPECT_EQ(text(r), "(q&&=");
  f.n.state->integers()[1] = 1;
  EXPECT_TRUE(alterator.alter(r, *f.n.state, 1)->isTrue());
  EXPECT_EQ(text(r), "(true)\n");

  // A false instance decides the whole quantifier.
  const Atom never = atom("never", [](PublicState&) { return 0; });
  ObjectRef<MitlExpr> all(new MitlForall(f.v, never.formula, 0));
  EXPECT_TRUE(alterator.alter(all, *f.n.state, 1)->isFalse());
  EXPECT_EQ(never.probe->evaluations, 1);
}

TEST(Alterator, DroppingInstancesKeepsTheOrderOfTheOthers) {
  QuantifierFixture f;
  const Atom p = bitAtom("p", 0, 0);
  MitlExists node(f.v, p.formula, 0);
  for (int32_t id = 0; id < 6; ++id) node.addSubscript(id * 10, p.formula);
  Alterator::dropInstances(node, {0, 2, 5});
  EXPECT_EQ(node.getInstanceIds(), (std::vector<int32_t>{10, 30, 40}));
  EXPECT_EQ(node.getInstanceFormulas().size(), 3u);
}

TEST(MitlMeasures, DepthAndTerminals) {
  QuantifierFixture f;
  const Atom a = bitAtom("a", 0, 0);
  const Atom b = bitAtom("b", 0, 1);
  const Atom c = bitAtom("c", 0, 2);
  DepthCalculator depth;
  TermCalculator terms;
  const ObjectRef<MitlExpr> abc = disj(conj(a.formula, b.formula), c.formula);
  EXPECT_EQ(depth.calculate(abc), 3);
  EXPECT_EQ(terms.calculate(abc), 3);
  EXPECT_EQ(depth.calculate(next(abc)), 1);
  EXPECT_EQ(terms.calculate(next(abc)), 3);
  EXPECT_EQ(depth.calculate(until(a.formula, abc, 0, 1)), 4);
  EXPECT_EQ(terms.calculate(release(abc, abc, 0, 1)), 6);

  MitlExists* raw = new MitlExists(f.v, abc, 0);
  ObjectRef<MitlExpr> exists(raw);
  EXPECT_EQ(depth.calculate(exists), 3);
  EXPECT_EQ(terms.calculate(exists), 3);
  raw->setInstantiated();
  EXPECT_EQ(depth.calculate(exists), 1);
  EXPECT_EQ(terms.calculate(exists), 0);
  raw->addSubscript(1, abc);                         // depth 3 + 0
  raw->addSubscript(2, a.formula);                   // depth 1 + 1
  raw->addSubscript(3, conj(a.formula, b.formula));  // depth 2 + 2
  EXPECT_EQ(depth.calculate(exists), 5);
  EXPECT_EQ(terms.calculate(exists), 6);
}

// --- Rewriting against a direct reading of the formulas on finite timed traces -----------------

// Kleene's three truth values: a trace may end before a next operator is answered.
enum class Tri { False, True, Unknown };

Tri triAnd(Tri x, Tri y) {
  if (x == Tri::False || y == Tri::False) return Tri::False;
  if (x == Tri::True && y == Tri::True) return Tri::True;
  return Tri::Unknown;
}
Tri triOr(Tri x, Tri y) {
  if (x == Tri::True || y == Tri::True) return Tri::True;
  if (x == Tri::False && y == Tri::False) return Tri::False;
  return Tri::Unknown;
}

struct Node {
  enum Kind { Atom, Conj, Disj, Next, Until, Release } kind;
  int atom = 0;
  double lo = 0, hi = 0;
  std::vector<std::shared_ptr<Node>> children;
};

// Observed states: the value of cell 0 (atoms are its bits) and the time at which each is entered.
struct Trace {
  std::vector<int32_t> cells;
  std::vector<double> times;
  std::vector<double> delays;  // the last one closes every window
};

Tri evaluate(const Node& f, const Trace& t, size_t i) {
  const size_t n = t.cells.size();
  if (i >= n) return Tri::Unknown;
  const auto sub = [&](int c, size_t k) { return evaluate(*f.children[c], t, k); };
  // Observed states at a distance in [lo, hi] from state i.
  std::vector<size_t> window;
  for (size_t k = i; k < n; ++k) {
    const double distance = t.times[k] - t.times[i];
    if (distance >= f.lo && distance <= f.hi) window.push_back(k);
  }
  switch (f.kind) {
    case Node::Atom: return (t.cells[i] >> f.atom) & 1 ? Tri::True : Tri::False;
    case Node::Conj: return triAnd(sub(0, i), sub(1, i));
    case Node::Disj: return triOr(sub(0, i), sub(1, i));
    case Node::Next: return sub(0, i + 1);
    case Node::Until: {
      // b at some state of the window, a at every state before it.
      Tri any = Tri::False;
      for (size_t k : window) {
        Tri here = sub(1, k);
        for (size_t j = i; j < k; ++j) here = triAnd(here, sub(0, j));
        any = triOr(any, here);
      }
      return any;
    }
    case Node::Release: {
      if (window.empty()) {
        // The window falls between two observed states: b is asked of the last one before it.
        size_t last = i;
        while (last + 1 < n && t.times[last + 1] - t.times[i] < f.lo) ++last;
        return sub(1, last);
      }
      // b at every state of the window until a has held at an earlier state of the window.
      Tri all = Tri::True;
      for (size_t k : window) {
        Tri here = sub(1, k);
        for (size_t j : window) {
          if (j < k) here = triOr(here, sub(0, j));
        }
        all = triAnd(all, here);
      }
      return all;
    }
  }
  return Tri::Unknown;
}

// The atoms p0 .. p3 the random formulas read: one bit of cell 0 each.
std::vector<Atom> randomFormulaAtoms() {
  std::vector<Atom> atoms;
  for (uint32_t bit = 0; bit < 4; ++bit)
    atoms.push_back(bitAtom("p" + std::to_string(bit), 0, bit));
  return atoms;
}

std::shared_ptr<Node> randomNode(std::mt19937& rng, int depth) {
  auto node = std::make_shared<Node>();
  std::uniform_int_distribution<int> kind(0, depth == 0 ? 0 : 5);
  node->kind = static_cast<Node::Kind>(kind(rng));
  node->atom = std::uniform_int_distribution<int>(0, 3)(rng);
  node->lo = std::uniform_int_distribution<int>(0, 4)(rng);
  node->hi = node->lo + std::uniform_int_distribution<int>(0, 5)(rng);
  const int arity = node->kind == Node::Atom ? 0 : node->kind == Node::Next ? 1 : 2;
  for (int c = 0; c < arity; ++c) node->children.push_back(randomNode(rng, depth - 1));
  return node;
}

ObjectRef<MitlExpr> build(const Node& f, const std::vector<Atom>& atoms) {
  const auto sub = [&](int c) { return build(*f.children[c], atoms); };
  switch (f.kind) {
    case Node::Atom: return atoms[f.atom].formula;
    case Node::Conj: return conj(sub(0), sub(1));
    case Node::Disj: return disj(sub(0), sub(1));
    case Node::Next: return next(sub(0));
    case Node::Until: return until(sub(0), sub(1), f.lo, f.hi);
    case Node::Release: return release(sub(0), sub(1), f.lo, f.hi);
  }
  return nullptr;
}

Trace randomTrace(std::mt19937& rng) {
  Trace t;
  const int length = std::uniform_int_distribution<int>(1, 8)(rng);
  double time = 0;
  for (int i = 0; i < length; ++i) {
    t.cells.push_back(std::uniform_int_distribution<int>(0, 15)(rng));
    t.times.push_back(time);
    const double delay = std::uniform_int_distribution<int>(0, 3)(rng);
    t.delays.push_back(i + 1 == length ? 1e6 : delay);
    time += delay;
  }
  return t;
}

TEST(Alterator, RewritingAgreesWithTheFormulaOnRandomTimedTraces) {
  // Exact comparison (integer times and bounds), so no false failures; fixed seed.
  Network n;
  const std::vector<Atom> atoms = randomFormulaAtoms();
  std::mt19937 rng(20261214);
  Alterator alterator;
  int decided = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::shared_ptr<Node> f = randomNode(rng, std::uniform_int_distribution<int>(1, 4)(rng));
    const Trace t = randomTrace(rng);
    const ObjectRef<MitlExpr> formula = build(*f, atoms);
    ObjectRef<MitlExpr> current = formula;
    for (size_t i = 0; i < t.cells.size(); ++i) {
      n.setCells(t.cells[i], 0);
      current = alterator.alter(current, *n.state, t.delays[i]);
      ASSERT_GE(DepthCalculator().calculate(current), 1);
    }
    const Tri rewritten = current->isTrue()    ? Tri::True
                          : current->isFalse() ? Tri::False
                                               : Tri::Unknown;
    const Tri expected = evaluate(*f, t, 0);
    if (rewritten != expected) {
      std::ostringstream trace;
      for (size_t i = 0; i < t.cells.size(); ++i) trace << " " << t.cells[i] << "@" << t.times[i];
      FAIL() << text(formula) << " on" << trace.str() << ": rewriting gives " << text(current)
             << ", expected " << static_cast<int>(expected);
    }
    if (rewritten != Tri::Unknown) ++decided;
  }
  // The comparison is only worth something if most runs are decided.
  EXPECT_GT(decided, 1500);
}

TEST(Alterator, ADecisionTakenPartWayThroughAStayStands) {
  // Property: rewritten over part of the time a run spends in an observed state, a formula that
  // comes out decided is decided so by the whole run; and looking so leaves the formula as it was
  // (its next rewriting over the whole stay answers as if nobody had looked). Exact comparison,
  // fixed seed.
  Network n;
  const std::vector<Atom> atoms = randomFormulaAtoms();
  std::mt19937 rng(20270311);
  Alterator alterator;
  int early = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::shared_ptr<Node> f = randomNode(rng, std::uniform_int_distribution<int>(1, 4)(rng));
    const Trace t = randomTrace(rng);
    ObjectRef<MitlExpr> current = build(*f, atoms);
    std::vector<ObjectRef<MitlExpr>> looks;
    for (size_t i = 0; i < t.cells.size(); ++i) {
      n.setCells(t.cells[i], 0);
      const std::string before = text(current);
      for (double part : {0.0, 0.25, 0.5, 1.0, 2.5}) {
        const double spent = std::min(part, t.delays[i]);
        ObjectRef<MitlExpr> ahead = alterator.alterCopy(current, *n.state, spent);
        if (ahead->isTrue() || ahead->isFalse()) looks.push_back(ahead);
      }
      ASSERT_EQ(text(current), before);
      current = alterator.alter(current, *n.state, t.delays[i]);
      if (current->isTrue() || current->isFalse()) break;
    }
    for (const ObjectRef<MitlExpr>& look : looks) {
      ASSERT_EQ(look->isTrue(), current->isTrue()) << text(build(*f, atoms));
      ASSERT_EQ(look->isFalse(), current->isFalse()) << text(build(*f, atoms));
    }
    if (!looks.empty()) ++early;
  }
  EXPECT_GT(early, 1000);
}

TEST(Alterator, ALookAheadLeavesAnInstantiatedQuantifierAsItWas) {
  QuantifierFixture f;
  Alterator alterator;
  const Atom isFive =
      atom("isFive", [](PublicState& s) { return std::as_const(s).integers()[0] == 5 ? 1 : 0; });
  const Atom q = bitAtom("q", 1, 0);
  ObjectRef<MitlExpr> exists(new MitlExists(f.v, conj(isFive.formula, next(q.formula)), 0));
  ObjectRef<MitlExpr> r = alterator.alter(exists, *f.n.state, 1);
  auto* node = dynamic_cast<MitlExists*>(r.get());
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->getInstanceIds(), std::vector<int32_t>{5});
  // Looked at ahead, q false decides the quantifier; the node keeps its pending instance.
  f.n.state->integers()[1] = 0;
  ObjectRef<MitlExpr> ahead = alterator.alterCopy(r, *f.n.state, 1);
  EXPECT_TRUE(ahead->isFalse());
  EXPECT_EQ(node->getInstanceIds(), std::vector<int32_t>{5});
  EXPECT_EQ(node->getInstanceFormulas().size(), 1u);
  // With q true the look decides it true; the node still holds its instance.
  f.n.state->integers()[1] = 1;
  ahead = alterator.alterCopy(r, *f.n.state, 1);
  EXPECT_TRUE(ahead->isTrue());
  EXPECT_EQ(node->getInstanceIds(), std::vector<int32_t>{5});
  // The run's own rewriting still rewrites it in place.
  f.n.state->integers()[1] = 0;
  EXPECT_EQ(alterator.alter(r, *f.n.state, 1), r);
  EXPECT_TRUE(node->getInstanceIds().empty());
}

}  // namespace
