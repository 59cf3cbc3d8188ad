#pragma once
// Test support for the list tests: a store over the small network of the model tests, states of
// it with chosen locations, integers and zones, a sink that records what a list passes on, one that
// fails, and a drain that pulls every waiting state out of a list.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "model/exceptions.h"
#include "model/small_network_test_support.h"
#include "model/symbolic_state.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "storage/css.h"
#include "storage/passed_waiting_list.h"
#include "zones/fed.h"

namespace list_test {

// x in [xl, xh] and y in [yl, yh].
inline dbm::dbm_t box(int32_t xl, int32_t xh, int32_t yl = 0, int32_t yh = 100) {
  dbm::dbm_t z(3);
  z.setInit();
  z.constrainBound(0, 1, dbm_boundFromValue(-xl, true));
  z.constrainBound(1, 0, dbm_boundFromValue(xh, true));
  z.constrainBound(0, 2, dbm_boundFromValue(-yl, true));
  z.constrainBound(2, 0, dbm_boundFromValue(yh, true));
  return z;
}

inline dbm::fed_t fedOf(std::initializer_list<dbm::dbm_t> members) {
  dbm::fed_t f(3);
  for (const dbm::dbm_t& m : members) f.addDbm(m);
  return f;
}

// What a list handed on or out: the discrete values that tell states apart and the zone.
struct Seen {
  int32_t a;
  int32_t b;
  dbm::fed_t zone;
  int32_t keep;
  int32_t trace;
};

// Records every successor it receives, then recycles its state (the lists keep none).
class RecordingSink : public pipeline::Sink<Successor> {
 public:
  bool put(Successor* item) override {
    SymbolicState* s = item->state;
    seen.push_back({s->integers()[0], s->integers()[1], s->zone, s->storeFlag, s->traceNumber});
    s->recycle();
    return answer;
  }

  std::vector<Seen> seen;
  bool answer = true;
};

// Fails on every put, as a stage does that throws: the state it was handed goes back to the pool
// first.
class ThrowingSink : public pipeline::Sink<Successor> {
 public:
  bool put(Successor* item) override {
    ++puts;
    item->state->recycle();
    throw RuntimeException("$sink_failed");
  }

  int puts = 0;
};

// The small network, finished, and a store over it.
class ListFixture : public ::testing::Test {
 protected:
  ListFixture() {
    net.finish();
    css = new CSS(*net.system, false);
  }

  // A pooled state with P in location p, integers (a, b) and the zone.
  SymbolicState* state(int32_t a, const dbm::fed_t& zone, int32_t b = 7, size_t p = 0) {
    SymbolicState* s = net.system->allocateState().release();
    s->setLocation(0, net.p->location(p));
    s->setLocation(1, net.q->location(0));
    s->integers()[0] = a;
    s->integers()[1] = b;
    s->metas()[0] = 1;
    s->metas()[1] = 4;
    s->zone = zone;
    return s;
  }

  bool put(pipeline::Sink<Successor>& sink, SymbolicState* s) {
    Successor item;
    item.state = s;
    item.edges = noTransition();
    return sink.put(&item);
  }

  // Pulls every waiting state out of the list, releasing each with the given discard flag.
  std::vector<Seen> drain(PassedWaitingList& list, bool discard = false) {
    std::vector<Seen> out;
    SymbolicStateReference* ref = nullptr;
    while (list.get(&ref)) {
      SymbolicState* s = net.system->allocateState().release();
      ref->getState(*s);
      ref->release(discard);
      out.push_back({s->integers()[0], s->integers()[1], s->zone, s->storeFlag, s->traceNumber});
      s->recycle();
    }
    return out;
  }

  model_test::SmallNetwork net;
  ObjectRef<CSS> css;
};

// The two federations hold the same valuations, whatever their members.
inline bool sameZone(const dbm::fed_t& a, const dbm::fed_t& b) {
  dbm::fed_t l = a;
  l.subtractFed(b);
  dbm::fed_t r = b;
  r.subtractFed(a);
  return l.isEmpty() && r.isEmpty();
}

}  // namespace list_test
