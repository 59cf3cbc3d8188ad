// What every passed/waiting list owes its downstream sink: no successor is accepted without one,
// and a successor handed on belongs to the sink, also when the sink throws.
#include "storage/passed_waiting_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/exceptions.h"
#include "pipeline/property_keys.h"
#include "storage/bitstate_passed_waiting_list.h"
#include "storage/ch_passed_waiting_list.h"
#include "storage/css_passed_waiting_list.h"
#include "storage/list_test_support.h"
#include "storage/sweepline_passed_waiting_list.h"

namespace {

using list_test::box;
using list_test::fedOf;
using list_test::RecordingSink;
using list_test::ThrowingSink;

struct Kind {
  const char* name;
  std::unique_ptr<PassedWaitingList> (*create)();
};

template <class List>
std::unique_ptr<PassedWaitingList> make() {
  return List::create();
}

const Kind kKinds[] = {
    {"exact", make<CSSPassedWaitingList>},
    {"convex hull", make<CHPassedWaitingList>},
    {"bit state", make<CSSBitStateHashingPassedWaitingList>},
    {"sweep-line exact", make<CSSSweepLinePassedWaitingList>},
    {"sweep-line convex hull", make<CHSweepLinePassedWaitingList>},
};

class PassedWaitingListTest : public list_test::ListFixture {
 protected:
  // A warm pool: the lists' scratch states then come from it, and its count shows exactly which
  // states came back.
  PassedWaitingListTest() {
    std::vector<SymbolicState*> warm;
    for (int i = 0; i < 8; ++i) warm.push_back(net.system->allocateState().release());
    for (SymbolicState* s : warm) s->recycle();
  }

  // A list of the kind with everything it needs, connected to `sink` unless that is null, and
  // prepared.
  std::unique_ptr<PassedWaitingList> makeList(const Kind& kind, pipeline::Sink<Successor>* sink) {
    std::unique_ptr<PassedWaitingList> list(kind.create());
    const int queue = 0;
    // The bit-state hash covers location pointers, which differ from run to run: a roomy table
    // keeps the few states of a test from colliding by chance.
    const uint32_t exponent = 20;
    list->setProperty(pipeline::kPropertyStateOrder, &queue);
    list->setProperty(pipeline::kPropertySystem, net.system.get());
    list->setProperty(pipeline::kPropertyColorStateSet, css.get());
    list->setProperty(pipeline::kPropertyPassedSize, &exponent);
    if (sink != nullptr) list->connect(sink);
    list->prepare();
    return list;
  }
};

TEST_F(PassedWaitingListTest, RefusesToAcceptWithoutASink) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<PassedWaitingList> list = makeList(kind, nullptr);
    SymbolicState* s = state(1, fedOf({box(0, 1)}));
    const uint64_t pooled = net.system->pooledStateCount();
    try {
      put(*list, s);
      ADD_FAILURE() << "put accepted a successor with no sink to take it";
    } catch (const Bug& e) {
      EXPECT_EQ(std::string(e.what()), "Passed/waiting list used before it is connected");
    }
    EXPECT_EQ(net.system->pooledStateCount(), pooled + 1);  // the state came back
    EXPECT_EQ(css->size(), 0u);                             // and nothing was stored
    // Connected afterwards, the list works as any other.
    RecordingSink sink;
    list->connect(&sink);
    EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 1)}))));
    EXPECT_EQ(sink.seen.size(), 1u);
    EXPECT_EQ(drain(*list).size(), 1u);
  }
}

// The list lets go of the state when it hands it on: the sink recycles it on its way out, and the
// list must not do so a second time.
TEST_F(PassedWaitingListTest, ASuccessorHandedOnBelongsToTheSinkThatThrows) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    ThrowingSink sink;
    std::unique_ptr<PassedWaitingList> list = makeList(kind, &sink);
    SymbolicState* s = state(1, fedOf({box(0, 1)}));
    const uint64_t pooled = net.system->pooledStateCount();
    EXPECT_THROW(put(*list, s), RuntimeException);
    EXPECT_EQ(sink.puts, 1);
    EXPECT_EQ(net.system->pooledStateCount(), pooled + 1);
    EXPECT_EQ(drain(*list).size(), 1u);  // it was stored before it was handed on
  }
}

}  // namespace
