#pragma once
// Test support for the pipeline tests: a small hand-built network, a collecting sink and one that
// fails on a chosen put.
//
// The network: clocks x (1) and y (2); channels a (1, binary), b (2, broadcast), u (3, urgent).
//   P: p0 (x <= 10), p1 (x <= 4), p2 (committed)
//      eA  p0 -> p1  a!  x >= 2  x := 0
//      eI  p0 -> p2      x <= 3
//      eB  p0 -> p1  b!
//      eS  p0 -> p0  a?                    (a receiver in the sender's own process)
//      eU  p1 -> p0  u?
//      eR  p2 -> p0
//   Q: q0, q1, q2 (urgent), q3
//      rA  q0 -> q1  a?  y <= 5
//      rB  q0 -> q2  b?  x >= 1
//      qI  q0 -> q3
//      sU  q1 -> q0  u!

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "model/channel_table.h"
#include "model/exceptions.h"
#include "model/small_network_test_support.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "zones/bound.h"

namespace pipeline_test {

using model_test::clockGuard;
using model_test::ProcessBuilder;

struct Network {
  Network() : system(new System) {
    clearChannels();
    a = addChannel(false, false, "a");
    b = addChannel(false, true, "b");
    u = addChannel(true, false, "u");
    system->addClock("t(0)", false, 0.0);
    system->addClock("x", false, 0.0);
    system->addClock("y", false, 0.0);
    system->reserveLocations(8);
    ProcessBuilder p(*system, "P", {"p0", "p1", "p2"}, false, "  c", 0);
    ProcessBuilder q(*system, "Q", {"q0", "q1", "q2", "q3"}, false, "  u ", 1);
    p.location(0)->setInvariant(clockGuard(1, 0, 10, false), "x <= 10");
    p.location(1)->setInvariant(clockGuard(1, 0, 4, false), "x <= 4");
    const ObjectRef<Expression> resetX(new model_test::ResetClock(1, 0));
    eA = p.edge(0, 1, clockGuard(0, 1, -2, false), resetX, {a});
    eI = p.edge(0, 2, clockGuard(1, 0, 3, false));
    eB = p.edge(0, 1, nullptr, nullptr, {b});
    eS = p.edge(0, 0, nullptr, nullptr, {-a});
    eU = p.edge(1, 0, nullptr, nullptr, {-u});
    eR = p.edge(2, 0);
    rA = q.edge(0, 1, clockGuard(2, 0, 5, false), nullptr, {-a});
    rB = q.edge(0, 2, clockGuard(0, 1, -1, false), nullptr, {-b});
    qI = q.edge(0, 3);
    sU = q.edge(1, 0, nullptr, nullptr, {u});
    p.finish();
    q.finish();
    system->finalizeProcesses();
    P = p.process.get();
    Q = q.process.get();
    // Warm the pool so that the runs below allocate no new state: the pool count then shows that
    // every state came back.
    std::vector<SymbolicState*> warm;
    for (int i = 0; i < kPoolSize; ++i) warm.push_back(system->allocateState().release());
    for (SymbolicState* s : warm) s->recycle();
  }
  ~Network() { clearChannels(); }

  // The initial state after delay and invariants: 0 <= x == y <= 10.
  SymbolicState* source() {
    SymbolicState* s = system->makeInitialState(nullptr).release();
    s->applyClockRates();
    EXPECT_TRUE(system->checkInvariants(*s, nullptr));
    return s;
  }

  // A state of the network in the given locations with the zone lo <= x == y <= hi.
  SymbolicState* stateAt(int pLocation, int qLocation, int32_t lo, int32_t hi) {
    SymbolicState* s = system->makeInitialState(nullptr).release();
    s->setLocation(0, P->getLocations()[pLocation]);
    s->setLocation(1, Q->getLocations()[qLocation]);
    s->zone.delay();
    s->zone.constrainBound(1, 0, dbm_boundFromValue(hi, true));
    s->zone.constrainBound(0, 1, dbm_boundFromValue(-lo, true));
    return s;
  }

  static constexpr int kPoolSize = 32;
  ObjectRef<System> system;
  int32_t a, b, u;
  Process* P;
  Process* Q;
  Edge *eA, *eI, *eB, *eS, *eU, *eR, *rA, *rB, *qI, *sU;
};

// Every point (x, y) of the half-integer grid [0, 12]^2 lies in the zone exactly when `expected`
// holds.
inline void expectZone(const dbm::fed_t& zone,
                       const std::function<bool(double, double)>& expected) {
  for (int i = 0; i <= 24; ++i) {
    for (int j = 0; j <= 24; ++j) {
      const double point[3] = {0.0, i / 2.0, j / 2.0};
      ASSERT_EQ(zone.containsRealPoint(point, 3), expected(point[1], point[2]))
          << "x=" << point[1] << " y=" << point[2];
    }
  }
}

inline bool diagonal(double x, double y, double lo, double hi) {
  return x == y && lo <= x && x <= hi;
}

// The interned transition of the given edges.
inline Edge* const* transitionOf(std::vector<Edge*> edges) {
  edges.push_back(nullptr);
  return internEdgeVector(edges.data());
}

// The end of a chain: keeps each successor (its state, interned transition and constraint) and
// counts the end markers; recycles the states it holds when it dies.
class Collector : public pipeline::Sink<Successor> {
 public:
  struct Entry {
    SymbolicState* state;
    Edge* const* edges;
    ObjectRef<Expression> constraint;
  };
  ~Collector() override {
    for (Entry& e : entries) e.state->recycle();
  }
  bool put(Successor* item) override {
    if (item == nullptr) {
      ++endMarkers;
      return true;
    }
    entries.push_back({item->state, internEdgeVector(item->edges), item->constraint});
    return answer;
  }

  std::vector<Entry> entries;
  int endMarkers = 0;
  bool answer = true;
};

// A Collector whose put number `throwAt` (every put counts, end markers too, from 1) throws
// RuntimeException instead of keeping the item. Like every stage that throws, it first recycles the
// state the item carried, so the pool count shows whether the stages above returned the rest.
class ThrowingCollector : public Collector {
 public:
  explicit ThrowingCollector(int failingPut) : throwAt(failingPut) {}
  bool put(Successor* item) override {
    if (++puts == throwAt) {
      if (item != nullptr) item->state->recycle();
      throw RuntimeException("$sink_failed");
    }
    return Collector::put(item);
  }

  int puts = 0;

 private:
  int throwAt;
};

}  // namespace pipeline_test
