// Random function bodies and update labels (random_bodies.h), each compiled with the check of the
// compiled code on, run on the states the corpus test uses, and compared with the direct evaluator,
// which reads the parsed trees without the compiler. A modest sweep runs by default; a long one is
// registered with CTest under the label slow.
#include <gtest/gtest.h>

#include <string>

#include "compiler/model_agreement.h"
#include "compiler/random_bodies.h"
#include "language/typechecker/entry_points.h"

namespace compiler_test {
namespace {

constexpr size_t kReachedStates = 12;
constexpr int kRandomStates = 8;

// Checks the model of one seed; false when it failed, so that a sweep stops at its first fault.
bool checkSeed(uint32_t seed) {
  const std::string text = randomBodiesModel(seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + ", model:\n" + text);
  QELT::TimedAutomataSystem parsed;
  QELT::parseXTABuffer(text.c_str(), &parsed, true);
  for (const QELT::error_t& error : parsed.getErrors()) ADD_FAILURE() << error;
  if (parsed.hasErrors()) return false;
  try {
    ModelAgreement agreement(parsed);
    agreement.checkReachedStates(kReachedStates);
    agreement.checkRandomStates(seed, kRandomStates);
    EXPECT_GT(agreement.checkedEdges, 0);
    // The generator writes only what the direct evaluator reads.
    for (const std::string& reason : agreement.skipped) ADD_FAILURE() << "unchecked: " << reason;
  } catch (const std::exception& e) {
    // A refusal by the compiler or by the check of its code.
    ADD_FAILURE() << e.what();
  }
  return !testing::Test::HasFailure();
}

void sweep(uint32_t first, uint32_t count) {
  for (uint32_t seed = first; seed < first + count; ++seed) {
    if (!checkSeed(seed)) return;
  }
}

TEST(RandomBodies, CompiledCodeAgreesWithTheParsedTrees) { sweep(1, 300); }

TEST(RandomBodies, DISABLED_LongSweep) { sweep(100000, 20000); }

}  // namespace
}  // namespace compiler_test
