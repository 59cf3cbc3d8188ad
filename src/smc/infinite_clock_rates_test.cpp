// A clock rate that is no finite number, known only to the run that reads it (a variable holds it,
// or a process created while the model runs has it): after any delay such a clock has no value,
// so every kind of statistical query refuses the run where it reads the rate, naming the clock,
// the rate and the location, and the session answers its next query. A run that ends before it
// reads the rate answers as before.
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::expectInterval;
using smc_test::expectNever;
using smc_test::replaced;
using smc_test::StatisticalSession;

// P enters B, where x runs at the rate @R, at time 1.
const char* const kLater = R"(
clock x;
double d = 1e400;
process P() { state A { x <= 1 }, B { x' == @R }; init A; trans A -> B { guard x >= 1; }; }
system P;
)";

// P creates C at time 1, whose clock y runs at a rate known only when C is compiled, as it is
// created.
const char* const kCreated = R"(
clock x;
dynamic C();
process C() { clock y; state A { y' == 1e400 }; init A; }
process P() { state L { x <= 1 }, M; init L; trans L -> M { guard x >= 1; assign spawn C(); }; }
system P;
)";

const char* const kEveryKind[] = {
    "Pr[<=5](<> x > 2)",        "Pr[<=5]([] x <= 3)",
    "Pr[<=5](<> x > 2) >= 0.5", "Pr[<=5](<> x > 2) >= Pr[<=5](<> x > 1)",
    "E[<=5; 5](max: x)",        "simulate 1 [<=5] {x}",
    "Pr(<>[0;5] x > 2)",        "Pr[#<=5](<> x > 2)",
};

TEST(InfiniteClockRates, EveryKindRefusesARunThatReadsTheRate) {
  struct Case {
    std::string model;
    const char* refusal;
  };
  const Case cases[] = {
      {replaced(kLater, "@R", "d"), "$Invalid_clock_rate_value x' == inf in P.B"},
      {replaced(kLater, "@R", "-d"), "$Invalid_clock_rate_value x' == -inf in P.B"},
      {replaced(kLater, "@R", "d * 0.0"), "$Invalid_clock_rate_value x' == nan in P.B"},
      {kCreated, "$Invalid_clock_rate_value C.y' == inf in C.A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    StatisticalSession session(c.model.c_str());
    for (const char* query : kEveryKind) {
      SCOPED_TRACE(query);
      try {
        session.run(query);
        ADD_FAILURE() << "answered: " << session.checker->getMessage();
      } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind(c.refusal, 0), 0u) << e.what();
      }
    }
    // Runs that end before the rate is read answer, and so does the next query of the session.
    expectNever(*session.run("Pr[<=0.5](<> x > 1)"));
    expectInterval(*session.run("Pr[<=0.5](<> x > 0.25)"), 1);
  }
}

}  // namespace
