#include "checker/list_factories.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/settings_test_support.h"
#include "model/exceptions.h"
#include "model/small_network_test_support.h"
#include "storage/bitstate_passed_waiting_list.h"
#include "storage/ch_passed_waiting_list.h"
#include "storage/css_passed_waiting_list.h"
#include "storage/passed_list.h"
#include "storage/sweepline_passed_waiting_list.h"

namespace {

using Stage = std::unique_ptr<pipeline::Connectable>;

template <class T>
bool is(const Stage& stage) {
  return dynamic_cast<T*>(stage.get()) != nullptr;
}

void expectBug(const std::function<void()>& f, const char* message) {
  try {
    f();
    ADD_FAILURE() << "no Bug";
  } catch (const Bug& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

TEST(ListFactories, StateOrders) {
  const int32_t expected[] = {0, 1, 1, 2, 1, 2};
  for (int32_t order = 0; order < 6; ++order) EXPECT_EQ(stateOrderFor(order), expected[order]);
  expectBug([] { stateOrderFor(6); }, "Order not supported");
  expectBug([] { stateOrderFor(-1); }, "Order not supported");
}

TEST(ListFactories, PassedLists) {
  EXPECT_TRUE(is<CSSPassedList>(Stage(createPassedListFor(0))));
  EXPECT_TRUE(is<CSSPassedList>(Stage(createPassedListFor(1))));
  EXPECT_TRUE(is<BitStatePassedList>(Stage(createPassedListFor(2))));
  EXPECT_TRUE(is<CHPassedList>(Stage(createPassedListFor(3))));
  expectBug([] { createPassedListFor(4); }, "Representation not supported");
}

TEST(ListFactories, SweepLineOnlyWithProgressMeasures) {
  model_test::SmallNetwork plain;
  plain.finish();
  model_test::SmallNetwork measured;
  measured.system->addProgressMeasure(model_test::constant(1), model_test::constant(0));
  measured.finish();

  for (const System* system :
       {static_cast<const System*>(nullptr), static_cast<const System*>(plain.system.get())}) {
    EXPECT_TRUE(is<CSSPassedWaitingList>(Stage(createPassedWaitingListFor(0, 0, system))));
    EXPECT_FALSE(
        is<CSSSweepLinePassedWaitingList>(Stage(createPassedWaitingListFor(1, 1, system))));
    EXPECT_TRUE(is<CHPassedWaitingList>(Stage(createPassedWaitingListFor(3, 2, system))));
    EXPECT_FALSE(is<CHSweepLinePassedWaitingList>(Stage(createPassedWaitingListFor(3, 2, system))));
  }
  const System* m = measured.system.get();
  for (const bool disabled : {false, true}) {
    SCOPED_TRACE(disabled ? "sweep line disabled" : "sweep line allowed");
    base::Settings chosen = base::settings();
    chosen.disableSweepLine = disabled;
    const base::ScopedSettings scope(chosen);
    EXPECT_EQ(is<CSSSweepLinePassedWaitingList>(Stage(createPassedWaitingListFor(0, 3, m))),
              !disabled);
    EXPECT_EQ(is<CHSweepLinePassedWaitingList>(Stage(createPassedWaitingListFor(3, 0, m))),
              !disabled);
    EXPECT_EQ(is<CSSPassedWaitingList>(Stage(createPassedWaitingListFor(1, 0, m))), disabled);
  }
  EXPECT_TRUE(is<CSSBitStateHashingPassedWaitingList>(Stage(createPassedWaitingListFor(2, 4, m))));
  expectBug([m] { createPassedWaitingListFor(5, 0, m); }, "Representation not supported");
  expectBug([m] { createPassedWaitingListFor(0, 7, m); }, "Order not supported");
}

}  // namespace
