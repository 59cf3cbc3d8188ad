/*
 * Checks the distance analysis and the filter built on it against a small network whose distances
 * can be worked out by hand. The `Guided` fixture builds three processes linked by one channel and
 * one variable; its tests either run an analysis directly and read the results off the edges and
 * locations, or configure a filter and feed it single successors that end in a collecting sink.
 * Settings and the channel table are shared beyond a single test, so the fixture sets both up
 * before building and clears the channels again afterwards. The last test builds its own network,
 * without edges, to pin the layout of the graph's process list.
 */
#include "pipeline/distance_filter.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/settings_test_support.h"
#include "model/channel_table.h"
#include "model/location.h"
#include "model/network_test_support.h"
#include "model/symbolic_state.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"

namespace {

using model_test::fake;
using model_test::ProcessBuilder;
using pipeline_test::Collector;
using pipeline_test::transitionOf;

constexpr int32_t kInf = DistanceAnalysis::kInfinity;

// The present settings with the given distance settings.
base::Settings withDistance(const base::DistanceSettings& distance) {
  base::Settings chosen = base::settings();
  chosen.distance = distance;
  return chosen;
}

// P: p0 -e1 a!-> p1 -e2 [n > 0]-> p2 -e3-> p0
// Q: q0 -f1 a?-> q1 -f2 {n := 1}-> q0
// R: r0 -g1-> r0
// The target "P.p2" is reached by e2, which needs Q to have written n, which needs Q to have
// received on a, which P sends on e1.
struct Guided : ::testing::Test {
  Guided() : system(new System) {
    clearChannels();
    // The channel number's sign gives the direction: e1 sends with `a`, f1 receives with `-a`.
    a = addChannel(false, false, "a");
    system->addClock("t(0)", false, 0.0);
    system->reserveLocations(8);
    n = indexOf(system->addVariable("n", 0, 10, 0, false));
    system->addDistVariable();
    ProcessBuilder p(*system, "P", {"p0", "p1", "p2"}, false, "", 0);
    ProcessBuilder q(*system, "Q", {"q0", "q1"}, false, "", 1);
    ProcessBuilder r(*system, "R", {"r0"}, false, "", 2);
    e1 = p.edge(0, 1, nullptr, nullptr, {a});
    e2 = p.edge(1, 2);
    // The dependency on n comes from the index list given to `fake`, not from the guard's text;
    // f2's update names the same index as written, which links Q to P.
    e2->setGuard(fake(1, {n}), fake(1), "n > 0");
    e3 = p.edge(2, 0);
    f1 = q.edge(0, 1, nullptr, nullptr, {-a});
    f2 = q.edge(1, 0);
    f2->setUpdate(fake(0, {}, {n}), "n := 1");
    g1 = r.edge(0, 0);
    P = p.finish();
    Q = q.finish();
    r.finish();
    system->finalizeProcesses();
    // The target reads only P's location variable for p2, so the edge entering p2 is the one that
    // affects it directly.
    target = fake(1, {indexOf(system->addLocationVariable(0, p.location(2), false))});
  }
  ~Guided() override { clearChannels(); }

  uint32_t indexOf(Variable* variable) const {
    // The loop has no upper bound, so the variable must belong to this system.
    for (uint32_t i = 0;; ++i) {
      if (system->getVariable(i) == variable) return i;
    }
  }

  void configure(DistanceFilter& filter, bool guided = true) {
    filter.setProperty(pipeline::kPropertySystem, system.get());
    filter.setProperty(pipeline::kPropertyExpression, target.get());
    if (guided) filter.setProperty(pipeline::kPropertyTargetOrder, nullptr);
    filter.connect(&sink);
    // Comes last because it reads the properties set above; a filter without the target order
    // stays inactive here.
    filter.prepare();
  }

  int32_t location(Process* process, int i) const { return process->getLocations()[i]->distance; }

  // The distance settings of the rest of the test.
  void useDistance(const base::DistanceSettings& distance) {
    // `emplace` ends an earlier scope before opening the next, so a test may call this repeatedly
    // without two chosen scopes overlapping.
    chosen.emplace(withDistance(distance));
  }

  // Every test starts from the default weights and costs, whatever the process was given.
  const base::ScopedSettings defaults{withDistance({})};
  // Declared after `defaults` and therefore destroyed before it, so the scopes end in the reverse
  // of the order they began.
  std::optional<base::ScopedSettings> chosen;
  ObjectRef<System> system;
  ObjectRef<Expression> target;
  int32_t a;
  uint32_t n;
  Process* P;
  Process* Q;
  Edge *e1, *e2, *e3, *f1, *f2, *g1;
  Collector sink;
};

TEST(DistanceSum, SaturatesBelowInfinity) {
  EXPECT_EQ(DistanceAnalysis::saturatedSum(4, 3), 7);
  // The plain sum would equal infinity; staying one below keeps it a finite distance.
  EXPECT_EQ(DistanceAnalysis::saturatedSum(kInf - 1, 1), kInf - 1);
  EXPECT_EQ(DistanceAnalysis::saturatedSum(kInf, 5), kInf - 1);
  // A negative operand yields the cap instead of 6. `DistanceFilter::put` can produce one when its
  // unsigned product is converted back to a signed value.
  EXPECT_EQ(DistanceAnalysis::saturatedSum(7, -1), kInf - 1);
  EXPECT_EQ(DistanceAnalysis::saturatedSum(0, 0), 0);
}

TEST_F(Guided, DistancesFollowEdgesVariablesAndChannels) {
  DistanceAnalysis analysis(system.get());
  EXPECT_TRUE(analysis.computeDistances(target.get()));
  // e2 enters the target; e1 one EDGE back; e3 two EDGEs back; f2 writes what e2 reads (two
  // process steps); f1 is e1's partner (one process step) and also one EDGE before f2 (3 + 3).
  EXPECT_EQ(e2->distance, 1);
  EXPECT_EQ(e1->distance, 4);
  // With an edge weight of 3, e1 is 1 + 3 = 4 and e3 is 4 + 3 = 7.
  EXPECT_EQ(e3->distance, 7);
  // The smaller of two routes: 4 + 1 = 5 through the channel, 3 + 3 = 6 through f2.
  EXPECT_EQ(f1->distance, 5);
  EXPECT_EQ(f2->distance, 3);
  // R neither synchronises nor writes anything the target depends on.
  EXPECT_EQ(g1->distance, kInf);
  EXPECT_EQ(location(P, 0), 4);
  EXPECT_EQ(location(P, 1), 1);
  // A location here has the distance of its outgoing edge, so even the target location p2 gets
  // e3's 7, not 0.
  EXPECT_EQ(location(P, 2), 7);
  EXPECT_EQ(location(Q, 0), 5);
  EXPECT_EQ(location(Q, 1), 3);
}

TEST_F(Guided, WeightsComeFromTheSettings) {
  base::DistanceSettings weights;
  // By default an edge weighs 3, a process 1 and a location 0; these values make the location
  // count visible in the results too.
  weights.edgeWeight = 10;
  weights.processWeight = 2;
  weights.locationWeight = 1;
  useDistance(weights);
  DistanceAnalysis analysis(system.get());
  analysis.computeDistances(target.get());
  // A step out of P costs 2 + 3 locations = 5; out of Q, 2 + 2 = 4.
  EXPECT_EQ(e1->distance, 11);
  EXPECT_EQ(f2->distance, 11);  // 1 + 5 + 5 through n
  EXPECT_EQ(f1->distance, 16);  // min(11 + 5 via a, 11 + 10 before f2)
}

TEST_F(Guided, ReceiverWithoutSenderIsUnreachable) {
  e1->setSync(fake(0), {}, "tau");  // nobody sends on a any more
  DistanceAnalysis analysis(system.get());
  // Read before `computeDistances`, so the mark is the constructor's work: q1 can be entered only
  // by f1, which has lost its partner.
  EXPECT_FALSE(Q->getLocations()[1]->distanceMark);
  EXPECT_TRUE(analysis.computeDistances(target.get()));
  EXPECT_EQ(f1->distance, kInf);
  // f2 still writes n, but it starts in the unreachable q1, so it loses the distance 3 it would
  // otherwise have.
  EXPECT_EQ(f2->distance, kInf);
  EXPECT_EQ(e2->distance, 1);
}

TEST_F(Guided, TargetNothingWritesMakesEveryEdgeInfinite) {
  const ObjectRef<Expression> unrelated = fake(1, {n + 1000});
  DistanceAnalysis analysis(system.get());
  // True does not promise that the target can be reached. A filter prepared with this target would
  // be active and drop every successor made of these edges.
  EXPECT_TRUE(analysis.computeDistances(unrelated.get()));
  for (Edge* edge : {e1, e2, e3, f1, f2, g1}) EXPECT_EQ(edge->distance, kInf);
}

TEST_F(Guided, ClocksCountOnlyWhenAnalysed) {
  const uint32_t x = indexOf(system->addClock("x", false, 0.0));
  g1->setUpdate(fake(0, {}, {x}), "x := 0");
  const ObjectRef<Expression> onClock = fake(1, {x});
  {
    // The inner scope ends this analysis before the settings change and a second one is built on
    // the same system.
    DistanceAnalysis analysis(system.get());
    EXPECT_TRUE(analysis.computeDistances(onClock.get()));
    EXPECT_EQ(g1->distance, kInf);
  }
  base::DistanceSettings analysed;
  analysed.clocks = true;
  useDistance(analysed);
  DistanceAnalysis analysis(system.get());
  EXPECT_TRUE(analysis.computeDistances(onClock.get()));
  // g1 resets x, which the target reads directly, so it now gets the same distance 1 that e2 has
  // for the location target.
  EXPECT_EQ(g1->distance, 1);
  EXPECT_EQ(e1->distance, kInf);
}

TEST_F(Guided, DotGraphOfTheDependencies) {
  DistanceAnalysis analysis(system.get());
  analysis.computeDistances(target.get());
  std::ostringstream out;
  analysis.writeDot(out);
  // The node name carries the variable's index, which depends on what the system registered before
  // n, so it is computed here.
  const std::string v = "var" + std::to_string(n);
  // The brackets hold the smallest and largest edge distance of a process: 1, 4 and 7 give [1:7]
  // for P. Blue arrows run from a process to what it sends on or writes, green ones from what it
  // receives on or reads. R has only an infinite edge and is listed by name instead of drawn.
  EXPECT_EQ(out.str(),
            "digraph distances {\n"
            "  params[shape=box,label=\"Edge distance       = 3\\nProcess distance   = 1"
            "\\nProcess L distance = 0\\nProcess E distance = 0\\nAnalysing clocks   : 0"
            "\\nIrrelevant processes:\\nR.\"];\n"
            "  subgraph cluste_procs {\n"
            "    node [shape=ellipse,style=filled];\n"
            "    proc0[label=\"P\\n(L=3,E=3)\\n[1:7]\"];\n"
            "    proc1[label=\"Q\\n(L=2,E=2)\\n[3:5]\"];\n"
            "  }\n"
            "  subgraph cluste_vars {\n"
            "    node [shape=rectangle,color=blue];\n"
            "    " +
                v +
                "[label=\"n\"];\n"
                "  }\n"
                "  subgraph cluste_chans {\n"
                "    node [shape=diamond,color=red];\n"
                "    chan1[label=\"a\"];\n"
                "  }\n"
                "  edge[style=bold,color=blue,weight=100];\n"
                "    proc0 -> chan1;\n"
                "  edge [style=solid,color=darkgreen,weight=1];\n"
                "    " +
                v +
                " -> proc0;\n"
                "  edge[style=bold,color=blue,weight=100];\n"
                "    proc1 -> " +
                v +
                ";\n"
                "  edge [style=solid,color=darkgreen,weight=1];\n"
                "    chan1 -> proc1;\n"
                "}\n");
}

TEST_F(Guided, PrepareWritesTheMapFile) {
  const std::string path = ::testing::TempDir() + "distance_map.dot";
  // Removes a leftover file, so that the text compared below can only come from this run.
  std::remove(path.c_str());
  base::DistanceSettings mapped;
  mapped.map = path;
  useDistance(mapped);
  DistanceFilter filter;
  configure(filter);
  // The output stream in `writeMap` is closed by the time `prepare` returns, so the graph is
  // complete although the filter still exists.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  DistanceAnalysis analysis(system.get());
  analysis.computeDistances(target.get());
  std::ostringstream expected;
  analysis.writeDot(expected);
  EXPECT_EQ(text.str(), expected.str());
  std::remove(path.c_str());

  // Opening a file in a missing directory fails; the distances must be in use all the same.
  mapped.map = "/nonexistent-directory/map.dot";
  useDistance(mapped);
  DistanceFilter other;
  configure(other);
  EXPECT_TRUE(other.isActive());
}

TEST_F(Guided, UnguidedFilterIsTransparent) {
  DistanceFilter filter;
  configure(filter, false);
  EXPECT_FALSE(filter.isActive());
  // g1 has no route to the target, so an active filter would drop this item; its arrival shows
  // that nothing is pruned.
  Successor item{system->makeInitialState(nullptr), transitionOf({g1}), nullptr};
  EXPECT_TRUE(filter.put(&item));
  EXPECT_TRUE(filter.put(nullptr));
  EXPECT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.endMarkers, 1);
}

TEST_F(Guided, SuccessorsGetDistancesOrAreDropped) {
  DistanceFilter filter;
  configure(filter);
  ASSERT_TRUE(filter.isActive());
  Variable* dist = system->findVariable("#dist");
  // Taken before any successor is made, so the last check can show that the dropped states
  // returned to the pool.
  const size_t pooled = system->pooledStateCount();

  // The first step doubles the entered distance: min(p1, q1) = 1, inherited 0 becomes 1.
  Successor sync{system->makeInitialState(nullptr), transitionOf({e1, f1}), nullptr};
  EXPECT_TRUE(filter.put(&sync));
  ASSERT_EQ(sink.entries.size(), 1u);
  // The default cost 0 and factor 1 make this 1 + 0 + 1 * 1 = 2; the next step gives 2 + 0 + 7 * 1
  // = 9.
  EXPECT_EQ(dist->getValue(*sink.entries[0].state), 2);

  // Later steps add the entered distance (p2 = 7) to the inherited value.
  Successor next{sink.entries[0].state->clone(), transitionOf({e2}), nullptr};
  EXPECT_TRUE(filter.put(&next));
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(dist->getValue(*sink.entries[1].state), 9);

  // An edge without a finite distance and an item without a transition are dropped and recycled.
  Successor useless{system->makeInitialState(nullptr), transitionOf({g1}), nullptr};
  EXPECT_FALSE(filter.put(&useless));
  Successor empty{system->makeInitialState(nullptr), transitionOf({}), nullptr};
  EXPECT_FALSE(filter.put(&empty));
  EXPECT_EQ(sink.entries.size(), 2u);
  EXPECT_GE(system->pooledStateCount(), pooled);
}

TEST_F(Guided, ZeroCostAndFactorWriteTheEnteredDistance) {
  base::DistanceSettings costless;
  costless.cost = 0;
  // With both at zero the usual sum would only repeat the inherited value, so the filter writes
  // the entered distance itself.
  costless.costFactor = 0;
  useDistance(costless);
  DistanceFilter filter;
  configure(filter);
  Variable* dist = system->findVariable("#dist");
  SymbolicState* state = system->makeInitialState(nullptr);
  // An inherited value unlike any distance in the network: the result must be p2's 7, with no
  // trace of the 40.
  dist->setValue(*state, 40);
  Successor item{state, transitionOf({e2}), nullptr};
  EXPECT_TRUE(filter.put(&item));
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(dist->getValue(*sink.entries[0].state), 7);

  // A state whose inherited value is infinite has no successors.
  SymbolicState* lost = system->makeInitialState(nullptr);
  // e3 has the finite distance 7, so only the inherited infinity can cause the drop.
  dist->setValue(*lost, kInf);
  Successor after{lost, transitionOf({e3}), nullptr};
  EXPECT_FALSE(filter.put(&after));
}

}  // namespace

namespace {

TEST(DistanceDot, IrrelevantProcessesWrapAfterEveryThirdFurtherName) {
  base::DistanceSettings analysed;
  analysed.clocks = true;
  const base::ScopedSettings scope(withDistance(analysed));
  // This test does not use the fixture, so it has to empty the shared channel table itself.
  clearChannels();
  ObjectRef<System> system(new System);
  system->addClock("t(0)", false, 0.0);
  system->reserveLocations(8);
  for (int i = 0; i < 5; ++i) {
    ProcessBuilder p(*system, "p" + std::to_string(i + 1), {"l"}, false, "", i);
    p.finish();
  }
  system->finalizeProcesses();
  DistanceAnalysis analysis(system.get());
  // The target reads no variable and the processes have no edges, so all five end up in the
  // irrelevant list.
  const ObjectRef<Expression> target = fake(1);
  EXPECT_TRUE(analysis.computeDistances(target.get()));
  std::ostringstream out;
  analysis.writeDot(out);
  // The list breaks after the third name and ends with a full stop. The three groups still appear,
  // but without nodes, and no arrow styles are written.
  EXPECT_EQ(out.str(),
            "digraph distances {\n"
            "  params[shape=box,label=\"Edge distance       = 3\\nProcess distance   = 1"
            "\\nProcess L distance = 0\\nProcess E distance = 0\\nAnalysing clocks   : 1"
            "\\nIrrelevant processes:\\np1, p2, p3,\\np4, p5.\"];\n"
            "  subgraph cluste_procs {\n"
            "    node [shape=ellipse,style=filled];\n"
            "  }\n"
            "  subgraph cluste_vars {\n"
            "    node [shape=rectangle,color=blue];\n"
            "  }\n"
            "  subgraph cluste_chans {\n"
            "    node [shape=diamond,color=red];\n"
            "  }\n"
            "}\n");
}

}  // namespace
