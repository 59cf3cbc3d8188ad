/*
 * Runs queries on generated networks under many combinations of search options and compares the
 * answers with a reachability result supplied by the caller. checkUnderConfigs parses a network
 * once, builds a new checker on it for each setting and hands that checker to the caller's check.
 * Such a check can use ask to run a query under a state budget, allowedFor to learn which
 * deviations the setting permits, and judge to turn an answer into an empty string or a complaint.
 * The parsed system is shared by all settings, so errors left by one step are cleared before the
 * next.
 */
#include "checker/oracle_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "checker/property_builder.h"
#include "language/typechecker/entry_points.h"
#include "model/symbolic_state.h"
#include "pipeline/trace.h"

namespace oracle_test {

namespace {

// Wrong answers reported in full per network; the rest are only counted.
constexpr size_t kReportedPerNetwork = 6;

// Copies the outcome of one run into the answer while the job is still alive. A status without a
// letter is turned into a refusal text, so that judge reports it with its number.
void runJob(ModelChecker& checker, const Property& property, int64_t budget, Answer& answer) {
  const ObjectRef<BudgetJob> job(new BudgetJob(property, checker, budget));
  checker.run(*job);
  answer.overBudget = job->exhausted;
  answer.letter = letter(job->status);
  if (answer.letter == '?') {
    answer.refusal = "status " + std::to_string(static_cast<int>(job->status));
  }
  answer.message = checker.getMessage();
  if (const SupFeedbackEntry* feedback = checker.getSupFeedback()) {
    // Takes one entry fewer than the job has expressions: a job with three expressions yields two
    // bounds.
    answer.bounds.assign(feedback, feedback + job->getExpressionCount() - 1);
  }
  answer.hasTrace = job->trace.get() != nullptr;
  if (answer.hasTrace) answer.traceReplays = traceReplays(checker, *job);
}

// The wrong answers under one setting, or the refusal of the model as the one line.
std::vector<std::string> wrongUnder(QELT::TimedAutomataSystem& parsed, const SearchConfig& config,
                                    const ConfigCheck& check) {
  const ObjectRef<ModelChecker> checker(new ModelChecker(&parsed, optionsFor(config)));
  // The constructor reports compile errors through the shared parsed system. They are cleared
  // after the message is copied, because otherwise the next setting would seem not to compile
  // either.
  if (parsed.hasErrors() || checker->getSystem().get() == nullptr) {
    const std::string why = parsed.hasErrors() ? parsed.getErrors().front().message : "";
    parsed.clearErrors();
    return {"the model does not compile: " + why};
  }
  return check(*checker, config);
}

}  // namespace

char letter(JobStatus status) {
  switch (status) {
    case JobStatus::kSatisfied: return 'T';
    case JobStatus::kNotSatisfied: return 'F';
    case JobStatus::kMaybeSatisfied: return 'M';
    case JobStatus::kMaybeNotSatisfied: return 'N';
    default: return '?';
  }
}

BudgetJob::BudgetJob(const Property& property, ModelChecker& modelChecker, int64_t stateBudget)
    : AbstractJob({property.line, property.number, property.kind}, property.formula),
      checker(modelChecker),
      budget(stateBudget) {}

// Stops the search on the first tick beyond the budget: with a budget of 100, on tick 101. The
// exhausted flag keeps stop() from being called again if more ticks arrive before the search ends.
void BudgetJob::tick() {
  if (++ticks > budget && !exhausted) {
    exhausted = true;
    checker.stop();
  }
}

// The exception unwinds the run and is caught in ask, where its message becomes the refusal.
void BudgetJob::fail(const std::string& message) { throw std::runtime_error(message); }

// Rebuilds a path from the job's start state along the trace joined with its loop part, and
// succeeds if the checker finds one. The query expression is demanded of the last state only for
// kinds whose trace ends in a query state. Otherwise an empty reference is passed.
bool traceReplays(ModelChecker& checker, const AbstractJob& job) {
  OwnedState start = checker.makeSearchStart(job);
  const ObjectRef<Trace> whole = concatTraces(job.trace, job.loopTrace);
  const ObjectRef<Expression> last =
      traceEndsInQueryState(job.kind) ? job.getExpression(0) : ObjectRef<Expression>();
  return checker.generatePath(*start, whole, last).get() != nullptr;
}

std::string describe(const SearchConfig& config) {
  std::ostringstream text;
  text << "order " << config.order << ", reduction " << config.reduction << ", reuse "
       << config.reuse << ", representation " << config.representation << ", extrapolation "
       << config.extrapolation;
  if (config.trace != 0) text << ", trace " << config.trace;
  return text.str();
}

// Yields 3 * 4 * 2 * 4 * 4 = 384 settings. Extrapolation 1 is left out, and the trace member keeps
// its default.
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

// A Fisher-Yates shuffle of 0 to count - 1 with its own generator. The standard does not fix the
// result of std::shuffle, whereas this arithmetic wraps at 64 bits alike everywhere, so a seed
// names the same order on any platform.
std::vector<size_t> shuffled(size_t count, uint64_t seed) {
  std::vector<size_t> order(count);
  for (size_t k = 0; k < count; ++k) order[k] = k;
  uint64_t state = seed * 2654435761u + 1;
  for (size_t k = count; k > 1; --k) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat after short periods, so the index comes from the
    // high ones.
    std::swap(order[k - 1], order[(state >> 33) % k]);
  }
  return order;
}

// A sample of zero or less, or one that covers the whole list, selects every setting. A smaller
// one takes the front of a permutation, so no setting occurs twice.
std::vector<SearchConfig> configsFor(uint64_t seed, int sample) {
  const std::vector<SearchConfig> all = everyConfig();
  if (sample <= 0 || sample >= static_cast<int>(all.size())) return all;
  std::vector<SearchConfig> chosen;
  const std::vector<size_t> order = shuffled(all.size(), seed ^ 0x5bd1e995u);
  for (int k = 0; k < sample; ++k) chosen.push_back(all[order[k]]);
  return chosen;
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
  // Trace 1 asks for some trace, 2 for a shortest one and anything above for a fastest one.
  if (config.trace != 0) {
    options.traceKind = config.trace == 1 ? TraceKind::kSome : TraceKind::kOptimised;
  }
  if (config.trace >= 2) {
    options.traceOptimisation =
        config.trace == 2 ? TraceOptimisation::kShortest : TraceOptimisation::kFastest;
  }
  return options;
}

// Turns an exception, a parse error or a query text without exactly one property into a refusal,
// so the caller gets an Answer in these cases too.
Answer ask(ModelChecker& checker, const std::string& query, int64_t budget) {
  QELT::TimedAutomataSystem& parsed = *checker.getParsedSystem();
  Answer answer;
  try {
    const ObjectRef<PropertyBuilder> builder = checker.createPropertyBuilder();
    builder->parse(query.c_str());
    if (parsed.hasErrors() || builder->getProperties().size() != 1) {
      answer.refusal = parsed.hasErrors() ? parsed.getErrors().front().message : "not one query";
    } else {
      runJob(checker, *builder->getProperties().front(), budget, answer);
    }
  } catch (const std::exception& e) {
    answer.refusal = e.what();
  }
  // Placed after the catch so that it also runs when the query threw. An error left behind would
  // be taken for a refusal of the next query.
  parsed.clearErrors();
  parsed.clearWarnings();
  return answer;
}

// For 500 states this gives 1500 under reduction 3 and 15000 otherwise. The tight limit fits
// judge, which accepts an exhausted budget under reduction 3 only.
int64_t stateBudget(const SearchConfig& config, size_t states) {
  const auto met = static_cast<int64_t>(states);
  return config.reduction == 3 ? met + 1000 : 10 * met + 10000;
}

// Returns the number of wrong answers, or 1 if the network itself does not parse.
int checkUnderConfigs(uint64_t seed, const random_network::Network& network,
                      const std::vector<SearchConfig>& configs, const std::string& facts,
                      const ConfigCheck& check) {
  const std::string document = random_network::toXml(network);
  QELT::TimedAutomataSystem parsed;
  QELT::parseXMLBuffer(document.c_str(), &parsed, true);
  if (parsed.hasErrors()) {
    ADD_FAILURE() << "network " << seed << " is refused: " << parsed.getErrors().front().message
                  << "\n"
                  << document;
    return 1;
  }
  std::ostringstream report;
  size_t failures = 0;
  for (const SearchConfig& config : configs) {
    for (const std::string& wrong : wrongUnder(parsed, config, check)) {
      // Counts every wrong answer but prints only the first few: nine of them give six lines under
      // a heading that says 9.
      if (++failures <= kReportedPerNetwork) {
        report << "  [" << describe(config) << "] " << wrong << "\n";
      }
    }
  }
  if (failures > 0) {
    ADD_FAILURE() << "network " << seed << " (" << facts << "): " << failures << " wrong answers\n"
                  << report.str() << "the network:\n"
                  << document;
  }
  return static_cast<int>(failures);
}

Allowed allowedFor(const SearchConfig& config, const random_network::Network& network,
                   bool diagonalQuery) {
  // A clock copied from another is not an assignment of a value other than 0, so difference
  // constraints alone, the model's or the query's, make only the local extrapolations inexact.
  const bool differences = network.hasDiagonals() || diagonalQuery;
  // Priorities block an edge by the negation of a higher one's guard, and a broadcast receiver
  // stays out where its clock guard fails, negations that lower and upper bounds kept apart do not
  // follow.
  const bool approximate =
      ((config.extrapolation == 3 || config.extrapolation == 4) && differences) ||
      (config.extrapolation == 4 && (network.hasPriorities() || network.hasGuardedReceivers()));
  Allowed allowed;
  allowed.under = config.representation == 2;
  allowed.inconclusive = approximate || config.representation == 3;
  // The two refusals have separate conditions. With extrapolation 4, priorities and no differences
  // the search is approximate, so representation 2 may be refused on this ground, but the local
  // extrapolation itself may not.
  if (allowed.under && approximate) allowed.refusals.push_back(kUnderApproximationRefused);
  if ((config.extrapolation == 3 || config.extrapolation == 4) && differences) {
    allowed.refusals.push_back(kLocalExtrapolationRefused);
  }
  return allowed;
}

// Returns an empty string for an acceptable answer. The order of the checks matters: a search
// stopped by its budget may still carry a letter, and a refusal has none worth reading, so both
// are settled before the letter.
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
      // A definite answer can be wrong even when it agrees with the oracle. If the options only
      // approximate, a reachable target has to be reported as M, and likewise an unreachable one
      // as N under representation 2.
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

std::string shown(const Answer& answer) {
  return answer.refusal.empty() ? std::string(1, answer.letter) : "refused: " + answer.refusal;
}

// For queries that hold exactly when the target is unreachable: swaps T with F and M with N so
// that judge can read the answer as one about reachability. Only the letter of the copy changes.
Answer asReachability(Answer answer) {
  switch (answer.letter) {
    case 'T': answer.letter = 'F'; break;
    case 'F': answer.letter = 'T'; break;
    case 'M': answer.letter = 'N'; break;
    case 'N': answer.letter = 'M'; break;
    default: break;
  }
  return answer;
}

}  // namespace oracle_test
