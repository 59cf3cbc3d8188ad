// The time steps the command-loop targets draw: longer than an end read in an invariant, set where
// the transcript's queries run under them; and a drawn transcript of the stepped wait served whole.
#include "drawn_time_steps.h"

#include "base/large_stack.h"
#include "fuzz_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

// P waits under an invariant that ends at 2.5, with no edge out.
const char* const kModel =
    "newXMLSystem3\n<nta><declaration>clock x; int done;</declaration>"
    "<template><name>P</name><location id=\"a\"><name>Wait</name>"
    "<label kind=\"invariant\">2.5 &gt;= x</label></location>"
    "<init ref=\"a\"/></template><system>system P;</system></nta>\n.\n";

const char* const kQueries =
    "modelCheck\nsimulate 1 [<=1] {done}\n.\nmodelCheck\nPr[<=5](<> done == 1)\n.\n";

// The time step of the last statistical option line: its eleventh number.
double timeStep(const std::string& transcript) {
  const std::size_t line = transcript.rfind("\nstatistical ");
  if (line == std::string::npos) return -1;
  std::istringstream numbers(transcript.substr(line + 13, transcript.find('\n', line + 1) - line));
  double step = -1;
  for (int k = 0; k < 11; ++k) numbers >> step;
  return step;
}

TEST(DrawnTimeSteps, EveryStepPassesTheEndItWasDrawnFrom) {
  for (double end : {2.5, 1e-9, 1500.5, 1e7}) {
    for (uint32_t seed = 0; seed < 300; ++seed) {
      const double step = fuzz::drawnTimeStep(end, seed);
      ASSERT_GT(step, end) << seed;
      ASSERT_LE(step, end * 1000.0001) << seed;
    }
  }
}

TEST(DrawnTimeSteps, TheStepIsSetBeforeTheFirstQuery) {
  const std::string bare = std::string(kModel) + kQueries;
  const std::string options =
      "setOptions\nstatistical 0.01 0.01 0.001 0.05 0.2 0.9 1.1 0 0 4000 0.01\n.\n";
  const std::string set = std::string(kModel) + options + kQueries;
  for (uint32_t seed = 0; seed < 50; ++seed) {
    SCOPED_TRACE(seed);
    // Inserted where no option line sets it, with the other options at their defaults.
    std::string drawn = fuzz::withDrawnTimeStep(bare, seed);
    EXPECT_GT(timeStep(drawn), 2.5);
    EXPECT_LT(drawn.find("setOptions\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 4000 "),
              drawn.find("modelCheck"));
    // Set in the option line there is, whose other options stay.
    drawn = fuzz::withDrawnTimeStep(set, seed);
    EXPECT_GT(timeStep(drawn), 2.5);
    EXPECT_EQ(drawn.size() - drawn.find("modelCheck"), std::string(kQueries).size());
    EXPECT_NE(drawn.find("statistical 0.01 0.01 0.001 0.05 0.2 0.9 1.1 0 0 4000 "),
              std::string::npos);
  }
  // Nothing to draw from, or no query to run under it.
  std::string plain = bare;
  plain.replace(plain.find("2.5 &gt;= x"), 11, "true");
  EXPECT_EQ(fuzz::withDrawnTimeStep(plain, 3), plain);
  EXPECT_EQ(fuzz::withDrawnTimeStep(kModel, 3), kModel);
}

TEST(DrawnTimeSteps, TranscriptsWithDrawnStepsAreServed) {
  // The command loop entry aborts on a fault of the server, the fault these steps look for.
  const std::string bare = std::string(kModel) + kQueries;
  for (uint32_t seed = 0; seed < 20; ++seed) {
    const std::string drawn = fuzz::withDrawnTimeStep(bare, seed);
    base::runOnLargeStack(
        [&] { fuzz::commandLoop(reinterpret_cast<const uint8_t*>(drawn.data()), drawn.size()); });
  }
}

}  // namespace
