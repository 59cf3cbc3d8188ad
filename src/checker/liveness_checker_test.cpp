#include "checker/liveness_checker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checker/leads_to_checker.h"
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
