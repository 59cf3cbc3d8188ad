#pragma once
// ModelChecker: the counted object that answers questions about one parsed model. It keeps the
// parsed model (not owned: the server owns it and outlives the model checker), its own copy of the
// server's options, the compiled runtime System, the filter registry from which pipelines are
// assembled, the trace store and the text of the last result message.
//
// Construction prepares the search once without a query: the model is compiled, the auxiliary
// clock and variables that the options ask for are added, the extrapolation is chosen and the
// registry configured. A model fault found while compiling (CompileError,
// CannotEvaluateExpression) is not thrown: it becomes an entry of the parsed model's error list at
// the fault's position, and the model checker is left without a System; whoever built it sees the
// errors and discards it.
//
//   ObjectRef<ModelChecker> checker(new ModelChecker(&parsed, options));
//   if (parsed.hasErrors()) ...            // compile errors recorded, no System
//   ObjectRef<System> system = checker->getSystem();
//   auto* stage = checker->getFilterConfiguration().create("transition-filter");

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "checker/abstract_job.h"
#include "checker/filter_configuration.h"
#include "checker/property_builder.h"
#include "checker/statistical_checker.h"
#include "checker/sup_feedback.h"
#include "checker/trace_generation.h"
#include "checker/verifier_options.h"
#include "compiler/compiler.h"
#include "language/system.h"
#include "model/extrapolation_info.h"
#include "model/system.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "pipeline/trace_store.h"
#include "storage/state_order.h"

// Creates the process-wide tables that ModelChecker::reset empties. A process that releases model
// checkers from an exit handler calls it before registering the handler: tables made later would
// be destroyed before the handler runs.
void createProcessWideTables();

class SimpleStop;

// The raw answer of a checker: whether it found what it searched for, and the trace-store numbers
// of the state it found and of the state that closes a loop (-1 when none).
struct CheckResult {
  bool found = false;
  int32_t traceIndex = -1;
  int32_t loopIndex = -1;
};

// A checker's raw answer as far as the exact zone graph shows it.
struct ShownAnswer {
  // The search found what it searched for, shown or not; also when it withdrew a target it reached.
  bool found = false;
  // The reported path is real: its traces may be given.
  bool pathShown = false;
  // The answer is the exact search's: false where it rests on states no exact path was shown to
  // reach.
  bool definite = true;
};

class ModelChecker : public base::Object {
 public:
  ModelChecker(QELT::TimedAutomataSystem* parsedSystem, const VerifierOptions& verifierOptions);
  ~ModelChecker() override;
  ModelChecker(const ModelChecker&) = delete;
  ModelChecker& operator=(const ModelChecker&) = delete;

  // Drops the compiled model: the sup records, the reachability stage, the compiler and the System
  // are released, the process-wide search state, channel table and interned transitions are
  // emptied, the extra clock forgotten and the global state criterion removed. The filter
  // registry, the trace store, the bounds and the options stay.
  virtual void reset();
  // Adapts the registry to the model, the options and the current job; `extrapolation` is the
  // resolved extrapolation. Throws Bug for the automatic one, which is never resolved.
  virtual void configureFilters(Extrapolation extrapolation);
  // Readies the search for the current job (or for none): reuses the previous preparation when
  // nothing it depends on changed, otherwise compiles the model anew and rebuilds everything the
  // search reads. Throws SystemException for option combinations the model or the query cannot
  // serve; after any exception of a full preparation the model checker is reset.
  virtual void prepareSearch(const ExtrapolationInfo& queryBounds, bool allowLu);
  // Runs the checker of the current job's kind; the raw answer of the search.
  virtual CheckResult checkProperty();
  // A copy of the text of the last result message.
  virtual std::string getMessage() const;
  // A fresh query builder over the parsed model.
  virtual ObjectRef<PropertyBuilder> createPropertyBuilder();
  // Rebuilds the job's (formula, compiled expression) pairs, and for sup and inf the records the
  // search updates. Throws SystemException for a query the model cannot serve, Bug for an unknown
  // kind; compilation faults of the model pass through.
  virtual void compileProperty(AbstractJob& job);
  // Composes the observer of the current scenario job's chart into the parsed model, with the
  // step registered by setScenarioComposition (scenario_step.h), and rewrites the job's formula
  // into the leads-to from the observer's "lmin" to its "lmax". The parsed model keeps the
  // observer. Throws SystemException with the first problem the composition recorded in the
  // model's error list; what the composition throws passes through.
  void composeScenario();

  // Runs one job: compiles the query, collects its clock bounds, prepares the search and runs the
  // checker. The outcome is the job's status (and traces) and the result message. Refusals
  // (SystemException, the job's own fail) leave it with the status "running"; a compilation fault
  // of the model or the query is recorded in the model's error list, the status is "failed" and
  // the fault's text is the result message.
  void run(AbstractJob& job);
  // Runs the jobs in order; with the reuse option all are compiled first and share one set of
  // clock bounds. Ends early once a stop was requested.
  void runAll(const std::vector<AbstractJob*>& jobs);
  // Asks the running search to end at its next test.
  void stop();

  // The state the job's searches and traces start from: its start state rebuilt for the current
  // System, or the model's initial state. Taken from the System's pool.
  OwnedState makeSearchStart(const AbstractJob& job) const;
  // The diagnostic path of `trace` from `start`, ending in a state that satisfies `expression`
  // (any state when it is null); none when the trace cannot be replayed from `start` or no final
  // state satisfies the expression.
  ObjectRef<Path> generatePath(SymbolicState& start, ObjectRef<Trace> trace,
                               ObjectRef<Expression> expression);

  // Sets the search properties of a run on a stage. The values point into this model checker and
  // stay valid until the next preparation.
  void publishSearchOptions(pipeline::Connectable& stage);

  // The compiled model; null when compilation failed.
  ObjectRef<System> getSystem() const { return system; }
  FilterConfiguration& getFilterConfiguration() { return filters; }
  QELT::TimedAutomataSystem* getParsedSystem() const { return parsed; }
  const VerifierOptions& getOptions() const { return options; }
  // Whether some update of the model assigns a clock a value other than 0.
  bool hasNonZeroClockAssignments() const { return nonZeroClockAssignments; }
  // Whether the clock bounds of the last full preparation hold difference constraints.
  bool hasClockDifferences() const { return clockDifferences; }
  // Whether the model takes some guards negated: an edge left out because one of a higher priority
  // is enabled, a broadcast receiver left out because its clock guard fails. Lower and upper
  // bounds kept apart then drop constraints that a negated guard reads the other way.
  bool guardsMayBeNegated() const;
  const ExtrapolationInfo& getBounds() const { return bounds; }
  const ObjectRef<TraceStore>& getTraceStore() const { return traceStore; }
  pipeline::Filter<Successor, Successor>* getReachabilityFilter() const {
    return reachabilityFilter.get();
  }
  // The kind of the job of the last full preparation that a later job may reuse; none without one.
  std::optional<PropertyKind> getLastKind() const { return lastKind; }
  // The sup or inf records of the last such query, one per listed expression; null otherwise.
  const SupFeedbackEntry* getSupFeedback() const { return supFeedback.get(); }

 protected:
  // The job being run, or null; not owned.
  AbstractJob* job = nullptr;

 private:
  // Compiles the parsed model into a new System; model faults are recorded in its error list.
  void compileModel();
  void execute(AbstractJob& job, const ExtrapolationInfo& queryBounds);
  void executePrepared(AbstractJob& job, const ExtrapolationInfo& queryBounds);
  void checkSupport(const AbstractJob& job) const;
  void compileBoundList(AbstractJob& job, const QELT::expression_t& list);
  CheckResult checkReachability(bool sup);
  CheckResult checkLiveness();
  CheckResult checkLeadsTo();
  // Runs a search that answers with a pair of trace numbers ("E[]", "A<>", leads-to) from the
  // job's start; `givePredicate` hands it the job's first expression.
  CheckResult runLivenessSearch(pipeline::Filter<Successor, std::pair<int, int>>& search,
                                bool givePredicate);
  CheckResult checkRobust();
  // Every symbolic answer under the over-approximating representation with traces, and every
  // robust answer with traces, counts only as far as an exact replay of what the search reported
  // shows it (answer_judgement.cpp); elsewhere the raw answer stands. `approximate`: the
  // extrapolation is inexact, so that no answer is definite nor has a trace anyway.
  ShownAnswer judgeAnswer(const CheckResult& result, bool approximate);
  // Whether the exact replay of the reported path shows the answer: its end where the query holds,
  // for sup and inf the bounds the search reached, for liveness the end the search reported.
  bool reportedAnswerShown(const CheckResult& result);
  bool reachedStateShown(const CheckResult& result);
  bool boundsShown(const CheckResult& result);
  // `reached` is the predicate that ends the reachability part of a leads-to path (null for "E[]"
  // and "A<>"), `kept` the predicate the liveness part keeps.
  bool livenessPathIsReal(const CheckResult& result, Expression* reached, Expression* kept);
  // The statistical kinds (statistical_dispatch.cpp).
  struct StatisticalRun;
  void publishEstimationProperties(StatisticalChecker& checker, StatisticalRun& values);
  CheckResult checkProbability();
  CheckResult checkExpectation();
  CheckResult checkProbabilityComparison();
  CheckResult checkSimulation();
  CheckResult checkMitl();
  CheckResult runStatisticalChecker(StatisticalChecker& checker, SimpleStop& stop);
  // The concrete state an experiment starts from: the model's initial state, or for a simulation
  // the job's start state rebuilt for the current System with one clock valuation of its zone.
  // Throws SystemException "State does not satisfy invariant" when that valuation lies outside
  // the invariants of the start state's locations, where no run can start.
  std::unique_ptr<ConcreteState> makeConcreteStart() const;
  void compileStatistical(AbstractJob& job, const ObjectRef<Expression>& deadlock);
  void compileRunBound(AbstractJob& job, const QELT::expression_t& kind,
                       const QELT::expression_t& value);
  void compileComparison(AbstractJob& job, const ObjectRef<Expression>& deadlock);
  void compileSimulation(AbstractJob& job, const ObjectRef<Expression>& deadlock);
  void recordModelFault(const QELT::position_t& position, const char* message);
  // Records the fault, fails the job and makes the fault's text the result message.
  void failOnModelFault(AbstractJob& runJob, const QELT::position_t& position, const char* text);
  bool canReusePreparation(const ExtrapolationInfo& queryBounds, bool allowLu) const;
  void prepareFully(const ExtrapolationInfo& queryBounds, bool allowLu);
  void addSearchAuxiliaries();
  // The optimality criterion the search measures its traces by.
  TraceOptimisation searchCriterion() const;
  void installCostFunctions();
  // The query's bounds as the stages take them: raised for the clocks copied into compared ones.
  ExtrapolationInfo withCopiedBounds(const ExtrapolationInfo& queryBounds) const;
  void collectBounds(const ExtrapolationInfo& queryBounds);
  Extrapolation chooseExtrapolation() const;
  void refuseUnboundedFastestTrace() const;
  void createTraceStore();
  void createReachabilityFilter();

  QELT::TimedAutomataSystem* parsed;
  ObjectRef<Compiler> compiler;
  ObjectRef<System> system;
  bool nonZeroClockAssignments = false;
  bool clockDifferences = false;
  bool allowLuExtrapolation = false;
  StateFunction infCost = nullptr;
  StateFunction supCost = nullptr;
  StateFunction pruningCost = nullptr;
  StateFunction criterionCost = nullptr;
  FilterConfiguration filters;
  std::unique_ptr<SupFeedbackEntry[]> supFeedback;
  std::string message;
  std::unique_ptr<pipeline::Filter<Successor, Successor>> reachabilityFilter;
  std::optional<PropertyKind> lastKind;
  ExtrapolationInfo bounds;
  bool stopRequested = false;
  // The last search reached a target that it withdrew as spurious (an over-approximation), whose
  // zone may also have held real targets: it cannot show that nothing is reachable.
  bool targetWithdrawn = false;
  // Where the liveness part of the path that the last leads-to search reported starts: a trace
  // number, -1 for none.
  int32_t livenessStart = -1;
  // The last statistical experiment ended before its statistics decided (a model-sanity report or
  // a Zeno run): its verdict is no answer.
  bool experimentCutShort = false;
  // The checker stage that is running, or null between runs.
  pipeline::Connectable* currentChecker = nullptr;
  VerifierOptions options;
  ObjectRef<TraceStore> traceStore;
  // The values that publishSearchOptions hands out by address.
  struct PublishedValues {
    bool reduce = false;
    bool reuse = false;
    bool silent = true;
    bool reuseKeys = false;
    bool extrapolateLu = false;
    bool usePolyhedra = false;
    uint32_t passedSize = 0;
    int32_t spaceOpt = 0;
  } published;
};
