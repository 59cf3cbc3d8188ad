// Comparisons of a dynamic instance's clock with a bound, in every form a model or a query may
// write them, against answers worked out by hand. The body of a quantifier over a dynamic
// template runs as compiled code, so a bound that is a double (a literal, an expression, a
// variable, a constant) must reach the comparison as a double there; the same predicates over the
// clock of a static process are the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;
using smc_test::strictOptions;

// Parent spawns Child(1) at once and nothing else ever happens: every run is one long delay, and
// at time t the child's clock y, the static P.y and the global x all read t.
const char* const kOneLongDelay = R"(
clock x;
double dv = 1.7, ds = 0.05;
const double cd = 1.7, cs = 0.05;
dynamic Child(const int[0,3] id);
process Child(const int[0,3] id) { clock y; state a; init a; }
process Parent() { state start, done; urgent start; init start;
  trans start -> done { assign spawn Child(1); }; }
process P() { clock y; state idle; init idle; }
system Parent, P;
)";

// "Y" stands for the clock, "B" for a bound of 1.7 and "D" for one of 0.05, written in one of the
// forms below. `holds`: the predicate holds at some time in [0, 10].
struct Predicate {
  const char* text;
  bool holds;
};

const Predicate kPredicates[] = {
    // Upper bounds, in a window from an integer lower bound, from a double one, and past them.
    {"Y >= 1 && Y < B", true},
    {"Y >= 1 && Y <= B", true},
    {"Y >= 1 && B > Y", true},
    {"Y >= 1 && B >= Y", true},
    {"Y >= 1.6 && Y < B", true},
    {"Y >= 1.6 && Y <= B", true},
    {"B > Y && Y >= 1.6", true},
    {"B >= Y && Y >= 1.6", true},
    {"Y > 1.75 && Y < B", false},
    {"Y > 1.75 && Y <= B", false},
    {"Y > 1.75 && B > Y", false},
    {"B >= Y && Y > 1.75", false},
    // Lower bounds.
    {"Y > B && Y < 1.75", true},
    {"Y >= B && Y < 1.75", true},
    {"B < Y && Y < 1.75", true},
    {"B <= Y && Y < 1.75", true},
    {"Y > B && Y <= 1.65", false},
    {"Y >= B && Y <= 1.65", false},
    {"B < Y && Y <= 1.65", false},
    {"B <= Y && Y <= 1.65", false},
    // The instant t = 1.7, where only the weak bounds meet.
    {"B <= Y && Y <= B", true},
    {"B <= Y && Y < B", false},
    {"B < Y && Y <= B", false},
    // A bound that mixes a double with an integer: 1.7 <= y + 1 from y = 0.7 on.
    {"B <= Y + 1 && Y < 0.75", true},
    {"B <= Y + 1 && Y < 0.65", false},
    // Negations and disjunctions inside the body.
    {"!(Y < B) && Y < 2", true},
    {"!(Y <= B) && Y <= 1.65", false},
    {"Y > 20 || (Y >= 1.6 && Y < B)", true},
    {"Y > 20 || (Y > 1.75 && Y < B)", false},
    // Equalities and inequalities with integers, met at an instant or missed.
    {"Y == 2 && Y > 1", true},
    {"Y == 2 && Y < 1.9", false},
    {"!(Y != 2) && Y > 1", true},
    {"Y != 2 && Y > 2.5", true},
    {"Y - x != 0", false},
    {"Y - x == 0", true},
    // A clock difference (always 0) and a bound that reads a clock.
    {"Y - x < D", true},
    {"Y - x <= -D", false},
    {"D > Y - x", true},
    {"-D <= Y - x", true},
    {"Y - x < -D", false},
    {"Y < x + D", true},
    {"Y < x - D", false},
};

struct BoundForm {
  const char* name;
  const char* b;  // 1.7
  const char* d;  // 0.05
};

const BoundForm kBoundForms[] = {
    {"literal", "1.7", "0.05"},
    {"expression", "0.85 * 2", "0.1 / 2"},
    {"variable", "dv", "ds"},
    {"constant", "cd", "cs"},
};

// Where the predicate over the child's clock c.y stands: in a quantifier's body, under a negation,
// a conjunction or a disjunction. "Q" is the predicate.
const char* const kContexts[] = {
    "exists (c : Child) (Q)",
    "numOf(Child) == 1 && forall (c : Child) (Q)",
    "numOf(Child) == 1 && !exists (c : Child) (!(Q))",
    "exists (c : Child) (Q) || numOf(Child) > 1",
};

// In a model (which has no numOf), where the child always exists.
const char* const kModelContexts[] = {
    "exists (c : Child) (Q)",
    "forall (c : Child) (Q)",
    "!exists (c : Child) (!(Q))",
};

std::string written(const Predicate& p, const BoundForm& form, const std::string& clock) {
  return replaced(replaced(replaced(p.text, "B", form.b), "D", form.d), "Y", clock);
}

// An estimate of a probability that is 0 or 1 ends after 36 runs with one of two intervals.
bool eventually(StatisticalSession& session, const std::string& predicate) {
  ObjectRef<QueryJob> job = session.run("Pr[<=10](<> " + predicate + ")");
  const bool holds = job->intervalLow > 0.5;
  EXPECT_NEAR(job->intervalLow, holds ? 0.902606 : 0.0, 1e-6) << predicate;
  EXPECT_NEAR(job->intervalHigh, holds ? 1.0 : 0.0973938, 1e-6) << predicate;
  return holds;
}

// The largest value of the predicate over a run, 1 in every run or 0 in every run. (Over a static
// clock the predicate is a clock constraint, which has no value to take the largest of.)
bool largestValue(StatisticalSession& session, const std::string& predicate) {
  ObjectRef<QueryJob> job = session.run("E[<=10; 4](max: " + predicate + ")");
  EXPECT_TRUE(job->probability == 0 || job->probability == 1) << predicate;
  return job->probability == 1;
}

// Runs of a simulation kept by the predicate as its accepting condition: all or none.
bool accepted(StatisticalSession& session, const std::string& predicate) {
  ObjectRef<QueryJob> job = session.run("simulate 4 [<=10] {x} : " + predicate);
  const int64_t kept = job->trajectories.keptRuns;
  EXPECT_TRUE(kept == 0 || kept == 4) << predicate;
  return kept == 4;
}

TEST(DynamicClockBounds, EveryFormOfBoundAnswersAsWorkedOutByHand) {
  StatisticalSession session(kOneLongDelay);
  for (const BoundForm& form : kBoundForms) {
    SCOPED_TRACE(form.name);
    for (const Predicate& p : kPredicates) {
      const std::string onChild = written(p, form, "c.y");
      const std::string onStatic = written(p, form, "P.y");
      EXPECT_EQ(eventually(session, onStatic), p.holds) << onStatic;
      for (const char* context : kContexts) {
        const std::string query = replaced(context, "Q", onChild);
        EXPECT_EQ(eventually(session, query), p.holds) << query;
      }
      const std::string quantified = replaced(kContexts[0], "Q", onChild);
      EXPECT_EQ(largestValue(session, quantified), p.holds) << quantified;
      EXPECT_EQ(accepted(session, quantified), p.holds) << quantified;
      EXPECT_EQ(accepted(session, onStatic), p.holds) << onStatic;
    }
  }
}

// Parent spawns Child(1), waits until time 1 and then, in the urgent location check, takes the
// edge whose guard G holds for the child's clock y = 1.
const char* const kGuardAtOne = R"(
clock x;
int yes, no;
double vb = 1.05, vs = 0.95;
const double cb = 1.05, cs = 0.95;
dynamic Child(const int[0,3] id);
process Child(const int[0,3] id) { clock y; state a; init a; }
process Parent() { state start, wait { x <= 1 }, check, done; urgent start, check; init start;
  trans start -> wait { assign spawn Child(1); },
        wait -> check { guard x >= 1; },
        check -> done { guard G; assign yes = 1; },
        check -> done { guard !(G); assign no = 1; }; }
system Parent;
)";

TEST(DynamicClockBounds, GuardsDecideAsWorkedOutByHand) {
  // "B" a bound of 1.05 and "S" one of 0.95; `holds`: at y = 1.
  const Predicate guards[] = {
      {"Y < B", true},   {"Y <= B", true}, {"B > Y", true},   {"B >= Y", true}, {"Y < S", false},
      {"Y <= S", false}, {"S > Y", false}, {"Y > S", true},   {"Y >= S", true}, {"S < Y", true},
      {"S <= Y", true},  {"Y > B", false}, {"B <= Y", false}, {"B < Y", false},
  };
  const BoundForm forms[] = {
      {"literal", "1.05", "0.95"},
      {"expression", "2.1 / 2", "1.9 / 2"},
      {"variable", "vb", "vs"},
      {"constant", "cb", "cs"},
  };
  for (const BoundForm& form : forms) {
    for (const Predicate& p : guards) {
      const std::string atom =
          replaced(replaced(replaced(p.text, "B", form.b), "S", form.d), "Y", "c.y");
      for (const char* context : kModelContexts) {
        const std::string guard = replaced(context, "Q", atom);
        SCOPED_TRACE(guard);
        StatisticalSession session(replaced(kGuardAtOne, "G", guard).c_str());
        EXPECT_EQ(eventually(session, "yes == 1"), p.holds);
        EXPECT_EQ(eventually(session, "no == 1"), !p.holds);
      }
    }
  }
}

TEST(DynamicClockBounds, AGuardOverTheChildsClockAfterAnExponentialDelay) {
  // Parent waits at rate 1 and then takes the edge only while the child's clock is below 1.5:
  // with probability 1 - e^-1.5.
  const char* const model = R"(
dynamic Child(const int[0,3] id);
int done;
process Child(const int[0,3] id) { clock y; state a; init a; }
process Parent() { state start, wait[1], check, out; urgent start, check; init start;
  trans start -> wait { assign spawn Child(1); },
        wait -> check { },
        check -> out { guard exists (c : Child) (c.y < 1.5); assign done = 1; },
        check -> out { guard !exists (c : Child) (c.y < 1.5); }; }
system Parent;
)";
  StatisticalSession session(model, strictOptions(0.02));
  ObjectRef<QueryJob> job = session.run("Pr[<=10](<> done == 1)");
  const double expected = 1 - std::exp(-1.5);
  EXPECT_LE(job->intervalHigh - job->intervalLow, 0.04 + 1e-9);
  EXPECT_LE(job->intervalLow, expected);
  EXPECT_GE(job->intervalHigh, expected);
}

// Parent spawns Child(1) and then waits in a location whose invariant I bounds the child's clock;
// it may leave from time 1 on, so it leaves at a time uniform between 1 and the bound.
const char* const kInvariant = R"(
clock x;
int done;
double vb = 1.7;
const double cb = 1.7;
dynamic Child(const int[0,3] id);
process Child(const int[0,3] id) { clock y; state a; init a; }
process Parent() { state start, wait { I }, out; urgent start; init start;
  trans start -> wait { assign spawn Child(1); },
        wait -> out { guard x >= 1; assign done = 1; }; }
system Parent;
)";

TEST(DynamicClockBounds, InvariantsBoundTheStayAsWorkedOutByHand) {
  struct Case {
    std::string invariant;
    const char* pastBound;  // a time just after the bound
  };
  std::vector<Case> cases;
  for (const char* atom : {"Y < B", "Y <= B", "B > Y", "B >= Y"}) {
    for (const char* context : kModelContexts) {
      cases.push_back(
          {replaced(context, "Q", replaced(replaced(atom, "B", "1.7"), "Y", "c.y")), "1.71"});
    }
  }
  for (const char* bound : {"0.85 * 2", "vb", "cb"}) {
    cases.push_back({std::string("exists (c : Child) (c.y < ") + bound + ")", "1.71"});
  }
  cases.push_back({"exists (c : Child) (c.y <= 2)", "2.01"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invariant);
    StatisticalSession session(replaced(kInvariant, "I", c.invariant).c_str());
    EXPECT_TRUE(eventually(session, "done == 1"));
    EXPECT_FALSE(eventually(session, "Parent.out && x < 1"));
    EXPECT_FALSE(eventually(session, std::string("Parent.wait && x > ") + c.pastBound));
  }
  // Half of the stays end after 1.35, the middle of [1, 1.7].
  StatisticalSession session(replaced(kInvariant, "I", "exists (c : Child) (c.y < 1.7)").c_str(),
                             strictOptions(0.05));
  ObjectRef<QueryJob> job = session.run("Pr[<=10](<> Parent.wait && x > 1.35)");
  EXPECT_LE(job->intervalLow, 0.5);
  EXPECT_GE(job->intervalHigh, 0.5);
}

// The quantifier of wait's invariant adds its variables before the location's own cell: a member
// access to the location still reads that cell, also where a single cell is loaded (a branch of a
// conditional) and inside a quantifier's loop.
TEST(DynamicClockBounds, ALocationWhoseInvariantQuantifiesIsItsOwnCell) {
  StatisticalSession session(replaced(kInvariant, "I", "exists (c : Child) (c.y <= 1.7)").c_str());
  EXPECT_FALSE(eventually(session, "(done == 1 ? Parent.wait : false)"));
  EXPECT_TRUE(eventually(session, "(done == 0 ? Parent.wait : false) && x > 0.5"));
  EXPECT_TRUE(eventually(session, "(done == 1 ? Parent.out : false)"));
  EXPECT_FALSE(eventually(session, "exists (c : Child) (Parent.wait && c.y > 1.71)"));
  EXPECT_TRUE(eventually(session, "exists (c : Child) (Parent.out && c.y > 1.71)"));
}

// A transition that spawns a child outside its invariant is as unsound as one into a location
// outside its own: the run reports it, and a child inside its invariant lets P reach b.
TEST(DynamicClockBounds, AChildSpawnedOutsideItsInvariantIsReportedAsATargetOutsideItsOwnIs) {
  const char* const spawning = R"(
clock x;
dynamic Child();
process Child() { clock y; state k { @C }; init k; }
process P() { state a { x <= 10 }, b { @B }; init a;
  trans a -> b { guard x >= 5; assign spawn Child(); }; }
system P;
)";
  struct Case {
    const char* child;
    const char* target;
    bool reported;
  };
  const Case cases[] = {
      {"x <= 3", "x <= 30", true},
      {"y <= 2 && x <= 3", "x <= 30", true},
      {"x <= 30", "x <= 3", true},
      {"x <= 30", "x <= 30", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.child) + " in the child, " + c.target + " in b");
    StatisticalSession session(
        replaced(replaced(spawning, "@C", c.child), "@B", c.target).c_str());
    ObjectRef<QueryJob> job = session.run("Pr[<=20](<> P.b)");
    const std::string message = session.checker->getMessage();
    if (c.reported) {
      EXPECT_NE(message.find("\nviolates model sanity with transition\n"), std::string::npos)
          << message;
    } else {
      EXPECT_EQ(job->status, JobStatus::kSatisfied) << message;
      EXPECT_EQ(job->intervalHigh, 1);
    }
  }
}

}  // namespace
