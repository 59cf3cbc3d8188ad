// The turn of an invariant's compiled code is kept along a run while the run only delays, and
// found again once anything it depends on changes: a reset of its clock, the clock's rate or a
// variable it reads, each changed by another process's transition half-way. P's leaving time,
// uniform up to where the invariant closes after the change, is checked against the closed form;
// a turn kept from before the change would end the run in a time-lock or pass the new end.
#include <gtest/gtest.h>

#include <string>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::expectInterval;
using smc_test::expectNever;
using smc_test::replaced;
using smc_test::StatisticalSession;
using smc_test::strictOptions;

// T changes something P's invariant @I depends on at time 1 (@U); P may leave from x = @G on.
const char* const kChanged = R"(
clock x, w;
double b = 5.5, r = 1.0;
process P() { state Wait { x' == r && @I }, done; init Wait;
  trans Wait -> done { guard x >= @G; }; }
process T() { state t { w <= 1 }, after; init t;
  trans t -> after { guard w >= 1; assign @U; }; }
system P, T;
)";

TEST(KeptInvariantBounds, AKeptTurnIsFoundAgainOnceWhatTheInvariantReadsChanges) {
  // After the change P may leave from time 2 on, and its invariant closes at time 4: P leaves
  // uniformly on [2, 4).
  struct Case {
    const char* name;
    const char* invariant;
    const char* update;
    const char* guard;
  };
  const Case cases[] = {
      {"a variable lowered, compared", "x <= b", "b = 4.0", "2"},
      {"a variable lowered, read in a closed form", "x * 1.0 <= b", "b = 4.0", "2"},
      {"a variable raised", "x * 1.0 <= b - 4.0", "b = 8.0", "2"},
      {"the rate doubled", "x * 1.0 <= 7", "r = 2.0", "3"},
      {"the clock reset", "x * 1.0 <= 3", "x = 0", "1"},
      {"the clock reset, read by value", "sqrt(x) <= 1.7320508075688772", "x = 0", "1"},
  };
  for (const Case& c : cases) {
    for (double step : {0.01, 0.3}) {
      SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(step));
      VerifierOptions options = strictOptions(0.05);
      options.timeStep = step;
      const std::string model =
          replaced(replaced(replaced(kChanged, "@I", c.invariant), "@U", c.update), "@G", c.guard);
      StatisticalSession session(model.c_str(), options);
      expectInterval(*session.run("Pr[<=3](<> P.done)"), 0.5);
      expectNever(*session.run("Pr[<=10](<> P.done && w < 1.999999 || P.Wait && w > 4.000001)"));
    }
  }
}

}  // namespace
