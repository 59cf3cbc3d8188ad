// Answers under convex hulls (representation 3) with a trace asked, on small random networks that
// hold hull traps (random_network_test_support.h: a location entered at two values of a clock and
// left for a trap at the value between them, which only the convex hull of the two zones holds),
// against the exact answers: the integer-time explorer's for whether a location is reachable
// (integer_time_explorer_test_support.h), and the exact search's (representation 0, the same
// trace and order) for every kind. Each network is asked, for the trap, the hull location and one
// other location of each process, "E<>", "A[]", "E<>*", "A[]*", sup and inf of every clock and the
// first integer, "E[]", "A<>" and leads-to from the hull location, and "E<> deadlock", under
// traces 1, 2 and 3 and search orders 0 and 1.
//
// An answer over the hulls is the exact one, result text and all, or a maybe in the direction of
// what the search found (M where "E<>", "E<>*", "E[]", sup or inf found it, N where "A[]",
// "A[]*", "A<>" or leads-to found a counterexample), never the other way: an over-approximation
// cannot miss what is reachable. A maybe has no trace, and every trace given replays as the server
// writes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "checker/integer_time_explorer_test_support.h"
#include "checker/model_checker.h"
#include "checker/oracle_test_support.h"
#include "checker/random_network_test_support.h"

namespace {

using oracle_test::Answer;
using oracle_test::SearchConfig;
using random_network::Network;

struct HullQuery {
  std::string text;
  PropertyKind kind = PropertyKind::kReach;
  char oracle = 0;  // the integer-time explorer's letter, 0 where it has none
};

// The listed expressions of the sup and inf queries: every clock, then the first integer.
std::string listed(const Network& network) {
  std::string list;
  for (int c = 0; c < network.clocks; ++c) {
    list += random_network::clockName(c) + ", ";
  }
  const random_network::IntVariable& first = network.variables.front();
  return list + first.name + (first.size > 0 ? "[0]" : "");
}

// The locations of a template asked about: its hull traps and one other location.
std::vector<int> askedLocations(const random_network::Template& each, uint64_t seed) {
  std::vector<int> asked;
  int firstHull = -1;
  for (size_t l = 0; l < each.locations.size(); ++l) {
    const char initial = each.locations[l].name.front();
    if (initial != 'h' && initial != 't') continue;
    asked.push_back(static_cast<int>(l));
    if (initial == 'h' && firstHull < 0) firstHull = static_cast<int>(l);
  }
  const int plain = firstHull < 0 ? static_cast<int>(each.locations.size()) : firstHull;
  asked.push_back(static_cast<int>(seed % static_cast<uint64_t>(plain)));
  return asked;
}

std::vector<HullQuery> hullQueries(const Network& network, const integer_time::Reachability& found,
                                   uint64_t seed) {
  std::vector<HullQuery> queries;
  const std::string list = listed(network);
  for (size_t p = 0; p < network.processes.size(); ++p) {
    const random_network::Process& process = network.processes[p];
    const random_network::Template& each = network.templates[process.templateIndex];
    std::string hull;
    for (const random_network::Location& location : each.locations) {
      if (hull.empty() && location.name.front() == 'h') hull = process.name + "." + location.name;
    }
    for (const int l : askedLocations(each, seed)) {
      const std::string at = process.name + "." + each.locations[l].name;
      const bool reachable = found.locations[p][l];
      queries.push_back({"E<> " + at, PropertyKind::kReach, reachable ? 'T' : 'F'});
      queries.push_back({"A[] not " + at, PropertyKind::kAlways, reachable ? 'F' : 'T'});
      queries.push_back({"E<>* " + at, PropertyKind::kReachStar});
      queries.push_back({"A[]* not " + at, PropertyKind::kAlwaysStar});
      queries.push_back({"sup{" + at + "}: " + list, PropertyKind::kSup});
      queries.push_back({"inf{" + at + "}: " + list, PropertyKind::kInf});
      queries.push_back({"E[] not " + at, PropertyKind::kPossiblyAlways});
      queries.push_back({"A<> " + at, PropertyKind::kEventually});
      if (!hull.empty()) queries.push_back({hull + " --> " + at, PropertyKind::kLeadsTo});
    }
  }
  queries.push_back({"E<> deadlock", PropertyKind::kReach});
  return queries;
}

bool isMaybe(char letter) { return letter == 'M' || letter == 'N'; }

// The letter of a found witness or counterexample, and of the maybe that stands for it.
char foundLetter(PropertyKind kind) { return searchesCounterexample(kind) ? 'F' : 'T'; }
char foundMaybe(PropertyKind kind) { return searchesCounterexample(kind) ? 'N' : 'M'; }

struct Tally {
  int networks = 0;
  int tooLarge = 0;
  long long answers = 0;
  long long unended = 0;
  // [exact letter][hull letter]
  std::map<char, std::map<char, long long>> seen;
  int failures = 0;
};

// Why the exact answer cannot serve as the reference, or is wrong against the oracle.
std::string exactWrongness(const HullQuery& query, const Answer& exact) {
  if (exact.hasTrace && !exact.traceReplays) return "the exact trace does not replay";
  if (query.oracle == 0 || exact.letter == query.oracle) return "";
  return std::string("exact ") + exact.letter + " against the oracle's " + query.oracle;
}

// Why the answer over the hulls cannot be right against the exact one; empty when it can.
std::string hullWrongness(const HullQuery& query, const Answer& exact, const Answer& hull) {
  if (exact.refusal != hull.refusal) {
    return "refused \"" + hull.refusal + "\" against \"" + exact.refusal + "\"";
  }
  if (!exact.refusal.empty()) return "";
  if (hull.hasTrace && !hull.traceReplays) {
    return std::string(1, hull.letter) + " with a trace that does not replay";
  }
  if (isMaybe(hull.letter)) {
    if (hull.letter != foundMaybe(query.kind)) {
      return std::string(1, hull.letter) + ", a maybe against what was found";
    }
    if (hull.hasTrace) return "a maybe with a trace";
    return "";
  }
  if (hull.letter != exact.letter) {
    return std::string(1, hull.letter) + " against the exact " + exact.letter;
  }
  if (hull.message != exact.message) {
    return "\"" + hull.message + "\" against \"" + exact.message + "\"";
  }
  const bool witnessed = hull.letter == foundLetter(query.kind) && !isSupOrInfKind(query.kind);
  if (witnessed && !hull.hasTrace) return "found outright without a trace";
  return "";
}

struct RunShape {
  size_t stateLimit = 0;
  bool progress = false;  // a line per network, for the long run
};

// The settings, each exact one before its hull one: traces 1 to 3 under orders 0 and 1. A fastest
// trace is refused outright on a network with difference constraints.
std::vector<SearchConfig> pairedConfigs(const Network& network) {
  std::vector<SearchConfig> configs;
  const int32_t lastTrace = network.hasDiagonals() ? 2 : 3;
  for (int32_t trace = 1; trace <= lastTrace; ++trace) {
    for (int32_t order = 0; order <= 1; ++order) {
      for (int32_t representation : {0, 3}) {
        SearchConfig config;
        config.order = order;
        config.representation = representation;
        config.trace = trace;
        configs.push_back(config);
      }
    }
  }
  return configs;
}

void checkNetwork(uint64_t seed, const RunShape& shape, Tally& tally) {
  const Network network = random_network::generate(seed, {.hullTraps = true});
  const integer_time::Reachability found = integer_time::explore(network, shape.stateLimit);
  if (!found.complete) {
    ++tally.tooLarge;
    return;
  }
  ++tally.networks;
  const std::vector<HullQuery> queries = hullQueries(network, found, seed);
  // Sup and inf never extrapolate the clocks they list, and may explore without end: a search
  // that goes far past the integer-time states is stopped and not judged.
  const auto budget = static_cast<int64_t>(2 * found.states + 1000);
  std::vector<Answer> exact(queries.size());
  const int failures = oracle_test::checkUnderConfigs(
      seed, network, pairedConfigs(network), std::to_string(found.states) + " integer-time states",
      [&](ModelChecker& checker, const SearchConfig& config) {
        std::vector<std::string> wrong;
        for (size_t k = 0; k < queries.size(); ++k) {
          const HullQuery& query = queries[k];
          const Answer answer = oracle_test::ask(checker, query.text, budget);
          ++tally.answers;
          if (config.representation == 0) {
            exact[k] = answer;
            const std::string why = answer.overBudget ? "" : exactWrongness(query, answer);
            if (!why.empty()) wrong.push_back(query.text + ": " + why);
            continue;
          }
          if (answer.overBudget || exact[k].overBudget) {
            ++tally.unended;
            continue;
          }
          ++tally.seen[exact[k].letter][answer.letter];
          const std::string why = hullWrongness(query, exact[k], answer);
          if (!why.empty()) wrong.push_back(query.text + ": " + why);
        }
        return wrong;
      });
  tally.failures += failures;
  if (shape.progress) {
    std::printf("network %llu: %zu integer-time states, %d wrong\n",
                static_cast<unsigned long long>(seed), found.states, failures);
    std::fflush(stdout);
  }
}

Tally checkNetworks(uint64_t first, int count, const RunShape& shape) {
  Tally tally;
  for (int k = 0; k < count; ++k) checkNetwork(first + static_cast<uint64_t>(k), shape, tally);
  std::printf(
      "%d networks checked (%d beyond the oracle's limit), %lld answers (%lld unended), "
      "%d wrong\nexact -> hulls:",
      tally.networks, tally.tooLarge, tally.answers, tally.unended, tally.failures);
  for (const auto& [exactLetter, hulls] : tally.seen) {
    for (const auto& [hullLetter, answers] : hulls) {
      std::printf(" %c->%c %lld", exactLetter, hullLetter, answers);
    }
  }
  std::printf("\n");
  return tally;
}

// A few seconds.
TEST(HullTraceCrossCheck, BoundedRun) {
  Tally tally = checkNetworks(1, 6, {600});
  EXPECT_GE(tally.networks, 4);
  // The hulls hold unreachable states that the searches meet: some answers are maybes.
  EXPECT_GT(tally.seen['F']['M'] + tally.seen['T']['N'], 0);
}

// The long run: 300 networks from seed 2000, in chunks of ten that a filter can pick.
class HullTraceLongRun : public ::testing::TestWithParam<int> {};

TEST_P(HullTraceLongRun, DISABLED_Networks) {
  const Tally tally =
      checkNetworks(2000 + 10 * static_cast<uint64_t>(GetParam()), 10, {3000, true});
  EXPECT_GT(tally.networks, 0);
}

INSTANTIATE_TEST_SUITE_P(HullTraceCrossCheck, HullTraceLongRun, ::testing::Range(0, 30));

}  // namespace
