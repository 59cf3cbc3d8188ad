#include "pipeline/transition_filter.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/exceptions.h"
#include "pipeline/csp_transition_filter.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"

namespace {

using model_test::ProcessBuilder;
using pipeline_test::Network;
using pipeline_test::transitionOf;

// Records every item of a transition stage; the end item's state is recycled.
class TransitionLog : public pipeline::Sink<Successor> {
 public:
  bool put(Successor* item) override {
    states.push_back(item->state);
    if (!hasTransition(*item)) {
      ++ends;
      item->state->recycle();
      return endAnswer;
    }
    transitions.push_back(internEdgeVector(item->edges));
    EXPECT_TRUE(item->constraint.isNull());
    return false;  // ignored by the stage
  }
  std::vector<Edge* const*> transitions;
  std::vector<SymbolicState*> states;
  int ends = 0;
  bool endAnswer = true;
};

template <class Stage>
std::unique_ptr<Stage> prepared(System* system, TransitionLog& log) {
  std::unique_ptr<Stage> stage(Stage::create());
  stage->setProperty(pipeline::kPropertySystem, system);
  stage->prepare();
  stage->connect(&log);
  return stage;
}

TEST(TransitionFilter, InitialStateOfTheNetwork) {
  Network net;
  TransitionLog log;
  auto filter = prepared<TransitionFilter>(net.system.get(), log);
  SymbolicState* s = net.source();
  log.endAnswer = false;
  EXPECT_FALSE(filter->put(s));  // the answer of the end item
  // Internal edges during the scan in process order, then channels a and b; the receiver of a in
  // P's own process never pairs with P's sender.
  const std::vector<Edge* const*> expected = {transitionOf({net.eI}), transitionOf({net.qI}),
                                              transitionOf({net.eA, net.rA}),
                                              transitionOf({net.eB, net.rB})};
  EXPECT_EQ(log.transitions, expected);
  EXPECT_EQ(log.ends, 1);
  for (SymbolicState* state : log.states) EXPECT_EQ(state, s);
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

TEST(TransitionFilter, StatesWithFewTransitions) {
  struct Case {
    const char* name;
    int p, q;
    std::vector<std::vector<Edge*>> expected;
  };
  Network net;
  const Case cases[] = {
      // Only receivers are enabled: nothing but the end item.
      {"p1 q3: no transition", 1, 3, {}},
      // P is committed: Q's internal edge is not taken.
      {"p2 q0: committed", 2, 0, {{net.eR}}},
      // The urgent channel u pairs Q's sender with P's receiver.
      {"p1 q1: urgent channel", 1, 1, {{net.sU, net.eU}}},
  };
  TransitionLog log;
  auto filter = prepared<TransitionFilter>(net.system.get(), log);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.transitions.clear();
    log.ends = 0;
    filter->put(net.stateAt(c.p, c.q, 0, 10));
    std::vector<Edge* const*> expected;
    for (const auto& t : c.expected) expected.push_back(transitionOf(t));
    EXPECT_EQ(log.transitions, expected);
    EXPECT_EQ(log.ends, 1);
  }
}

// A network over one clock-less System built process by process; every process gets one location
// of the given kind ('c' committed) with edges on the given synchronisation values (0 internal).
struct Star {
  Star() : system(new System) {
    clearChannels();
    system->addClock("t(0)", false, 0.0);
    system->reserveLocations(256);
  }
  ~Star() { clearChannels(); }

  std::vector<Edge*> process(const std::string& kind, const std::vector<int32_t>& syncs,
                             const std::vector<uint32_t>& csp = {}) {
    const auto number = static_cast<int32_t>(system->getProcesses().size());
    ProcessBuilder builder(*system, "P" + std::to_string(number), {"l0"}, false, kind, number);
    std::vector<Edge*> edges;
    for (int32_t v : syncs) {
      edges.push_back(v == 0 ? builder.edge(0, 0) : builder.edge(0, 0, nullptr, nullptr, {v}));
    }
    for (uint32_t id : csp) builder.process->addCspChannel(id);
    builder.finish();
    return edges;
  }
  SymbolicState* initial() {
    system->finalizeProcesses();
    return system->makeInitialState(nullptr).release();
  }

  ObjectRef<System> system;
};

TEST(TransitionFilter, BroadcastCombinationsFirstProcessFastest) {
  Star star;
  const int32_t c = addChannel(false, true, "c");
  const int32_t lone = addChannel(false, true, "lone");
  const auto s = star.process("", {c, lone});
  const auto r1 = star.process("", {-c, -c});
  const auto r2 = star.process("", {-c, -c, -c});
  SymbolicState* state = star.initial();
  TransitionLog log;
  auto filter = prepared<TransitionFilter>(star.system.get(), log);
  filter->put(state);
  std::vector<Edge* const*> expected;
  for (int k = 0; k < 6; ++k) expected.push_back(transitionOf({s[0], r1[k % 2], r2[k / 2]}));
  expected.push_back(transitionOf({s[1]}));  // a broadcast without receivers: the sender alone
  EXPECT_EQ(log.transitions, expected);
}

TEST(TransitionFilter, CommittedRuleForSynchronisations) {
  Star star;
  const int32_t d = addChannel(false, false, "d");
  const int32_t c = addChannel(false, true, "c");
  star.process("c", {});  // committed, takes no part
  const auto s = star.process("", {d, c, 0});
  const auto r = star.process("", {-d});
  const auto rc = star.process("c", {-d, -c});
  SymbolicState* state = star.initial();
  TransitionLog log;
  auto filter = prepared<TransitionFilter>(star.system.get(), log);
  filter->put(state);
  // Only the pairings with the committed receiver; the broadcast qualifies through it.
  const std::vector<Edge* const*> expected = {transitionOf({s[0], rc[0]}),
                                              transitionOf({s[1], rc[1]})};
  EXPECT_EQ(log.transitions, expected);
  (void)r;
}

TEST(TransitionFilter, CombinationOverflowRecyclesTheState) {
  Star star;
  const int32_t c = addChannel(false, true, "c");
  star.process("", {c});
  for (int p = 0; p < 64; ++p) star.process("", {-c, -c});
  SymbolicState* state = star.initial();
  const uint64_t pooled = star.system->pooledStateCount();
  TransitionLog log;
  auto filter = prepared<TransitionFilter>(star.system.get(), log);
  try {
    filter->put(state);
    FAIL() << "no overflow reported";
  } catch (const SuccessorException& e) {
    EXPECT_NE(std::string(e.what()).find("Combinatorial_explosion_caused_overflow"),
              std::string::npos);
  }
  EXPECT_EQ(star.system->pooledStateCount(), pooled + 1);
  EXPECT_EQ(log.ends, 0);
}

TEST(TransitionFilter, SynchronisationOutsideTheChannelSetIsReported) {
  Star star;
  const int32_t c = addChannel(false, false, "c");
  const int32_t d = addChannel(false, false, "d");
  const auto s = star.process("", {c});
  star.process("", {-c});
  // The tables hold no room for d: the edge claims {c} but synchronises on d.
  s[0]->setSync(model_test::fake(d), {c}, "d!");
  SymbolicState* state = star.initial();
  const uint64_t pooled = star.system->pooledStateCount();
  TransitionLog log;
  auto filter = prepared<TransitionFilter>(star.system.get(), log);
  EXPECT_THROW(filter->put(state), Bug);
  EXPECT_EQ(star.system->pooledStateCount(), pooled + 1);
}

TEST(TransitionFilter, PrepareWithoutSystemIsAnError) {
  std::unique_ptr<TransitionFilter> filter(TransitionFilter::create());
  EXPECT_THROW(filter->prepare(), Bug);
}

TEST(CSPTransitionFilter, EveryListedProcessTakesPart) {
  Star star;
  const int32_t k = addChannel(false, false, "k");
  const int32_t m = addChannel(false, false, "m");
  const auto a = star.process("", {k, k, 0}, {static_cast<uint32_t>(k)});
  const auto b = star.process("", {k, m}, {static_cast<uint32_t>(k), static_cast<uint32_t>(m)});
  const auto c = star.process("", {0}, {static_cast<uint32_t>(m)});
  SymbolicState* state = star.initial();
  TransitionLog log;
  auto filter = prepared<CSPTransitionFilter>(star.system.get(), log);
  filter->put(state);
  // Internal edges first (m is listed by b and c, but c has no edge on m: m gives nothing).
  const std::vector<Edge* const*> expected = {transitionOf({a[2]}), transitionOf({c[0]}),
                                              transitionOf({a[0], b[0]}),
                                              transitionOf({a[1], b[0]})};
  EXPECT_EQ(log.transitions, expected);
  EXPECT_EQ(log.ends, 1);
}

}  // namespace
