// "E<> deadlock" and "A[] not deadlock" on small random networks, judged by the integer-time
// explorer (integer_time_explorer_test_support.h), which knows the deadlocked states it reaches: a
// state from which no step can be taken, neither at once nor after any delay its invariants and
// urgency allow. The networks are those of the integer-time oracle, clock copies among what they
// draw, and every third one merged into a single clock with strict bounds drawn over it. The
// explorer runs on the network in half units (`inHalfUnits`); its states then include those of
// whole units.
//
// What the explorer proves, for the networks drawn here (no broadcast receiver has a clock guard,
// and the deadlock predicate is refused on networks with priorities, so neither guard negation nor
// ranking enters):
//  - A deadlock it meets is real. From a state of the network in half units, the delays after
//    which one step can be taken are those that meet its guards, the invariants along the delay and
//    the target invariants after the updates: every one of these atoms bounds the delay by an
//    integer, from one side, or not at all (a difference of two clocks that no delay changes). With
//    closed bounds they meet in a closed interval with integer ends, which holds an integer delay
//    when it holds any. With one clock and strict bounds every end is the bound minus the clock's
//    value, all of one parity, so an open interval that holds a point runs from one end to another
//    at least two apart and holds the integer between them.
//  - With one clock every region of the network holds a half unit and is met so, and whether a
//    state is deadlocked depends on its region only: no deadlock met means none exists.
//  - With two clocks and no difference constraint, also no deadlock met means none exists. The
//    network in half units is closed, and a closed network reaches every integer point of a zone it
//    reaches (the run that reaches it, its delays rounded at one threshold, takes the same steps).
//    The valuations of a zone from which a given step can be taken after some delay are a closed
//    zone with integer bounds, so the deadlocked ones are the zone less a union of such. Where no
//    time may pass, the guards compare single clocks only, and replacing every fraction of a
//    deadlocked valuation by a half keeps it inside the zone and outside each union member. Where
//    time may pass, delays keep a deadlocked valuation deadlocked: let it pass until one clock meets
//    its invariant, a whole number, and on that line the deadlocked part of the zone is an interval
//    less closed intervals with integer ends, which holds a half when it holds any point; with no
//    invariant, until both clocks pass every constant, where the difference of the clocks alone
//    tells the valuations apart and a half difference stands for any fraction.
//  Elsewhere (three clocks, or two with a difference constraint, where a deadlocked valuation may
//  lie strictly between the half units a step covers) a network without a deadlock met may still
//  have one, and either answer can be right.
//
// Each network is asked both queries under a sample of the search option settings, without a trace
// and with some trace; a definite answer must be the oracle's, and every trace given must replay:
//  - extrapolation 4 is a simulation: its zones may hold deadlocks that no run reaches, so a
//    deadlock found there is a "maybe", and representation 2 refuses it;
//  - otherwise the options answer as the integer-time oracle test lets them, and over convex hulls
//    with a trace an answer may also be the exact one, shown by its trace;
//  - on a network with priorities both queries are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

constexpr const char* kPrioritiesRefused =
    "$Cannot_handle_deadlock_predicate_for_models_with_priorities_or_guarded_broadcast_receivers";

// What the explorer tells of a network's deadlocks.
enum class Truth { kDeadlock, kNoDeadlock, kUnknown };

struct Oracle {
  bool complete = false;
  size_t states = 0;
  Truth truth = Truth::kUnknown;
};

// The network with an edge that nothing guards from every location that has no edge out: its
// deadlocks, if any, come from guards, invariants, urgency and synchronisation.
random_network::Network withoutSinks(random_network::Network network) {
  for (random_network::Template& each : network.templates) {
    std::vector<bool> leaves(each.locations.size(), false);
    for (const random_network::Edge& edge : each.edges) leaves[edge.source] = true;
    for (size_t l = 0; l < leaves.size(); ++l) {
      if (leaves[l]) continue;
      random_network::Edge loop;
      loop.source = loop.target = static_cast<int>(l);
      each.edges.push_back(loop);
    }
  }
  return network;
}

// The network of `seed`: every third one has a single clock and strict bounds, and every other one
// has no location without an edge out.
random_network::Network drawn(uint64_t seed) {
  const bool counters = seed % 2 == 1;
  const random_network::Network network =
      seed % 3 == 0
          ? random_network::generate(seed,
                                     {.strictBounds = true, .oneClock = true, .counters = counters})
          : random_network::generate(seed, {.counters = counters});
  return seed % 4 < 2 ? network : withoutSinks(network);
}

bool exactWithoutDeadlock(const random_network::Network& network) {
  return network.clocks == 1 || (network.clocks == 2 && !network.hasDiagonals());
}

Oracle oracleOf(const random_network::Network& network, size_t stateLimit) {
  const integer_time::Reachability found =
      integer_time::explore(integer_time::inHalfUnits(network), stateLimit);
  Oracle oracle{found.complete, found.states, Truth::kUnknown};
  if (found.deadlock) {
    oracle.truth = Truth::kDeadlock;
  } else if (exactWithoutDeadlock(network)) {
    oracle.truth = Truth::kNoDeadlock;
  }
  return oracle;
}

// What the options let an answer be. Extrapolation by lower and upper bounds is a simulation, whose
// zones may hold deadlocks that no run reaches: what it finds is a "maybe", and representation 2
// refuses it.
Allowed deadlockAllowed(const SearchConfig& config, const random_network::Network& network) {
  if (network.hasPriorities()) return {false, false, {kPrioritiesRefused}};
  Allowed allowed = oracle_test::allowedFor(config, network, false);
  if (config.extrapolation == 4) {
    allowed.inconclusive = true;
    if (allowed.under) allowed.refusals.push_back(oracle_test::kUnderApproximationRefused);
  }
  return allowed;
}

// Why the answer, read as that of "E<> deadlock", cannot be right by the oracle; empty when it can.
std::string judged(const Answer& answer, Truth truth, const Allowed& allowed,
                   const SearchConfig& config) {
  switch (truth) {
    case Truth::kDeadlock: return oracle_test::judge(answer, true, allowed, config);
    case Truth::kNoDeadlock: return oracle_test::judge(answer, false, allowed, config);
    case Truth::kUnknown: break;
  }
  const std::string asFound = oracle_test::judge(answer, true, allowed, config);
  if (asFound.empty() || oracle_test::judge(answer, false, allowed, config).empty()) return "";
  return asFound;
}

// As `judged`, and every trace given must replay. Over convex hulls with a trace asked, an answer
// that the replay of its trace shows is exact.
std::string wrongness(const Answer& answer, Truth truth, const Allowed& allowed,
                      const SearchConfig& config) {
  if (answer.hasTrace && !answer.traceReplays) return "a trace that does not replay";
  const std::string why = judged(answer, truth, allowed, config);
  if (why.empty() || config.representation != 3 || config.trace == 0) return why;
  Allowed exact = allowed;
  exact.inconclusive = false;
  return judged(answer, truth, exact, config).empty() ? "" : why;
}

struct Tally {
  int networks = 0;
  int tooLarge = 0;
  int exact = 0;      // networks whose answer the oracle knows
  int deadlocks = 0;  // networks the oracle finds a deadlock in
  long long verdicts = 0;
  int failures = 0;
};

// Both queries, in an order of the seed's own, under one setting; one line per wrong answer.
std::vector<std::string> wrongAnswers(ModelChecker& checker, const random_network::Network& network,
                                      const SearchConfig& config, const Oracle& oracle,
                                      uint64_t seed, Tally& tally) {
  const std::vector<std::string> queries = {"E<> deadlock", "A[] not deadlock"};
  const Allowed allowed = deadlockAllowed(config, network);
  std::vector<std::string> wrong;
  for (size_t index : oracle_test::shuffled(queries.size(), seed)) {
    const Answer answer =
        oracle_test::ask(checker, queries[index], oracle_test::stateBudget(config, oracle.states));
    ++tally.verdicts;
    const Answer asReach = index == 1 ? oracle_test::asReachability(answer) : answer;
    const std::string why = wrongness(asReach, oracle.truth, allowed, config);
    if (!why.empty()) wrong.push_back(queries[index] + ": " + oracle_test::shown(answer) + ", " + why);
  }
  return wrong;
}

// Each sampled setting without a trace and with some trace, but for reduction 3 over convex hulls:
// there every target the hulls alone hold is replayed along the ever longer path of a search that
// keeps nothing and never ends, and a replay is beyond what a state budget stops.
std::vector<SearchConfig> withTraces(const std::vector<SearchConfig>& configs) {
  std::vector<SearchConfig> all;
  for (SearchConfig config : configs) {
    all.push_back(config);
    if (config.reduction == 3 && config.representation == 3) continue;
    config.trace = 1;
    all.push_back(config);
  }
  return all;
}

const char* shownTruth(Truth truth) {
  switch (truth) {
    case Truth::kDeadlock: return "a deadlock";
    case Truth::kNoDeadlock: return "no deadlock";
    case Truth::kUnknown: return "no deadlock met";
  }
  return "";
}

void checkNetwork(uint64_t seed, int sample, size_t stateLimit, bool progress, Tally& tally) {
  const random_network::Network network = drawn(seed);
  const Oracle oracle = oracleOf(network, stateLimit);
  if (!oracle.complete) {
    ++tally.tooLarge;
    return;
  }
  ++tally.networks;
  if (oracle.truth != Truth::kUnknown) ++tally.exact;
  if (oracle.truth == Truth::kDeadlock) ++tally.deadlocks;
  const std::string facts =
      std::to_string(oracle.states) + " half-unit states, " + shownTruth(oracle.truth);
  const int failures = oracle_test::checkUnderConfigs(
      seed, network, withTraces(oracle_test::configsFor(seed, sample)), facts,
      [&](ModelChecker& checker, const SearchConfig& config) {
        srand48(static_cast<long>(seed));  // the random depth-first order
        return wrongAnswers(checker, network, config, oracle, seed, tally);
      });
  tally.failures += failures;
  if (progress) {
    std::printf("network %llu: %s, %d wrong\n", static_cast<unsigned long long>(seed),
                facts.c_str(), failures);
    std::fflush(stdout);
  }
}

Tally checkNetworks(uint64_t first, int count, int sample, size_t stateLimit, bool progress) {
  Tally tally;
  for (int k = 0; k < count; ++k) {
    checkNetwork(first + static_cast<uint64_t>(k), sample, stateLimit, progress, tally);
  }
  std::printf(
      "%d networks checked (%d beyond the oracle's limit), %d with a known answer, %d with a "
      "deadlock; %lld queries, %d wrong\n",
      tally.networks, tally.tooLarge, tally.exact, tally.deadlocks, tally.verdicts,
      tally.failures);
  return tally;
}

// A few seconds: each network under a sample of the option settings.
TEST(DeadlockOracle, BoundedRun) {
  const Tally tally = checkNetworks(1, 100, 4, 3000, false);
  EXPECT_GE(tally.networks, 70);
  EXPECT_GE(tally.exact, 50);
  EXPECT_GE(tally.exact - tally.deadlocks, 10);
}

// The long sweep: 2000 networks from seed 5000, each under 24 of the option settings with and
// without a trace, in chunks of 100 that a filter can pick.
class DeadlockSweep : public ::testing::TestWithParam<int> {};

TEST_P(DeadlockSweep, DISABLED_Networks) {
  const Tally tally =
      checkNetworks(5000 + 100 * static_cast<uint64_t>(GetParam()), 100, 24, 10000, true);
  EXPECT_GT(tally.networks, 0);
}

INSTANTIATE_TEST_SUITE_P(DeadlockOracle, DeadlockSweep, ::testing::Range(0, 20));

}  // namespace
