/*
 * Exercises the expression nodes that narrow or query clock zones: conjunctions of clock
 * constraints, And/Or joins, supremum and infimum queries, sums and double bounds. Small builders
 * make the trees, and evaluating a tree changes the TestState passed in, which also logs the
 * constraint records it was handed and counts the calls. Tests therefore either compare that log
 * with expected raw bounds, or compare the narrowed zone point by point with arithmetic done
 * directly on the clock values. Since evaluation narrows in place and the log accumulates,
 * independent checks start from a fresh or copied state.
 */
#include "model/clock_expr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "model/clock_query_expr.h"
#include "model/exceptions.h"
#include "model/state_test_support.h"
#include "model/trivial_expressions.h"

namespace {

using model_test::TestState;

ObjectRef<Expression> constant(int32_t v) { return ObjectRef<Expression>(new Constant(v)); }

// A Constant subclass that counts its evaluations: not a plain Constant, so it forces the general
// evaluation strategy.
class CountingConstant : public Constant {
 public:
  // The counter is borrowed, so the int must outlive every evaluation of the expression that holds
  // this constant.
  explicit CountingConstant(int32_t v, int* evaluationCount)
      : Constant(v), counter(evaluationCount) {}
  int32_t evaluate(PublicState& state) override {
    ++*counter;
    return Constant::evaluate(state);
  }

 private:
  int* counter;
};

// x_i - x_j < b (strict) or <= b over constant clocks and bound.
ClockConstraintTerm term(uint32_t i, uint32_t j, int32_t b, bool strict) {
  // Clock 0 is the reference whose value is 0, so term(1, 0, 5, false) means x1 <= 5 and term(0,
  // 2, -1, true) means 0 - x2 < -1, that is x2 > 1.
  ClockConstraintTerm t;
  t.clockI = constant(static_cast<int32_t>(i));
  t.clockJ = constant(static_cast<int32_t>(j));
  t.bound = constant(b);
  t.strict = strict;
  // The sets name real clocks only; for the reference clock the set stays empty.
  if (i != 0) t.clocksI = {i};
  if (j != 0) t.clocksJ = {j};
  // The bound is a known constant, so its range collapses to the single value b. A test that later
  // swaps in another bound expression has to keep the same value for this range to stay true.
  t.boundLow = t.boundHigh = b;
  return t;
}

// Folds the terms into one expression, starting from a null result that conjoin treats as absent.
// An empty list therefore yields null, which must not be evaluated.
ObjectRef<Expression> clock(std::vector<ClockConstraintTerm> terms) {
  ObjectRef<Expression> result;
  for (const ClockConstraintTerm& t : terms) {
    result = ClockExpr::conjoin(result, ObjectRef<Expression>(new ClockExpr(t)));
  }
  return result;
}

// Compares the exact dynamic type, so a subclass of ClockExpr would be reported too. The reference
// points into the object e holds; when e is a temporary, as in a call on negate(), the caller has
// to copy what it needs within the same statement.
const ClockExpr& asClockExpr(const ObjectRef<Expression>& e) {
  EXPECT_EQ(typeid(*e), typeid(ClockExpr));
  return static_cast<const ClockExpr&>(*e);
}

// Decides a term by plain arithmetic, without the raw bound encoding, which makes it an
// independent reference for the zone results. The casts require terms built from Constant
// operands, and p[0] must be 0 for the reference clock.
bool holds(const std::vector<double>& p, const ClockConstraintTerm& t) {
  const int32_t i = static_cast<const Constant&>(*t.clockI).getValue();
  const int32_t j = static_cast<const Constant&>(*t.clockJ).getValue();
  const int32_t b = static_cast<const Constant&>(*t.bound).getValue();
  const double d = p[i] - p[j];
  return t.strict ? d < b : d <= b;
}

// Every point of the half-integer grid [0, 7]^2 over clocks 1 and 2.
void forEachPoint(const std::function<void(const std::vector<double>&)>& f) {
  // The half steps tell strict from weak integer bounds: x1 < 5 admits 4.5 but not 5, while x1 <=
  // 5 admits both. Running to 7 also samples points beyond the start zone's limit of 6.
  for (int a = 0; a <= 14; ++a) {
    for (int b = 0; b <= 14; ++b) f({0.0, a / 2.0, b / 2.0});
  }
}

// The start zone of the sampling tests: 0 <= x1, x2 <= 6.
TestState startZone() {
  // Dimension 3 covers the reference clock and clocks 1 and 2. The second argument of
  // dbm_boundFromValue asks for a weak bound, so 6 itself belongs to the zone.
  TestState s(3);
  s.restrict(1, 0, dbm_boundFromValue(6, true));
  s.restrict(2, 0, dbm_boundFromValue(6, true));
  return s;
}

TEST(ClockExpr, ConstantTermsAreComputedOnceAndHandedAsOneList) {
  TestState state;
  ObjectRef<Expression> guard = clock({term(1, 0, 5, false)});
  EXPECT_EQ(guard->evaluate(state), 1);
  EXPECT_EQ(guard->evaluate(state), 1);
  EXPECT_EQ(state.constrainCalls, 2);
  // A weak bound v is stored as 2 * v + 1, so x1 <= 5 becomes 11. The log holds two records
  // because both evaluations appended to it.
  EXPECT_EQ(state.handed, (std::vector<dbm::ClockConstraint>{{1, 0, 11}, {1, 0, 11}}));
  EXPECT_FALSE(guard->isTrivial());
  EXPECT_TRUE(guard->isConvex());
  EXPECT_FALSE(guard->isConstant());

  // The same constraint with a computed bound takes the general strategy and gives the same record,
  // evaluating the bound on every call.
  int evaluations = 0;
  // Only the bound differs from the first guard; value and strictness are equal, so any difference
  // in the records would come from the way they are computed.
  ClockConstraintTerm computed = term(1, 0, 5, false);
  computed.bound = ObjectRef<Expression>(new CountingConstant(5, &evaluations));
  ObjectRef<Expression> general(new ClockExpr(computed));
  TestState other;
  EXPECT_EQ(general->evaluate(other), 1);
  EXPECT_EQ(general->evaluate(other), 1);
  // Two evaluations of the guard must give two of the bound: a result cached from the first call
  // would leave the count at 1, and would go stale for bounds that depend on the state.
  EXPECT_EQ(evaluations, 2);
  EXPECT_EQ(other.handed, state.handed);

  // A conjunction of three terms narrows in one call.
  TestState three;
  clock({term(1, 0, 5, false), term(0, 2, -1, true), term(1, 2, 0, false)})->evaluate(three);
  // The three records arrive as one list in a single constrainAll call, not as one call per term.
  EXPECT_EQ(three.constrainCalls, 1);
  EXPECT_EQ(three.handed.size(), 3u);
}

TEST(ClockExpr, LongConjunctionsUseTheGeneralStrategy) {
  int evaluations = 0;
  std::vector<ClockConstraintTerm> terms;
  for (int k = 0; k < 40; ++k) {
    // The bounds fall from 100 to 61, so each record is distinct and a lost or reordered term
    // shows up in the log.
    ClockConstraintTerm t = term(1, 0, 100 - k, false);
    t.bound = ObjectRef<Expression>(new CountingConstant(100 - k, &evaluations));
    terms.push_back(t);
  }
  TestState state;
  EXPECT_EQ(clock(terms)->evaluate(state), 1);
  EXPECT_EQ(state.handed.size(), 40u);
  // The last term has k = 39 and so the bound 100 - 39 = 61, which shows that the order of the
  // terms survives the long list.
  EXPECT_EQ(state.handed.back(), (dbm::ClockConstraint{1, 0, dbm_boundFromValue(61, true)}));
  // One evaluation per term: a second pass over the bounds would give 80.
  EXPECT_EQ(evaluations, 40);
}

TEST(ClockExpr, Conjoin) {
  ObjectRef<Expression> two = clock({term(1, 0, 5, false), term(2, 0, 3, true)});
  ObjectRef<Expression> three =
      clock({term(0, 1, -1, false), term(0, 2, 0, true), term(1, 2, 2, false)});
  // A null operand on either side is neutral and the other operand comes back as it is, which is
  // what lets clock() start its fold from null.
  EXPECT_EQ(ClockExpr::conjoin(nullptr, two), two);
  EXPECT_EQ(ClockExpr::conjoin(two, nullptr), two);

  // An operand that already cached its records keeps them.
  TestState before;
  // Evaluated before the join on purpose, so that the operand has been used once when conjoin
  // reads its terms.
  two->evaluate(before);

  ObjectRef<Expression> five = ClockExpr::conjoin(two, three);
  // Copies the list, so the checks that follow do not depend on a reference into the joined
  // expression.
  const std::vector<ClockConstraintTerm> terms = asClockExpr(five).getTerms();
  ASSERT_EQ(terms.size(), 5u);
  // Terms of the left operand come first, so index 2 is the first term of the right one. The clock
  // and bound expressions are shared with the operands, not rebuilt.
  EXPECT_EQ(terms[0].clockI, asClockExpr(two).getTerms()[0].clockI);
  EXPECT_EQ(terms[2].bound, asClockExpr(three).getTerms()[0].bound);
  // Joining must leave its inputs alone, since the same guard can be an operand of several
  // expressions.
  EXPECT_EQ(asClockExpr(two).termCount(), 2u);
  EXPECT_EQ(asClockExpr(three).termCount(), 3u);

  TestState after, both;
  two->evaluate(after);
  EXPECT_EQ(after.handed, std::vector<dbm::ClockConstraint>(before.handed));
  five->evaluate(both);
  EXPECT_EQ(both.handed.size(), 5u);
  EXPECT_EQ(both.handed[0], before.handed[0]);

  ObjectRef<Expression> disjunction(new OrExpr(two, three));
  // Only two ClockExpr operands can merge their term lists. With a disjunction on the right, or a
  // clock query on the left as below, conjoin falls back to an AndExpr node.
  EXPECT_EQ(typeid(*ClockExpr::conjoin(two, disjunction)), typeid(AndExpr));
  ObjectRef<Expression> sup(new ClockSupExpr(constant(1), {1}));
  EXPECT_EQ(typeid(*ClockExpr::conjoin(sup, two)), typeid(AndExpr));
}

TEST(ClockExpr, NegationIsADisjunctionOfNegatedTerms) {
  ObjectRef<Expression> e =
      clock({term(1, 0, 5, false), term(0, 2, -1, true), term(1, 2, 2, false)});
  ObjectRef<Expression> n = e->negate();
  // Fatal checks precede each static_cast, so a wrong node type ends the test before the cast is
  // used.
  ASSERT_EQ(typeid(*n), typeid(OrExpr));
  const OrExpr& outer = static_cast<const OrExpr&>(*n);
  // For three terms the shape is (not t0 or not t1) or not t2, so the nested OrExpr sits on the
  // left.
  ASSERT_EQ(typeid(*outer.getLeft()), typeid(OrExpr));
  const OrExpr& inner = static_cast<const OrExpr&>(*outer.getLeft());
  for (const ObjectRef<Expression>& part : {inner.getLeft(), inner.getRight(), outer.getRight()}) {
    EXPECT_EQ(asClockExpr(part).termCount(), 1u);
  }

  // x1 - x2 < 3 negates to x2 - x1 <= -3 with range [-3, -3].
  ObjectRef<Expression> single = clock({term(1, 2, 3, true)});
  // Taken by value, because the negated expression is a temporary that is released at the end of
  // this statement.
  const ClockConstraintTerm t = asClockExpr(single->negate()).getTerms()[0];
  EXPECT_FALSE(t.strict);
  EXPECT_EQ(t.clocksI, (ClockConstraintTerm::ClockSet{2}));
  EXPECT_EQ(t.clocksJ, (ClockConstraintTerm::ClockSet{1}));
  EXPECT_EQ(t.boundLow, -3);
  EXPECT_EQ(t.boundHigh, -3);
  TestState state;
  single->negate()->evaluate(state);
  // The clocks swap, the bound changes sign and strict becomes weak: x1 - x2 >= 3 is the same as
  // x2 - x1 <= -3.
  EXPECT_EQ(state.handed,
            (std::vector<dbm::ClockConstraint>{{2, 1, dbm_boundFromValue(-3, true)}}));
}

// The depth of a tree of AndExpr and OrExpr nodes, counted without recursion.
size_t joinDepth(const ObjectRef<Expression>& root) {
  // The root counts as level 1, so a lone leaf has depth 1. The explicit stack keeps a badly
  // unbalanced tree of tens of thousands of nodes from exhausting the call stack, so the test can
  // report the depth instead of crashing.
  size_t deepest = 0;
  std::vector<std::pair<const Expression*, size_t>> open{{root.get(), 1}};
  while (!open.empty()) {
    // Copies the pair, because pop_back destroys the element it came from.
    const auto [e, depth] = open.back();
    open.pop_back();
    deepest = std::max(deepest, depth);
    if (const auto* both = dynamic_cast<const AndExpr*>(e)) {
      open.emplace_back(both->getLeft().get(), depth + 1);
      open.emplace_back(both->getRight().get(), depth + 1);
    } else if (const auto* either = dynamic_cast<const OrExpr*>(e)) {
      open.emplace_back(either->getLeft().get(), depth + 1);
      open.emplace_back(either->getRight().get(), depth + 1);
    }
  }
  return deepest;
}

TEST(ClockExpr, ConjoinAllIsTheLeftFoldOfConjoin) {
  ObjectRef<Expression> c1 = clock({term(1, 0, 5, false)});
  ObjectRef<Expression> c2 = clock({term(2, 0, 3, true), term(0, 1, -1, false)});
  ObjectRef<Expression> c3 = clock({term(1, 2, 2, false)});
  ObjectRef<Expression> other(new OrExpr(c1, c3));

  // A leading run merges into one ClockExpr, null operands count for nothing.
  ObjectRef<Expression> merged = ClockExpr::conjoinAll({nullptr, c1, c2, nullptr, c3});
  // One term from c1, two from c2 and one from c3 make four; the nulls between them do not break
  // the run.
  EXPECT_EQ(asClockExpr(merged).termCount(), 4u);
  // Index 1 is the first term of c2, right after the single term of c1, so the merged list keeps
  // the operand order.
  EXPECT_EQ(asClockExpr(merged).getTerms()[1].bound, asClockExpr(c2).getTerms()[0].bound);
  EXPECT_EQ(ClockExpr::conjoinAll({c1}), c1);
  EXPECT_EQ(ClockExpr::conjoinAll({nullptr}), nullptr);

  // After anything else every operand joins by AndExpr, as conjoin folded from the left does:
  // ((c1 c2) and other) and c3.
  ObjectRef<Expression> mixed = ClockExpr::conjoinAll({c1, c2, other, c3});
  ASSERT_EQ(typeid(*mixed), typeid(AndExpr));
  const AndExpr& outer = static_cast<const AndExpr&>(*mixed);
  // c3 is a clock expression too, yet it stays a separate right operand: moving it into the
  // leading run would evaluate it before other.
  EXPECT_EQ(outer.getRight(), c3);
  ASSERT_EQ(typeid(*outer.getLeft()), typeid(AndExpr));
  const AndExpr& inner = static_cast<const AndExpr&>(*outer.getLeft());
  // The run before other merged: one term of c1 and two of c2.
  EXPECT_EQ(asClockExpr(inner.getLeft()).termCount(), 3u);
  EXPECT_EQ(inner.getRight(), other);
}

// The leaves of a tree of AndExpr and OrExpr nodes, left to right, found without recursion.
std::vector<const Expression*> joinLeaves(const ObjectRef<Expression>& root) {
  // The result holds borrowed pointers, valid only while the tree under root is alive.
  std::vector<const Expression*> leaves;
  std::vector<const Expression*> open{root.get()};
  while (!open.empty()) {
    const Expression* e = open.back();
    open.pop_back();
    if (const auto* both = dynamic_cast<const AndExpr*>(e)) {
      // The right child is pushed first so that the left one is popped first, which gives
      // left-to-right order.
      open.push_back(both->getRight().get());
      open.push_back(both->getLeft().get());
    } else if (const auto* either = dynamic_cast<const OrExpr*>(e)) {
      open.push_back(either->getRight().get());
      open.push_back(either->getLeft().get());
    } else {
      leaves.push_back(e);
    }
  }
  return leaves;
}

// Conjunctions and disjunctions of tens of thousands of operands, as a quantifier expands them,
// are trees of logarithmic depth over the operands in their order.
TEST(ClockExpr, BalancedJoinsAreShallowAndKeepTheirOperands) {
  constexpr size_t kMany = 30000;
  const ObjectRef<Expression> bound = clock({term(1, 0, 5, false)});
  const ObjectRef<Expression> either(
      new OrExpr(clock({term(2, 0, 1, true)}), clock({term(0, 2, -4, true)})));
  std::vector<ObjectRef<Expression>> operands;
  // Operands 0, 3, 6 and so on are the two-leaf disjunction, so both joins meet nodes that already
  // have a level of their own.
  for (size_t k = 0; k < kMany; ++k) operands.push_back(k % 3 == 0 ? either : bound);

  const ObjectRef<Expression> any = OrExpr::disjoinBalanced(operands);
  // Balancing 30000 operands takes 15 levels of joins, as 2^14 < 30000 <= 2^15. The operand adds
  // one level and the inner leaves of either one more, which makes 17.
  EXPECT_LE(joinDepth(any), 17u);
  const std::vector<const Expression*> leaves = joinLeaves(any);
  // Every third operand contributes a second leaf: 30000 + 10000 = 40000.
  ASSERT_EQ(leaves.size(), kMany + (kMany + 2) / 3);
  // Leaves 0 and 1 belong to the first disjunction, 2 and 3 are the two single bounds, and leaf 4
  // starts the next disjunction.
  EXPECT_EQ(leaves[2], bound.get());
  EXPECT_EQ(leaves[3], bound.get());
  EXPECT_EQ(leaves[4], static_cast<const OrExpr&>(*either).getLeft().get());
  // Three operands keep the shape of the chain: (a or b) or c.
  const ObjectRef<Expression> three = OrExpr::disjoinBalanced({bound, either, bound});
  ASSERT_EQ(typeid(*three), typeid(OrExpr));
  EXPECT_EQ(static_cast<const OrExpr&>(*three).getRight(), bound);

  // Runs of clock expressions merge into one; the rest join pairwise.
  const ObjectRef<Expression> all = ClockExpr::conjoinBalanced(operands);
  // Each pair of neighbouring bounds can merge, leaving 10000 disjunctions and 10000 merged
  // guards. These 20000 operands still need 15 levels of joins, so the limit is the same as above.
  EXPECT_LE(joinDepth(all), 17u);
  // The same guard given twice counts two terms: merging concatenates and does not remove
  // duplicates.
  EXPECT_EQ(asClockExpr(ClockExpr::conjoinBalanced({nullptr, bound, bound})).termCount(), 2u);
  EXPECT_EQ(ClockExpr::conjoinBalanced({nullptr, nullptr}), nullptr);
}

// Joined either way, conjunctions narrow a zone as the chain does: x1 <= 5 and 1 <= x2 <= 4.
TEST(ClockExpr, BalancedConjunctionsNarrowLikeTheChain) {
  const ObjectRef<Expression> bound = clock({term(1, 0, 5, false)});
  const ObjectRef<Expression> band(
      new AndExpr(clock({term(0, 2, -1, false)}), clock({term(2, 0, 4, false)})));
  // The AndExpr operands interrupt the runs of clock expressions, and the null and the repeats
  // must not change the resulting zone.
  const std::vector<ObjectRef<Expression>> operands{bound, bound, band, nullptr, bound, band};
  for (const ObjectRef<Expression>& all :
       {ClockExpr::conjoinBalanced(operands), ClockExpr::conjoinAll(operands)}) {
    // Each join gets its own start zone; reusing one would let the first result hide a missing
    // constraint in the second.
    TestState narrowed = startZone();
    EXPECT_EQ(all->evaluate(narrowed), 1);
    forEachPoint([&](const std::vector<double>& p) {
      const bool expected = startZone().containsPoint(p) && p[1] <= 5 && p[2] >= 1 && p[2] <= 4;
      EXPECT_EQ(narrowed.containsPoint(p), expected) << "x1=" << p[1] << " x2=" << p[2];
    });
  }
}

TEST(ClockExpr, TheNegationOfManyTermsIsShallow) {
  std::vector<ObjectRef<Expression>> singles;
  // These bounds run from 6 to 20005, so inside the start zone all of them hold, and the one term
  // that cuts it is added last.
  for (int32_t k = 0; k < 20000; ++k) {
    singles.emplace_back(new ClockExpr(term(1, 0, 6 + k, false)));
  }
  singles.emplace_back(new ClockExpr(term(0, 2, -2, true)));  // x2 > 2
  const ObjectRef<Expression> all = ClockExpr::conjoinAll(singles);
  EXPECT_EQ(asClockExpr(all).termCount(), 20001u);
  const ObjectRef<Expression> negation = all->negate();
  // 20001 leaves need 15 levels of joins, as 2^14 = 16384 is too few, and the leaves themselves
  // are level 16.
  EXPECT_LE(joinDepth(negation), 16u);
  // One negated term per leaf, in order: the last is x2 <= 2.
  const std::vector<const Expression*> leaves = joinLeaves(negation);
  // Fatal, because leaves.back() below needs a list that is not empty.
  ASSERT_EQ(leaves.size(), 20001u);
  TestState last = startZone();
  // joinLeaves hands out const pointers while evaluate is not const, hence the cast.
  EXPECT_EQ(const_cast<Expression*>(leaves.back())->evaluate(last), 1);
  // Negating 0 - x2 < -2 swaps the clocks and gives x2 - 0 <= 2.
  EXPECT_EQ(last.handed, (std::vector<dbm::ClockConstraint>{{2, 0, dbm_boundFromValue(2, true)}}));
}

// Clock constraints evaluated on a zone agree, point by point, with the constraints themselves: a
// conjunction narrows to the points that satisfy every term, a negated term to its complement
// within the zone.
TEST(ClockExpr, NarrowingAgreesWithPointSampling) {
  struct Case {
    const char* name;
    std::vector<ClockConstraintTerm> terms;
  };
  // The cases cover a weak and a strict bound, differences between two clocks, several terms at
  // once, and a contradiction that must empty the zone.
  const Case cases[] = {
      {"x1 <= 2", {term(1, 0, 2, false)}},
      {"x1 > 3 (0 - x1 < -3)", {term(0, 1, -3, true)}},
      {"x1 - x2 < 1 and x2 <= 4", {term(1, 2, 1, true), term(2, 0, 4, false)}},
      {"x2 - x1 <= -2 and x1 < 5 and x2 >= 1",
       {term(2, 1, -2, false), term(1, 0, 5, true), term(0, 2, -1, false)}},
      {"x1 <= 1 and x1 >= 2 (empty)", {term(1, 0, 1, false), term(0, 1, -2, false)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestState start = startZone();
    TestState narrowed = start;
    // evaluate returns 0 when the zone became empty. This is compared below with whether any grid
    // point was expected to survive.
    const bool nonEmpty = clock(c.terms)->evaluate(narrowed) != 0;
    bool anyPoint = false;
    forEachPoint([&](const std::vector<double>& p) {
      bool expected = start.containsPoint(p);
      for (const ClockConstraintTerm& t : c.terms) expected = expected && holds(p, t);
      anyPoint = anyPoint || expected;
      EXPECT_EQ(narrowed.containsPoint(p), expected) << "x1=" << p[1] << " x2=" << p[2];
    });
    // The comparison works because each satisfiable case here contains a half-integer point; a
    // zone that slipped between grid points would make it fail wrongly, so new cases need the same
    // property.
    EXPECT_EQ(nonEmpty, anyPoint);

    // The complement of several terms is a union of half-spaces, which a single zone cannot hold
    // in general, so only one-term cases are negated.
    if (c.terms.size() != 1) continue;
    TestState complement = start;
    clock(c.terms)->negate()->evaluate(complement);
    forEachPoint([&](const std::vector<double>& p) {
      const bool expected = start.containsPoint(p) && !holds(p, c.terms[0]);
      EXPECT_EQ(complement.containsPoint(p), expected) << "not: x1=" << p[1] << " x2=" << p[2];
    });
  }
}

TEST(SimpleConstraintExpr, NegationIsTheComplement) {
  // Passing false makes the bound strict, so points with x1 - x2 equal to 2 belong to the
  // negation.
  const dbm::ClockConstraint record{1, 2, dbm_boundFromValue(2, false)};  // x1 - x2 < 2
  ObjectRef<Expression> e(new SimpleConstraintExpr(record));
  ObjectRef<Expression> n = e->negate();
  // Not (x1 - x2 < 2) is x1 - x2 >= 2, written with swapped clocks as x2 - x1 <= -2.
  EXPECT_EQ(static_cast<const SimpleConstraintExpr&>(*n).getConstraint(),
            (dbm::ClockConstraint{2, 1, dbm_boundFromValue(-2, true)}));
  const TestState start = startZone();
  // The constraint and its negation each narrow a separate copy, since narrowing one state by both
  // would leave it empty.
  TestState in = start, out = start;
  e->evaluate(in);
  n->evaluate(out);
  forEachPoint([&](const std::vector<double>& p) {
    const bool satisfies = p[1] - p[2] < 2;
    EXPECT_EQ(in.containsPoint(p), start.containsPoint(p) && satisfies);
    EXPECT_EQ(out.containsPoint(p), start.containsPoint(p) && !satisfies);
  });
}

TEST(AndExpr, StopsAtAFailingLeftOperand) {
  int evaluations = 0;
  ClockConstraintTerm counted = term(2, 0, 1, false);
  // The counter sits in the right operand, so it tells whether that side was evaluated at all.
  counted.bound = ObjectRef<Expression>(new CountingConstant(1, &evaluations));
  ObjectRef<Expression> left = clock({term(1, 0, 1, false)});
  ObjectRef<Expression> right(new ClockExpr(counted));
  AndExpr both(left, right);
  EXPECT_FALSE(both.isTrivial());
  EXPECT_TRUE(both.isConvex());

  TestState state = startZone();
  state.restrict(0, 1, dbm_boundFromValue(-3, true));  // x1 >= 3
  // The left operand demands x1 <= 1 while the state has x1 >= 3, so the zone is empty after the
  // left side and the right one must be skipped.
  EXPECT_EQ(both.evaluate(state), 0);
  EXPECT_TRUE(state.empty);
  EXPECT_EQ(evaluations, 0);

  TestState fine = startZone();
  EXPECT_EQ(both.evaluate(fine), 1);
  EXPECT_EQ(evaluations, 1);
  // With both operands applied the zone is x1 <= 1 and x2 <= 1. The point (0.5, 1.5) breaks only
  // the right operand, so it proves that this one narrowed too.
  EXPECT_FALSE(fine.containsPoint({0, 0.5, 1.5}));
  EXPECT_TRUE(fine.containsPoint({0, 0.5, 0.5}));

  // not (a and b) is (not a) or (not b).
  ObjectRef<Expression> n = ObjectRef<Expression>(new AndExpr(left, right))->negate();
  ASSERT_EQ(typeid(*n), typeid(OrExpr));
}

TEST(OrExpr, TrivialOperandsDecideFirst) {
  ObjectRef<Expression> clockPart = clock({term(1, 0, 2, false)});

  // A trivial right operand that holds answers alone: the zone is not narrowed.
  TestState state = startZone();
  OrExpr rightTrue(clockPart, constant(1));
  EXPECT_EQ(rightTrue.evaluate(state), 1);
  // The clock part stands on the left, so zero calls show that the trivial right operand was asked
  // first. Evaluating from left to right would have cut the zone to x1 <= 2 without need.
  EXPECT_EQ(state.constrainCalls, 0);
  EXPECT_FALSE(rightTrue.isConvex());

  // A trivial left operand that fails hands over to the clock part.
  TestState narrowed = startZone();
  OrExpr leftFalse(constant(0), clockPart);
  EXPECT_EQ(leftFalse.evaluate(narrowed), 1);
  EXPECT_EQ(narrowed.constrainCalls, 1);
  // Here the trivial operand is on the left and the node reports convex, whereas rightTrue above,
  // with the clock part on the left, does not.
  EXPECT_TRUE(leftFalse.isConvex());
  EXPECT_FALSE(leftFalse.isTrivial());

  TestState none = startZone();
  none.restrict(0, 1, dbm_boundFromValue(-3, true));
  // The constant fails first, then x1 <= 2 contradicts x1 >= 3, so neither side holds.
  EXPECT_EQ(OrExpr(clockPart, constant(0)).evaluate(none), 0);

  EXPECT_TRUE(OrExpr(constant(0), constant(1)).isTrivial());
  // The state is already spent here, which does not matter: constants decide without looking at
  // the zone.
  EXPECT_EQ(OrExpr(constant(0), constant(0)).evaluate(none), 0);

  // not (a or b) conjoins the negations: two clock expressions merge into one.
  ObjectRef<Expression> n =
      ObjectRef<Expression>(new OrExpr(clockPart, clock({term(2, 0, 1, true)})))->negate();
  // Not (x1 <= 2 or x2 < 1) is x1 > 2 and x2 >= 1, two terms that fit into one ClockExpr.
  EXPECT_EQ(asClockExpr(n).termCount(), 2u);
}

TEST(ClockSupExpr, ConcreteStatesRoundToWeakBounds) {
  TestState state;
  state.concrete = true;
  state.clocks[1] = 2.3;
  ClockSupExpr sup(constant(1), {1});
  ClockInfExpr inf(constant(1), {1});
  // The results are raw weak bounds, not clock values: 2.3 rounds up to 3 for the supremum, giving
  // 2 * 3 + 1 = 7, and down to 2 for the infimum, giving 5.
  EXPECT_EQ(sup.evaluate(state), 7);  // weak 3
  EXPECT_EQ(inf.evaluate(state), 5);  // weak 2
  state.clocks[1] = 4.0;
  // A whole value rounds to itself both ways, so the two queries agree on 2 * 4 + 1 = 9.
  EXPECT_EQ(sup.evaluate(state), 9);
  EXPECT_EQ(inf.evaluate(state), 9);
  EXPECT_EQ(sup.clocks(), (ClockSupExpr::ClockSet{1}));

  // A default state here is neither concrete nor symbolic, which leaves the query no source for a
  // clock value.
  TestState neither;
  try {
    sup.evaluate(neither);
    ADD_FAILURE() << "no Bug thrown";
  } catch (const Bug& e) {
    EXPECT_STREQ(e.what(), "ClockIndexExp cannot be evaluated");
  }
  EXPECT_EQ(neither.constrainCalls, 0);
}

TEST(ClockQueries, CannotBeNegated) {
  ObjectRef<Expression> sup(new ClockSupExpr(constant(1), {1}));
  ObjectRef<Expression> inf(new ClockInfExpr(constant(1), {1}));
  ObjectRef<Expression> sum(new SumExpr);
  const std::pair<ObjectRef<Expression>, const char*> cases[] = {
      {sup, "ClockSupExpr cannot be negated."},
      {inf, "ClockSupExpr cannot be negated."},
      {sum, "SumExpr cannot be negated."},
  };
  for (const auto& [e, message] : cases) {
    SCOPED_TRACE(message);
    try {
      e->negate();
      ADD_FAILURE() << "no Bug thrown";
    } catch (const Bug& bug) {
      EXPECT_STREQ(bug.what(), message);
    }
  }
}

// Records the order in which constants are evaluated and visited.
class OrderProbe : public Constant {
 public:
  // The string is borrowed and shared by several probes; each evaluation appends its value, so the
  // text shows the order of calls.
  OrderProbe(int32_t v, std::string* order) : Constant(v), log(order) {}
  int32_t evaluate(PublicState& state) override {
    *log += std::to_string(getValue());
    return Constant::evaluate(state);
  }

 private:
  std::string* log;
};

class ConstantVisitor : public ExpressionVisitor {
 public:
  void visitConstant(Constant& c) override { log += std::to_string(c.getValue()); }
  // The plus sign marks when the sum itself is visited, relative to its operands.
  void visitSumExpr(SumExpr&) override { log += "+"; }
  std::string log;
};

TEST(SumExpr, NewestOperandFirst) {
  std::string evaluated;
  ObjectRef<SumExpr> sum(new SumExpr);
  // Added as 1, 2, 3 but kept newest first, so both evaluation and visiting run 3, 2, 1.
  for (int v : {1, 2, 3}) sum->addOperand(ObjectRef<Expression>(new OrderProbe(v, &evaluated)));
  TestState state;
  EXPECT_EQ(sum->evaluate(state), 6);
  EXPECT_EQ(evaluated, "321");
  ConstantVisitor visitor;
  sum->accept(visitor);
  // The operands are visited before the sum that contains them.
  EXPECT_EQ(visitor.log, "321+");
  EXPECT_TRUE(sum->isTrivial());

  ObjectRef<SumExpr> wrapping(new SumExpr);
  wrapping->addOperand(constant(2147483647));
  wrapping->addOperand(constant(1));
  // The sum wraps from the largest int32 to the smallest. That value is written as a subtraction
  // because the literal 2147483648 does not fit in an int.
  EXPECT_EQ(wrapping->evaluate(state), -2147483647 - 1);

  // A clock operand makes the sum non-trivial and non-convex from then on.
  ObjectRef<SumExpr> mixed(new SumExpr);
  mixed->addOperand(clock({term(1, 0, 2, false)}));
  EXPECT_FALSE(mixed->isTrivial());
  // The first operand hands its own flags to the empty sum, so convexity survives until a second
  // operand is added, even if that one is a constant.
  EXPECT_TRUE(mixed->isConvex());
  mixed->addOperand(constant(1));
  EXPECT_FALSE(mixed->isTrivial());
  EXPECT_FALSE(mixed->isConvex());
}

TEST(DoubleClockExpr, DoubleNegationEvaluatesLikeTheOriginal) {
  ObjectRef<Expression> bound(new DoubleConstant(2.5));
  ObjectRef<Expression> e(new DoubleClockExpr(constant(1), constant(2), bound, true, false));
  TestState state;
  EXPECT_EQ(e->evaluate(state), 1);
  // Each evaluation adds one entry to the tightened log, so entries 0, 1 and 2 are the original,
  // its negation and its double negation.
  e->negate()->evaluate(state);
  e->negate()->negate()->evaluate(state);
  ASSERT_EQ(state.tightened.size(), 3u);
  const auto& [i0, j0, s0, b0] = state.tightened[0];
  const auto& [i1, j1, s1, b1] = state.tightened[1];
  const auto& [i2, j2, s2, b2] = state.tightened[2];
  // Comparing doubles exactly is fine here, since 2.5 and -2.5 have exact binary forms and are
  // only copied or negated.
  EXPECT_EQ(std::make_tuple(i0, j0, s0, b0), std::make_tuple(1u, 2u, true, 2.5));
  EXPECT_EQ(std::make_tuple(i1, j1, s1, b1), std::make_tuple(2u, 1u, false, -2.5));
  EXPECT_EQ(std::make_tuple(i2, j2, s2, b2), std::make_tuple(i0, j0, s0, b0));
}

}  // namespace
