// The polyhedra filter on the test network, which has no stopped clocks: there the replay on
// polyhedra must confirm exactly the paths on which the zone search finds the query, checked
// against the zone chain (successor and delay stages) for a table of paths and queries; a
// stopwatch that forbids a path the zones allow; and a long path read once.

#include "pipeline/polyhedra_filter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/clock_expr.h"
#include "model/symbolic_state.h"
#include "model/trivial_expressions.h"
#include "pipeline/delay_filter.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_filter.h"
#include "pipeline/trace.h"
#include "pipeline/trace_store.h"

namespace {

using model_test::clockGuard;
using model_test::constant;
using pipeline_test::Collector;
using pipeline_test::Network;
using pipeline_test::transitionOf;

// Process `process` is in location `location`.
class AtLocation : public TrivialExpression {
 public:
  AtLocation(uint32_t processIndex, const Location* target)
      : process(processIndex), location(target) {}
  void accept(ExpressionVisitor&) override {}
  int32_t evaluate(PublicState& state) override {
    return state.getLocation(process) == location ? 1 : 0;
  }

 private:
  uint32_t process;
  const Location* location;
};

ObjectRef<Expression> at(uint32_t process, const Location* location) {
  return ObjectRef<Expression>(new AtLocation(process, location));
}

ObjectRef<Expression> both(ObjectRef<Expression> a, ObjectRef<Expression> b) {
  return ObjectRef<Expression>(new AndExpr(a, b));
}

using Path = std::vector<Transition>;

ObjectRef<Trace> traceOf(const Path& path) {
  ObjectRef<MTSTrace> trace(new MTSTrace);
  for (Transition t : path) trace->pushBack(t);
  return trace;
}

// Stores `path` below a root entry; answers the number of its last entry (the root's for an empty
// path).
int32_t storePath(TraceStore& store, const Path& path) {
  int32_t number = store.add(noTransition(), -1);
  for (Transition t : path) number = store.add(t, number);
  return number;
}

// Whether the query holds, in zones, in some state along the path (the states the search would
// have met); each state is tested on a copy.
bool holdsInZones(Network& net, Expression& query, const Path& path) {
  SuccessorFilter successors;
  DelayFilter delay;
  Collector sink;
  successors.connect(&delay);
  delay.connect(&sink);
  SymbolicState* current = net.source();
  bool holds = false;
  for (size_t k = 0;; ++k) {
    SymbolicState* probe = current->clone().release();
    holds = holds || query.evaluate(*probe) != 0;
    probe->recycle();
    if (k == path.size()) break;
    Successor item{current, path[k], nullptr};
    if (!successors.put(&item)) return false;  // the zones do not allow the path
    current = sink.entries.back().state;
    sink.entries.pop_back();
  }
  current->recycle();
  return holds;
}

TEST(PolyhedraFilter, AgreesWithZonesWithoutStoppedClocks) {
  Network net;
  const Location* p0 = net.P->getLocations()[0];
  const Location* p1 = net.P->getLocations()[1];
  const Location* p2 = net.P->getLocations()[2];
  const Location* q3 = net.Q->getLocations()[3];
  struct Case {
    const char* name;
    Path path;
    ObjectRef<Expression> query;
    bool holds;
  };
  const Case cases[] = {
      {"holds in the initial state", {}, at(0, p0), true},
      {"fails in the initial state", {}, at(0, p1), false},
      {"clock query on the initial state", {}, clockGuard(1, 0, 10, true), true},
      {"reached by a synchronisation",
       {transitionOf({net.eA, net.rA})},
       both(at(0, p1), clockGuard(0, 2, -2, false)),
       true},
      {"clock part fails after the step",
       {transitionOf({net.eA, net.rA})},
       both(at(0, p1), clockGuard(0, 1, -1, true)),
       false},
      // x == y at first; y - x >= 2 only after x := 0. The failed test must not narrow the replay.
      {"clock query failing before it holds",
       {transitionOf({net.eA, net.rA})},
       clockGuard(1, 2, -2, false),
       true},
      {"holds in the middle only",
       {transitionOf({net.eI}), transitionOf({net.eR})},
       at(0, p2),
       true},
      {"clock query in the middle only",
       {transitionOf({net.eA, net.rA}), transitionOf({net.sU, net.eU})},
       both(at(0, p1), clockGuard(1, 0, 0, false)),
       true},
      {"a path the clocks forbid",
       {transitionOf({net.eA, net.rA}), transitionOf({net.eA, net.rA})},
       at(1, q3),
       false},
      {"never holds", {transitionOf({net.qI})}, at(0, p1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool zones = holdsInZones(net, *c.query, c.path);
    EXPECT_EQ(zones, c.holds);
    EXPECT_EQ(PolyhedraFilter::replayConfirms(*net.system, *c.query, *traceOf(c.path)), zones);

    // Through the stage: the path is the successor's entry in the trace store, which holds other
    // paths too.
    ObjectRef<MemoryTraceStore> store(new MemoryTraceStore);
    storePath(*store, {transitionOf({net.qI}), transitionOf({net.eI})});
    // The initial state's own test also runs without any entry (-1).
    const int32_t number = c.path.empty() ? -1 : storePath(*store, c.path);
    storePath(*store, {transitionOf({net.eB, net.rB})});
    PolyhedraFilter filter;
    Collector sink;
    filter.connect(&sink);
    bool candidate = false;
    filter.setProperty(pipeline::kPropertySystem, net.system.get());
    filter.setProperty(pipeline::kPropertyExpression, c.query.get());
    filter.setProperty(pipeline::kPropertyTraceStore, store.get());
    filter.setProperty(pipeline::kPropertyDbmOkPolNok, &candidate);
    SymbolicState* state = net.source();
    state->traceNumber = number;
    Successor item{state, noTransition(), nullptr};
    EXPECT_EQ(filter.put(&item), zones);
    EXPECT_TRUE(candidate);
    EXPECT_EQ(sink.entries.size(), zones ? 1u : 0u);
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

TEST(PolyhedraFilter, StoppedClockForbidsAPathTheZonesAllow) {
  Network net;
  // In p0 the clock y is stopped; zones (without the stopwatch flag) let it run.
  net.P->getLocations()[0]->addClockRate(constant(2),
                                         ObjectRef<Expression>(new DoubleConstant(0.0)), false);
  // rA needs y <= 5 and eA x >= 2: fine while y stays 0. Then from p1, q1: the query y >= 1 can
  // never hold since y never moved and both locations are urgent-blocked.
  const Path path = {transitionOf({net.eA, net.rA})};
  const ObjectRef<Expression> yMoved =
      both(at(1, net.Q->getLocations()[1]), clockGuard(0, 2, -1, false));
  EXPECT_TRUE(holdsInZones(net, *yMoved, path));
  EXPECT_FALSE(PolyhedraFilter::replayConfirms(*net.system, *yMoved, *traceOf(path)));
}

// Counts the steps read from the traces it hands out and the rewinds.
class CountingTrace : public Trace {
 public:
  CountingTrace(ObjectRef<Trace> wrapped, int64_t& readCount, int64_t& resetCount)
      : inner(std::move(wrapped)), reads(readCount), resets(resetCount) {}
  void reset() override {
    ++resets;
    inner->reset();
  }
  void next() override { inner->next(); }
  uint32_t length() override { return inner->length(); }
  Transition current() override {
    ++reads;
    return inner->current();
  }
  bool atEnd() override { return inner->atEnd(); }

 private:
  ObjectRef<Trace> inner;
  int64_t& reads;
  int64_t& resets;
};

class CountingTraceStore : public MemoryTraceStore {
 public:
  ObjectRef<Trace> createTraceFromRoot(int32_t i) override {
    ++traces;
    ObjectRef<Trace> inner = MemoryTraceStore::createTraceFromRoot(i);
    return ObjectRef<Trace>(new CountingTrace(inner, reads, resets));
  }

  int64_t traces = 0;
  int64_t reads = 0;
  int64_t resets = 0;
};

// Counts the evaluations of a query with clocks.
class CountingQuery : public Expression {
 public:
  explicit CountingQuery(ObjectRef<Expression> wrapped)
      : Expression(false, true), inner(std::move(wrapped)) {}
  void accept(ExpressionVisitor&) override {}
  ObjectRef<Expression> negate() override { return inner->negate(); }
  int32_t evaluate(PublicState& state) override {
    ++evaluations;
    return inner->evaluate(state);
  }

  int64_t evaluations = 0;

 private:
  ObjectRef<Expression> inner;
};

// A path of 2n + 1 steps (n rounds p0 -> p2 -> p0, then Q to q3) with a clock query that fails on
// every state until the last: each step is read once and each state tested once, however long.
TEST(PolyhedraFilter, ReplaysALongPathInOnePass) {
  Network net;
  const Location* q3 = net.Q->getLocations()[3];
  for (int rounds : {1, 10, 200}) {
    SCOPED_TRACE(rounds);
    Path path;
    for (int k = 0; k < rounds; ++k) {
      path.push_back(transitionOf({net.eI}));
      path.push_back(transitionOf({net.eR}));
    }
    path.push_back(transitionOf({net.qI}));
    ObjectRef<CountingTraceStore> store(new CountingTraceStore);
    const int32_t number = storePath(*store, path);
    ObjectRef<CountingQuery> query(new CountingQuery(both(at(1, q3), clockGuard(1, 0, 3, false))));
    PolyhedraFilter filter;
    Collector sink;
    filter.connect(&sink);
    bool candidate = false;
    filter.setProperty(pipeline::kPropertySystem, net.system.get());
    filter.setProperty(pipeline::kPropertyExpression, query.get());
    filter.setProperty(pipeline::kPropertyTraceStore, store.get());
    filter.setProperty(pipeline::kPropertyDbmOkPolNok, &candidate);
    SymbolicState* state = net.source();
    state->traceNumber = number;
    Successor item{state, noTransition(), nullptr};
    EXPECT_TRUE(filter.put(&item));
    EXPECT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(store->traces, 1);
    EXPECT_LE(store->resets, 1);
    EXPECT_EQ(store->reads, static_cast<int64_t>(path.size()));
    EXPECT_EQ(query->evaluations, static_cast<int64_t>(path.size()) + 1);
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

}  // namespace
