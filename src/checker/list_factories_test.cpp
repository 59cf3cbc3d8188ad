/*
 * Checks which concrete list class and state order the options yield, and that numbers outside the
 * enums end in a Bug with the exact message. The tests call the factories that take their options
 * as arguments, so the shared search context plays no part; the process settings do, and the
 * sweep-line test overrides them.
 */
#include "checker/list_factories.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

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

// The cast also accepts subclasses, so a true answer for one class does not rule out a class
// derived from it; hence the separate negative checks below.
template <class T>
bool is(const Stage& stage) {
  return dynamic_cast<T*>(stage.get()) != nullptr;
}

// A call that throws nothing is a failure, and an exception other than Bug escapes to the test
// framework, which fails the test.
void expectBug(const std::function<void()>& f, const char* message) {
  try {
    f();
    ADD_FAILURE() << "no Bug";
  } catch (const Bug& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

using R = Representation;
using O = SearchOrder;

TEST(ListFactories, StateOrders) {
  const std::pair<SearchOrder, int32_t> cases[] = {
      {O::kBreadthFirst, 0}, {O::kDepthFirst, 1},       {O::kRandomDepthFirst, 1},
      {O::kByCriterion, 2},  {O::kDepthFirstByCost, 1}, {O::kByDistance, 2},
  };
  for (const auto& [order, expected] : cases) {
    SCOPED_TRACE(static_cast<int32_t>(order));
    EXPECT_EQ(stateOrderFor(order), expected);
  }
  // Only a caller that casts an unchecked number reaches these.
  expectBug([] { stateOrderFor(static_cast<SearchOrder>(6)); }, "Order not supported");
  expectBug([] { stateOrderFor(static_cast<SearchOrder>(-1)); }, "Order not supported");
}

TEST(ListFactories, PassedLists) {
  EXPECT_TRUE(is<CSSPassedList>(Stage(createPassedListFor(R::kDbm))));
  EXPECT_TRUE(is<CSSPassedList>(Stage(createPassedListFor(R::kCompact))));
  EXPECT_TRUE(is<BitStatePassedList>(Stage(createPassedListFor(R::kUnderApproximation))));
  EXPECT_TRUE(is<CHPassedList>(Stage(createPassedListFor(R::kOverApproximation))));
  expectBug([] { createPassedListFor(static_cast<Representation>(4)); },
            "Representation not supported");
}

// The two networks differ only in one progress measure, so a different list for the same options
// and settings must come from that.
TEST(ListFactories, SweepLineOnlyWithProgressMeasures) {
  model_test::SmallNetwork plain;
  plain.finish();
  model_test::SmallNetwork measured;
  measured.system->addProgressMeasure(model_test::constant(1), model_test::constant(0));
  measured.finish();

  // No System and a System without measures must give the same lists. The casts give both elements
  // one type, which the braced list needs.
  for (const System* system :
       {static_cast<const System*>(nullptr), static_cast<const System*>(plain.system.get())}) {
    EXPECT_TRUE(is<CSSPassedWaitingList>(
        Stage(createPassedWaitingListFor(R::kDbm, O::kBreadthFirst, system))));
    EXPECT_FALSE(is<CSSSweepLinePassedWaitingList>(
        Stage(createPassedWaitingListFor(R::kCompact, O::kDepthFirst, system))));
    EXPECT_TRUE(is<CHPassedWaitingList>(
        Stage(createPassedWaitingListFor(R::kOverApproximation, O::kRandomDepthFirst, system))));
    EXPECT_FALSE(is<CHSweepLinePassedWaitingList>(
        Stage(createPassedWaitingListFor(R::kOverApproximation, O::kRandomDepthFirst, system))));
  }
  const System* m = measured.system.get();
  for (const bool disabled : {false, true}) {
    SCOPED_TRACE(disabled ? "sweep line disabled" : "sweep line allowed");
    // Starting from a copy of the current settings changes the sweep-line flag alone.
    base::Settings chosen = base::settings();
    chosen.disableSweepLine = disabled;
    const base::ScopedSettings scope(chosen);
    EXPECT_EQ(is<CSSSweepLinePassedWaitingList>(
                  Stage(createPassedWaitingListFor(R::kDbm, O::kByCriterion, m))),
              !disabled);
    EXPECT_EQ(is<CHSweepLinePassedWaitingList>(
                  Stage(createPassedWaitingListFor(R::kOverApproximation, O::kBreadthFirst, m))),
              !disabled);
    // This works only because the sweep-line list is not itself a CSSPassedWaitingList: allowed
    // gives false, disabled gives true.
    EXPECT_EQ(is<CSSPassedWaitingList>(
                  Stage(createPassedWaitingListFor(R::kCompact, O::kBreadthFirst, m))),
              disabled);
  }
  // Even a System with a measure gets the bit-state list, since that representation ignores the
  // sweep-line choice.
  EXPECT_TRUE(is<CSSBitStateHashingPassedWaitingList>(
      Stage(createPassedWaitingListFor(R::kUnderApproximation, O::kDepthFirstByCost, m))));
  // The order is valid here, so the call gets past stateOrderFor and fails on the representation.
  expectBug(
      [m] { createPassedWaitingListFor(static_cast<Representation>(5), O::kBreadthFirst, m); },
      "Representation not supported");
  expectBug([m] { createPassedWaitingListFor(R::kDbm, static_cast<SearchOrder>(7), m); },
            "Order not supported");
}

}  // namespace
