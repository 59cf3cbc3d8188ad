// Where the search for the turn of compiled code that reads a moving clock's value puts it,
// checked against moving the state itself: the span an invariant holds ends at the last delay at
// which it still holds when the state moves by it in one delay, as a run does, and the first
// holding delay of a condition is the first at which it holds; a far turn is found however far it
// lies, and the time step changes nothing.
#include "smc/compiled_turns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "smc/cs_decorator.h"
#include "smc/statistical_test_support.h"

namespace {

using smc_test::replaced;
using smc_test::StatisticalSession;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kSteps[] = {1, 0.5, 0.01, 0.0002};

// P's locations `wait` and `other` hold the invariant @I and the condition @C, so that the test
// has both compiled; y stays at 0 where the test sets x.
const char* const kModel = R"(
clock x, y;
double d = 3.0;
process P() { state start, wait { @I }, other { @C }; init start;
  trans start -> wait { }, wait -> other { }; }
system P;
)";

// The compiled invariants of `wait` and `other` and a state at `wait` with x = `from` and every
// other clock at 0.
struct Search {
  Search(const std::string& invariant, const std::string& condition, double from)
      : session(replaced(replaced(kModel, "@I", invariant), "@C", condition).c_str()),
        system(session.checker->getSystem()),
        state(system->makeInitialConcreteState()) {
    Process& p = *system->getProcess(0);
    Location* waitLocation = p.getOutgoing(0).front()->target;
    Location* otherLocation = p.getOutgoing(1).front()->target;
    state->setLocation(0, waitLocation);
    state->setClock(1, from);
    rates.assign(state->clockVector().values.size(), 1.0);
    invariant_ = waitLocation->getInvariant();
    condition_ = otherLocation->getInvariant();
  }

  // Whether `condition` holds on the state moved by `delay` in one delay.
  bool holdsAfter(Expression& condition, double delay) const {
    ConcreteState moved(*state);
    moveClocks(moved, rates.data(), delay);
    return condition.evaluate(moved) != 0;
  }

  StatisticalSession session;
  ObjectRef<System> system;
  std::unique_ptr<ConcreteState> state;
  std::vector<double> rates;
  ObjectRef<Expression> invariant_;
  ObjectRef<Expression> condition_;
};

TEST(CompiledTurns, AnInvariantHoldsUntilTheLastDelayItHoldsAtHoweverFar) {
  // Bounds on and off the grid of every step, from one step to a million steps of 0.01 away; the
  // closed ones are reached (an integer bound within the snapping distance past it), the strict
  // ones not.
  struct Case {
    const char* form;
    double bound;
    bool closed;
  };
  const Case cases[] = {
      {"3.0 >= x", 3, true},
      {"x * 1.0 <= 3", 3, true},
      {"d >= x", 3, true},
      {"!(x * 1.0 > 3)", 3, true},
      {"3.004 >= x", 3.004, true},
      {"3.0 > x", 3, false},
      {"x * 1.0 < 2.4949", 2.4949, false},
      {"1000.5 > x", 1000.5, false},
      {"x * 1.0 <= 1500.5", 1500.5, true},
      {"x * 1.0 <= 10000.005", 10000.005, true},
      {"x * 1.0 <= 1000000.5", 1000000.5, true},
      {"sqrt(x) < 1.3", 1.69, false},
  };
  for (const Case& c : cases) {
    Search search(c.form, "x >= 0", 0);
    double found = -1;
    for (double step : kSteps) {
      SCOPED_TRACE(std::string(c.form) + " at step " + std::to_string(step));
      CompiledTurns turns;
      const InvariantSpan span = turns.from(*search.state, search.rates.data(), step)
                                     .lastHolding(*search.invariant_, kInf);
      ASSERT_LT(span.holds, kInf);
      EXPECT_TRUE(search.holdsAfter(*search.invariant_, span.holds));
      // The next delay that moves the clock leaves the invariant; a strict bound in a closed form
      // is kept 1e-9 inside, as a clock constraint's, and left at the bound itself.
      const double beyond =
          std::max(std::nextafter(span.holds, kInf) + 2 * kClockSnap, c.closed ? 0 : c.bound);
      EXPECT_FALSE(search.holdsAfter(*search.invariant_, beyond));
      EXPECT_NEAR(span.holds, c.bound, 1e-9 * c.bound);
      if (c.closed) {
        EXPECT_GE(span.holds, c.bound);
      } else {
        EXPECT_LT(span.holds, c.bound);
      }
      // The turn does not depend on the step that looked for it.
      if (found >= 0) {
        EXPECT_EQ(span.holds, found);
      }
      found = span.holds;
    }
  }
}

TEST(CompiledTurns, AnInvariantThatNeverClosesOrClosesPastTheHorizonIsNotBounded) {
  for (double step : kSteps) {
    SCOPED_TRACE(step);
    // Looked for as far as clock values keep the precision of strict bounds. Farther, the two
    // clocks of a difference that never changes would read as one.
    for (const char* invariant : {"x * 1.0 >= -1", "x * 1.0 - y >= 0.5", "y * 1.0 - x < 0"}) {
      SCOPED_TRACE(invariant);
      Search never(invariant, "x >= 0", 1);
      CompiledTurns turns;
      const InvariantSpan span =
          turns.from(*never.state, never.rates.data(), step).lastHolding(*never.invariant_, kInf);
      EXPECT_EQ(span.holds, kInf);
      EXPECT_GT(span.looked, 4e6);
      EXPECT_EQ(turns.from(*never.state, never.rates.data(), step)
                    .firstHolding(*never.invariant_, kInf),
                0);
      Search differing("x >= 0", std::string("!(") + invariant + ")", 1);
      EXPECT_EQ(turns.from(*differing.state, differing.rates.data(), step)
                    .firstHolding(*differing.condition_, kInf),
                kInf);
    }

    Search far("x * 1.0 <= 50.5", "x >= 0", 0);
    CompiledTurns turns;
    InvariantSpan span =
        turns.from(*far.state, far.rates.data(), step).lastHolding(*far.invariant_, 20);
    EXPECT_EQ(span.holds, kInf);
    EXPECT_EQ(span.looked, 20);
    // The last part of a step before the horizon is looked at too.
    span = turns.from(*far.state, far.rates.data(), step).lastHolding(*far.invariant_, 50.7);
    EXPECT_NEAR(span.holds, 50.5, 1e-9);
  }
}

TEST(CompiledTurns, AnInvariantAtItsClosedBoundClosesNow) {
  // Reached where it turns, a closed bound leaves no delay: the clock snaps back to an integer
  // bound, and any delay that moves it past another bound breaks the invariant. Just short of the
  // bound by more than the snapping distance, the invariant still holds for a while.
  struct Case {
    const char* form;
    double from;
    bool now;
  };
  const Case cases[] = {
      {"3.0 >= x", 3, true},
      {"x * 1.0 <= 3", 3, true},
      {"x * 1.0 <= 2.5", 2.5, true},
      {"x * 1.0 <= 1500.5", 1500.5, true},
      {"3.0 >= x", 3 - 5e-10, false},
      {"x * 1.0 <= 2.5", 2.5 - 1e-9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " from " + std::to_string(c.from));
    Search search(c.form, "x >= 0", c.from);
    CompiledTurns turns;
    const InvariantSpan span =
        turns.from(*search.state, search.rates.data(), 0.01).lastHolding(*search.invariant_, kInf);
    EXPECT_EQ(span.holds == 0, c.now) << span.holds;
    EXPECT_TRUE(search.holdsAfter(*search.invariant_, span.holds));
  }
}

// A closed form ends where its constraint form bounds the delay, to the last bit, from values a
// run reaches in steps as well as from round ones: a race between the two then ties.
TEST(CompiledTurns, AnInvariantEndsWhereItsConstraintFormDoes) {
  struct Case {
    const char* form;
    const char* constraint;
  };
  const Case cases[] = {
      {"x * 1.0 <= 4", "x <= 4"},
      {"4.0 >= x", "x <= 4"},
      {"!(x * 1.0 > 4)", "x <= 4"},
      {"x * 1.0 < 4", "x < 4"},
      {"!(x * 1.0 >= 4)", "x < 4"},
      {"x * 1.0 <= 1500.5", "x <= 1500.5"},
  };
  for (const Case& c : cases) {
    for (const double from : {0.0, 1.0, 3.0, 0.1 + 0.2, 2.7, 0.3 * 13}) {
      SCOPED_TRACE(std::string(c.form) + " from " + std::to_string(from));
      Search closed(c.form, "x >= 0", from);
      Search constraint(c.constraint, "x >= 0", from);
      CSDecorator bounds(*constraint.state, constraint.rates.data());
      ASSERT_NE(constraint.invariant_->evaluate(bounds), 0);
      CompiledTurns turns;
      const InvariantSpan span = turns.from(*closed.state, closed.rates.data(), 0.01)
                                     .lastHolding(*closed.invariant_, kInf);
      EXPECT_EQ(span.holds, bounds.getUpperBound());
      EXPECT_TRUE(closed.holdsAfter(*closed.invariant_, span.holds));
    }
  }
}

TEST(CompiledTurns, AConditionHoldsFromTheFirstDelayItHoldsAt) {
  // A strict bound in a closed form is met 1e-9 past it, as a clock constraint's; one read by
  // value where it first holds, past the snapping distance at an integer.
  constexpr double kStrictMargin = 1e-9;
  struct Case {
    const char* condition;
    double from;
    double turn;    // where the bound is met
    double margin;  // how far past it the condition is first taken to hold
  };
  const Case cases[] = {
      {"x * 1.0 > 5.05", 0, 5.05, kStrictMargin},
      {"x * 1.0 >= 5.05", 0, 5.05, 0},
      {"5.05 < x * 1.0", 1.5, 3.55, kStrictMargin},
      {"sqrt(x) > 2", 0, 4, 0},
      {"x * 1.0 >= 1000.5", 0, 1000.5, 0},
      {"x * 1.0 >= 100000.25", 0.25, 100000, 0},
  };
  for (const Case& c : cases) {
    Search search("x >= 0", c.condition, c.from);
    double found = -1;
    for (double step : kSteps) {
      SCOPED_TRACE(std::string(c.condition) + " at step " + std::to_string(step));
      CompiledTurns turns;
      const double first = turns.from(*search.state, search.rates.data(), step)
                               .firstHolding(*search.condition_);
      EXPECT_NEAR(first, c.turn + c.margin, 1e-12 * c.turn + 2 * kClockSnap);
      EXPECT_TRUE(search.holdsAfter(*search.condition_, first));
      // Before the bound, beyond the tolerance of non-strict bounds, it does not hold.
      const double before = c.margin > 0 ? c.turn : first - 1e-12 * std::max(1.0, c.turn);
      EXPECT_FALSE(search.holdsAfter(*search.condition_, before));
      if (found >= 0) {
        EXPECT_EQ(first, found);
      }
      found = first;
      // Not within a horizon short of the turn.
      EXPECT_EQ(turns.from(*search.state, search.rates.data(), step)
                    .firstHolding(*search.condition_, c.turn * 0.99),
                kInf);
    }
  }
}

}  // namespace
