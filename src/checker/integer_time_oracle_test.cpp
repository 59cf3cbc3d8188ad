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
// Every location of a network without priorities is also asked of the robust search ("E<>* P.l",
// "A[]* not P.l"), which lets clocks drift round the cycles it closes and so may reach more: where
// the oracle reaches a location the robust answer must be as the plain one's may be, elsewhere it
// may go either way, but it is never an error. Every other network counts some integers up to the
// end of their ranges (edges taken while one is below its upper bound add 1 to it), which the
// robust search must not run again on the state they made. The robust queries are asked again with
// the fastest trace, and must answer as without a trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/integer_time_explorer_test_support.h"
#include "checker/model_checker.h"
#include "checker/oracle_test_support.h"
#include "checker/random_network_test_support.h"
#include "language/typechecker/entry_points.h"

namespace {

using oracle_test::allowedFor;
using oracle_test::Allowed;
using oracle_test::Answer;
using oracle_test::ask;
using oracle_test::asReachability;
using oracle_test::configsFor;
using oracle_test::describe;
using oracle_test::judge;
using oracle_test::optionsFor;
using oracle_test::SearchConfig;
using oracle_test::shown;
using oracle_test::shuffled;

struct Tally {
  int networks = 0;
  int tooLarge = 0;
  long long verdicts = 0;
  int failures = 0;
  long long overBudget = 0;
};

// How much of the run a network gets: every option setting or `sample` of them, and networks of
// at most `stateLimit` integer-time states.
struct RunShape {
  int sample = 0;
  size_t stateLimit = 0;
  bool progress = false;  // a line per network, for the long run
};

// How a query asks for the states it names.
enum class Form {
  kReach,        // E<> p
  kRobustReach,  // E<>* p
  kRobustSafe,   // A[]* not p: its verdicts are those of E<>* p the other way round
};

// One query and whether the oracle finds a state that satisfies it.
struct OracleQuery {
  std::string text;
  bool reachable = false;
  bool diagonal = false;    // it compares two clocks
  int differenceForm = -1;  // the query that writes its comparison as a difference, if any
  Form form = Form::kReach;
};

// "E<> P.l", and without priorities "E<>* P.l" and "A[]* not P.l", for every location, then each
// comparison of two clocks after its difference form.
std::vector<OracleQuery> oracleQueries(const random_network::Network& network,
                                       const std::vector<random_network::ClockQuery>& clocks,
                                       const integer_time::Reachability& oracle) {
  std::vector<OracleQuery> queries;
  for (size_t p = 0; p < network.processes.size(); ++p) {
    const random_network::Process& process = network.processes[p];
    const random_network::Template& each = network.templates[process.templateIndex];
    for (size_t l = 0; l < each.locations.size(); ++l) {
      const std::string location = process.name + "." + each.locations[l].name;
      const bool reachable = oracle.locations[p][l];
      queries.push_back({"E<> " + location, reachable});
      // The query builder refuses robust queries on a network with priorities.
      if (network.hasPriorities()) continue;
      queries.push_back({"E<>* " + location, reachable, false, -1, Form::kRobustReach});
      queries.push_back({"A[]* not " + location, reachable, false, -1, Form::kRobustSafe});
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

// Why the answer of a robust query cannot be right. Drift may reach what the oracle does not, so
// there an answer either way can be right.
std::string robustWrongness(const OracleQuery& query, const Answer& asked, const Allowed& allowed,
                            const SearchConfig& config) {
  const Answer answer = query.form == Form::kRobustSafe ? asReachability(asked) : asked;
  const std::string wrong = judge(answer, query.reachable, allowed, config);
  if (wrong.empty() || query.reachable || judge(answer, true, allowed, config).empty()) return "";
  return wrong;
}

// Why the answer to a query cannot be right: against the oracle, or, for a comparison of two
// clocks, against the answer to its difference form; empty when it can.
std::string wrongness(const OracleQuery& query, const std::vector<Answer>& answers, size_t index,
                      const random_network::Network& network, const SearchConfig& config) {
  const Answer& answer = answers[index];
  const Allowed allowed = allowedFor(config, network, query.diagonal);
  if (query.form != Form::kReach) return robustWrongness(query, answer, allowed, config);
  const std::string wrong = judge(answer, query.reachable, allowed, config);
  if (!wrong.empty() || query.differenceForm < 0) return wrong;
  const Answer& difference = answers[static_cast<size_t>(query.differenceForm)];
  if (answer.overBudget || difference.overBudget || sameAnswer(answer, difference)) return "";
  return shown(answer) + ", its difference form " + shown(difference);
}

// Asks every query, in the given order, of the model checker; one line per wrong answer.
std::vector<std::string> wrongAnswers(ModelChecker& checker, const random_network::Network& network,
                                      const SearchConfig& config,
                                      const std::vector<OracleQuery>& queries,
                                      const std::vector<size_t>& order, size_t oracleStates,
                                      Tally& tally) {
  std::vector<Answer> answers(queries.size());
  for (size_t index : order) {
    answers[index] =
        ask(checker, queries[index].text, oracle_test::stateBudget(config, oracleStates));
    ++tally.verdicts;
    if (answers[index].overBudget) ++tally.overBudget;
  }
  std::vector<std::string> wrong;
  for (size_t index = 0; index < queries.size(); ++index) {
    const std::string why = wrongness(queries[index], answers, index, network, config);
    if (!why.empty()) wrong.push_back(queries[index].text + ": " + why);
  }
  return wrong;
}

void checkNetwork(uint64_t seed, const RunShape& shape, Tally& tally) {
  const random_network::Network network =
      random_network::generate(seed, {.counters = seed % 2 == 1});
  const std::vector<random_network::ClockQuery> clocks =
      random_network::clockQueries(network, seed);
  const integer_time::Reachability oracle =
      integer_time::explore(network, shape.stateLimit, targetsOf(clocks));
  if (!oracle.complete) {
    ++tally.tooLarge;
    return;
  }
  ++tally.networks;
  const std::vector<OracleQuery> queries = oracleQueries(network, clocks, oracle);
  const std::vector<size_t> order = shuffled(queries.size(), seed);
  const int failures = oracle_test::checkUnderConfigs(
      seed, network, configsFor(seed, shape.sample),
      std::to_string(oracle.states) + " integer-time states",
      [&](ModelChecker& checker, const SearchConfig& config) {
        srand48(static_cast<long>(seed));  // the random depth-first order
        return wrongAnswers(checker, network, config, queries, order, oracle.states, tally);
      });
  tally.failures += failures;
  if (shape.progress) {
    std::printf("network %llu: %zu integer-time states, %d wrong\n",
                static_cast<unsigned long long>(seed), oracle.states, failures);
    std::fflush(stdout);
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

// Robust queries asked for the fastest trace, whose clock no cycle resets: each answers as the same
// query without a trace, which the oracle judges, breadth and depth first. The networks are those
// of the bounded run, less those with difference constraints, on which a fastest trace is refused
// whatever the query.
TEST(IntegerTimeOracle, RobustQueriesUnderTheFastestTraceAnswerAsWithoutATrace) {
  int compared = 0;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    const random_network::Network network =
        random_network::generate(seed, {.counters = seed % 2 == 1});
    if (network.hasPriorities() || network.hasDiagonals()) continue;
    const integer_time::Reachability oracle = integer_time::explore(network, 3000, {});
    if (!oracle.complete) continue;
    std::vector<OracleQuery> queries;
    for (const OracleQuery& query : oracleQueries(network, {}, oracle)) {
      if (query.form != Form::kReach) queries.push_back(query);
    }
    const std::string document = random_network::toXml(network);
    QELT::TimedAutomataSystem parsed;
    QELT::parseXMLBuffer(document.c_str(), &parsed, true);
    ASSERT_FALSE(parsed.hasErrors()) << document;
    for (const int32_t order : {0, 1}) {
      const SearchConfig config{order, 0, false, 0, 0};
      const ObjectRef<ModelChecker> untraced(new ModelChecker(&parsed, optionsFor(config)));
      VerifierOptions fastest = optionsFor(config);
      fastest.traceKind = TraceKind::kOptimised;
      fastest.traceOptimisation = TraceOptimisation::kFastest;
      const ObjectRef<ModelChecker> traced(new ModelChecker(&parsed, fastest));
      const Allowed allowed = allowedFor(config, network, false);
      const int64_t budget = oracle_test::stateBudget(config, oracle.states);
      for (const OracleQuery& query : queries) {
        SCOPED_TRACE("network " + std::to_string(seed) + ", order " + std::to_string(order) + ": " +
                     query.text + "\n" + document);
        const Answer expected = ask(*untraced, query.text, budget);
        const Answer answer = ask(*traced, query.text, budget);
        EXPECT_TRUE(sameAnswer(answer, expected))
            << shown(answer) << " with the fastest trace, " << shown(expected) << " without";
        EXPECT_EQ(robustWrongness(query, answer, allowed, config), "");
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 200);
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
