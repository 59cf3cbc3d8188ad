// Sup and inf answers on small random networks with strict and weak clock bounds, judged by an
// oracle that is not the server: the integer-time explorer run in half units
// (integer_time_explorer_test_support.h). Some edges of each network come twice, bounding a clock
// at one value once strictly and once weakly, in either order, so that locations are reached at
// one value both ways.
//
// The queries ask, for every location of every process and for conditions that select part of a
// location (an integer's value, a bound of a clock), the sup and the inf of every clock and of the
// first integer. For a network of one clock the explorer finds every region, so the answer must be
// the oracle's, strictness and all; with more clocks it finds only states that are reached, so a
// sup may reach no lower than the oracle's and an inf no higher. Each query is asked under search
// orders, reductions, reuse settings, representations and extrapolations as the "E<>" oracle asks
// them; options that over-approximate (convex hulls, lower and upper bounds, local bounds with
// difference constraints) answer "maybe" and may reach further than the oracle, never less far;
// bit-state hashing may miss states and reach less far, never further.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/integer_time_explorer_test_support.h"
#include "checker/model_checker.h"
#include "checker/oracle_test_support.h"
#include "checker/random_network_test_support.h"
#include "zones/bound.h"

namespace {

using oracle_test::Answer;
using oracle_test::kLocalExtrapolationRefused;
using oracle_test::kUnderApproximationRefused;
using oracle_test::SearchConfig;
using random_network::Comparison;
using random_network::Network;

constexpr int kConditionsPerNetwork = 8;
// A rank no answer reaches: the sup of nothing, the negated inf of nothing.
constexpr long long kNowhere = LLONG_MIN;
// The rank of a clock's unbounded sup.
constexpr long long kUnbounded = LLONG_MAX;

// Strict bounds, twin edges, broadcast receivers that keep their clock guards, and for every other
// seed the clocks merged into one, which the oracle judges exactly.
random_network::Features featuresFor(uint64_t seed) {
  return {
      .receiverGuards = true, .strictBounds = true, .oneClock = seed % 2 == 0, .twinEdges = true};
}

// What selects the states of a query beyond its location: nothing, the first integer cell equal to
// a value, or a clock compared with a bound that a guard into the location puts on it.
struct Condition {
  enum class Kind { kNone, kInteger, kClock };
  Kind kind = Kind::kNone;
  int clock = 0;
  Comparison op = Comparison::kEqual;
  int value = 0;
};

struct BoundQuery {
  int process = 0;
  int location = 0;
  Condition condition;
  bool sup = true;
  std::string text;
};

// The listed expressions: every clock, then the first integer (its first element for an array).
std::vector<std::string> listed(const Network& network) {
  std::vector<std::string> names;
  for (int c = 0; c < network.clocks; ++c) names.push_back(random_network::clockName(c));
  const random_network::IntVariable& first = network.variables.front();
  names.push_back(first.name + (first.size > 0 ? "[0]" : ""));
  return names;
}

std::string conditionText(const Network& network, const BoundQuery& query) {
  const random_network::Process& process = network.processes[query.process];
  std::string text =
      process.name + "." + network.templates[process.templateIndex].locations[query.location].name;
  const Condition& condition = query.condition;
  if (condition.kind == Condition::Kind::kInteger) {
    text += " && " + listed(network).back() + " == " + std::to_string(condition.value);
  } else if (condition.kind == Condition::Kind::kClock) {
    random_network::ClockAtom atom;
    atom.clock = condition.clock;
    atom.op = condition.op;
    atom.bound = condition.value;
    text += " && " + random_network::toText(network, atom);
  }
  return text;
}

// The bounds from below that the guards of the edges into the place's location put on single
// clocks: where a location is reached with a clock bounded at one value strictly and weakly.
std::vector<random_network::ClockAtom> boundsInto(const Network& network, const BoundQuery& place) {
  const random_network::Template& each =
      network.templates[network.processes[place.process].templateIndex];
  std::vector<random_network::ClockAtom> bounds;
  for (const random_network::Edge& edge : each.edges) {
    if (edge.target != place.location) continue;
    for (const random_network::ClockAtom& atom : edge.clockGuard) {
      if (atom.other < 0 &&
          (atom.op == Comparison::kGreater || atom.op == Comparison::kGreaterEqual ||
           atom.op == Comparison::kEqual)) {
        bounds.push_back(atom);
      }
    }
  }
  return bounds;
}

// Mostly a clock compared with one of those bounds at a place that has some, else the first
// integer equal to a value at any place.
BoundQuery drawConditioned(const Network& network, const std::vector<BoundQuery>& places,
                           random_network::Draw& draw) {
  std::vector<BoundQuery> bounded;
  for (const BoundQuery& place : places) {
    if (!boundsInto(network, place).empty()) bounded.push_back(place);
  }
  BoundQuery query;
  if (bounded.empty() || draw.below(3) == 0) {
    query = places[static_cast<size_t>(draw.below(static_cast<int>(places.size())))];
    query.condition.kind = Condition::Kind::kInteger;
    query.condition.value = draw.below(network.variables.front().upper + 1);
    return query;
  }
  query = bounded[static_cast<size_t>(draw.below(static_cast<int>(bounded.size())))];
  const std::vector<random_network::ClockAtom> bounds = boundsInto(network, query);
  const random_network::ClockAtom& bound =
      bounds[static_cast<size_t>(draw.below(static_cast<int>(bounds.size())))];
  // Mostly a bound from below, as these narrow where an inf lies.
  const Comparison ops[] = {Comparison::kGreaterEqual, Comparison::kGreater,
                            Comparison::kGreaterEqual, Comparison::kGreater,
                            Comparison::kEqual,        Comparison::kLessEqual,
                            Comparison::kLess};
  query.condition.kind = Condition::Kind::kClock;
  query.condition.clock = bound.clock;
  query.condition.op = ops[draw.below(7)];
  query.condition.value = bound.bound;
  return query;
}

// Sup and inf over every location, then over drawn conditions.
std::vector<BoundQuery> boundQueries(const Network& network, uint64_t seed) {
  std::vector<BoundQuery> places;
  for (size_t p = 0; p < network.processes.size(); ++p) {
    const random_network::Template& each = network.templates[network.processes[p].templateIndex];
    for (size_t l = 0; l < each.locations.size(); ++l) {
      BoundQuery place;
      place.process = static_cast<int>(p);
      place.location = static_cast<int>(l);
      places.push_back(place);
    }
  }
  random_network::Draw draw(seed ^ 0x3c6ef372fe94f82bULL);
  const std::vector<BoundQuery> locations = places;
  for (int k = 0; k < kConditionsPerNetwork; ++k) {
    places.push_back(drawConditioned(network, locations, draw));
  }
  std::string list;
  for (const std::string& name : listed(network)) list += (list.empty() ? "" : ", ") + name;
  std::vector<BoundQuery> queries;
  for (BoundQuery query : places) {
    for (const bool sup : {true, false}) {
      query.sup = sup;
      query.text =
          std::string(sup ? "sup{" : "inf{") + conditionText(network, query) + "}: " + list;
      queries.push_back(query);
    }
  }
  return queries;
}

// ------------------------------------------------------------------------------------------------
// The oracle.

// The least and greatest value of a listed expression over the states a query selects, clocks in
// half units.
struct Extent {
  bool reached = false;
  int least = INT_MAX;
  int greatest = INT_MIN;
};

struct OracleAnswers {
  bool complete = false;
  size_t states = 0;
  int cap = 0;                               // the half units of a clock past every constant
  std::vector<std::vector<Extent>> extents;  // [query][listed expression]
};

bool selects(const BoundQuery& query, const integer_time::StateView& state) {
  if (state.locations[query.process] != query.location) return false;
  const Condition& condition = query.condition;
  switch (condition.kind) {
    case Condition::Kind::kNone: return true;
    case Condition::Kind::kInteger: return state.values[0] == condition.value;
    case Condition::Kind::kClock:
      return integer_time::compare(state.clocks[condition.clock], condition.op,
                                   2 * condition.value);
  }
  return false;
}

OracleAnswers consultOracle(const Network& network, const std::vector<BoundQuery>& queries,
                            size_t stateLimit) {
  OracleAnswers answers;
  const size_t count = static_cast<size_t>(network.clocks) + 1;
  answers.extents.assign(queries.size(), std::vector<Extent>(count));
  const integer_time::Reachability found = integer_time::explore(
      integer_time::inHalfUnits(network), stateLimit, {},
      [&](const integer_time::StateView& state) {
        for (size_t q = 0; q < queries.size(); ++q) {
          if (!selects(queries[q], state)) continue;
          for (size_t i = 0; i < count; ++i) {
            const int value = i + 1 < count ? state.clocks[i] : state.values[0];
            Extent& extent = answers.extents[q][i];
            extent.reached = true;
            extent.least = std::min(extent.least, value);
            extent.greatest = std::max(extent.greatest, value);
          }
        }
      });
  answers.complete = found.complete;
  answers.states = found.states;
  answers.cap = found.clockCap;
  return answers;
}

// ------------------------------------------------------------------------------------------------
// Ranks: how far an answer reaches, up for a sup and down for an inf, as one number that grows the
// further it reaches. A clock's bound counts in half units, "x <= 2" as 4 and "x < 2" as 3 for a
// sup, "x >= 2" as -4 and "x > 2" as -5 for an inf.

long long serverRank(const SupFeedbackEntry& entry, bool sup, bool clock) {
  if (!entry.valid) return kNowhere;
  const int32_t raw = sup ? entry.supValue : entry.infValue;
  if (!clock) return sup ? raw : -static_cast<long long>(raw);
  if (sup && raw == RAW_INFINITY) return kUnbounded;
  const long long halfUnits = 2LL * dbm_rawToValue(raw);
  if (sup) return dbm_isWeak(raw) ? halfUnits : halfUnits - 1;
  return -(dbm_isWeak(raw) ? halfUnits : halfUnits + 1);
}

// The oracle's rank; `exact` when it found every state. A clock at the cap stands for every value
// past the constants: unbounded for a sup where the oracle is exact, and for an inf where it is
// not, a reached value of which nothing more is known.
long long oracleRank(const Extent& extent, bool sup, bool clock, int cap, bool exact) {
  if (!extent.reached) return kNowhere;
  const int value = sup ? extent.greatest : extent.least;
  if (clock && value >= cap) {
    if (sup && exact) return kUnbounded;
    if (!sup && !exact) return kNowhere + 1;
  }
  return sup ? value : -static_cast<long long>(value);
}

// A rank as the text of an answer line.
std::string rankText(long long rank, bool sup, bool clock) {
  if (rank == kNowhere) return "???";
  if (rank == kNowhere + 1) return "> (a value past every constant)";
  if (rank == kUnbounded) return "< inf";
  if (!clock) return (sup ? "<= " : ">= ") + std::to_string(sup ? rank : -rank);
  const long long halfUnits = sup ? rank : -rank;
  const bool weak = halfUnits % 2 == 0;
  if (sup) return (weak ? "<= " : "< ") + std::to_string((halfUnits + 1) / 2);
  return (weak ? ">= " : "> ") + std::to_string(halfUnits / 2);
}

// ------------------------------------------------------------------------------------------------
// Judging.

// How the options let the search see the states: all of them, more (over-approximating) or fewer.
enum class Sight { kExact, kMore, kFewer };

struct Expectation {
  Sight sight = Sight::kExact;
  char letter = 'T';
  std::vector<std::string> refusals;
};

Expectation expectationFor(const SearchConfig& config, const Network& network) {
  const bool differences = network.hasDiagonals();
  // A sup or inf query never takes lower and upper bounds as exact, nor local bounds with
  // difference constraints.
  const bool approximate = config.extrapolation == 4 || (config.extrapolation == 3 && differences);
  Expectation expected;
  if (config.representation == 2) {
    expected.sight = Sight::kFewer;
    if (approximate) expected.refusals.push_back(kUnderApproximationRefused);
  } else if (approximate || config.representation == 3) {
    expected.sight = Sight::kMore;
    expected.letter = 'M';
  }
  if ((config.extrapolation == 3 || config.extrapolation == 4) && differences) {
    expected.refusals.push_back(kLocalExtrapolationRefused);
  }
  return expected;
}

// How the server's rank cannot be right against the oracle's, or null when it can.
const char* rankWrongness(long long server, long long oracle, Sight sight, bool oracleExact) {
  const bool mayReachFurther = sight == Sight::kMore || !oracleExact;
  const bool mayFallShort = sight == Sight::kFewer;
  if (server > oracle && !mayReachFurther) return "reaches further than";
  if (server < oracle && !mayFallShort) return "falls short of";
  return nullptr;
}

struct Judged {
  std::string wrong;
  bool unended = false;  // the search did not end within its budget
};

Judged judge(const Answer& answer, const BoundQuery& query, const Network& network,
             const OracleAnswers& oracle, size_t index, const SearchConfig& config) {
  const Expectation expected = expectationFor(config, network);
  const bool oracleExact = network.clocks == 1;
  if (answer.overBudget) {
    // Under reduction 3 nothing explored is kept; with more clocks a queried clock, never
    // extrapolated, may grow apart from the others without end.
    if (config.reduction == 3) return {};
    if (!oracleExact) return {"", true};
    return {"the search did not end within its state budget"};
  }
  if (!answer.refusal.empty()) {
    const bool allowed = std::find(expected.refusals.begin(), expected.refusals.end(),
                                   answer.refusal) != expected.refusals.end();
    return {allowed ? "" : "refused: " + answer.refusal};
  }
  if (answer.letter != expected.letter) {
    return {std::string("answered ") + answer.letter + ", expected " + expected.letter};
  }
  const std::vector<std::string> names = listed(network);
  std::string wrong;
  for (size_t i = 0; i < names.size(); ++i) {
    const bool clock = static_cast<int>(i) < network.clocks;
    const long long server = serverRank(answer.bounds.at(i), query.sup, clock);
    const long long expectedRank =
        oracleRank(oracle.extents[index][i], query.sup, clock, oracle.cap, oracleExact);
    const char* how = rankWrongness(server, expectedRank, expected.sight, oracleExact);
    if (how == nullptr) continue;
    wrong += names[i] + " " + rankText(server, query.sup, clock) + " " + how + " " + names[i] +
             " " + rankText(expectedRank, query.sup, clock) + (oracleExact ? "" : " (reached)") +
             "; ";
  }
  return {wrong};
}

// ------------------------------------------------------------------------------------------------
// Running.

struct Tally {
  int networks = 0;
  int exactNetworks = 0;
  int tooLarge = 0;
  long long answers = 0;
  long long unended = 0;
  int failures = 0;
};

struct RunShape {
  int sample = 0;
  size_t stateLimit = 0;
  bool progress = false;
};

// The text with its line ends shown as "\n".
std::string oneLine(const std::string& text) {
  std::string shown;
  for (char c : text) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
  return shown;
}

// Asks every query, in the given order, of the model checker; one line per wrong answer.
std::vector<std::string> wrongAnswers(ModelChecker& checker, const Network& network,
                                      const SearchConfig& config,
                                      const std::vector<BoundQuery>& queries,
                                      const std::vector<size_t>& order, const OracleAnswers& oracle,
                                      Tally& tally) {
  // The queried clocks are never extrapolated, so a search explores more zones than one for a
  // location would: with one clock, whose searches end, the budget of four times the states.
  const size_t scale = network.clocks == 1 ? 4 : 1;
  const int64_t budget = oracle_test::stateBudget(config, scale * oracle.states);
  std::vector<std::string> wrong;
  for (size_t index : order) {
    const Answer answer = oracle_test::ask(checker, queries[index].text, budget);
    ++tally.answers;
    const Judged judged = judge(answer, queries[index], network, oracle, index, config);
    if (judged.unended) ++tally.unended;
    if (!judged.wrong.empty()) {
      wrong.push_back(queries[index].text + ": " + judged.wrong + "answered \"" +
                      oneLine(answer.message) + "\"");
    }
  }
  return wrong;
}

void checkNetwork(uint64_t seed, const RunShape& shape, Tally& tally) {
  const Network network = random_network::generate(seed, featuresFor(seed));
  const std::vector<BoundQuery> queries = boundQueries(network, seed);
  const OracleAnswers oracle = consultOracle(network, queries, shape.stateLimit);
  if (!oracle.complete) {
    ++tally.tooLarge;
    return;
  }
  ++tally.networks;
  if (network.clocks == 1) ++tally.exactNetworks;
  const std::vector<size_t> order = oracle_test::shuffled(queries.size(), seed);
  const std::string facts = std::to_string(network.clocks) + " clocks, " +
                            std::to_string(oracle.states) + " half-unit states";
  const int failures = oracle_test::checkUnderConfigs(
      seed, network, oracle_test::configsFor(seed, shape.sample), facts,
      [&](ModelChecker& checker, const SearchConfig& config) {
        srand48(static_cast<long>(seed));  // the random depth-first order
        return wrongAnswers(checker, network, config, queries, order, oracle, tally);
      });
  tally.failures += failures;
  if (shape.progress) {
    std::printf("network %llu: %s, %d wrong\n", static_cast<unsigned long long>(seed),
                facts.c_str(), failures);
    std::fflush(stdout);
  }
}

Tally checkNetworks(uint64_t first, int count, const RunShape& shape) {
  Tally tally;
  for (int k = 0; k < count; ++k) checkNetwork(first + static_cast<uint64_t>(k), shape, tally);
  std::printf(
      "%d networks checked (%d of one clock, %d beyond the oracle's limit), %lld answers (%lld "
      "searches over several clocks unended within their budget), %d wrong\n",
      tally.networks, tally.exactNetworks, tally.tooLarge, tally.answers, tally.unended,
      tally.failures);
  return tally;
}

// A few seconds: each network under a sample of the option settings.
TEST(SupInfOracle, BoundedRun) {
  const Tally tally = checkNetworks(1, 40, {4, 6000});
  EXPECT_GE(tally.networks, 25);
  EXPECT_GE(tally.exactNetworks, 8);
}

// The long run: 600 networks from seed 5000, each under 48 of the option settings, in chunks of
// twenty that a filter can pick (chunk 7 is networks 5140 to 5159). A wrong answer is reported
// with the network's document.
class SupInfLongRun : public ::testing::TestWithParam<int> {};

TEST_P(SupInfLongRun, DISABLED_Networks) {
  const Tally tally =
      checkNetworks(5000 + 20 * static_cast<uint64_t>(GetParam()), 20, {48, 10000, true});
  EXPECT_GT(tally.networks, 0);
}

INSTANTIATE_TEST_SUITE_P(SupInfOracle, SupInfLongRun, ::testing::Range(0, 30));

}  // namespace
