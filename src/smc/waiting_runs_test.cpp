// Runs in which a process waits for another: for a shared variable that another process writes
// (an integer, an array element, a boolean), or for a broadcast that another sends, beside its own
// invariant, in an urgent or a committed location. Such a process takes no part in the race, its
// invariant still bounds the delay, and where it must act and cannot, a process that can act at
// that instant does. A run is time-locked only where time cannot pass and no transition can be
// taken: every query kind answers so with the report of that state, and otherwise as the runs
// worked out by hand go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::expectInterval;
using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;

// P waits in A (invariant x <= 5) until @G holds; Q sets it by @U on leaving q0 at time @T, or
// takes P along by sending on c.
const char* const kWait = R"(
int v = 0;
int a[2];
bool b = false;
broadcast chan c;
process P() { clock x; state A { x <= 5 }, B; init A;
  trans A -> B { @G }; }
process Q() { clock y; state q0 { y <= @T }, q1; init q0;
  trans q0 -> q1 { guard y >= @T; @U }; }
system P, Q;
)";

std::string waiting(const char* guard, const char* update, const char* time) {
  return replaced(replaced(replaced(kWait, "@G", guard), "@U", update), "@T", time);
}

// The guard P waits on and the update of Q that opens it.
struct Wait {
  const char* name;
  const char* guard;
  const char* update;
};

const Wait kWaits[] = {
    {"an integer", "guard v == 1;", "assign v = 1;"},
    {"an array element", "guard a[1] == 1;", "assign a[1] = 1;"},
    {"a boolean", "guard b;", "assign b = true;"},
    {"a broadcast", "sync c?;", "sync c!;"},
};

// Every kind of query, each expected to answer that every run reaches `goal` or, when `lock` is
// given, with the time-lock report that begins with it.
void expectEveryKind(StatisticalSession& session, const std::string& goal, const char* lock) {
  const std::vector<std::string> queries = {
      "Pr[<=20](<> " + goal + ")",     "Pr[#<=10](<> " + goal + ")",
      "Pr[<=20](<> " + goal + ") >= 0.5", "E[<=20; 5](max: P.x)",
      "simulate 2 [<=20] {P.x}",       "Pr(<>[0;20] " + goal + ")"};
  for (const std::string& query : queries) {
    SCOPED_TRACE(query);
    ObjectRef<QueryJob> job = session.run(query);
    const std::string message = session.checker->getMessage();
    if (lock != nullptr) {
      EXPECT_NE(job->status, JobStatus::kSatisfied) << message;
      EXPECT_EQ(message.rfind(lock, 0), 0u) << message;
      EXPECT_NE(message.find("is time-locked."), std::string::npos) << message;
      continue;
    }
    EXPECT_EQ(job->status, JobStatus::kSatisfied) << message;
    EXPECT_EQ(message.find("time-locked"), std::string::npos) << message;
    if (query.rfind("Pr[", 0) == 0 && query.find(">=") == std::string::npos) {
      expectInterval(*job, 1);
    } else if (query.rfind("Pr(", 0) == 0) {
      EXPECT_EQ(job->probability, 1);
    }
  }
}

TEST(WaitingRuns, AProcessWaitingForAnotherUnderItsInvariantIsNotTimeLocked) {
  // Q opens P's guard before P's invariant ends, at the same instant (both must act; Q acts, then
  // P), or after it: only then is the run time-locked, at the end of P's invariant.
  struct Time {
    const char* time;
    const char* lock;
  };
  const Time times[] = {
      {"1", nullptr},
      {"5", nullptr},
      {"7", "State\n( P.A Q.q0 )\n[ P.x=5 Q.y=5 #time=5 ]\n"},
  };
  for (const Wait& wait : kWaits) {
    for (const Time& at : times) {
      SCOPED_TRACE(std::string(wait.name) + " set at " + at.time);
      StatisticalSession session(waiting(wait.guard, wait.update, at.time).c_str());
      expectEveryKind(session, "P.B", at.lock);
      // P never leaves before Q.
      if (at.lock == nullptr) expectInterval(*session.run("Pr[<=20](<> Q.q0 && P.B)"), 0);
    }
  }
}

TEST(WaitingRuns, AProcessWaitingAloneIsTimeLockedWhereItsInvariantEnds) {
  // Nothing sets v: the run goes on to x = 5 and is time-locked there, and a query that the run
  // decides on the way is answered.
  std::string alone = waiting("guard v == 1;", "", "1");
  alone = replaced(alone, "system P, Q;", "system P;");
  StatisticalSession session(alone.c_str());
  expectEveryKind(session, "P.B", "State\n( P.A )\n[ P.x=5 #time=5 ]\n");
  expectInterval(*session.run("Pr[<=10](<> P.x > 3)"), 1);
  expectInterval(*session.run("Pr[#<=3](<> P.x > 3)"), 1);
  expectInterval(*session.run("Pr[<=4](<> P.B)"), 0);
}

// P waits in an urgent or committed location U for @G, which Q, free to leave A before y = 1,
// opens by @U.
const char* const kWaitAtOnce = R"(
int[0,2] v = 0;
broadcast chan c;
process P() { clock x; state U, B[1]; @K U; init U;
  trans U -> B { @G }; }
process Q() { clock y; state A { y <= 1 }, B[1]; init A;
  trans A -> B { @U }; }
system P, Q;
)";

std::string waitingAtOnce(const char* kind, const char* guard, const char* update) {
  return replaced(replaced(replaced(kWaitAtOnce, "@K", kind), "@G", guard), "@U", update);
}

TEST(WaitingRuns, AnUrgentOrCommittedProcessWaitingForAnotherLetsItActAtThatInstant) {
  struct Case {
    const char* name;
    const char* kind;
    const char* guard;
    const char* update;
    const char* lock;
  };
  const Case cases[] = {
      {"urgent, an integer", "urgent", "guard v == 1;", "assign v = 1;", nullptr},
      {"urgent, a broadcast", "urgent", "sync c?;", "sync c!;", nullptr},
      {"committed, a broadcast", "commit", "sync c?;", "sync c!;", nullptr},
      // Q's step involves no committed process: in a committed state it may not be taken.
      {"committed, an integer", "commit", "guard v == 1;", "assign v = 1;",
       "State\n( P.U Q.A )\n[ P.x=0 Q.y=0 #time=0 ]\n"},
      // Q acts in P's place, but its step does not open P's guard: then nobody can act.
      {"urgent, what Q sets opens nothing", "urgent", "guard v == 2;", "assign v = 1;",
       "State\n( P.U Q.B )\n[ P.x=0 Q.y=0 #time=0 ]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatisticalSession session(waitingAtOnce(c.kind, c.guard, c.update).c_str());
    expectEveryKind(session, "P.B", c.lock);
  }
}

TEST(WaitingRuns, SeveralProcessesWaitInTurn) {
  // P waits for Q's v = 1 and sets v = 2 as it leaves, for which R waits: every run takes all
  // three, Q first.
  const std::string model = replaced(waitingAtOnce("urgent", "guard v == 1; assign v = 2;",
                                                   "assign v = 1;"),
                                     "system P, Q;",
                                     "process R() { clock z; state A { z <= 3 }, B[1]; init A;\n"
                                     "  trans A -> B { guard v == 2; }; }\n"
                                     "system P, Q, R;");
  StatisticalSession session(model.c_str());
  expectInterval(*session.run("Pr[<=10](<> P.B && Q.B && R.B)"), 1);
  expectInterval(*session.run("Pr[<=10](<> P.B && Q.A)"), 0);
  expectInterval(*session.run("Pr[#<=10](<> R.B)"), 1);
}

TEST(WaitingRuns, AProcessActingInPlaceOfAnotherTakesATransitionChosenUniformly) {
  // Urgent P waits for v: at time 0 one of the three transitions of Q and R that set it is taken,
  // each with probability 1/3, so that R moves first in a third of the runs (in half of them were
  // the process chosen first). Failing by chance: below 1e-4.
  const char* const model = R"(
int[0,1] v = 0;
process P() { state U, B; urgent U; init U;
  trans U -> B { guard v == 1; }; }
process Q() { clock y; state A { y <= 1 }, B1, B2; init A;
  trans A -> B1 { assign v = 1; }, A -> B2 { assign v = 1; }; }
process R() { clock z; state A { z <= 1 }, B; init A;
  trans A -> B { assign v = 1; }; }
system P, Q, R;
)";
  StatisticalSession session(model, smc_test::strictOptions(0.03));
  expectInterval(*session.run("Pr[<=10](<> R.B && Q.A)"), 1.0 / 3);
  expectInterval(*session.run("Pr[<=10](<> P.B && Q.B1 && R.A)"), 1.0 / 3);
}

TEST(WaitingRuns, AnEdgeWhoseGuardHasClosedLeavesTheRaceAndTheInvariantBoundsTheDelay) {
  // P leaves A by x <= 2 from a delay uniform on [0, 5): a draw past 2 finds the edge closed, and
  // P waits, out of the race, for its invariant's end at 5, where it is time-locked; Q leaves at 4
  // before that. Where P or Q leaves first P is in A with probability 3/5.
  const char* const model = R"(
int[0,1] v = 0;
process P() { clock x; state A { x <= 5 }, B[1]; init A;
  trans A -> B { guard x <= 2; }; }
process Q() { clock y; state A { y <= 4 }, B; init A;
  trans A -> B { guard y >= 4; }; }
system P, Q;
)";
  StatisticalSession session(model);
  expectInterval(*session.run("Pr[<=50](<> Q.B)"), 1);
  expectInterval(*session.run("Pr[<=50](<> Q.B && P.A)"), 0.6);
  ObjectRef<QueryJob> job = session.run("Pr[<=50](<> P.B)");
  EXPECT_EQ(job->status, JobStatus::kFailed);
  EXPECT_EQ(session.checker->getMessage().rfind("State\n( P.A Q.B )\n[ P.x=5 Q.y=5 #time=5 ]", 0),
            0u)
      << session.checker->getMessage();
}

// P can never leave A: its guard opens only past its invariant's end. Q leaves s by @Q; its own
// step makes P's kept delay, drawn past the end, come back without a draw.
const char* const kLockedBeside = R"(
process P() { clock x, y; state A { @I }, B; init A;
  trans A -> B { guard @G; }; }
process Q() { clock z; state s @S, done; init s;
  trans s -> done { }; }
system P, Q;
)";

TEST(WaitingRuns, AKeptDelayNeverLiftsTheBoundOfAnInvariant) {
  // Every kind answers with the time-lock report at P's invariant's end (just short of it where
  // the invariant is strict), where Q, if it has not left yet, leaves first.
  struct Case {
    const char* name;
    const char* invariant;
    const char* guard;
    const char* stay;
    const char* reported;
  };
  const Case cases[] = {
      {"x <= 5", "x <= 5", "x > 5", "[1]", "P.x=5 P.y=5 Q.z=5 #time=5 "},
      {"x < 5", "x < 5", "x >= 5", "[1]", "P.x=4.99999999"},
      {"Q under an invariant", "x <= 5", "x > 5", "{ z <= 1 }", "P.x=5 P.y=5 Q.z=5 #time=5 "},
      {"a difference", "x - y < 5 && y' == 0", "x - y >= 5", "[1]", "P.x=4.99999999"},
      {"a rate", "x <= 5 && x' == 2", "x > 5", "[1]", "P.x=5 P.y=2.5 Q.z=2.5 #time=2.5 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string model =
        replaced(replaced(replaced(kLockedBeside, "@I", c.invariant), "@G", c.guard), "@S", c.stay);
    for (const char* global : {"", "int v;\n"}) {
      SCOPED_TRACE(*global == '\0' ? "no global state" : "global state");
      StatisticalSession session((global + model).c_str());
      for (const char* query : {"Pr[<=10](<> P.B)", "E[<=10; 5](max: P.x)",
                                "simulate 1 [<=10] {P.x}", "Pr[#<=3](<> P.B)",
                                "Pr(<>[0;10] P.B)", "Pr[<=10](<> P.B) >= 0.5"}) {
        SCOPED_TRACE(query);
        const ObjectRef<QueryJob> job = session.run(query);
        const std::string message = session.checker->getMessage();
        EXPECT_NE(job->status, JobStatus::kSatisfied) << message;
        EXPECT_EQ(message.rfind("State\n( P.A Q.done )\n[ ", 0), 0u) << message;
        EXPECT_NE(message.find(c.reported), std::string::npos) << message;
        EXPECT_NE(message.find("is time-locked."), std::string::npos) << message;
      }
      // Bounded before the end, the runs answer: Q has left by then, at the latest.
      expectInterval(*session.run("Pr[<=2](<> P.B)"), 0);
      expectInterval(*session.run("Pr[<=6](<> Q.done)"), 1);
    }
  }
}

}  // namespace
