#pragma once
// Test support for the cross-checks of the server's answers against the integer-time explorer
// (integer_time_explorer_test_support.h): the search option settings a random network is asked
// under, and one query asked of a model checker within a budget of explored states, its answer
// kept as the status letter, the refusal or, for sup and inf, the bounds it reached.
//
//   for (const oracle_test::SearchConfig& config : oracle_test::configsFor(seed, 5)) {
//     ModelChecker checker(&parsed, oracle_test::optionsFor(config));
//     const oracle_test::Answer answer = oracle_test::ask(checker, "E<> P0.l2", 10000);
//   }

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "checker/model_checker.h"
#include "checker/random_network_test_support.h"
#include "checker/sup_feedback.h"

namespace oracle_test {

struct SearchConfig {
  int32_t order = 0;
  int32_t reduction = 0;
  bool reuse = false;
  int32_t representation = 0;
  int32_t extrapolation = 0;
  int32_t trace = 0;  // as the client sets it: none, some, shortest, fastest
};

std::string describe(const SearchConfig& config);

// Search order 0 to 2, reduction 0 to 3, reuse off and on, representation 0 to 3 and
// extrapolation 0, 2, 3 and 4 (extrapolation 1 need not terminate).
std::vector<SearchConfig> everyConfig();

// Every option setting, or `sample` of them drawn for the seed when `sample` is positive.
std::vector<SearchConfig> configsFor(uint64_t seed, int sample);

// The options of the setting, with progress reports on, so that a budget can count the states.
VerifierOptions optionsFor(const SearchConfig& config);

// 0, 1, ..., count - 1 in an order of the seed's own.
std::vector<size_t> shuffled(size_t count, uint64_t seed);

// The status letter of a query, or the text of its refusal; a search stopped at its budget has
// neither. A sup or inf query also leaves its result text and one feedback entry per listed
// expression. An answer with a trace tells whether the trace replays as the server writes it.
struct Answer {
  char letter = '?';
  std::string refusal;
  bool overBudget = false;
  std::string message;
  std::vector<SupFeedbackEntry> bounds;
  bool hasTrace = false;
  bool traceReplays = false;
};

// Whether the finished job's trace replays from the search's start as the server writes it: the
// prefix and the loop joined, the last state satisfying the query's predicate where the trace of
// its kind ends in one.
bool traceReplays(ModelChecker& checker, const AbstractJob& job);

// The status letter of a finished job's verdict (T, F, M or N), '?' for any other status.
char letter(JobStatus status);

// A job that counts the states its search explores and stops the search once the budget is spent:
// under reduction 3 no state is kept once explored, so a search of a cyclic zone graph never ends.
// A refusal throws its text as a std::runtime_error.
class BudgetJob : public AbstractJob {
 public:
  BudgetJob(const Property& property, ModelChecker& modelChecker, int64_t stateBudget);
  void resetLoadStatistic() override {}
  void tick() override;
  [[noreturn]] void fail(const std::string& message) override;

  int64_t ticks = 0;
  bool exhausted = false;

 private:
  ModelChecker& checker;
  int64_t budget;
};

// Runs one query on the model checker, stopping its search after `budget` explored states; a
// refusal of the query or of the search becomes the answer.
Answer ask(ModelChecker& checker, const std::string& query, int64_t budget);

// The budget of explored states of a search whose oracle met `states` states: far more than the
// zone graph holds (each zone holds a point the oracle meets, and the zone graph rarely has more
// states than the oracle's), and less under reduction 3, whose search of a cyclic zone graph keeps
// nothing explored and never ends.
int64_t stateBudget(const SearchConfig& config, size_t states);

// The check of one option setting: asks the network's queries of a model checker built with the
// setting and gives one line per wrong answer ("E<> P0.l2: F, the oracle finds it reachable").
using ConfigCheck = std::function<std::vector<std::string>(ModelChecker&, const SearchConfig&)>;

// Loads the network's document and runs the check under each of `configs`. A document the server
// refuses, and any wrong answer, fail the test with the document; `facts` describes the network
// there ("20 integer-time states"). The number of wrong answers.
int checkUnderConfigs(uint64_t seed, const random_network::Network& network,
                      const std::vector<SearchConfig>& configs, const std::string& facts,
                      const ConfigCheck& check);

// The refusals of a search whose options cannot follow the model's difference constraints.
inline constexpr const char* kUnderApproximationRefused =
    "$Cannot_use_under-approximation_for_system_with_expressions_over_clock_differences_and_"
    "non-zero_assignments_to_clocks";
inline constexpr const char* kLocalExtrapolationRefused =
    "$Local_extrapolation_is_used_with_diagonal_constraints";

// What the options let the answer of a reachability query be.
struct Allowed {
  bool under = false;         // representation 2: nothing found is "maybe not"
  bool inconclusive = false;  // something found is "maybe"
  std::vector<std::string> refusals;
};

// What the options let an answer be, for a network with or without difference constraints (the
// network's, or the query's when `diagonalQuery`).
Allowed allowedFor(const SearchConfig& config, const random_network::Network& network,
                   bool diagonalQuery);

// Why the answer of an "E<>" query cannot be right where the oracle finds its states reachable or
// not; empty when it can.
std::string judge(const Answer& answer, bool reachable, const Allowed& allowed,
                  const SearchConfig& config);

// The letter or the refusal, as a report shows it.
std::string shown(const Answer& answer);

// The answer of "A[] not p" (or "A[]* not p") read as the answer of "E<> p" would be.
Answer asReachability(Answer answer);

}  // namespace oracle_test
