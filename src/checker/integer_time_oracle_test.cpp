// Verdicts of "E<>" queries on small random networks, judged by an oracle that is not the server:
// the explicit-state explorer of the networks' integer-time semantics
// (integer_time_explorer_test_support.h). The queries ask for every location, and for locations
// where two clocks compare (x != y, x != y + 2, x == y - 1, !(y + 1 == x), ...), each of which must
// also answer as the same comparison written as a difference (x - y != 2) does. Each network is
// written as the model document a client sends, loaded as the server loads it, and every query is
// asked under every search order, space reduction and reuse setting, representation 0 to 3 and
// extrapolation 0, 2, 3 and 4 (the extrapolation 1 need not terminate). A definite answer must be
// the oracle's; "maybe" answers and refusals may appear only where the options make the search
// approximate:
//  - representation 2 (under-approximation) answers "maybe not" where it finds nothing, and refuses
//    an inexact extrapolation;
//  - representation 3 (over-approximation, no trace asked) answers "maybe" where it finds the
//    location;
//  - extrapolations 3 and 4 with difference constraints (in the network or the query) answer
//    "maybe" where they find it, or refuse the difference constraints outright;
//  - extrapolation 4 on a network with priorities answers "maybe" where it finds it.
// Reduction 3 keeps no state once explored, so its search of a cyclic zone graph never ends: each
// search has a state budget, and under reduction 3 a search stopped there gives no answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "checker/integer_time_explorer_test_support.h"
#include "checker/model_checker.h"
#include "checker/property_builder.h"
#include "checker/random_network_test_support.h"
#include "language/typechecker/entry_points.h"

namespace {

constexpr const char* kUnderApproximationRefused =
    "$Cannot_use_under-approximation_for_system_with_expressions_over_clock_differences_and_"
    "non-zero_assignments_to_clocks";
constexpr const char* kLocalExtrapolationRefused =
    "$Local_extrapolation_is_used_with_diagonal_constraints";
// Failures reported in full per network; the rest are only counted.
constexpr int kReportedPerNetwork = 6;

struct SearchConfig {
  int32_t order = 0;
  int32_t reduction = 0;
  bool reuse = false;
  int32_t representation = 0;
  int32_t extrapolation = 0;
};

std::string describe(const SearchConfig& config) {
  std::ostringstream text;
  text << "order " << config.order << ", reduction " << config.reduction << ", reuse "
       << config.reuse << ", representation " << config.representation << ", extrapolation "
       << config.extrapolation;
  return text.str();
}

std::vector<SearchConfig> everyConfig() {
  std::vector<SearchConfig> configs;
  for (int32_t order = 0; order <= 2; ++order) {
    for (int32_t reduction = 0; reduction <= 3; ++reduction) {
      for (const bool reuse : {false, true}) {
        for (int32_t representation = 0; representation <= 3; ++representation) {
          for (const int32_t extrapolation : {0, 2, 3, 4}) {
            configs.push_back({order, reduction, reuse, representation, extrapolation});
          }
        }
      }
    }
  }
  return configs;
}

VerifierOptions optionsFor(const SearchConfig& config) {
  VerifierOptions options;
  options.searchOrder = static_cast<SearchOrder>(config.order);
  options.reduction = static_cast<Reduction>(config.reduction);
  options.reuse = config.reuse;
  options.representation = static_cast<Representation>(config.representation);
  options.extrapolation = static_cast<Extrapolation>(config.extrapolation);
  // A table of 2^20 bits leaves the bit-state hashing of representation 2 practically free of
  // collisions on these networks, and costs far less to clear than the default one.
  options.hashSizeExponent = 20;
  options.progress = true;  // the budget counts the ticks of the progress stage
  return options;
}

// What the options let an answer be, for a network with or without difference constraints.
struct Allowed {
  bool under = false;         // representation 2: nothing found is "maybe not"
  bool inconclusive = false;  // something found is "maybe"
  std::vector<std::string> refusals;
};

Allowed allowedFor(const SearchConfig& config, const random_network::Network& network,
                   bool diagonalQuery) {
  // A clock copied from another is not an assignment of a value other than 0, so difference
  // constraints alone, the model's or the query's, make only the local extrapolations inexact.
  const bool differences = network.hasDiagonals() || diagonalQuery;
  // Priorities block an edge by the negation of a higher one's guard, which lower and upper bounds
  // kept apart do not follow (the networks give broadcast receivers no clock guard).
  const bool approximate = ((config.extrapolation == 3 || config.extrapolation == 4) && differences) ||
                           (config.extrapolation == 4 && network.hasPriorities());
  Allowed allowed;
  allowed.under = config.representation == 2;
  allowed.inconclusive = approximate || config.representation == 3;
  if (allowed.under && approximate) allowed.refusals.push_back(kUnderApproximationRefused);
  if ((config.extrapolation == 3 || config.extrapolation == 4) && differences) {
    allowed.refusals.push_back(kLocalExtrapolationRefused);
  }
  return allowed;
}

// The status letter of a query, or the text of its refusal; a search stopped at its budget has
// neither.
struct Answer {
  char letter = '?';
  std::string refusal;
  bool overBudget = false;
};

// Counts the states the search explores and stops it once the budget is spent: under reduction 3
// no state is kept once explored, so a search of a cyclic zone graph never ends.
class BudgetJob : public AbstractJob {
 public:
  BudgetJob(const Property& property, ModelChecker& modelChecker, int64_t stateBudget)
      : AbstractJob({property.line, property.number, property.kind}, property.formula),
        checker(modelChecker),
        budget(stateBudget) {}
  void resetLoadStatistic() override {}
  void tick() override {
    if (++ticks > budget && !exhausted) {
      exhausted = true;
      checker.stop();
    }
  }
  void fail(const std::string& message) override { throw std::runtime_error(message); }

  bool exhausted = false;

 private:
  ModelChecker& checker;
  int64_t budget;
  int64_t ticks = 0;
};

// Runs one query on the model checker; a refusal of the query or of the search becomes the answer.
Answer ask(ModelChecker& checker, const std::string& query, int64_t budget) {
  QELT::TimedAutomataSystem& parsed = *checker.getParsedSystem();
  Answer answer;
  try {
    const ObjectRef<PropertyBuilder> builder = checker.createPropertyBuilder();
    builder->parse(query.c_str());
    if (parsed.hasErrors() || builder->getProperties().size() != 1) {
      answer.refusal = parsed.hasErrors() ? parsed.getErrors().front().message : "not one query";
    } else {
      const ObjectRef<BudgetJob> job(
          new BudgetJob(*builder->getProperties().front(), checker, budget));
      checker.run(*job);
      answer.overBudget = job->exhausted;
      switch (job->status) {
        case JobStatus::kSatisfied: answer.letter = 'T'; break;
        case JobStatus::kNotSatisfied: answer.letter = 'F'; break;
        case JobStatus::kMaybeSatisfied: answer.letter = 'M'; break;
        case JobStatus::kMaybeNotSatisfied: answer.letter = 'N'; break;
        default: answer.refusal = "status " + std::to_string(static_cast<int>(job->status));
      }
    }
  } catch (const std::exception& e) {
    answer.refusal = e.what();
  }
  parsed.clearErrors();
  parsed.clearWarnings();
  return answer;
}

// Why the answer cannot be right for a location the oracle finds reachable or not; empty when it
// can.
std::string judge(const Answer& answer, bool reachable, const Allowed& allowed,
                  const SearchConfig& config) {
  if (answer.overBudget) {
    return config.reduction == 3 ? "" : "the search did not end within its state budget";
  }
  if (!answer.refusal.empty()) {
    for (const std::string& refusal : allowed.refusals) {
      if (answer.refusal == refusal) return "";
    }
    return "refused: " + answer.refusal;
  }
  const std::string oracle = reachable ? "reachable" : "unreachable";
  switch (answer.letter) {
    case 'T':
      if (!reachable) return "T, the oracle finds it unreachable";
      if (allowed.inconclusive) return "T where these options can only find it approximately";
      return "";
    case 'F':
      if (reachable) return "F, the oracle finds it reachable";
      if (allowed.under) return "F where these options can only miss it approximately";
      return "";
    case 'M': return allowed.inconclusive ? "" : "M with exact options, " + oracle;
    case 'N': return allowed.under ? "" : "N with exact options, " + oracle;
    default: return std::string("answered ") + answer.letter;
  }
}

struct Tally {
  int networks = 0;
  int tooLarge = 0;
  long long verdicts = 0;
  int failures = 0;
  long long overBudget = 0;
};

// The queries in an order of their own per network, so that a reusing model checker meets them in
// varied sequences.
std::vector<size_t> shuffled(size_t count, uint64_t seed) {
  std::vector<size_t> order(count);
  for (size_t k = 0; k < count; ++k) order[k] = k;
  uint64_t state = seed * 2654435761u + 1;
  for (size_t k = count; k > 1; --k) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    std::swap(order[k - 1], order[(state >> 33) % k]);
  }
  return order;
}

// Every option setting, or `sample` of them drawn for the network when `sample` is positive.
std::vector<SearchConfig> configsFor(uint64_t seed, int sample) {
  const std::vector<SearchConfig> all = everyConfig();
  if (sample <= 0 || sample >= static_cast<int>(all.size())) return all;
  std::vector<SearchConfig> chosen;
  const std::vector<size_t> order = shuffled(all.size(), seed ^ 0x5bd1e995u);
  for (int k = 0; k < sample; ++k) chosen.push_back(all[order[k]]);
  return chosen;
}

// How much of the run a network gets: every option setting or `sample` of them, and networks of
// at most `stateLimit` integer-time states.
struct RunShape {
  int sample = 0;
  size_t stateLimit = 0;
  bool progress = false;  // a line per network, for the long run
};

// One query and whether the oracle finds a state that satisfies it.
struct OracleQuery {
  std::string text;
  bool reachable = false;
  bool diagonal = false;    // it compares two clocks
  int differenceForm = -1;  // the query that writes its comparison as a difference, if any
};

// "E<> P.l" for every location, then each comparison of two clocks after its difference form.
std::vector<OracleQuery> oracleQueries(const random_network::Network& network,
                                       const std::vector<random_network::ClockQuery>& clocks,
                                       const integer_time::Reachability& oracle) {
  std::vector<OracleQuery> queries;
  for (size_t p = 0; p < network.processes.size(); ++p) {
    const random_network::Process& process = network.processes[p];
    const random_network::Template& each = network.templates[process.templateIndex];
    for (size_t l = 0; l < each.locations.size(); ++l) {
      queries.push_back(
          {"E<> " + process.name + "." + each.locations[l].name, oracle.locations[p][l]});
    }
  }
  for (size_t k = 0; k < clocks.size(); ++k) {
    const bool reachable = oracle.targets[k];
    queries.push_back({clocks[k].differenceText, reachable, true});
    queries.push_back({clocks[k].text, reachable, true, static_cast<int>(queries.size()) - 1});
  }
  return queries;
}

std::vector<integer_time::Target> targetsOf(const std::vector<random_network::ClockQuery>& clocks) {
  std::vector<integer_time::Target> targets;
  for (const random_network::ClockQuery& query : clocks) {
    targets.push_back({query.process, query.location, query.atom});
  }
  return targets;
}

bool sameAnswer(const Answer& a, const Answer& b) {
  return a.letter == b.letter && a.refusal == b.refusal;
}

std::string shown(const Answer& answer) {
  return answer.refusal.empty() ? std::string(1, answer.letter) : "refused: " + answer.refusal;
}

// Budgets of explored states. Far more than a search of the zone graph explores: each zone holds
// an integer point, and the zone graph rarely has more states than the integer-time graph. Under
// reduction 3 a search that does not end is stopped early.
struct Budgets {
  int64_t stored;
  int64_t unstored;
};

// Why the answer to a query cannot be right: against the oracle, or, for a comparison of two
// clocks, against the answer to its difference form; empty when it can.
std::string wrongness(const OracleQuery& query, const std::vector<Answer>& answers, size_t index,
                      const random_network::Network& network, const SearchConfig& config) {
  const Answer& answer = answers[index];
  const std::string wrong =
      judge(answer, query.reachable, allowedFor(config, network, query.diagonal), config);
  if (!wrong.empty() || query.differenceForm < 0) return wrong;
  const Answer& difference = answers[static_cast<size_t>(query.differenceForm)];
  if (answer.overBudget || difference.overBudget || sameAnswer(answer, difference)) return "";
  return shown(answer) + ", its difference form " + shown(difference);
}

// Asks every query, in the given order, of one model checker built with the options; the number
// of wrong answers, the first of them described in the report.
int checkConfig(QELT::TimedAutomataSystem& parsed, const random_network::Network& network,
                const SearchConfig& config, const std::vector<OracleQuery>& queries,
                const std::vector<size_t>& order, const Budgets& budgets, int reported,
                std::ostream& report, Tally& tally) {
  const ObjectRef<ModelChecker> checker(new ModelChecker(&parsed, optionsFor(config)));
  if (parsed.hasErrors() || checker->getSystem().get() == nullptr) {
    report << "  [" << describe(config) << "] the model does not compile: "
           << (parsed.hasErrors() ? parsed.getErrors().front().message : "") << "\n";
    parsed.clearErrors();
    return 1;
  }
  std::vector<Answer> answers(queries.size());
  for (size_t index : order) {
    answers[index] = ask(*checker, queries[index].text,
                         config.reduction == 3 ? budgets.unstored : budgets.stored);
    ++tally.verdicts;
    if (answers[index].overBudget) ++tally.overBudget;
  }
  int failures = 0;
  for (size_t index = 0; index < queries.size(); ++index) {
    const std::string wrong = wrongness(queries[index], answers, index, network, config);
    if (wrong.empty()) continue;
    if (reported + ++failures <= kReportedPerNetwork) {
      report << "  [" << describe(config) << "] " << queries[index].text << ": " << wrong << "\n";
    }
  }
  return failures;
}

void checkNetwork(uint64_t seed, const RunShape& shape, Tally& tally) {
  const random_network::Network network = random_network::generate(seed);
  const std::string document = random_network::toXml(network);
  const std::vector<random_network::ClockQuery> clocks =
      random_network::clockQueries(network, seed);
  const integer_time::Reachability oracle =
      integer_time::explore(network, shape.stateLimit, targetsOf(clocks));
  if (!oracle.complete) {
    ++tally.tooLarge;
    return;
  }
  ++tally.networks;
  QELT::TimedAutomataSystem parsed;
  QELT::parseXMLBuffer(document.c_str(), &parsed, true);
  if (parsed.hasErrors()) {
    ADD_FAILURE() << "network " << seed << " is refused: " << parsed.getErrors().front().message
                  << "\n"
                  << document;
    ++tally.failures;
    return;
  }
  const std::vector<OracleQuery> queries = oracleQueries(network, clocks, oracle);
  const std::vector<size_t> order = shuffled(queries.size(), seed);
  const auto states = static_cast<int64_t>(oracle.states);
  const Budgets budgets{10 * states + 10000, states + 1000};
  std::ostringstream report;
  int failures = 0;
  for (const SearchConfig& config : configsFor(seed, shape.sample)) {
    srand48(static_cast<long>(seed));  // the random depth-first order
    failures +=
        checkConfig(parsed, network, config, queries, order, budgets, failures, report, tally);
  }
  if (shape.progress) {
    std::printf("network %llu: %zu integer-time states, %d wrong\n",
                static_cast<unsigned long long>(seed), oracle.states, failures);
    std::fflush(stdout);
  }
  if (failures > 0) {
    tally.failures += failures;
    ADD_FAILURE() << "network " << seed << " (" << oracle.states
                  << " integer-time states): " << failures << " wrong answers\n"
                  << report.str() << "the network:\n"
                  << document;
  }
}

// Networks first, first + 1, ...
Tally checkNetworks(uint64_t first, int count, const RunShape& shape) {
  Tally tally;
  for (int k = 0; k < count; ++k) checkNetwork(first + static_cast<uint64_t>(k), shape, tally);
  std::printf(
      "%d networks checked (%d beyond the oracle's limit), %lld queries (%lld stopped at their "
      "state budget under reduction 3), %d wrong\n",
      tally.networks, tally.tooLarge, tally.verdicts, tally.overBudget, tally.failures);
  return tally;
}

// A few seconds: each network under a sample of the option settings.
TEST(IntegerTimeOracle, BoundedRun) {
  const Tally tally = checkNetworks(1, 30, {5, 3000});
  EXPECT_GE(tally.networks, 20);
}

// The long run, every network under every option setting: 300 networks from seed 1000, in chunks
// of ten that a filter can pick (chunk 7 is networks 1070 to 1079). A wrong answer is reported
// with the network's document.
class LongRun : public ::testing::TestWithParam<int> {};

TEST_P(LongRun, DISABLED_Networks) {
  const Tally tally =
      checkNetworks(1000 + 10 * static_cast<uint64_t>(GetParam()), 10, {0, 10000, true});
  EXPECT_GT(tally.networks, 0);
}

INSTANTIATE_TEST_SUITE_P(IntegerTimeOracle, LongRun, ::testing::Range(0, 30));

}  // namespace
