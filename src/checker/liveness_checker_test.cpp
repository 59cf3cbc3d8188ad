#include "checker/liveness_checker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checker/leads_to_checker.h"
#include "checker/liveness_trace_check.h"
#include "checker/query_session_test_support.h"
#include "checker/run_sinks.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

namespace {

using query_test::QueryJob;
using query_test::Session;

constexpr JobStatus kHolds = JobStatus::kSatisfied;
constexpr JobStatus kFails = JobStatus::kNotSatisfied;

// In every model P starts in a, which it must leave by x = 2; b is where it should end up.
// Leaving a for b is always possible; what else a allows decides the verdicts.
const char* const kForced = R"(
clock x;
process P() { state a { x <= 2 }, b; init a;
  trans a -> b { guard x >= 1; }; }
system P;
)";
// a -> a again and again, one time unit or more each round.
const char* const kInfiniteRun = R"(
clock x;
process P() { state a { x <= 2 }, b; init a;
  trans a -> a { guard x >= 1; assign x = 0; }, a -> b { guard x >= 1; }; }
system P;
)";
// a -> a without time passing: a run that stays in a forever takes no time at all. It still
// counts as an infinite run.
const char* const kZenoLoop = R"(
clock x;
process P() { state a { x <= 2 }, b; init a;
  trans a -> a { }, a -> b { guard x >= 1; }; }
system P;
)";
// c is urgent and has no way out: a deadlock.
const char* const kDeadlock = R"(
clock x;
process P() { state a { x <= 2 }, b, c; urgent c; init a;
  trans a -> c { guard x >= 1; }, a -> b { guard x >= 1; }; }
system P;
)";
// c has an invariant and no way out: time stops there (no infinite run, yet no end either).
const char* const kTimeLock = R"(
clock x;
process P() { state a { x <= 2 }, b, c { x <= 3 }; init a;
  trans a -> c { guard x >= 1; }, a -> b { guard x >= 1; }; }
system P;
)";
// c can wait past its only way out, and then forever.
const char* const kDivergence = R"(
clock x;
process P() { state a { x <= 2 }, b, c; init a;
  trans a -> c { guard x >= 1; }, a -> b { guard x >= 1; }, c -> b { guard x <= 3; }; }
system P;
)";
// A request is granted within 3 time units and the grant ends within 1; idle may last forever.
const char* const kRequests = R"(
clock x;
int[0,1] served;
process P() { state idle, req { x <= 3 }, grant { x <= 1 }; init idle;
  trans idle -> req { assign x = 0; }, req -> grant { guard x >= 1; assign x = 0, served = 1; },
        grant -> idle { }; }
system P;
)";

// One location, no edges: only time passes.
const char* const kIdle = R"(
clock x;
process P() { state a; init a; }
system P;
)";

// At x >= 1 both edges are enabled, and hi wins: a can only be left for c.
const char* const kPriorities = R"(
clock x;
chan lo, hi;
chan priority lo < hi;
process P() { state a { x <= 2 }, b, c; init a;
  trans a -> b { guard x >= 1; sync lo!; }, a -> c { guard x >= 1; sync hi!; }; }
process Q() { state q; init q; trans q -> q { sync lo?; }, q -> q { sync hi?; }; }
system P, Q;
)";

struct Verdict {
  const char* model;
  const char* name;
  const char* query;
  JobStatus expected;
};

const Verdict kVerdicts[] = {
    {kForced, "forced", "A<> P.b", kHolds},
    {kForced, "forced", "P.a --> P.b", kHolds},
    {kForced, "forced", "E[] P.a", kFails},
    {kForced, "forced", "E[] true", kHolds},  // b lets time diverge
    {kForced, "forced", "A<> x >= 1", kHolds},
    {kForced, "forced", "A<> P.b and x > 5", kHolds},  // time diverges in b
    {kForced, "forced", "A<> P.b and x > 1", kHolds},  // entered at x = 1 at worst, then later
    {kForced, "forced", "A<> P.b and x < 1", kFails},  // b is entered at x >= 1
    {kInfiniteRun, "infinite run", "A<> P.b", kFails},
    {kInfiniteRun, "infinite run", "P.a --> P.b", kFails},
    {kInfiniteRun, "infinite run", "E[] P.a", kHolds},
    {kInfiniteRun, "infinite run", "E[] not P.b", kHolds},
    {kZenoLoop, "zeno loop", "A<> P.b", kFails},
    {kZenoLoop, "zeno loop", "E[] P.a", kHolds},
    {kDeadlock, "deadlock", "A<> P.b", kFails},
    {kDeadlock, "deadlock", "P.a --> P.b", kFails},
    {kDeadlock, "deadlock", "E[] not P.b", kHolds},  // finite, ends in the deadlock
    {kDeadlock, "deadlock", "E[] P.a", kFails},
    {kTimeLock, "time-lock", "A<> P.b", kFails},
    {kTimeLock, "time-lock", "P.a --> P.b", kFails},
    {kTimeLock, "time-lock", "E[] P.c", kFails},  // c is never the initial location
    {kTimeLock, "time-lock", "E[] not P.b", kHolds},
    {kDivergence, "divergence", "A<> P.b", kFails},
    {kDivergence, "divergence", "P.c --> P.b", kFails},
    {kDivergence, "divergence", "P.c and x <= 3 --> P.b", kFails},
    // Between x < 1 and x > 2 lies a gap that time must cross: no path stays within the
    // disjunction, though its delayed zone does meet both sides.
    {kIdle, "idle", "E[] x < 1 or x > 2", kFails},
    {kIdle, "idle", "A<> x >= 1 and x <= 2", kHolds},
    {kIdle, "idle", "E[] x <= 3", kFails},
    {kIdle, "idle", "E[] x >= 0", kHolds},
    {kIdle, "idle", "A<> x > 3", kHolds},
    {kPriorities, "priorities", "A<> P.c", kHolds},
    {kPriorities, "priorities", "E[] not P.c", kFails},
    {kPriorities, "priorities", "P.a --> P.c", kHolds},
    {kRequests, "requests", "P.req --> P.grant", kHolds},
    {kRequests, "requests", "P.req --> P.idle", kHolds},
    {kRequests, "requests", "P.grant --> P.idle and served == 1", kHolds},
    {kRequests, "requests", "P.idle --> P.req", kFails},
    {kRequests, "requests", "P.idle --> P.grant", kFails},
    {kRequests, "requests", "P.req and x > 5 --> false", kHolds},  // no state on the left
    {kRequests, "requests", "served == 1 --> P.idle", kHolds},
    {kRequests, "requests", "A<> served == 1", kFails},
    {kRequests, "requests", "E[] served == 0", kHolds},
    {kRequests, "requests", "E[] P.req or P.grant", kFails},
};

// Every verdict under every search order and both exact zone representations, with and without
// a trace (which puts the trace store into the liveness pipeline).
TEST(LivenessQueries, VerdictsOnSmallModelsUnderEverySearchOption) {
  for (const SearchOrder order :
       {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst, SearchOrder::kRandomDepthFirst}) {
    for (const Representation representation : {Representation::kDbm, Representation::kCompact}) {
      for (const TraceKind traceKind : {TraceKind::kNone, TraceKind::kSome}) {
        VerifierOptions options;
        options.searchOrder = order;
        options.representation = representation;
        options.traceKind = traceKind;
        for (const Verdict& v : kVerdicts) {
          SCOPED_TRACE(std::string(v.name) + ": " + v.query + " order " +
                       std::to_string(static_cast<int32_t>(order)) + " representation " +
                       std::to_string(static_cast<int32_t>(representation)) + " trace " +
                       std::to_string(static_cast<int32_t>(traceKind)));
          Session session(v.model, options);
          EXPECT_EQ(session.status(v.query), v.expected);
        }
      }
    }
  }
}

// Under the over-approximating representation a found path counts only once it is replayed
// exactly; none of these paths needs the approximation, so with traces every answer is the exact
// one, found paths come with their traces, and without traces a found path is a maybe as before.
TEST(LivenessQueries, OverApproximatedSearchesAnswerOutrightWhatTheirPathsShow) {
  for (const SearchOrder order : {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst}) {
    for (const TraceKind traceKind : {TraceKind::kNone, TraceKind::kSome}) {
      VerifierOptions options;
      options.representation = Representation::kOverApproximation;
      options.searchOrder = order;
      options.traceKind = traceKind;
      for (const Verdict& v : kVerdicts) {
        SCOPED_TRACE(std::string(v.name) + ": " + v.query + " order " +
                     std::to_string(static_cast<int32_t>(order)) + " trace " +
                     std::to_string(static_cast<int32_t>(traceKind)));
        Session session(v.model, options);
        ObjectRef<QueryJob> job = session.run(v.query);
        const bool counterexample = searchesCounterexample(job->kind);
        const bool found = (v.expected == kFails) == counterexample;
        JobStatus expected = v.expected;
        if (found && traceKind == TraceKind::kNone) {
          expected = counterexample ? JobStatus::kMaybeNotSatisfied : JobStatus::kMaybeSatisfied;
        }
        EXPECT_EQ(job->status, expected);
        EXPECT_EQ(job->trace.get() != nullptr, found && traceKind == TraceKind::kSome);
      }
    }
  }
}

// P1.l0 is urgent and its only edge leads to P1.l1, so P1.l0 --> P1.l1 holds; the hulls of the
// zones reached in P1.l1 let the search meet a path that never does.
const char* const kUrgentStart = R"(
clock x, y;
process P0() { state l0; init l0; trans l0 -> l0 { guard x == 1; assign x = 0; }; }
process P1() { state l0, l1 { x <= 1 }; urgent l0; init l0;
  trans l0 -> l1 { }, l1 -> l0 { }, l1 -> l1 { guard y == 2; }; }
system P0, P1;
)";

// Paths that exist only in the over-approximation answer a maybe, with or without traces, and no
// trace; real ones on the same models answer outright with their traces once traces are on.
TEST(LivenessQueries, PathsOfTheOverApproximationAloneAnswerMaybe) {
  constexpr JobStatus kMaybeHolds = JobStatus::kMaybeSatisfied;
  constexpr JobStatus kMaybeFails = JobStatus::kMaybeNotSatisfied;
  struct Case {
    const char* model;
    const char* query;
    JobStatus exact;
    JobStatus withoutTrace;  // over-approximated
    JobStatus withTrace;     // over-approximated; a trace comes with an outright answer only
  };
  const Case cases[] = {
      {kUrgentStart, "P1.l0 --> P1.l1", kHolds, kMaybeFails, kMaybeFails},
      {kUrgentStart, "A<> P1.l1", kHolds, kHolds, kHolds},
      {kUrgentStart, "P1.l1 --> P1.l0", kFails, kMaybeFails, kFails},
      {kUrgentStart, "A<> y > 5", kFails, kMaybeFails, kFails},
      {query_test::kHullTrap, "A<> P.l2", kHolds, kMaybeFails, kMaybeFails},
      {query_test::kHullTrap, "P.l1 --> P.l2", kHolds, kMaybeFails, kMaybeFails},
      {query_test::kHullTrap, "P.l0 --> P.l2", kHolds, kMaybeFails, kMaybeFails},
      {query_test::kHullTrap, "E[] not P.l2", kFails, kMaybeHolds, kMaybeHolds},
      {query_test::kHullTrap, "A<> P.trap", kFails, kMaybeFails, kFails},
      {query_test::kHullTrap, "E[] not P.trap", kHolds, kMaybeHolds, kHolds},
      {query_test::kHullTrap, "P.l0 --> P.trap", kFails, kMaybeFails, kFails},
  };
  for (const Case& c : cases) {
    for (const SearchOrder order : {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst}) {
      SCOPED_TRACE(std::string(c.query) + " order " + std::to_string(static_cast<int32_t>(order)));
      VerifierOptions exact;
      exact.searchOrder = order;
      exact.traceKind = TraceKind::kSome;
      EXPECT_EQ(Session(c.model, exact).status(c.query), c.exact);
      VerifierOptions hulls = exact;
      hulls.representation = Representation::kOverApproximation;
      hulls.traceKind = TraceKind::kNone;
      Session withoutTrace(c.model, hulls);
      EXPECT_EQ(withoutTrace.status(c.query), c.withoutTrace);
      hulls.traceKind = TraceKind::kSome;
      Session withTrace(c.model, hulls);
      ObjectRef<QueryJob> job = withTrace.run(c.query);
      EXPECT_EQ(job->status, c.withTrace);
      const bool outright = c.withTrace == kHolds || c.withTrace == kFails;
      const bool found = (c.withTrace == kFails || c.withTrace == kMaybeFails) ==
                         searchesCounterexample(job->kind);
      EXPECT_EQ(job->trace.get() != nullptr, outright && found);
    }
  }
}

// The check of a reported path takes the path of an exact search again: it holds for the
// predicate it was found for, and not for a predicate the path leaves (the step out of it, or its
// end, lies outside). Whatever it answers, every state it made goes back to the pool. The check
// runs with the clock bounds the search was prepared with, so each query that finds a path names
// the clock constants of the predicate it is judged for.
TEST(LivenessTraceCheck, HoldsForThePredicateOfThePathAndGivesEveryStateBack) {
  struct Case {
    const char* model;
    const char* query;   // finds the path
    const char* judged;  // "E[]" of the predicate the path is judged for
    bool real;
  };
  const Case cases[] = {
      {kInfiniteRun, "E[] P.a", "E[] P.a", true},
      {kInfiniteRun, "E[] P.a", "E[] x < 1", false},
      {kZenoLoop, "A<> P.b", "E[] not P.b", true},
      {kDeadlock, "A<> P.b", "E[] not P.b", true},
      {kDeadlock, "A<> P.b", "E[] P.a", false},
      {kTimeLock, "E[] not P.b", "E[] not P.b", true},
      {kDivergence, "A<> P.b", "E[] not P.b", true},
      {kDivergence, "A<> P.b", "E[] x <= 3", false},
      {kPriorities, "E[] true", "E[] true", true},
      {kPriorities, "E[] true", "E[] not P.c", false},
      {kForced, "E[] true", "E[] true", true},
      {kForced, "E[] true or x <= 2", "E[] x <= 2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " judged as " + c.judged);
    VerifierOptions options;
    options.traceKind = TraceKind::kSome;
    Session session(c.model, options);
    ObjectRef<QueryJob> found = session.run(c.query);
    ASSERT_NE(found->trace.get(), nullptr);
    ObjectRef<QueryJob> judged = session.job(c.judged);
    session.checker->compileProperty(*judged);
    System& system = *session.checker->getSystem();
    std::vector<SymbolicState*> warm;
    for (int i = 0; i < 300; ++i) warm.push_back(system.allocateState().release());
    for (SymbolicState* s : warm) s->recycle();
    const uint64_t pooled = system.pooledStateCount();
    {
      LivenessTraceCheck check(session.checker->getFilterConfiguration());
      session.checker->publishSearchOptions(check);
      check.setProperty(pipeline::kPropertyExpression, judged->getExpression(0).get());
      check.prepare();
      OwnedState start = session.checker->makeSearchStart(*found);
      EXPECT_EQ(check.confirms(*start, *found->trace, *found->loopTrace), c.real);
    }
    EXPECT_EQ(system.pooledStateCount(), pooled);
  }
}

// A committed start, then a cycle a -> b -> a that each location must leave by x = 2.
const char* const kCycle = R"(
clock x;
process P() { state start, a { x <= 2 }, b { x <= 2 }; commit start; init start;
  trans start -> a { assign x = 0; }, a -> b { guard x >= 1; assign x = 0; },
        b -> a { guard x >= 1; assign x = 0; }; }
system P;
)";

std::string locationOf(SymbolicState& state) { return state.getLocation(0)->getName(); }

// A counterexample or witness comes as a prefix from the initial state and a loop part. The
// prefix replays to the state where the maximal path ends or its loop starts; the loop part,
// replayed from there, comes back to a state of the same discrete part whose zone meets it, or
// is empty for a path that ends.
TEST(LivenessQueries, TracesReplayAndLoopsCloseOnTheirFirstState) {
  struct Case {
    const char* model;
    const char* query;
    uint32_t prefixLength;
    uint32_t loopLength;
    const char* end;  // location where the prefix ends
  };
  const Case cases[] = {
      {kCycle, "E[] true", 1, 2, "a"},
      {kCycle, "A<> x > 2", 1, 2, "a"},
      {kInfiniteRun, "E[] P.a", 0, 1, "a"},
      {kInfiniteRun, "P.a --> P.b", 0, 1, "a"},
      {kDeadlock, "A<> P.b", 1, 0, "c"},
      {kTimeLock, "P.a --> P.b", 1, 0, "c"},
      {kRequests, "served == 1 --> P.req", 3, 0, "idle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    VerifierOptions options;
    options.traceKind = TraceKind::kSome;
    Session session(c.model, options);
    ObjectRef<QueryJob> job = session.run(c.query);
    ASSERT_NE(job->trace.get(), nullptr);
    ASSERT_NE(job->loopTrace.get(), nullptr);
    EXPECT_EQ(job->trace->length(), c.prefixLength);
    EXPECT_EQ(job->loopTrace->length(), c.loopLength);

    OwnedState start = session.checker->makeSearchStart(*job);
    ObjectRef<Path> prefix = session.checker->generatePath(*start, job->trace, nullptr);
    ASSERT_NE(prefix.get(), nullptr) << "the prefix does not replay";
    SymbolicState& loopStart = prefix->getState();
    EXPECT_EQ(locationOf(loopStart), c.end);
    if (c.loopLength == 0) continue;
    ObjectRef<Path> loop = session.checker->generatePath(loopStart, job->loopTrace, nullptr);
    ASSERT_NE(loop.get(), nullptr) << "the loop does not replay";
    EXPECT_TRUE(loop->getState().equalDiscrete(loopStart));
    EXPECT_TRUE(loop->getState().zone.intersects(loopStart.zone));
  }
}

// I is left at once for T, where q never holds, or for L with v chosen from [1, N] (N from the
// select range). From L, q is reached after 30 rounds of one time unit each, or never where L
// only loops. The reachability search feeds the liveness search T first, then L with v = 1 to N.
std::string trapFirst(int siblings, const char* lLeaves) {
  return std::string(R"(
clock x;
int[0,4] v;
int[0,30] c;
process P() { state I, T { x <= 1 }, L { x <= 1 }, Q; commit I; init I;
  trans I -> T { },
        I -> L { select i : int[1,)") +
         std::to_string(siblings) + R"(]; assign v = i; },
        T -> T { guard x == 1; assign x = 0; },
        L -> L { guard c < 30 && x == 1; assign c = c + 1, x = 0; })" +
         lLeaves + R"(;
}
system P;
)";
}

// The first path on which q never holds answers the query: no liveness search runs after it, so
// the siblings of the state it started from cost nothing, and the counterexample starts in T, the
// first state fed, whatever its siblings would also show.
TEST(LeadsTo, TheFirstCounterexampleEndsBothSearches) {
  struct Case {
    const char* name;
    const char* lLeaves;  // L's way to Q, if any
  };
  const Case cases[] = {
      {"L reaches q after 30 rounds", ",\n        L -> Q { guard c == 30; }"},
      {"L loops without q too", ""},
  };
  for (const Case& c : cases) {
    for (const TraceKind traceKind : {TraceKind::kNone, TraceKind::kSome}) {
      SCOPED_TRACE(std::string(c.name) + ", trace " +
                   std::to_string(static_cast<int32_t>(traceKind)));
      VerifierOptions options;
      options.traceKind = traceKind;
      options.progress = true;  // the job counts the states both searches explore
      int64_t oneSibling = 0;
      for (const int siblings : {1, 4}) {
        Session session(trapFirst(siblings, c.lLeaves).c_str(), options);
        ObjectRef<QueryJob> job = session.run("(P.L or P.T) --> P.Q");
        EXPECT_EQ(job->status, kFails);
        if (siblings == 1) {
          oneSibling = job->ticks;
        } else {
          EXPECT_EQ(job->ticks, oneSibling);
        }
        if (traceKind == TraceKind::kNone) continue;
        OwnedState start = session.checker->makeSearchStart(*job);
        ObjectRef<Path> prefix = session.checker->generatePath(*start, job->trace, nullptr);
        ASSERT_NE(prefix.get(), nullptr);
        EXPECT_EQ(locationOf(prefix->getState()), "T");
      }
    }
  }
}

// A leads-to query connects the model checker's own reachability stage to its inner liveness
// search and stops it; a later reachability query must not find that wiring, whether it reuses
// explorations or not, run one at a time or together.
TEST(LivenessQueries, ReachabilityAfterLeadsToIsNotMisledByItsWiring) {
  const std::pair<const char*, JobStatus> queries[] = {
      {"E<> P.grant", kHolds},
      {"P.idle --> P.grant", kFails},
      {"E<> P.grant", kHolds},
      {"A[] served == 0", kFails},
      {"P.req --> P.grant", kHolds},
      {"E<> P.req and x > 3", kFails},
      {"A[] P.req imply x <= 3", kHolds},
  };
  for (const TraceKind traceKind : {TraceKind::kNone, TraceKind::kSome}) {
    SCOPED_TRACE(static_cast<int32_t>(traceKind));
    VerifierOptions options;
    options.reuse = true;
    options.traceKind = traceKind;
    Session session(kRequests, options);
    for (const auto& [query, expected] : queries) {
      SCOPED_TRACE(query);
      EXPECT_EQ(session.status(query), expected);
    }
    std::vector<ObjectRef<QueryJob>> jobs;
    std::vector<AbstractJob*> batch;
    for (const auto& query : queries) {
      jobs.push_back(session.job(query.first));
      batch.push_back(jobs.back().get());
    }
    session.checker->runAll(batch);
    for (size_t i = 0; i < jobs.size(); ++i) {
      SCOPED_TRACE(std::string("together: ") + queries[i].first);
      EXPECT_EQ(jobs[i]->status, queries[i].second);
    }
  }
}

// Keeps every pair and never stops the search.
class CollectPairs : public pipeline::Sink<std::pair<int, int>> {
 public:
  bool put(std::pair<int, int>* pair) override {
    pairs.push_back(*pair);
    return true;
  }
  std::vector<std::pair<int, int>> pairs;
};

// Runs a liveness or leads-to search directly on a model checker's prepared registry, with a pool
// warmed beyond what the search needs, and answers how many states did not come back.
int64_t statesLost(Session& session, const std::string& query, bool stopAtFirst) {
  // The model checker's own run of the query leaves its registry and bounds prepared for it.
  ObjectRef<QueryJob> job = session.run(query);
  session.checker->compileProperty(*job);
  System& system = *session.checker->getSystem();
  std::vector<SymbolicState*> warm;
  for (int i = 0; i < 300; ++i) warm.push_back(system.allocateState().release());
  for (SymbolicState* s : warm) s->recycle();

  FilterConfiguration& registry = session.checker->getFilterConfiguration();
  std::unique_ptr<pipeline::Filter<Successor, std::pair<int, int>>> search;
  const bool leadsTo = job->kind == PropertyKind::kLeadsTo;
  if (leadsTo) {
    search = LeadsToChecker::create(session.checker->getReachabilityFilter(), registry);
  } else {
    search = LivenessChecker::create(registry);
  }
  TraceStopSink stopping(search.get());
  CollectPairs collecting;
  if (stopAtFirst) {
    search->connect(&stopping);
  } else {
    search->connect(&collecting);
  }
  session.checker->publishSearchOptions(*search);
  search->setProperty(pipeline::kPropertyJob, job.get());
  if (!leadsTo) search->setProperty(pipeline::kPropertyExpression, job->getExpression(0).get());
  search->prepare();
  const auto before = static_cast<int64_t>(system.pooledStateCount());
  Successor initial{system.makeInitialState(nullptr).release(), noTransition(), {}};
  if (const ObjectRef<TraceStore>& store = session.checker->getTraceStore();
      store.get() != nullptr) {
    initial.state->traceNumber = store->add(noTransition(), -1);
  }
  search->put(&initial);
  search->cleanup();
  EXPECT_TRUE(stopAtFirst ? stopping.isFound() : !collecting.pairs.empty());
  const auto after = static_cast<int64_t>(system.pooledStateCount());
  // No state went back twice: the pool hands out each one once.
  std::set<SymbolicState*> distinct;
  for (int64_t i = 0; i < after; ++i) distinct.insert(system.allocateState().release());
  EXPECT_EQ(static_cast<int64_t>(distinct.size()), after);
  for (SymbolicState* s : distinct) s->recycle();
  return before - after;
}

// Every state a search makes goes back to the pool: those left on the path when a result stops
// the search, those that close a loop, and those of a search that goes on after its results.
TEST(LivenessQueries, EveryStateReturnsToThePool) {
  struct Case {
    const char* model;
    const char* query;
  };
  const Case cases[] = {
      {kInfiniteRun, "E[] P.a"},       {kCycle, "E[] true"},
      {kDeadlock, "A<> P.b"},          {kTimeLock, "E[] not P.b"},
      {kRequests, "P.idle --> P.req"}, {kInfiniteRun, "P.a --> P.b"},
      {kCycle, "P.a --> P.start"},
  };
  for (const Case& c : cases) {
    for (const bool stopAtFirst : {true, false}) {
      for (const TraceKind traceKind : {TraceKind::kNone, TraceKind::kSome}) {
        SCOPED_TRACE(std::string(c.query) + (stopAtFirst ? " stopped" : " not stopped") +
                     " trace " + std::to_string(static_cast<int32_t>(traceKind)));
        VerifierOptions options;
        options.traceKind = traceKind;
        Session session(c.model, options);
        EXPECT_EQ(statesLost(session, c.query, stopAtFirst), 0);
      }
    }
  }
}

}  // namespace
