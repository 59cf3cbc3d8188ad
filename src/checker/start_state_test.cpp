/*
 * Follows one state through the loss of the System it came from. The state is captured, its
 * checker destroyed, and the same parsed model compiled again with options that add a clock; the
 * rebuilt state must then agree in location, variable and zone.
 */
#include "checker/start_state.h"

#include <gtest/gtest.h>

#include <memory>

#include "checker/model_checker.h"
#include "language/typechecker/entry_points.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/variable.h"
#include "zones/bound.h"

namespace {

const char* const kModel = R"(
int[0,5] n = 1;
clock x, y;
process P() { state a, b { x <= 4 }; init a; trans a -> b { assign n = 3; }; }
system P;
)";

TEST(StartState, SurvivesTheCompilationOfANewSystem) {
  QELT::TimedAutomataSystem parsed;
  QELT::parseXTABuffer(kModel, &parsed, true);
  ASSERT_FALSE(parsed.hasErrors());
  ObjectRef<ModelChecker> first(new ModelChecker(&parsed, VerifierOptions()));
  System& old = *first->getSystem();
  OwnedState sent = old.makeInitialState(nullptr);
  sent->setLocation(0, old.getProcess(0)->getLocations()[1]);
  // Neither location b nor the value 4 is what an initial state holds, so a rebuild that restored
  // nothing would be noticed.
  old.findVariable("n")->setValue(*sent, 4);
  sent->zone.setInit();
  sent->zone.constrainBound(1, 0, dbm_boundFromValue(3, true));   // x <= 3
  sent->zone.constrainBound(0, 2, dbm_boundFromValue(-2, true));  // y >= 2
  const StartState start = StartState::capture(*sent, old);
  const dbm::fed_t zone = sent->zone;
  // The state goes back to its pool before the checker that owns the System is released.
  sent.reset();
  first.reset();  // the old System and its pool are gone

  VerifierOptions fastest;  // adds the clock "#tau" at the end
  fastest.traceKind = TraceKind::kOptimised;
  fastest.traceOptimisation = TraceOptimisation::kFastest;
  ObjectRef<ModelChecker> second(new ModelChecker(&parsed, fastest));
  System& now = *second->getSystem();
  OwnedState rebuilt = start.rebuild(now);
  EXPECT_EQ(rebuilt->getLocation(0), now.getProcess(0)->getLocations()[1]);
  EXPECT_EQ(now.findVariable("n")->getValue(*rebuilt), 4);
  // The reference clock, x and y make 3 dimensions; the added clock makes 4.
  ASSERT_EQ(rebuilt->zone.getDimension(), zone.getDimension() + 1);
  // The old clocks keep their constraints and the new one starts at 0.
  const double inside[] = {0, 3, 2.5, 0};
  const double movedTau[] = {0, 3, 2.5, 1};
  // x = 3.5 satisfies the invariant x <= 4 of b, so only the captured x <= 3 can exclude this
  // point.
  const double outside[] = {0, 3.5, 2.5, 0};
  EXPECT_TRUE(rebuilt->zone.containsRealPoint(inside, 4));
  EXPECT_FALSE(rebuilt->zone.containsRealPoint(movedTau, 4));
  EXPECT_FALSE(rebuilt->zone.containsRealPoint(outside, 4));
}

}  // namespace
