#include "checker/property_kind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

std::set<int32_t> range(int32_t first, int32_t last) {
  std::set<int32_t> kinds;
  for (int32_t k = first; k <= last; ++k) kinds.insert(k);
  return kinds;
}

std::set<int32_t> with(std::set<int32_t> kinds, int32_t more) {
  kinds.insert(more);
  return kinds;
}

// Every predicate over every number a kind may hold, the unassigned ones included. The expected
// sets are written as the query builder's numbers, not as enumerators, so that a predicate or an
// enumerator that drifts from the numbering fails here.
TEST(PropertyKind, EachPredicateHoldsForExactlyItsKinds) {
  struct Case {
    const char* name;
    bool (*holds)(PropertyKind);
    std::set<int32_t> kinds;
  };
  const Case cases[] = {
      {"reachability", isReachabilityKind, {0, 1, 5, 6}},
      {"robust", isRobustKind, {5, 6}},
      {"reusable search", isReusableSearchKind, {0, 1}},
      {"liveness", isLivenessKind, {2, 3, 4}},
      {"searches a counterexample", searchesCounterexample, {0, 3, 4, 5, 44}},
      {"trace ends in the query state", traceEndsInQueryState, {0, 1, 2, 3, 5, 6}},
      {"prefers local extrapolation", prefersLocalExtrapolation, range(5, 50)},
      {"sup or inf", isSupOrInfKind, {41, 42}},
      // The two statistical sets: MITL is answered by simulation and so skips the symbolic
      // support checks, but the query builder's statistical model checks leave it alone.
      {"answered by simulation", answeredBySimulation, with(range(7, 14), 45)},
      {"needs the statistical model checks", needsStatisticalModelChecks, range(7, 14)},
      {"box probability", isBoxProbabilityKind, {7, 9}},
      {"estimation", isEstimationKind, {9, 10}},
      {"simulation", isSimulationKind, {13, 14}},
  };
  for (const Case& c : cases) {
    for (int32_t k = -1; k <= 50; ++k) {
      SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(k));
      EXPECT_EQ(c.holds(static_cast<PropertyKind>(k)), c.kinds.count(k) == 1);
    }
  }
}

}  // namespace
