// Verdicts of "E<>" queries on random networks whose broadcast receivers keep their clock guards,
// judged by the integer-time explorer in half units. A receiver whose guard fails stays out of the
// broadcast, and one with a receiving edge that can be taken must take part, so the search splits
// the sender's zone by the negation of each receiver's guard: a strict bound wherever the guard is
// weak. With one clock every region is met in half units and the oracle is exact; with more, each
// location it meets must be found, and where it meets none the answer may go either way (a state
// between the half units may reach it), but must still be one the options allow.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "checker/integer_time_explorer_test_support.h"
#include "checker/model_checker.h"
#include "checker/oracle_test_support.h"
#include "checker/random_network_test_support.h"

namespace {

using oracle_test::Allowed;
using oracle_test::Answer;
using oracle_test::SearchConfig;

struct Tally {
  int networks = 0;
  int exactNetworks = 0;
  int tooLarge = 0;
  long long verdicts = 0;
  int failures = 0;
};

struct LocationQuery {
  std::string text;
  bool reached = false;
};

std::vector<LocationQuery> locationQueries(const random_network::Network& network,
                                           const integer_time::Reachability& oracle) {
  std::vector<LocationQuery> queries;
  for (size_t p = 0; p < network.processes.size(); ++p) {
    const random_network::Process& process = network.processes[p];
    const random_network::Template& each = network.templates[process.templateIndex];
    for (size_t l = 0; l < each.locations.size(); ++l) {
      queries.push_back({"E<> " + process.name + "." + each.locations[l].name,
                         static_cast<bool>(oracle.locations[p][l])});
    }
  }
  return queries;
}

// Why the answer cannot be right; empty when it can.
std::string wrongness(const Answer& answer, const LocationQuery& query, bool exact,
                      const Allowed& allowed, const SearchConfig& config) {
  const std::string wrong = oracle_test::judge(answer, query.reached, allowed, config);
  if (wrong.empty() || exact || query.reached) return wrong;
  return oracle_test::judge(answer, true, allowed, config).empty() ? "" : wrong;
}

void checkNetwork(uint64_t seed, int sample, size_t stateLimit, Tally& tally) {
  const random_network::Network network = random_network::generate(
      seed, {.receiverGuards = true, .strictBounds = seed % 3 == 0, .oneClock = seed % 2 == 0});
  if (!network.hasGuardedReceivers()) return;
  const integer_time::Reachability oracle =
      integer_time::explore(integer_time::inHalfUnits(network), stateLimit);
  if (!oracle.complete) {
    ++tally.tooLarge;
    return;
  }
  ++tally.networks;
  const bool exact = network.clocks == 1;
  if (exact) ++tally.exactNetworks;
  const std::vector<LocationQuery> queries = locationQueries(network, oracle);
  tally.failures += oracle_test::checkUnderConfigs(
      seed, network, oracle_test::configsFor(seed, sample),
      std::to_string(oracle.states) + " half-unit states" + (exact ? ", one clock" : ""),
      [&](ModelChecker& checker, const SearchConfig& config) {
        srand48(static_cast<long>(seed));  // the random depth-first order
        const Allowed allowed = oracle_test::allowedFor(config, network, false);
        std::vector<std::string> wrong;
        for (const LocationQuery& query : queries) {
          const Answer answer = oracle_test::ask(checker, query.text,
                                                 oracle_test::stateBudget(config, oracle.states));
          ++tally.verdicts;
          const std::string why = wrongness(answer, query, exact, allowed, config);
          if (!why.empty()) wrong.push_back(query.text + ": " + why);
        }
        return wrong;
      });
}

Tally checkNetworks(uint64_t first, int count, int sample, size_t stateLimit) {
  Tally tally;
  for (int k = 0; k < count; ++k) {
    checkNetwork(first + static_cast<uint64_t>(k), sample, stateLimit, tally);
  }
  std::printf(
      "%d networks with guarded receivers checked (%d of one clock, %d beyond the oracle's "
      "limit), %lld queries, %d wrong\n",
      tally.networks, tally.exactNetworks, tally.tooLarge, tally.verdicts, tally.failures);
  return tally;
}

// A few seconds: each network under a sample of the option settings.
TEST(GuardedReceiversOracle, BoundedRun) {
  const Tally tally = checkNetworks(1, 400, 4, 20000);
  EXPECT_GE(tally.networks, 40);
  EXPECT_GE(tally.exactNetworks, 25);
}

// The long run, every network under every option setting: 3000 networks from seed 1, in chunks of
// 375 that a filter can pick, of which about one in seven has a guarded receiver.
class GuardedReceiversLongRun : public ::testing::TestWithParam<int> {};

TEST_P(GuardedReceiversLongRun, DISABLED_Networks) {
  const Tally tally = checkNetworks(1 + 375 * static_cast<uint64_t>(GetParam()), 375, 0, 20000);
  EXPECT_GT(tally.networks, 0);
}

INSTANTIATE_TEST_SUITE_P(GuardedReceiversOracle, GuardedReceiversLongRun, ::testing::Range(0, 8));

}  // namespace
