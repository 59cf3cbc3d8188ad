#include "checker/robust_reachability.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "checker/corpus_test_support.h"
#include "checker/model_checker.h"
#include "checker/oracle_test_support.h"
#include "checker/query_session_test_support.h"
#include "checker/random_network_test_support.h"
#include "checker/run_sinks.h"
#include "checker/search_test_support.h"
#include "language/typechecker/entry_points.h"
#include "model/exceptions.h"
#include "pipeline/property_keys.h"
#include "storage/css.h"

namespace {

using query_test::kCounter;
using query_test::QueryJob;
using query_test::Session;
using search_test::CompiledNetwork;
using search_test::TestJob;

// Two clocks chase each other round l1 -> l2 -> l1: each edge resets the clock the other one
// tested, so y - x in l1 keeps the value it had when l1 was first entered, 0. With exact clocks
// x == y in l1 and `bad` (x < 1 and y > 1) is never reached; with the slightest drift y - x grows a
// little on every round, up to 2, and `bad` is reached.
const char* const kDrift = R"(
clock x, y;
process P() {
  state l1 { y <= 2 }, l2 { x <= 2 }, bad;
  init l1;
  trans l1 -> l2 { guard y == 2; assign y = 0; },
        l2 -> l1 { guard x == 2; assign x = 0; },
        l1 -> bad { guard x < 1 && y > 1; };
}
system P;
)";

// kDrift with a second process that takes one step on its own: the search meets the cycle of P
// once with Q in t before it comes back to l2 with Q still in s.
const char* const kDriftWithStep = R"(
clock x, y;
process P() {
  state l1 { y <= 2 }, l2 { x <= 2 }, bad;
  init l1;
  trans l1 -> l2 { guard y == 2; assign y = 0; },
        l2 -> l1 { guard x == 2; assign x = 0; },
        l1 -> bad { guard x < 1 && y > 1; };
}
process Q() { state s, t; init s; trans s -> t {}; }
system P, Q;
)";

// One self-loop resets both clocks at once: x == y holds in `a` whatever the drift, so `bad` stays
// unreachable.
const char* const kResync = R"(
clock x, y;
process P() {
  state a { x <= 2 }, bad;
  init a;
  trans a -> a { guard x == 2; assign x = 0, y = 0; },
        a -> bad { guard x < 1 && y > 1; };
}
system P;
)";

// The loop bounds y from above but never resets it: it cannot be repeated forever, so it gives no
// drift room, and y - x stays 0 in `a`.
const char* const kBoundedLoop = R"(
clock x, y;
process P() {
  state a { x <= 1 }, bad;
  init a;
  trans a -> a { guard x == 1 && y <= 3; assign x = 0; },
        a -> bad { guard x < 1 && y - x > 0 && y - x < 1; };
}
system P;
)";

struct Verdict {
  const char* query;
  JobStatus expected;
};

TEST(RobustReachability, DriftAloneReachesTheTarget) {
  struct Case {
    const char* name;
    const char* model;
    Verdict verdicts[4];
  };
  const Case cases[] = {
      {"drift accumulates round the cycle",
       kDrift,
       {{"E<> P.bad", JobStatus::kNotSatisfied},
        {"E<>* P.bad", JobStatus::kSatisfied},
        {"A[] not P.bad", JobStatus::kSatisfied},
        {"A[]* not P.bad", JobStatus::kNotSatisfied}}},
      {"a reset of both clocks cancels the drift",
       kResync,
       {{"E<> P.bad", JobStatus::kNotSatisfied},
        {"E<>* P.bad", JobStatus::kNotSatisfied},
        {"A[] not P.bad", JobStatus::kSatisfied},
        {"A[]* not P.bad", JobStatus::kSatisfied}}},
      {"a loop that bounds a clock it never resets",
       kBoundedLoop,
       {{"E<> P.bad", JobStatus::kNotSatisfied},
        {"E<>* P.bad", JobStatus::kNotSatisfied},
        {"A[] not P.bad", JobStatus::kSatisfied},
        {"A[]* not P.bad", JobStatus::kSatisfied}}},
  };
  for (const Case& c : cases) {
    Session session(c.model);
    for (const Verdict& v : c.verdicts) {
      SCOPED_TRACE(std::string(c.name) + ": " + v.query);
      EXPECT_EQ(session.status(v.query), v.expected);
    }
  }
}

TEST(RobustReachability, VerdictsHoldUnderEveryExtrapolationAndRepresentation) {
  // The enlarged zones stay inside the invariants: x > 2 is out of reach in l1 even with drift.
  const Verdict verdicts[] = {
      {"E<>* P.bad", JobStatus::kSatisfied},
      {"A[]* not P.bad", JobStatus::kNotSatisfied},
      {"E<>* P.l1 and x > 2", JobStatus::kNotSatisfied},
      {"A[]* P.l2 imply x <= 2", JobStatus::kSatisfied},
      {"E<>* P.l2 and y > 0 and x < 2", JobStatus::kSatisfied},
  };
  for (Extrapolation extrapolation :
       {Extrapolation::kAutomatic, Extrapolation::kNone, Extrapolation::kDifference,
        Extrapolation::kLocal, Extrapolation::kLowerUpper}) {
    for (Representation representation : {Representation::kDbm, Representation::kCompact}) {
      VerifierOptions options;
      options.extrapolation = extrapolation;
      options.representation = representation;
      Session session(kDrift, options);
      for (const Verdict& v : verdicts) {
        SCOPED_TRACE(std::string(v.query) + ", extrapolation " +
                     std::to_string(static_cast<int32_t>(extrapolation)) + ", representation " +
                     std::to_string(static_cast<int32_t>(representation)));
        EXPECT_EQ(session.status(v.query), v.expected);
      }
    }
  }
}

// The robust search measures no trace's cost, so the trace options ask nothing more of it than a
// trace: each answers as without one, on cycles of one clock and of two. (The clock that measures
// fastest traces grows by one time unit per round of a cycle and is never reset.)
TEST(RobustReachability, EveryTraceOptionAnswersAlike) {
  const char* const selfLoop = R"(
clock x;
process P() {
  state l0 { x <= 1 }, l1;
  init l0;
  trans l0 -> l0 { guard x == 1; assign x = 0; };
}
system P;
)";
  struct Case {
    const char* name;
    const char* model;
    std::vector<Verdict> verdicts;
    const char* witnessed;  // reached without drift: answered with a trace
  };
  const Case cases[] = {
      {"one clock",
       selfLoop,
       {{"E<>* P.l1", JobStatus::kNotSatisfied},
        {"A[]* not P.l1", JobStatus::kSatisfied},
        {"A[]* x <= 1", JobStatus::kSatisfied}},
       "E<>* P.l0 and x == 1"},
      {"two clocks with drift",
       kDrift,
       {{"E<>* P.bad", JobStatus::kSatisfied},
        {"A[]* not P.bad", JobStatus::kNotSatisfied},
        {"E<>* P.l1 and x > 2", JobStatus::kNotSatisfied}},
       "E<>* P.l2 and x == 2"},
      {"two clocks reset together",
       kResync,
       {{"E<>* P.bad", JobStatus::kNotSatisfied}, {"A[]* not P.bad", JobStatus::kSatisfied}},
       "E<>* P.a and y == 2"},
  };
  const std::pair<TraceKind, TraceOptimisation> traces[] = {
      {TraceKind::kNone, TraceOptimisation::kNone},
      {TraceKind::kSome, TraceOptimisation::kNone},
      {TraceKind::kOptimised, TraceOptimisation::kShortest},
      {TraceKind::kOptimised, TraceOptimisation::kFastest},
  };
  for (const Case& c : cases) {
    for (const auto& [kind, optimisation] : traces) {
      VerifierOptions options;
      options.traceKind = kind;
      options.traceOptimisation = optimisation;
      Session session(c.model, options);
      const std::string shown = std::string(c.name) + ", trace " +
                                std::to_string(static_cast<int32_t>(kind)) + "/" +
                                std::to_string(static_cast<int32_t>(optimisation));
      for (const Verdict& v : c.verdicts) {
        SCOPED_TRACE(shown + ": " + v.query);
        EXPECT_EQ(session.status(v.query), v.expected);
      }
      SCOPED_TRACE(shown + ": " + c.witnessed);
      ObjectRef<QueryJob> witnessed = session.run(c.witnessed);
      EXPECT_EQ(witnessed->status, JobStatus::kSatisfied);
      EXPECT_EQ(witnessed->trace.get() != nullptr, kind != TraceKind::kNone);
    }
  }
}

// No discrete state of kCounter repeats (n only grows), so no cycle closes: robust answers are the
// exact ones.
TEST(RobustReachability, WithoutCyclesTheAnswersAreTheExactOnes) {
  const char* const predicates[] = {
      "P.done",           "P.done and n == 2", "P.busy and x > 2", "P.idle and x == 3",
      "n == 3 and x > 0", "P.busy and n == 0",
  };
  for (TraceKind traceKind : {TraceKind::kNone, TraceKind::kSome}) {
    VerifierOptions options;
    options.traceKind = traceKind;
    Session session(kCounter, options);
    for (const char* p : predicates) {
      SCOPED_TRACE(std::string(p) + (traceKind == TraceKind::kNone ? "" : ", with traces"));
      const std::string predicate = p;
      EXPECT_EQ(session.status("E<>* " + predicate), session.status("E<> " + predicate));
      EXPECT_EQ(session.status("A[]* not (" + predicate + ")"),
                session.status("A[] not (" + predicate + ")"));
    }
    // A witness found with traces on comes with its trace from the initial state.
    ObjectRef<QueryJob> witnessed = session.run("E<>* P.done");
    EXPECT_EQ(witnessed->status, JobStatus::kSatisfied);
    EXPECT_EQ(witnessed->trace.get() != nullptr, traceKind != TraceKind::kNone);
  }
}

// Cycles whose steps run updates that end at their range's end (or at the end of an array), or code
// whose effect depends on the state the step starts from: a robust answer differs from the plain
// one only where drift makes it differ, and none is an error.
TEST(RobustReachability, CyclesJudgeEachStepFromTheStateItStartsFrom) {
  struct Answers {
    const char* robustQuery;  // the plain query drops the star
    JobStatus robust;
    JobStatus plain;
  };
  struct Case {
    const char* name;
    const char* model;
    std::vector<Answers> answers;
  };
  const Case cases[] = {
      {"a counter that reaches its upper bound, then starts again",
       R"(
int[0,3] n;
process P() {
  state A;
  init A;
  trans A -> A { assign n = 1; }, A -> A { guard n < 3; assign n = n + 1; };
}
system P;
)",
       {{"A[]* n <= 3", JobStatus::kSatisfied, JobStatus::kSatisfied},
        {"E<>* n == 3", JobStatus::kSatisfied, JobStatus::kSatisfied},
        {"A[]* n < 3", JobStatus::kNotSatisfied, JobStatus::kNotSatisfied},
        {"E<>* n == 0", JobStatus::kSatisfied, JobStatus::kSatisfied}}},
      {"a counter going down to its lower bound",
       R"(
int[-3,0] n;
process P() {
  state A;
  init A;
  trans A -> A { assign n = -1; }, A -> A { guard n > -3; assign n = n - 1; };
}
system P;
)",
       {{"A[]* n >= -3", JobStatus::kSatisfied, JobStatus::kSatisfied},
        {"E<>* n == -3", JobStatus::kSatisfied, JobStatus::kSatisfied},
        {"A[]* n != -2", JobStatus::kNotSatisfied, JobStatus::kNotSatisfied}}},
      {"the increment in a function",
       R"(
int[0,2] n;
void step() { n = n + 1; }
process P() {
  state A;
  init A;
  trans A -> A { assign n = 0; }, A -> A { guard n < 2; assign step(); };
}
system P;
)",
       {{"A[]* n <= 2", JobStatus::kSatisfied, JobStatus::kSatisfied},
        {"E<>* n == 2", JobStatus::kSatisfied, JobStatus::kSatisfied}}},
      {"an index that reaches the end of its array",
       R"(
int[0,2] i;
int a[3];
process P() {
  state A;
  init A;
  trans A -> A { assign i = 0; },
        A -> A { guard i < 2; assign a[i + 1] = 1, i = i + 1; };
}
system P;
)",
       {{"A[]* i <= 2", JobStatus::kSatisfied, JobStatus::kSatisfied},
        {"E<>* a[2] == 1", JobStatus::kSatisfied, JobStatus::kSatisfied},
        {"A[]* a[0] == 0", JobStatus::kSatisfied, JobStatus::kSatisfied}}},
      {"a counter on a cycle where time passes and a clock is reset",
       R"(
clock x;
int[0,3] n;
process P() {
  state A { x <= 1 };
  init A;
  trans A -> A { guard x == 1; assign x = 0, n = 1; },
        A -> A { guard x == 1 && n < 3; assign x = 0, n = n + 1; };
}
system P;
)",
       {{"A[]* n <= 3", JobStatus::kSatisfied, JobStatus::kSatisfied},
        {"A[]* x <= 1", JobStatus::kSatisfied, JobStatus::kSatisfied},
        {"E<>* n == 3 && x == 1", JobStatus::kSatisfied, JobStatus::kSatisfied},
        {"E<>* x > 1", JobStatus::kNotSatisfied, JobStatus::kNotSatisfied}}},
      // kDrift, with y reset by code that resets it only where the step starts (n == 0), never in
      // the state it leads to: the cycle resets every clock it bounds, so drift accumulates.
      {"code that resets a clock only in the state the step starts from",
       R"(
clock x, y;
int[0,1] n;
void forth() { if (n == 0) { y = 0; } n = 1; }
process P() {
  state l1 { y <= 2 }, l2 { x <= 2 }, bad;
  init l1;
  trans l1 -> l2 { guard y == 2; assign forth(); },
        l2 -> l1 { guard x == 2; assign x = 0, n = 0; },
        l1 -> bad { guard x < 1 && y > 1; };
}
system P;
)",
       {{"E<>* P.bad", JobStatus::kSatisfied, JobStatus::kNotSatisfied},
        {"A[]* not P.bad", JobStatus::kNotSatisfied, JobStatus::kSatisfied},
        {"E<>* P.l1 and x > 2", JobStatus::kNotSatisfied, JobStatus::kNotSatisfied}}},
  };
  for (const Case& c : cases) {
    for (TraceKind traceKind : {TraceKind::kNone, TraceKind::kSome}) {
      VerifierOptions options;
      options.traceKind = traceKind;
      Session session(c.model, options);
      for (const Answers& a : c.answers) {
        SCOPED_TRACE(std::string(c.name) + ": " + a.robustQuery +
                     (traceKind == TraceKind::kNone ? "" : ", with traces"));
        const std::string robust = a.robustQuery;
        const std::string plain = robust.substr(0, 3) + robust.substr(4);
        EXPECT_EQ(session.status(plain), a.plain);
        EXPECT_EQ(session.status(robust), a.robust);
      }
    }
  }
}

// The search options under which a robust query and the exact one search alike (the automatic
// extrapolation would give them different ones; the difference extrapolation takes every model),
// with the states they explore counted.
std::vector<VerifierOptions> countedSearches() {
  std::vector<VerifierOptions> searches;
  for (const SearchOrder order : {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst}) {
    for (const Representation representation : {Representation::kDbm, Representation::kCompact}) {
      VerifierOptions options;
      options.searchOrder = order;
      options.representation = representation;
      options.extrapolation = Extrapolation::kDifference;
      options.progress = true;
      searches.push_back(options);
    }
  }
  return searches;
}

std::string describe(const VerifierOptions& options) {
  return "order " + std::to_string(static_cast<int32_t>(options.searchOrder)) +
         ", representation " + std::to_string(static_cast<int32_t>(options.representation));
}

// Drift only adds behaviour, so where the exact search reaches p the robust queries answer (T for
// "E<>* p", F for "A[]* not p") once it has, having explored the states it explored and no more.
// Whether it reaches p.
bool robustAnswersWithTheExactSearch(Session& session, const std::string& p) {
  const ObjectRef<QueryJob> exact = session.run("E<> " + p);
  if (exact->status != JobStatus::kSatisfied) return false;
  const ObjectRef<QueryJob> reach = session.run("E<>* " + p);
  const ObjectRef<QueryJob> safe = session.run("A[]* not (" + p + ")");
  EXPECT_EQ(reach->status, JobStatus::kSatisfied);
  EXPECT_EQ(safe->status, JobStatus::kNotSatisfied);
  EXPECT_EQ(reach->ticks, exact->ticks);
  EXPECT_EQ(safe->ticks, exact->ticks);
  return true;
}

// Networks whose cycles interleave so much that the analysis of the cycles the robust search
// closes takes seconds (or far longer) before it comes back to a target one step from the initial
// state.
TEST(RobustReachability, TargetsTheExactSearchReachesAreAnsweredAsSoonAsItReachesThem) {
  struct Case {
    const char* file;
    std::vector<const char*> reached;
  };
  const Case cases[] = {
      {"robust-one-edge-target.xml", {"P0.l2", "P0.l1", "P1.l4", "P1.l5", "P2.l3"}},
      {"robust-no-answer.xml", {"P0.l3", "P0.l1", "P0.l2", "P0.l4", "P2.l3", "P3.l3"}},
  };
  const std::filesystem::path folder = std::filesystem::path(KORVEL_SOURCE_ROOT) / "tests" / "e2e" /
                                       "model_check_searches_end_at_their_answer";
  for (const Case& c : cases) {
    const corpus_test::CorpusModel model{c.file, corpus_test::readFile(folder / c.file), false, {}};
    for (const VerifierOptions& options : countedSearches()) {
      std::unique_ptr<QELT::TimedAutomataSystem> parsed = corpus_test::parseModel(model);
      ASSERT_NE(parsed, nullptr) << c.file;
      Session session(std::move(parsed), options);
      for (const char* p : c.reached) {
        SCOPED_TRACE(std::string(c.file) + ": " + p + ", " + describe(options));
        EXPECT_TRUE(robustAnswersWithTheExactSearch(session, p));
      }
    }
  }
}

// Where the exact search does not reach the target, the robust search may take long on such a
// model; it counts the states it explores, as every search does, so that the progress reports go
// on and a stop after so many states ends it.
TEST(RobustReachability, ASearchTheExactOneCannotAnswerCountsItsStatesAndEndsAtAStop) {
  const std::filesystem::path file = std::filesystem::path(KORVEL_SOURCE_ROOT) / "tests" / "e2e" /
                                     "model_check_searches_end_at_their_answer" /
                                     "robust-no-answer.xml";
  const corpus_test::CorpusModel model{
      "robust-no-answer.xml", corpus_test::readFile(file), false, {}};
  for (const VerifierOptions& options : countedSearches()) {
    SCOPED_TRACE(describe(options));
    std::unique_ptr<QELT::TimedAutomataSystem> parsed = corpus_test::parseModel(model);
    ASSERT_NE(parsed, nullptr);
    Session session(std::move(parsed), options);
    const ObjectRef<QueryJob> exact = session.run("E<> P3.l1");
    ASSERT_EQ(exact->status, JobStatus::kNotSatisfied);
    for (const char* query : {"E<>* P3.l1", "A[]* not P3.l1"}) {
      SCOPED_TRACE(query);
      // The robust search runs the exact one first: the budget leaves it 500 states of its own.
      EXPECT_TRUE(oracle_test::ask(*session.checker, query, exact->ticks + 500).overBudget);
    }
  }
}

TEST(RobustReachability, OnRandomNetworksTargetsTheExactSearchReachesAreAnsweredWithIt) {
  int reached = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    const random_network::Network network = random_network::generate(seed);
    // The query builder refuses robust queries on a network with priorities.
    if (network.hasPriorities()) continue;
    const corpus_test::CorpusModel model{
        "network " + std::to_string(seed), random_network::toXml(network), false, {}};
    for (const VerifierOptions& options : countedSearches()) {
      std::unique_ptr<QELT::TimedAutomataSystem> parsed = corpus_test::parseModel(model);
      ASSERT_NE(parsed, nullptr) << model.document;
      Session session(std::move(parsed), options);
      for (const std::string& query : random_network::locationQueries(network)) {
        const std::string p = query.substr(std::string("E<> ").size());
        SCOPED_TRACE("network " + std::to_string(seed) + ": " + p + ", " + describe(options));
        if (robustAnswersWithTheExactSearch(session, p)) ++reached;
      }
    }
  }
  EXPECT_GT(reached, 100);
}

// One robust search over a registry configured by hand, as the model checker runs it.
struct RobustSearch {
  explicit RobustSearch(CompiledNetwork& network)
      : net(network),
        job(new TestJob(PropertyKind::kReachStar)),
        css(new CSS(*network.system, false)) {
    registry.set("passed-list",
                 [](FilterConfiguration&) { return createPassedListFor(Representation::kDbm); });
    checker = RobustReachabilityChecker::create(registry);
    stop = std::make_unique<StopSink>(checker.get(), nullptr);
  }

  // True when the stop stage keeps a state satisfying `condition`.
  bool run(const std::string& condition) {
    ObjectRef<Expression> expression = net.expression(condition);
    checker->setProperty(pipeline::kPropertySystem, net.system.get());
    checker->setProperty(pipeline::kPropertyColorStateSet, css.get());
    checker->setProperty(pipeline::kPropertyJob, job.get());
    checker->setProperty(pipeline::kPropertyExpression, expression.get());
    checker->connect(stop.get());
    checker->prepare();
    Successor initial{net.system->makeInitialState(nullptr).release(), noTransition(), nullptr};
    search_test::putAndCleanUp(*checker, initial);
    return stop->getState() != nullptr;
  }

  CompiledNetwork& net;
  FilterConfiguration registry;
  ObjectRef<TestJob> job;
  ObjectRef<CSS> css;
  std::unique_ptr<RobustReachabilityChecker> checker;
  std::unique_ptr<StopSink> stop;  // destroyed first: it returns its state before the lists die
};

TEST(RobustReachability, EveryStateGoesBackToThePool) {
  struct Case {
    const char* name;
    const char* model;
    const char* condition;
    bool found;
  };
  const Case cases[] = {
      {"initial state satisfies", kDrift, "x == 0", true},
      {"found after an enlargement", kDrift, "P.bad", true},
      {"whole space after an enlargement", kDrift, "P.l1 && x > 2", false},
      {"stopped with an enlarged state still to explore", kDriftWithStep, "P.l2 && Q.s", true},
      {"whole space, loop dropped by its budget", kResync, "P.bad", false},
      {"whole space without cycles", kCounter, "n > 3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompiledNetwork net(c.model);
    {
      RobustSearch search(net);
      EXPECT_EQ(search.run(c.condition), c.found);
      // A second run on the same checker starts from an empty path and passed list.
      EXPECT_EQ(search.run(c.condition), c.found);
    }
    EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
  }
}

TEST(RobustReachability, AFailingExpansionReturnsItsStateOnce) {
  // The guard of the second step reads a[2] out of bounds: the transition stage throws while it
  // expands the state on top of the path.
  const char* text = R"(
int a[2];
int[0,3] i = 0;
process P() { state s; init s; trans s -> s { guard a[i] == 0; assign i = i + 2; }; }
system P;
)";
  CompiledNetwork net(text);
  {
    RobustSearch search(net);
    EXPECT_THROW(search.run("i == 3"), std::exception);
  }
  EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
}

}  // namespace
