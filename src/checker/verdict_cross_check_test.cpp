// Verdicts cross-checked across every search option. Each model of the corpus is checked with its
// own queries and a few generated ones under every search order, state representation and
// extrapolation, each run on a fresh model checker, and again with several queries in sequence on
// one model checker that reuses its previous exploration. Runs whose options are exact must agree
// on the status letter and the result text; runs that approximate (under- and over-approximating
// representations, extrapolations that do not preserve the property) may only answer the weaker
// way: "maybe" instead of a definite answer, never the opposite definite answer. A query that
// reads clock values is refused by every run alike.
#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "checker/corpus_test_support.h"
#include "checker/model_checker.h"
#include "checker/oracle_test_support.h"
#include "checker/property_builder.h"
#include "language/typechecker/entry_points.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/variable.h"

namespace {

using corpus_test::CorpusModel;

// More explored states than any corpus model has under an extrapolating search; a run without
// extrapolation may not terminate and is stopped here, its answer ignored.
constexpr int kStateBudget = 2000;
constexpr long kRandomSeed = 1234567;

// The refusals an approximating run may answer with instead of a verdict.
constexpr const char* kAcceptedRefusals[] = {
    "$Cannot_use_under-approximation_for_system_with_expressions_over_clock_differences_and_"
    "non-zero_assignments_to_clocks",
    "$Local_extrapolation_is_used_with_diagonal_constraints",
};

// The refusal of a symbolic query that reads clock values (x - y == z - w): no option changes it,
// so a query every run refuses with it has its answer.
constexpr const char* kValuesRefused = "$Property_cannot_be_checked_on_this_system";

using oracle_test::BudgetJob;

struct SearchConfig {
  SearchOrder order;
  Representation representation;
  Extrapolation extrapolation;
  bool progress = true;  // the budget counts the ticks of the progress stage
  Reduction reduction = Reduction::kConservative;
};

// The options by the numbers the client gives them.
std::string describe(const SearchConfig& config) {
  std::ostringstream text;
  text << "order " << static_cast<int32_t>(config.order) << ", representation "
       << static_cast<int32_t>(config.representation) << ", extrapolation "
       << static_cast<int32_t>(config.extrapolation);
  if (!config.progress) text << ", no progress";
  if (config.reduction != Reduction::kConservative) {
    text << ", reduction " << static_cast<int32_t>(config.reduction);
  }
  return text.str();
}

VerifierOptions optionsFor(const SearchConfig& config, bool reuse) {
  VerifierOptions options;
  options.searchOrder = config.order;
  options.representation = config.representation;
  options.extrapolation = config.extrapolation;
  options.progress = config.progress;
  options.reduction = config.reduction;
  options.reuse = reuse;
  // The default table of 2^27 entries costs more than the search of a corpus model; 2^16 bits
  // still leave the bit-state hashing of representation 2 practically free of collisions here.
  options.hashSizeExponent = 16;
  return options;
}

// What the model checker knew about the model and the query when it ran.
struct RunFacts {
  bool differences = false;
  bool nonZeroClockAssignments = false;
  // a reachability query without the deadlock predicate, on a model that takes no guard negated
  bool lowerUpperSound = false;
};

RunFacts factsOf(const ModelChecker& checker, const AbstractJob& job) {
  const bool reachability = job.kind == PropertyKind::kAlways || job.kind == PropertyKind::kReach;
  return {checker.hasClockDifferences(), checker.hasNonZeroClockAssignments(),
          reachability && !containsDeadlock(job.formula) && !checker.guardsMayBeNegated()};
}

// Whether every run under these options explores the exact zone graph of the model with respect
// to the query: the approximating representations never do; extrapolation by local bounds loses
// difference constraints, and lower/upper extrapolation is only a simulation, which preserves
// reachability but not deadlocks nor sup and inf values.
bool isExact(const SearchConfig& config, const RunFacts& facts) {
  if (config.representation == Representation::kUnderApproximation ||
      config.representation == Representation::kOverApproximation) {
    return false;
  }
  if (facts.differences && facts.nonZeroClockAssignments) return false;
  switch (config.extrapolation) {
    case Extrapolation::kLocal: return !facts.differences;
    case Extrapolation::kLowerUpper: return !facts.differences && facts.lowerUpperSound;
    default: return true;
  }
}

enum class OutcomeKind { kAnswered, kRefused, kOverBudget };

struct Outcome {
  std::string how;
  OutcomeKind kind = OutcomeKind::kRefused;
  JobStatus status = JobStatus::kNew;
  std::optional<std::string> message;  // absent when the run does not keep it
  std::string refusal;
  bool exact = false;
};

char letter(JobStatus status) {
  return status == JobStatus::kFailed ? 'E' : oracle_test::letter(status);
}

bool isDefinite(JobStatus status) {
  return status == JobStatus::kSatisfied || status == JobStatus::kNotSatisfied ||
         status == JobStatus::kFailed;
}

// A query parsed against the model checker's model; the builder is kept, since the formula may
// refer to what the builder made while parsing.
struct ParsedQuery {
  ObjectRef<PropertyBuilder> builder;
  const Property* property = nullptr;
};

bool isCheckedKind(PropertyKind kind) {
  return kind == PropertyKind::kAlways || kind == PropertyKind::kReach ||
         kind == PropertyKind::kSup || kind == PropertyKind::kInf;
}

// The one property of the text, or none when the text has errors, more than one property or a
// kind this search does not answer. The model's diagnostics are emptied either way.
std::optional<ParsedQuery> parseQuery(ModelChecker& checker, const std::string& text) {
  QELT::TimedAutomataSystem& parsed = *checker.getParsedSystem();
  ParsedQuery query{checker.createPropertyBuilder()};
  bool parsedWhole = true;
  try {
    query.builder->parse(text.c_str());
  } catch (const std::exception&) {
    // A scenario the model does not declare ends the parse with an exception.
    parsedWhole = false;
  }
  const bool usable = parsedWhole && !parsed.hasErrors() &&
                      query.builder->getProperties().size() == 1 &&
                      isCheckedKind(query.builder->getProperties().front()->kind);
  parsed.clearErrors();
  parsed.clearWarnings();
  if (!usable) return std::nullopt;
  query.property = query.builder->getProperties().front().get();
  return query;
}

// Turns a finished job into an outcome; `refusal` is the text of the exception that ended it, if
// any.
Outcome outcomeOf(const std::string& how, const SearchConfig& config, const ModelChecker& checker,
                  const BudgetJob& job, const std::optional<std::string>& refusal) {
  Outcome outcome;
  outcome.how = how;
  outcome.exact = isExact(config, factsOf(checker, job));
  if (refusal.has_value()) {
    outcome.refusal = *refusal;
  } else if (job.exhausted || job.status == JobStatus::kNew) {
    // Stopped at the budget, or never started because the list was stopped before it.
    outcome.kind = OutcomeKind::kOverBudget;
  } else if (job.status == JobStatus::kRunning) {
    outcome.refusal = "the run ended with the status still running";
  } else {
    outcome.kind = OutcomeKind::kAnswered;
    outcome.status = job.status;
  }
  return outcome;
}

// Runs the job, catching what ends a run without an answer; the text of that, if any.
template <class Run>
std::optional<std::string> guarded(Run run) {
  try {
    run();
  } catch (const std::exception& e) {  // the job's own refusal included
    return std::string(e.what());
  }
  return std::nullopt;
}

Outcome runOne(ModelChecker& checker, const std::string& text, const SearchConfig& config,
               const std::string& how) {
  QELT::TimedAutomataSystem& parsed = *checker.getParsedSystem();
  std::optional<ParsedQuery> query = parseQuery(checker, text);
  if (!query) {
    Outcome outcome;
    outcome.how = how;
    outcome.refusal = "the query no longer parses";
    return outcome;
  }
  const ObjectRef<BudgetJob> job(new BudgetJob(*query->property, checker, kStateBudget));
  const std::optional<std::string> refusal = guarded([&] { checker.run(*job); });
  Outcome outcome = outcomeOf(how, config, checker, *job, refusal);
  outcome.message = checker.getMessage();
  parsed.clearErrors();
  parsed.clearWarnings();
  return outcome;
}

// A model checker for the options, or the text of its refusal.
ObjectRef<ModelChecker> buildChecker(QELT::TimedAutomataSystem& parsed,
                                     const VerifierOptions& options, std::string& refusal) {
  ObjectRef<ModelChecker> checker;
  const std::optional<std::string> failure =
      guarded([&] { checker = ObjectRef<ModelChecker>(new ModelChecker(&parsed, options)); });
  if (failure) {
    refusal = *failure;
  } else if (checker->getSystem().get() == nullptr) {
    refusal = "the model does not compile under these options";
    checker.reset();
  }
  parsed.clearErrors();
  return checker;
}

Outcome runFresh(QELT::TimedAutomataSystem& parsed, const std::string& text,
                 const SearchConfig& config) {
  srand48(kRandomSeed);
  std::string refusal;
  const ObjectRef<ModelChecker> checker = buildChecker(parsed, optionsFor(config, false), refusal);
  if (checker.get() == nullptr) {
    Outcome outcome;
    outcome.how = describe(config);
    outcome.refusal = refusal;
    return outcome;
  }
  return runOne(*checker, text, config, describe(config));
}

// The outcomes of each query, in query order, when one reusing model checker runs them one after
// the other in the given order.
void runInSequence(QELT::TimedAutomataSystem& parsed, const std::vector<std::string>& queries,
                   const std::vector<size_t>& order, const SearchConfig& config,
                   std::vector<std::vector<Outcome>>& pools) {
  srand48(kRandomSeed);
  const std::string how =
      describe(config) + ", reuse, " + (order.front() == 0 ? "in order" : "in reverse order");
  std::string refusal;
  const ObjectRef<ModelChecker> checker = buildChecker(parsed, optionsFor(config, true), refusal);
  for (size_t index : order) {
    if (checker.get() == nullptr) {
      Outcome outcome;
      outcome.how = how;
      outcome.refusal = refusal;
      pools[index].push_back(outcome);
    } else {
      pools[index].push_back(runOne(*checker, queries[index], config, how));
    }
  }
}

// The outcomes when one reusing model checker runs every query as one list: the clock bounds of
// all queries are collected first and shared. Only the last result text survives, so the texts
// are not compared.
void runAsList(QELT::TimedAutomataSystem& parsed, const std::vector<std::string>& queries,
               const SearchConfig& config, std::vector<std::vector<Outcome>>& pools) {
  srand48(kRandomSeed);
  const std::string how = describe(config) + ", reuse, one list";
  std::string refusal;
  const ObjectRef<ModelChecker> checker = buildChecker(parsed, optionsFor(config, true), refusal);
  if (checker.get() == nullptr) return;
  std::vector<ParsedQuery> parsedQueries;
  std::vector<ObjectRef<BudgetJob>> jobs;
  std::vector<AbstractJob*> list;
  for (const std::string& text : queries) {
    std::optional<ParsedQuery> query = parseQuery(*checker, text);
    if (!query) return;
    jobs.emplace_back(new BudgetJob(*query->property, *checker, kStateBudget));
    list.push_back(jobs.back().get());
    parsedQueries.push_back(std::move(*query));
  }
  const std::optional<std::string> failure = guarded([&] { checker->runAll(list); });
  for (size_t i = 0; i < jobs.size(); ++i) {
    const bool unfinished = jobs[i]->status == JobStatus::kRunning;
    pools[i].push_back(
        outcomeOf(how, config, *checker, *jobs[i], unfinished ? failure : std::nullopt));
  }
  parsed.clearErrors();
  parsed.clearWarnings();
}

bool isAcceptedRefusal(const std::string& text) {
  for (const char* accepted : kAcceptedRefusals) {
    if (text == accepted) return true;
  }
  return false;
}

// The status letter and the result text, its line ends shown as "\n" so that a disagreement
// stays on one line.
std::string shown(const Outcome& outcome) {
  std::string text(1, letter(outcome.status));
  if (!outcome.message || outcome.message->empty()) return text;
  text += " \"";
  for (char c : *outcome.message) text += c == '\n' ? std::string("\\n") : std::string(1, c);
  return text + "\"";
}

// Whether every run that ended refused the query for reading clock values.
bool refusedForValues(const std::vector<Outcome>& outcomes) {
  bool refused = false;
  for (const Outcome& outcome : outcomes) {
    if (outcome.kind == OutcomeKind::kOverBudget) continue;
    if (outcome.kind != OutcomeKind::kRefused || outcome.refusal != kValuesRefused) return false;
    refused = true;
  }
  return refused;
}

// The disagreements among the outcomes of one query, one line each.
std::vector<std::string> disagreements(const std::vector<Outcome>& outcomes) {
  std::vector<std::string> found;
  if (refusedForValues(outcomes)) return found;
  const Outcome* reference = nullptr;
  const Outcome* definite = nullptr;
  for (const Outcome& outcome : outcomes) {
    if (outcome.kind != OutcomeKind::kAnswered) continue;
    if (reference == nullptr && outcome.exact) reference = &outcome;
    if (definite == nullptr && isDefinite(outcome.status)) definite = &outcome;
  }
  if (reference != nullptr) definite = reference;
  bool answered = false;
  for (const Outcome& outcome : outcomes) {
    const std::string head = "  [" + outcome.how + "] ";
    if (outcome.kind == OutcomeKind::kOverBudget) continue;
    if (outcome.kind == OutcomeKind::kRefused) {
      if (outcome.exact || !isAcceptedRefusal(outcome.refusal)) {
        found.push_back(head + "refused: " + outcome.refusal);
      }
      continue;
    }
    answered = true;
    if (outcome.exact && !isDefinite(outcome.status)) {
      found.push_back(head + "answered " + shown(outcome) + " with exact options");
    } else if (isDefinite(outcome.status) && outcome.status != definite->status) {
      found.push_back(head + "answered " + shown(outcome) + ", [" + definite->how + "] answered " +
                      shown(*definite));
    } else if (outcome.exact && reference != nullptr && outcome.message && reference->message &&
               *outcome.message != *reference->message &&
               // A failed search names the fault it met first, which the search order chooses
               // among several: only its verdict is compared.
               outcome.status != JobStatus::kFailed) {
      found.push_back(head + "answered " + shown(outcome) + ", [" + reference->how + "] answered " +
                      shown(*reference));
    }
  }
  if (!answered) found.push_back("  no options answered within the state budget");
  return found;
}

// A loaded corpus model: its parsed form and the queries that parse against it, the generated
// ones appended to the given ones.
struct LoadedModel {
  std::unique_ptr<QELT::TimedAutomataSystem> parsed = std::make_unique<QELT::TimedAutomataSystem>();
  std::vector<std::string> queries;
};

void ignoreXmlReport(void*, const char*, ...) {}

bool initialStateDefined(System& system) {
  try {
    system.makeInitialState(nullptr);
  } catch (const InitialStateUndefinedException&) {
    return false;
  }
  return true;
}

// E<> of each location of the first process, the two deadlock queries, and sup and inf of the
// first integer variable.
std::vector<std::string> generatedQueries(const System& system) {
  std::vector<std::string> queries;
  const Process& first = *system.getProcesses().front();
  for (const Location* location : first.getLocations()) {
    queries.push_back("E<> " + first.getName() + "." + location->getName());
  }
  queries.push_back("A[] not deadlock");
  queries.push_back("E<> deadlock");
  const auto& integers = system.getIntegerVariableIndices();
  if (!integers.empty()) {
    const std::string name = system.getVariable(integers.front())->getName();
    queries.push_back("sup: " + name);
    queries.push_back("inf: " + name);
  }
  return queries;
}

// The model ready for checking, or none when it does not load: a document the reader refuses, a
// model with errors or without a defined initial state. Such models are the subject of the
// loading tests, not of this one.
std::optional<LoadedModel> load(const CorpusModel& model) {
  LoadedModel loaded;
  xmlSetGenericErrorFunc(nullptr, ignoreXmlReport);
  const std::optional<std::string> unreadable = guarded([&] {
    if (QELT::parseXMLBuffer(model.document.c_str(), loaded.parsed.get(), true) != 0) {
      throw std::runtime_error("unreadable");
    }
  });
  xmlSetGenericErrorFunc(nullptr, nullptr);
  if (unreadable || loaded.parsed->hasErrors()) return std::nullopt;
  std::string refusal;
  const ObjectRef<ModelChecker> checker = buildChecker(*loaded.parsed, VerifierOptions(), refusal);
  if (checker.get() == nullptr || !initialStateDefined(*checker->getSystem())) {
    return std::nullopt;
  }
  // A model with floating-point values answers statistical queries only: no verdict to compare.
  if (checker->getSystem()->usesFloatingPoint) return std::nullopt;
  // Stopwatches are over-approximated by every search: a reached target is only "maybe" reached.
  if (checker->getSystem()->hasStopWatches) return std::nullopt;
  std::vector<std::string> candidates = model.queries;
  for (const std::string& query : generatedQueries(*checker->getSystem())) {
    candidates.push_back(query);
  }
  for (const std::string& query : candidates) {
    if (parseQuery(*checker, query)) loaded.queries.push_back(query);
  }
  return loaded;
}

// Every search order under every representation with the automatic extrapolation; each other
// extrapolation under the exact representations and every search order, and under the
// approximating representations breadth first.
std::vector<SearchConfig> freshConfigs() {
  using O = SearchOrder;
  using R = Representation;
  using E = Extrapolation;
  std::vector<SearchConfig> configs;
  for (O order : {O::kBreadthFirst, O::kDepthFirst, O::kRandomDepthFirst}) {
    for (R representation : {R::kDbm, R::kCompact, R::kUnderApproximation, R::kOverApproximation}) {
      configs.push_back({order, representation, E::kAutomatic});
    }
  }
  for (E extrapolation : {E::kNone, E::kDifference, E::kLocal, E::kLowerUpper}) {
    for (const auto& [order, representation] : {std::pair{O::kBreadthFirst, R::kDbm},
                                                {O::kBreadthFirst, R::kCompact},
                                                {O::kDepthFirst, R::kDbm},
                                                {O::kDepthFirst, R::kCompact},
                                                {O::kRandomDepthFirst, R::kDbm},
                                                {O::kBreadthFirst, R::kUnderApproximation},
                                                {O::kBreadthFirst, R::kOverApproximation}}) {
      // Depth first without extrapolation runs away on any model with an unbounded clock.
      if (extrapolation == E::kNone && order == O::kDepthFirst) continue;
      configs.push_back({order, representation, extrapolation});
    }
  }
  return configs;
}

// The reusing model checkers under the exact representations. Without extrapolation only breadth
// first: a depth-first search of an unbounded zone graph spends the whole budget on every query.
std::vector<SearchConfig> reuseConfigs() {
  using O = SearchOrder;
  using E = Extrapolation;
  std::vector<SearchConfig> configs;
  for (E extrapolation : {E::kAutomatic, E::kNone, E::kDifference, E::kLocal, E::kLowerUpper}) {
    for (O order : {O::kBreadthFirst, O::kDepthFirst}) {
      if (extrapolation == E::kNone && order == O::kDepthFirst) continue;
      for (Representation representation : {Representation::kDbm, Representation::kCompact}) {
        configs.push_back({order, representation, extrapolation});
      }
    }
  }
  return configs;
}

struct Tally {
  int models = 0;
  int queries = 0;
  int runs = 0;
  int overBudget = 0;
};

// Every query of the model under every option; the disagreements are reported with the model.
void crossCheck(const CorpusModel& model, Tally& tally) {
  std::optional<LoadedModel> loaded = load(model);
  if (!loaded) return;
  ++tally.models;
  const std::vector<std::string>& queries = loaded->queries;
  QELT::TimedAutomataSystem& parsed = *loaded->parsed;
  std::vector<std::vector<Outcome>> pools(queries.size());
  bool queriesInSequence = true;
  for (size_t i = 0; i < queries.size(); ++i) {
    for (const SearchConfig& config : freshConfigs()) {
      pools[i].push_back(runFresh(parsed, queries[i], config));
    }
    // The search without progress stage has no budget: run it only where the same search ended.
    if (pools[i].front().kind != OutcomeKind::kOverBudget) {
      const SearchConfig silent{SearchOrder::kBreadthFirst, Representation::kDbm,
                                Extrapolation::kAutomatic, false};
      pools[i].push_back(runFresh(parsed, queries[i], silent));
    }
  }
  // A query that fails on an evaluation error records the error on the model, and every later
  // query of the same session answers it: such a model has no session-independent verdicts.
  for (const std::vector<Outcome>& pool : pools) {
    for (const Outcome& outcome : pool) {
      if (outcome.kind == OutcomeKind::kAnswered && outcome.status == JobStatus::kFailed) {
        queriesInSequence = false;
      }
    }
  }
  std::vector<size_t> forward(queries.size());
  for (size_t i = 0; i < queries.size(); ++i) forward[i] = i;
  const std::vector<size_t> backward(forward.rbegin(), forward.rend());
  if (!queries.empty() && queriesInSequence) {
    for (const SearchConfig& config : reuseConfigs()) {
      runInSequence(parsed, queries, forward, config, pools);
      runAsList(parsed, queries, config, pools);
    }
    runInSequence(parsed, queries, backward,
                  {SearchOrder::kBreadthFirst, Representation::kCompact, Extrapolation::kAutomatic},
                  pools);
    // The other space reductions: none, and the one that drops the stored states a reused
    // exploration must replay. (The extreme one keeps nothing and is never reused; on a model with
    // a cycle its search does not end.)
    for (Reduction reduction : {Reduction::kNone, Reduction::kAggressive}) {
      runInSequence(parsed, queries, forward,
                    {SearchOrder::kBreadthFirst, Representation::kDbm, Extrapolation::kAutomatic,
                     true, reduction},
                    pools);
    }
  }

  std::ostringstream report;
  for (size_t i = 0; i < queries.size(); ++i) {
    ++tally.queries;
    for (const Outcome& outcome : pools[i]) {
      ++tally.runs;
      if (outcome.kind == OutcomeKind::kOverBudget) ++tally.overBudget;
    }
    for (const std::string& line : disagreements(pools[i])) {
      report << "query " << queries[i] << "\n" << line << "\n";
    }
  }
  if (!report.str().empty()) {
    ADD_FAILURE() << "model " << model.name << ": the verdicts disagree\n"
                  << report.str() << "the model:\n"
                  << model.document;
  }
}

// The models with each document once: the queries of a repeated document join the first copy.
std::vector<CorpusModel> distinctDocuments(const std::vector<CorpusModel>& models) {
  std::vector<CorpusModel> distinct;
  for (const CorpusModel& model : models) {
    auto same = std::find_if(distinct.begin(), distinct.end(), [&](const CorpusModel& other) {
      return other.document == model.document;
    });
    if (same == distinct.end()) {
      distinct.push_back(model);
    } else {
      same->queries.insert(same->queries.end(), model.queries.begin(), model.queries.end());
    }
  }
  return distinct;
}

Tally crossCheckAll(const std::vector<CorpusModel>& models) {
  Tally tally;
  for (const CorpusModel& model : distinctDocuments(models)) crossCheck(model, tally);
  std::printf("%d models, %d queries, %d runs, %d stopped at the state budget\n", tally.models,
              tally.queries, tally.runs, tally.overBudget);
  return tally;
}

// A model document of one template per entry, over the given global declarations.
std::string document(const std::string& declarations, const std::vector<std::string>& templates,
                     const std::string& system) {
  std::string text = "<nta><declaration>" + declarations + "</declaration>";
  for (const std::string& each : templates) text += "<template>" + each + "</template>";
  return text + "<system>" + system + "</system></nta>";
}

// Clocks copied into clocks. Each copy must keep the bounds of the clock it is copied into wherever
// that clock is compared: in another process, at the end of a chain of copies, after a copy inside
// a function, or only in the query.
std::vector<CorpusModel> clockCopyModels() {
  const std::string copyXY =
      "<name>A</name><location id='a'><name>l0</name></location>"
      "<location id='b'><name>l1</name></location><init ref='a'/>"
      "<transition><source ref='a'/><target ref='b'/>"
      "<label kind='assignment'>y = x</label></transition>";
  const auto urgentCompare = [](const std::string& clock) {
    return "<name>B</name><location id='a'><name>l0</name><urgent/></location>"
           "<location id='b'><name>l1</name></location><init ref='a'/>"
           "<transition><source ref='a'/><target ref='b'/>"
           "<label kind='guard'>" +
           clock + " &gt; 6</label></transition>";
  };
  const std::string copyInFunction =
      "<name>C</name><location id='a'><name>l0</name></location>"
      "<location id='b'><name>l1</name></location><init ref='a'/>"
      "<transition><source ref='a'/><target ref='b'/>"
      "<label kind='assignment'>copyY()</label></transition>";
  const std::string oneProcess =
      "<name>P</name><location id='a'><name>l0</name><urgent/></location>"
      "<location id='b'><name>l1</name><urgent/></location>"
      "<location id='c'><name>l2</name></location><init ref='a'/>"
      "<transition><source ref='a'/><target ref='b'/>"
      "<label kind='assignment'>y = x</label></transition>"
      "<transition><source ref='b'/><target ref='c'/>"
      "<label kind='guard'>y &gt; 6</label></transition>";
  const std::string copyOnly =
      "<name>P</name><location id='a'><name>l0</name><urgent/></location>"
      "<location id='b'><name>l1</name><urgent/></location><init ref='a'/>"
      "<transition><source ref='a'/><target ref='b'/>"
      "<label kind='assignment'>y = x</label></transition>";
  // x reaches [2, 3] in l0; the copy keeps that interval in urgent l1.
  const std::string delayedCopy =
      "<name>P</name><location id='a'><name>l0</name>"
      "<label kind='invariant'>x &lt;= 3</label></location>"
      "<location id='b'><name>l1</name><urgent/></location>"
      "<location id='c'><name>l2</name></location><init ref='a'/>"
      "<transition><source ref='a'/><target ref='b'/><label kind='guard'>x &gt;= 2</label>"
      "<label kind='assignment'>y = x</label></transition>"
      "<transition><source ref='b'/><target ref='c'/>"
      "<label kind='guard'>y &gt; 3</label></transition>";
  return {
      {"copy compared in another process",
       document("clock x, y;", {copyXY, urgentCompare("y")}, "system A, B;"),
       false,
       {"E<> B.l1", "A[] not B.l1", "E<> y > 0", "E<> A.l1 and x > 0"}},
      {"copy compared later in the same process",
       document("clock x, y;", {oneProcess}, "system P;"),
       false,
       {"E<> P.l2", "E<> y > 6"}},
      {"chain of copies through a function",
       document("clock x, y, z;\nvoid copyY() { z = y; }",
                {copyXY, copyInFunction, urgentCompare("z")}, "system A, C, B;"),
       false,
       {"E<> B.l1", "E<> z > 0", "E<> y > 0"}},
      {"copy compared only by the query",
       document("clock x, y;", {copyOnly}, "system P;"),
       false,
       {"E<> y > 6", "E<> P.l1 and y == 0", "E<> P.l1 and y > 0"}},
      {"copy of a delayed clock",
       document("clock x, y;", {delayedCopy}, "system P;"),
       false,
       {"E<> P.l2", "E<> P.l1 and y >= 3", "E<> P.l1 and y < 2", "sup{P.l1}: y"}},
  };
}

TEST(VerdictCrossCheck, ClockCopies) {
  const std::vector<CorpusModel> models = clockCopyModels();
  const Tally tally = crossCheckAll(models);
  EXPECT_EQ(tally.models, static_cast<int>(models.size()));
}

TEST(VerdictCrossCheck, ModelsOfTheEndToEndTranscripts) {
  const Tally tally = crossCheckAll(corpus_test::endToEndModels());
  EXPECT_GE(tally.models, 4);
}

TEST(VerdictCrossCheck, TypeCheckerAndExampleModels) {
  const Tally tally = crossCheckAll(corpus_test::typeCheckerAndExampleModels());
  EXPECT_GE(tally.models, 2);
}

TEST(VerdictCrossCheck, BenchFamiliesAtSmallSizes) {
  const std::vector<CorpusModel> models = corpus_test::benchModels({2});
  const Tally tally = crossCheckAll(models);
  EXPECT_EQ(tally.models, static_cast<int>(models.size()));
  EXPECT_GE(tally.models, 7);
}

}  // namespace
