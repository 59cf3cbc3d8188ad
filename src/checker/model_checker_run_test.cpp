#include "checker/model_checker.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/settings_test_support.h"
#include "checker/query_session_test_support.h"
#include "checker/start_state.h"
#include "model/exceptions.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/variable.h"

namespace {

using query_test::kCounter;
using query_test::QueryJob;
using query_test::Session;

// The guard out of the committed location c cannot be evaluated: a search fails when it expands c,
// and so must a reused one, but only where a fresh search gets that far.
const char* const kFailing = R"(
int[0,2] n = 0;
process P() { state l0, c, d; commit c; init l0; trans l0 -> c {}, c -> d { guard 1 / n == 0; }; }
system P;
)";

// Runs the queries one after the other in sessions that reuse their explorations, `runs` sessions
// for each reduction and search order, and expects each answer of a fresh session. Each session
// allocates anew, so its stored states fall in other orders.
void expectReusedAnswersAsFresh(const char* model, const std::vector<std::string>& queries,
                                const std::vector<int32_t>& reductions, int runs) {
  for (int32_t reduction : reductions) {
    for (int32_t order : {0, 1}) {
      VerifierOptions options;
      options.reduction = static_cast<Reduction>(reduction);
      options.searchOrder = static_cast<SearchOrder>(order);
      VerifierOptions reusing = options;
      reusing.reuse = true;
      for (int run = 0; run < runs; ++run) {
        Session session(model, reusing);
        for (const std::string& query : queries) {
          SCOPED_TRACE(query + ", reduction " + std::to_string(reduction) + ", order " +
                       std::to_string(order) + ", run " + std::to_string(run));
          Session fresh(model, options);
          EXPECT_EQ(session.status(query), fresh.status(query));
          session.parsed->clearErrors();
        }
      }
    }
  }
}

TEST(ModelCheckerRun, ExactAnswersOfTheReachabilityFamily) {
  Session session(kCounter);
  struct Case {
    const char* query;
    JobStatus expected;
  };
  const Case cases[] = {
      {"E<> P.done", JobStatus::kSatisfied},
      {"E<> P.done and n == 2", JobStatus::kNotSatisfied},
      {"A[] P.busy imply x <= 2", JobStatus::kSatisfied},
      {"A[] x <= 2", JobStatus::kNotSatisfied},
      {"E<> deadlock", JobStatus::kSatisfied},
      {"A[] not deadlock", JobStatus::kNotSatisfied},
      {"E<> P.idle and x > 3", JobStatus::kNotSatisfied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(session.status(c.query), c.expected);
  }
}

TEST(ModelCheckerRun, SupAndInfStartFromTheRangeAndReportWhatWasReached) {
  Session session(kCounter);
  ObjectRef<QueryJob> sup = session.run("sup{P.busy}: n, x");
  EXPECT_EQ(sup->status, JobStatus::kSatisfied);
  EXPECT_EQ(session.checker->getMessage(), "sup{P.busy}:\nn <= 3\nx <= 2\n");
  ObjectRef<QueryJob> never = session.run("inf{n > 3}: n");
  EXPECT_EQ(never->status, JobStatus::kSatisfied);
  EXPECT_EQ(session.checker->getMessage(), "inf{n > 3}:\nn ???\n");
}

TEST(ModelCheckerRun, ApproximatingOptionsAnswerMaybe) {
  struct Case {
    const char* name;
    Representation representation;
    const char* query;
    JobStatus expected;
  };
  constexpr Representation kUnder = Representation::kUnderApproximation;
  constexpr Representation kOver = Representation::kOverApproximation;
  const Case cases[] = {
      {"under-approximation finds nothing", kUnder, "E<> P.done and n == 2",
       JobStatus::kMaybeNotSatisfied},
      {"under-approximation finds a witness", kUnder, "E<> P.done", JobStatus::kSatisfied},
      {"over-approximation without a trace", kOver, "E<> P.done", JobStatus::kMaybeSatisfied},
      {"over-approximation, safety refuted", kOver, "A[] x <= 2", JobStatus::kMaybeNotSatisfied},
      {"over-approximation, safety holds", kOver, "A[] n <= 3", JobStatus::kSatisfied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VerifierOptions options;
    options.representation = c.representation;
    Session session(kCounter, options);
    EXPECT_EQ(session.status(c.query), c.expected);
  }
}

TEST(ModelCheckerRun, InexactExtrapolationRefutesOnlyAsMaybeAndWithoutATrace) {
  // Lower and upper bounds are not exact for the deadlock predicate.
  VerifierOptions lowerUpper;
  lowerUpper.extrapolation = Extrapolation::kLowerUpper;
  lowerUpper.traceKind = TraceKind::kSome;
  Session session(kCounter, lowerUpper);
  ObjectRef<QueryJob> refuted = session.run("A[] not deadlock");
  EXPECT_EQ(refuted->status, JobStatus::kMaybeNotSatisfied);
  EXPECT_EQ(refuted->trace.get(), nullptr);
  ObjectRef<QueryJob> witnessed = session.run("E<> deadlock");
  EXPECT_EQ(witnessed->status, JobStatus::kMaybeSatisfied);
  EXPECT_EQ(session.status("E<> P.done"), JobStatus::kSatisfied);  // exact for this query

  // Local bounds refuse a model with a guard over a clock difference.
  const char* text = R"(
clock x, y;
process P() { state a, b, c; init a;
  trans a -> b { guard x >= 1; assign y = 0; }, b -> c { guard x - y > 2; }; }
system P;
)";
  VerifierOptions local;
  local.extrapolation = Extrapolation::kLocal;
  Session diagonal(text, local);
  EXPECT_THROW(diagonal.run("A[] not P.c"), std::exception);
  Session exact(text);  // automatic: difference extrapolation, exact
  EXPECT_EQ(exact.status("A[] not P.c"), JobStatus::kNotSatisfied);
}

// Guards the semantics takes negated: a broadcast receiver whose clock guard fails is left out (the
// sender reads y > 2), and an edge is blocked while one of a higher priority is enabled. Lower and
// upper bounds kept apart let the upper bound of y go that the negation reads as a lower bound: in
// both models y is 0 where the guard must block, and those bounds find the blocked move taken.
TEST(ModelCheckerRun, LowerUpperBoundsAnswerOnlyMaybeWhereGuardsAreTakenNegated) {
  const char* broadcast = R"(
clock y;
chan a;
broadcast chan b;
process P() { state L0, L1, L2; commit L1; init L0;
  trans L0 -> L1 { sync a!; assign y = 0; }, L1 -> L2 { sync b!; }; }
process Q() { state Q0, Q1, Q2; init Q0;
  trans Q0 -> Q1 { sync a?; }, Q1 -> Q2 { guard y <= 2; sync b?; }; }
system P, Q;
)";
  const char* priorities = R"(
clock y;
process P() { state L0, L1, L2; urgent L1; init L0;
  trans L0 -> L1 { assign y = 0; }, L1 -> L2 { }; }
process Q() { state Q0, Q1; init Q0;
  trans Q0 -> Q1 { guard y <= 2; }; }
system P < Q;
)";
  struct Case {
    const char* model;
    const char* query;
    JobStatus exact;
    JobStatus lowerUpper;
  };
  const Case cases[] = {
      {broadcast, "E<> P.L2 && Q.Q1", JobStatus::kNotSatisfied, JobStatus::kMaybeSatisfied},
      {broadcast, "E<> P.L2 && Q.Q2", JobStatus::kSatisfied, JobStatus::kMaybeSatisfied},
      {broadcast, "A[] !(P.L2 && Q.Q1)", JobStatus::kSatisfied, JobStatus::kMaybeNotSatisfied},
      {broadcast, "A[] !(P.L2 && Q.Q2)", JobStatus::kNotSatisfied, JobStatus::kMaybeNotSatisfied},
      {priorities, "E<> P.L2 && Q.Q0", JobStatus::kNotSatisfied, JobStatus::kMaybeSatisfied},
      {priorities, "E<> P.L1 && Q.Q0", JobStatus::kSatisfied, JobStatus::kMaybeSatisfied},
      {priorities, "A[] !(P.L2 && Q.Q0)", JobStatus::kSatisfied, JobStatus::kMaybeNotSatisfied},
  };
  VerifierOptions lowerUpper;
  lowerUpper.extrapolation = Extrapolation::kLowerUpper;
  lowerUpper.traceKind = TraceKind::kSome;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model == broadcast ? "broadcast: " : "priorities: ") + c.query);
    Session exact(c.model);
    EXPECT_EQ(exact.status(c.query), c.exact);
    Session bounds(c.model, lowerUpper);
    ObjectRef<QueryJob> job = bounds.run(c.query);
    EXPECT_EQ(job->status, c.lowerUpper);
    EXPECT_EQ(job->trace.get(), nullptr);
  }
}

TEST(ModelCheckerRun, BitStateHashingAnswersWithoutATrace) {
  for (TraceOptimisation traceOptimisation :
       {TraceOptimisation::kNone, TraceOptimisation::kFastest, TraceOptimisation::kShortest}) {
    for (SearchOrder order :
         {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst, SearchOrder::kRandomDepthFirst}) {
      SCOPED_TRACE("optimisation " + std::to_string(static_cast<int32_t>(traceOptimisation)) +
                   ", order " + std::to_string(static_cast<int32_t>(order)));
      VerifierOptions bitState;
      bitState.representation = Representation::kUnderApproximation;
      bitState.searchOrder = order;
      bitState.traceKind =
          traceOptimisation == TraceOptimisation::kNone ? TraceKind::kSome : TraceKind::kOptimised;
      bitState.traceOptimisation = traceOptimisation;
      Session session(kCounter, bitState);
      ObjectRef<QueryJob> job = session.run("E<> P.done");
      EXPECT_EQ(job->status, JobStatus::kSatisfied);
      EXPECT_EQ(job->trace.get(), nullptr);
    }
  }
}

TEST(ModelCheckerRun, AFailedSearchIsNeverReused) {
  // The update fails once i reaches 2: every full search ends in that evaluation error.
  const char* text = R"(
int a[2]; int[0,3] i = 0;
process P() { state s; init s; trans s -> s { assign a[i] = 1, i = i + 1; }; }
system P;
)";
  VerifierOptions reuse;
  reuse.reuse = true;
  Session session(text, reuse);
  EXPECT_EQ(session.status("E<> i == 3"), JobStatus::kFailed);
  // The failure says why, and the next run starts without that message.
  EXPECT_EQ(session.checker->getMessage(), "Index out of range");
  session.parsed->clearErrors();
  EXPECT_EQ(session.status("A[] i <= 2"), JobStatus::kFailed);
  session.parsed->clearErrors();
  EXPECT_EQ(session.status("E<> i == 1"), JobStatus::kSatisfied);
  EXPECT_EQ(session.checker->getMessage(), "");
}

TEST(ModelCheckerRun, ConvexHullsNeverRefuteAfterWithdrawingASpuriousTarget) {
  // L is entered with x = y or with y = x + 2; the hull of the two zones holds x = 1, y = 2, which
  // neither does. The spurious target is withdrawn and the search goes on; having reached it, the
  // search can only answer that the target may be reachable, never that it is not.
  const char* text = R"(
clock x, y;
process P() { state S { x <= 2 }, L, T; init S;
  trans S -> L { assign x = 0, y = 0; },
        S -> L { guard x == 2; assign x = 0; },
        L -> T { guard x == 1 && y == 2; }; }
system P;
)";
  struct Case {
    const char* query;
    JobStatus exact;
    JobStatus hulls;
  };
  const Case cases[] = {
      // Both zones of L reach the stop stage in one expansion: the first one's trace is real.
      {"E<> P.L and x == 1 and y == 1", JobStatus::kSatisfied, JobStatus::kSatisfied},
      {"E<> P.L and x == 1 and y == 3", JobStatus::kSatisfied, JobStatus::kSatisfied},
      {"E<> P.T", JobStatus::kNotSatisfied, JobStatus::kMaybeSatisfied},
      {"A[] not P.T", JobStatus::kSatisfied, JobStatus::kMaybeNotSatisfied},
      {"E<> P.L and x == 1 and y == 2", JobStatus::kNotSatisfied, JobStatus::kMaybeSatisfied},
  };
  for (const SearchOrder order : {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst}) {
    VerifierOptions exactOptions;
    exactOptions.searchOrder = order;
    VerifierOptions hullOptions = exactOptions;
    hullOptions.representation = Representation::kOverApproximation;
    hullOptions.traceKind = TraceKind::kSome;
    Session exact(text, exactOptions);
    Session hulls(text, hullOptions);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.query) + ", order " + std::to_string(static_cast<int32_t>(order)));
      EXPECT_EQ(exact.status(c.query), c.exact);
      ObjectRef<QueryJob> job = hulls.run(c.query);
      EXPECT_EQ(job->status, c.hulls);
      EXPECT_EQ(job->trace.get() != nullptr, c.hulls == JobStatus::kSatisfied);
    }
  }
}

TEST(ModelCheckerRun, PolyhedraConfirmOrRefuteWhatStoppedClocksLeaveToZones) {
  // y stands still in A and x in B, so z == x + y in B; zones lose that sum. C needs y <= 1 and
  // z - x >= 2 (zones allow it, polyhedra do not); D needs y <= 1 and z - x <= 1 (both allow it).
  const char* text = R"(
clock x, y, z;
process P() { state A { y' == 0 }, B { x' == 0 }, C, D; init A;
  trans A -> B { },
        B -> C { guard y <= 1 && z - x >= 2; },
        B -> D { guard y <= 1 && z - x <= 1; }; }
system P;
)";
  struct Case {
    const char* query;
    JobStatus withPolyhedra;
    bool trace;  // with polyhedra
  };
  const Case cases[] = {
      {"E<> P.C", JobStatus::kMaybeSatisfied, false},
      {"A[] not P.C", JobStatus::kMaybeNotSatisfied, false},
      {"E<> P.D", JobStatus::kSatisfied, true},
      {"A[] not P.D", JobStatus::kNotSatisfied, true},
      // The search goes on past a refuted C until a D is confirmed, whichever comes first.
      {"E<> P.C or P.D", JobStatus::kSatisfied, true},
      {"E<> P.B and z - x >= 2 and y <= 1", JobStatus::kMaybeSatisfied, false},
  };
  for (SearchOrder order :
       {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst, SearchOrder::kRandomDepthFirst}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.query) + ", search order " +
                   std::to_string(static_cast<int32_t>(order)));
      VerifierOptions options;
      options.searchOrder = order;
      options.traceKind = TraceKind::kSome;
      options.polyhedra = true;
      Session polyhedra(text, options);
      ObjectRef<QueryJob> job = polyhedra.run(c.query);
      EXPECT_EQ(job->status, c.withPolyhedra);
      EXPECT_EQ(job->trace.get() != nullptr, c.trace);
      if (c.trace && job->trace.get() != nullptr) {
        EXPECT_EQ(job->trace->length(), 2u);
      }

      // Zones alone, or polyhedra without a trace store to replay from, only over-approximate.
      options.polyhedra = false;
      Session zones(text, options);
      VerifierOptions untraced;
      untraced.searchOrder = order;
      untraced.polyhedra = true;
      Session noStore(text, untraced);
      const bool reach = c.query[0] == 'E';
      const JobStatus maybe = reach ? JobStatus::kMaybeSatisfied : JobStatus::kMaybeNotSatisfied;
      EXPECT_EQ(zones.status(c.query), maybe);
      EXPECT_EQ(noStore.status(c.query), maybe);
    }
  }
}

TEST(ModelCheckerRun, ReuseKeepsThePreparationOnlyWhereItMayBeReused) {
  VerifierOptions reuse;
  reuse.reuse = true;
  Session session(kCounter, reuse);
  session.run("E<> P.done");
  ObjectRef<System> first = session.checker->getSystem();
  EXPECT_EQ(session.status("E<> P.busy"), JobStatus::kSatisfied);
  EXPECT_EQ(session.checker->getSystem().get(), first.get());  // not compiled again
  EXPECT_EQ(session.status("E<> deadlock"), JobStatus::kSatisfied);
  ObjectRef<System> afterDeadlock = session.checker->getSystem();
  EXPECT_NE(afterDeadlock.get(), first.get());
  EXPECT_EQ(session.status("E<> P.busy"), JobStatus::kSatisfied);
  EXPECT_NE(session.checker->getSystem().get(), afterDeadlock.get());
  EXPECT_EQ(session.status("A[] n <= 3"), JobStatus::kSatisfied);

  Session fresh(kCounter);
  fresh.run("E<> P.done");
  ObjectRef<System> once = fresh.checker->getSystem();
  fresh.run("E<> P.busy");
  EXPECT_NE(fresh.checker->getSystem().get(), once.get());  // reuse off: prepared anew
}

TEST(ModelCheckerRun, AReusedExplorationAnswersAsAFreshSearchUnderEveryReduction) {
  // l2 has no way in.
  const char* chain = R"(
process P() { state l0, l1, l2; init l0; trans l0 -> l1 {}; }
system P;
)";
  // R takes part in S's broadcast only from x >= 6 on, so S moves with and without R.
  const char* broadcast = R"(
broadcast chan b;
clock x;
process S() { state idle, sent; init idle; trans idle -> sent { sync b!; }; }
process R() { state wait, got; init wait; trans wait -> got { guard x >= 6; sync b?; }; }
system S, R;
)";
  struct Case {
    const char* model;
    std::vector<std::string> queries;
  };
  const Case cases[] = {
      {chain, {"A[] not P.l2", "A[] not P.l1", "E<> P.l1", "E<> P.l2"}},
      {broadcast,
       {"A[] not (S.idle and R.got)", "E<> S.sent", "E<> R.got", "E<> S.sent and R.wait",
        "A[] not R.got"}},
      // The first query stores the initial state alone, unexpanded.
      {kFailing, {"A[] not P.l0", "E<> P.l0", "E<> P.c", "A[] not P.c", "E<> P.d", "E<> P.l0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    expectReusedAnswersAsFresh(c.model, c.queries, {0, 1, 2, 3}, 1);
  }
}

// Under the conservative reduction a model without committed locations drops no successor, and a
// reused exploration has nothing to explore from its stored states. Exploring them anyway evaluated
// their guards again: the guard fails at d == 0, and the reused search answered with that error or
// with the verdict as the store's order of its states fell (from one session to the next), where a
// fresh search meets the violation at d == 3 first.
TEST(ModelCheckerRun, AReusedConservativeSearchAnswersAlikeWhateverTheStoreOrder) {
  const char* dividing = R"(
int[0,4] d = 2;
int[-10,10] q;
process P() {
  state L; init L;
  trans L -> L { guard 10 / d > 1; assign q = 7 % d, d = (d + 1) % 5; },
        L -> L { assign q = -9 / d; };
}
system P;
)";
  expectReusedAnswersAsFresh(dividing, {"A[] true", "A[] q <= 2", "E<> P.L", "A[] d <= 2"}, {1},
                             20);
}

// After "A[] not P.c" stops at c, the store holds l0 and c, c unexpanded. A reused search that
// judged and explored its stored states one after the other, in the store's order, answered
// "E<> P.l0" with the error of expanding c when c came first, and with T (a fresh search's answer)
// when l0 did: every stored state must be judged before any is explored.
TEST(ModelCheckerRun, AReusedSearchJudgesEveryStoredStateBeforeExploringAny) {
  expectReusedAnswersAsFresh(kFailing, {"A[] true", "A[] not P.c", "E<> P.l0"}, {1, 2}, 20);
}

// "E<> P.u" stops at u after the committed c was explored and deleted, with w still waiting; the
// guard out of w cannot be evaluated. A fresh "E<> P.c" finds c among l0's successors before it
// expands w. A reused search that replayed what the reduction dropped from every stored state
// expanded w too, and answered the error when the store gave w before l0: the replay explores
// only the stored states that were explored, and leaves the waiting ones to the search.
TEST(ModelCheckerRun, AReusedSearchLeavesTheWaitingStatesToTheSearch) {
  const char* waiting = R"(
int[0,2] n = 0;
process P() {
  state l0, c, u, w, x; commit c; init l0;
  trans l0 -> c {}, l0 -> w {}, c -> u {}, w -> x { guard 1 / n == 0; };
}
system P;
)";
  expectReusedAnswersAsFresh(waiting, {"E<> P.u", "E<> P.c"}, {1, 2}, 20);
}

// x stops in done. "A[] not P.s" fails in the initial state, before any delay stops x: a fresh
// search answers F. A reused exploration that went through done had stopped x, and answered only
// N there, so the verdict depended on what the session had asked before.
TEST(ModelCheckerRun, AnExplorationWhoseDelaysStoppedClocksIsNotReused) {
  const char* stopwatch = R"(
process P() {
  clock x; state s { x <= 10 }, done { x' == 0 }; init s; trans s -> done { guard x >= 2; };
}
system P;
)";
  expectReusedAnswersAsFresh(stopwatch,
                             {"E<> P.done", "A[] not P.s", "E<> P.s and P.done", "A[] not P.s",
                              "E<> P.x >= 3", "A[] not P.done"},
                             {0, 1}, 1);
}

TEST(ModelCheckerRun, NoExplorationIsReusedThatStartedElsewhereAndWithdrawnTargetsStayMaybes) {
  // The convex hulls of ConvexHullsNeverRefuteAfterWithdrawingASpuriousTarget: a reused
  // exploration meets the withdrawn target among its stored states, withdraws it again and
  // answers as the search that stored it.
  const char* hullModel = R"(
clock x, y;
process P() { state S { x <= 2 }, L, T; init S;
  trans S -> L { assign x = 0, y = 0; },
        S -> L { guard x == 2; assign x = 0; },
        L -> T { guard x == 1 && y == 2; }; }
system P;
)";
  VerifierOptions hulls;
  hulls.representation = Representation::kOverApproximation;
  hulls.traceKind = TraceKind::kSome;
  hulls.reuse = true;
  Session session(hullModel, hulls);
  EXPECT_EQ(session.status("E<> P.T"), JobStatus::kMaybeSatisfied);
  EXPECT_EQ(session.status("E<> P.T"), JobStatus::kMaybeSatisfied);
  EXPECT_EQ(session.status("A[] not P.T"), JobStatus::kMaybeNotSatisfied);
  EXPECT_EQ(session.status("E<> P.L and x == 1 and y == 1"), JobStatus::kSatisfied);

  // goal is reached from wait with v == 2, which the initial state never reaches.
  const char* startModel = R"(
int[0,3] v;
process P() { state idle, wait, goal; init idle; trans wait -> goal { guard v == 2; }; }
system P;
)";
  VerifierOptions reuse;
  reuse.reuse = true;
  Session started(startModel, reuse);
  System& system = *started.checker->getSystem();
  std::unique_ptr<SymbolicState, RecycleState> sent(system.makeInitialState(nullptr));
  sent->setLocation(0, system.getProcess(0)->getLocations()[1]);
  system.findVariable("v")->setValue(*sent, 2);
  ObjectRef<QueryJob> fromWait = started.job("E<> P.goal");
  fromWait->startState = std::make_unique<StartState>(StartState::capture(*sent, system));
  sent.reset();
  started.checker->run(*fromWait);
  EXPECT_EQ(fromWait->status, JobStatus::kSatisfied);
  EXPECT_EQ(started.status("E<> P.goal"), JobStatus::kNotSatisfied);
  EXPECT_EQ(started.status("E<> P.wait"), JobStatus::kNotSatisfied);
}

TEST(ModelCheckerRun, RefusalsLeaveTheJobRunningAndTheModelCheckerUsable) {
  VerifierOptions fastest;
  fastest.traceKind = TraceKind::kOptimised;
  fastest.traceOptimisation = TraceOptimisation::kFastest;
  Session session(kCounter, fastest);
  ObjectRef<PropertyBuilder> builder = session.checker->createPropertyBuilder();
  builder->parse("E<> P.done");
  ObjectRef<QueryJob> job(new QueryJob(*builder->getProperties().front()));
  session.checker->run(*job);
  EXPECT_EQ(job->status, JobStatus::kSatisfied);

  // Under-approximation with an inexact extrapolation is refused through the job.
  const char* text = R"(
clock x, y;
process P() { state a, b; init a; trans a -> b { guard x - y > 2; assign x = 5; }; }
system P;
)";
  VerifierOptions under;
  under.representation = Representation::kUnderApproximation;
  Session refused(text, under);
  ObjectRef<PropertyBuilder> queries = refused.checker->createPropertyBuilder();
  queries->parse("E<> P.b");
  ObjectRef<QueryJob> refusedJob(new QueryJob(*queries->getProperties().front()));
  EXPECT_THROW(refused.checker->run(*refusedJob), std::runtime_error);
  EXPECT_EQ(refusedJob->status, JobStatus::kRunning);
}

TEST(ModelCheckerRun, AFloatingPointQueryIsRefusedAloneAndLeavesTheModelCheckable) {
  for (bool reuse : {false, true}) {
    SCOPED_TRACE(reuse ? "reuse" : "no reuse");
    VerifierOptions options;
    options.reuse = reuse;
    Session session(kCounter, options);
    for (const char* query : {"E<> fabs(n) > 2.0", "E<> x >= 2.5", "A[] n * 1.5 < 5.0"}) {
      SCOPED_TRACE(query);
      EXPECT_THROW(session.run(query), SystemException);
      EXPECT_EQ(session.status("E<> P.done"), JobStatus::kSatisfied);
      EXPECT_EQ(session.status("A[] n <= 2"), JobStatus::kNotSatisfied);
    }
  }
  // A model that itself holds floating-point values stays refused, whatever the query.
  Session doubles("double d = 1.5;\nprocess P() { state a; init a; }\nsystem P;");
  EXPECT_THROW(doubles.run("E<> P.a"), SystemException);
  EXPECT_THROW(doubles.run("A[] true"), SystemException);
}

TEST(ModelCheckerRun, FastestTracesNeedAnExtrapolationThatBoundsTheirClock) {
  for (Extrapolation extrapolation :
       {Extrapolation::kAutomatic, Extrapolation::kNone, Extrapolation::kDifference,
        Extrapolation::kLocal, Extrapolation::kLowerUpper}) {
    SCOPED_TRACE(static_cast<int32_t>(extrapolation));
    VerifierOptions fastest;
    fastest.traceKind = TraceKind::kOptimised;
    fastest.traceOptimisation = TraceOptimisation::kFastest;
    fastest.extrapolation = extrapolation;
    Session session(kCounter, fastest);  // the preparation without a query is never refused
    ASSERT_NE(session.checker->getSystem().get(), nullptr);
    if (extrapolation == Extrapolation::kNone || extrapolation == Extrapolation::kDifference) {
      ObjectRef<QueryJob> job = session.job("A[] not deadlock");
      try {
        session.checker->run(*job);
        ADD_FAILURE() << "not refused";
      } catch (const SystemException& e) {
        EXPECT_STREQ(e.what(), "$Cannot_find_fastest_trace_with_extrapolation_none_or_difference");
      }
      EXPECT_EQ(job->status, JobStatus::kRunning);  // refused by the search preparation
      continue;
    }
    ObjectRef<QueryJob> found = session.run("E<> P.done");
    EXPECT_EQ(found->status, JobStatus::kSatisfied);
    EXPECT_NE(found->trace.get(), nullptr);
  }
  // Without a fastest trace, no extrapolation is what the user asked for.
  VerifierOptions none;
  none.extrapolation = Extrapolation::kNone;
  Session session(kCounter, none);
  EXPECT_EQ(session.status("E<> P.done"), JobStatus::kSatisfied);
  EXPECT_EQ(session.status("A[] not deadlock"), JobStatus::kNotSatisfied);
}

// Three interchangeable processes, each with a clock and a local counter, share a bounded
// critical section; `last` holds the identity of the latest process to enter. Declared over a
// scalarset the identities can be permuted; over an integer range they cannot.
std::string symmetricModel(const char* identities) {
  return std::string("typedef ") + identities + R"( id_t;
int[0,2] count;
id_t last;
process P(const id_t i) {
  clock x;
  int[0,2] entered;
  state idle, wait { x <= 2 }, crit;
  init idle;
  trans idle -> wait { guard count < 2; assign x = 0, count++; },
        wait -> crit { guard x >= 1; assign last = i, entered = entered < 2 ? entered + 1 : 2; },
        crit -> idle { assign count--; };
}
system P;
)";
}

TEST(ModelCheckerRun, SymmetryStoresFewerStatesAndKeepsEveryVerdict) {
  struct Case {
    const char* query;
    JobStatus expected;
  };
  const Case cases[] = {
      {"E<> count == 2", JobStatus::kSatisfied},
      {"A[] count <= 2", JobStatus::kSatisfied},
      {"E<> (sum (i : id_t) P(i).crit) == 2", JobStatus::kSatisfied},
      {"E<> (sum (i : id_t) P(i).crit) == 3", JobStatus::kNotSatisfied},
      {"A[] forall (i : id_t) P(i).wait imply P(i).x <= 2", JobStatus::kSatisfied},
      {"E<> forall (i : id_t) P(i).entered == 2", JobStatus::kSatisfied},
      {"E<> exists (i : id_t) P(i).crit and P(i).x > 5", JobStatus::kSatisfied},
      {"E<> deadlock", JobStatus::kNotSatisfied},
  };
  for (SearchOrder order : {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst}) {
    VerifierOptions options;
    options.searchOrder = order;
    options.progress = true;
    Session symmetric(symmetricModel("scalar[3]").c_str(), options);
    Session plain(symmetricModel("int[0,2]").c_str(), options);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.query) +
                   (order == SearchOrder::kBreadthFirst ? ", breadth first" : ", depth first"));
      const char* query = c.query;
      ObjectRef<QueryJob> reduced = symmetric.run(query);
      ObjectRef<QueryJob> full = plain.run(query);
      EXPECT_EQ(full->status, c.expected);
      EXPECT_EQ(reduced->status, full->status);
      // Where the answer needs the whole state space, the reduced one is smaller; a witness
      // may be met sooner in either order.
      const bool exhaustive = (query[0] == 'A') == (full->status == JobStatus::kSatisfied);
      if (exhaustive) {
        EXPECT_LT(reduced->ticks, full->ticks);
      }
    }
  }
}

// With symmetry reduction switched off the scalarset model explores exactly the states of its
// integer twin, and answers alike.
TEST(ModelCheckerRun, SymmetrySettingOffExploresEveryState) {
  base::Settings unreduced = base::settings();
  unreduced.disableSymmetry = true;
  const base::ScopedSettings scope(unreduced);
  VerifierOptions options;
  options.progress = true;
  Session symmetric(symmetricModel("scalar[3]").c_str(), options);
  Session plain(symmetricModel("int[0,2]").c_str(), options);
  for (const char* query : {"A[] count <= 2", "E<> (sum (i : id_t) P(i).crit) == 3"}) {
    SCOPED_TRACE(query);
    ObjectRef<QueryJob> full = plain.run(query);
    ObjectRef<QueryJob> unreducedRun = symmetric.run(query);
    EXPECT_EQ(unreducedRun->status, full->status);
    EXPECT_EQ(unreducedRun->ticks, full->ticks);
  }
}

}  // namespace
