// Search preparation: everything a model checker readies before a search, and the properties it
// publishes on the search stages.
#include "checker/model_checker.h"

#include <memory>
#include <optional>
#include <utility>

#include "checker/list_factories.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/variable.h"
#include "pipeline/property_keys.h"
#include "storage/css.h"
#include "zones/fed.h"

namespace {

constexpr int32_t kNoCost = 1073741823;

// The variables the cost functions read, found again by every full preparation.
Variable* depthVariable = nullptr;
Variable* distVariable = nullptr;

bool holdsDifferences(const ExtrapolationInfo& info) { return !info.getDifferences().empty(); }

ExtrapolationInfo modelBounds(System& system) {
  ExtrapolationInfo info;
  system.accept(info);
  return info;
}

// The smallest lower bound of the special clock over the zones of the state.
int32_t fastestTraceCost(SymbolicState* state) {
  const int32_t clock = excludedClock();
  int32_t best = kNoCost;
  for (const dbm::MemberNode* m = state->zone.first(); m != nullptr; m = m->next) {
    const int32_t lower = -(m->dbm(0, static_cast<uint32_t>(clock)) >> 1);
    if (lower < best) best = lower;
  }
  return best;
}

int32_t depthCost(SymbolicState* state) { return depthVariable->evaluate(*state); }

int32_t distancePriority(SymbolicState* state) { return distVariable->evaluate(*state); }

}  // namespace

void ModelChecker::prepareSearch(const ExtrapolationInfo& queryBounds, bool allowLu) {
  if (canReusePreparation(queryBounds, allowLu)) return;
  try {
    prepareFully(queryBounds, allowLu);
  } catch (...) {
    reset();
    throw;
  }
}

bool ModelChecker::canReusePreparation(const ExtrapolationInfo& queryBounds, bool allowLu) const {
  if (system.get() == nullptr || job == nullptr || !isReusableSearchKind(job->kind)) return false;
  if (!lastKind.has_value() || !isReusableSearchKind(*lastKind)) return false;
  if (holdsDifferences(modelBounds(*system)) || holdsDifferences(queryBounds)) return false;
  if (clockDifferences || job->startState != nullptr) return false;
  // Once a delay stopped clocks, every target found in the stored zones is only a maybe, where a
  // fresh search that meets its target before its first stopped delay answers for certain.
  if (system->stopwatchUsed) return false;
  // Under the extreme reduction the search keeps no state but the initial one: there is nothing to
  // reuse, and replaying what it dropped would be the whole search again without a passed list.
  if (options.reduction == Reduction::kExtreme) return false;
  return withCopiedBounds(queryBounds) == bounds && infCost == nullptr && supCost == nullptr &&
         pruningCost == nullptr && criterionCost == nullptr &&
         options.representation != Representation::kUnderApproximation && options.reuse &&
         allowLu == allowLuExtrapolation;
}

void ModelChecker::prepareFully(const ExtrapolationInfo& queryBounds, bool allowLu) {
  lastKind = job != nullptr ? std::optional(job->kind) : std::nullopt;
  const bool scenario = job != nullptr && job->kind == PropertyKind::kScenario;
  // The composition reads the compilation that reset is about to drop.
  if (scenario) composeScenario();
  reset();
  compiler = ObjectRef<Compiler>(new Compiler(parsed));
  system = compiler->compile();
  if (scenario) compileProperty(*job);
  addSearchAuxiliaries();
  system->finalizeProcesses();
  allowLuExtrapolation = allowLu;
  system->simultaneousAssignment = options.modest;
  nonZeroClockAssignments = compiler->hasNonZeroClockAssignments();
  installCostFunctions();
  collectBounds(queryBounds);
  configureFilters(chooseExtrapolation());
  depthVariable = system->findVariable("#depth");
  distVariable = system->findVariable("#dist");
  setSearchContext(options, system);
  createTraceStore();
  // A statistical query runs concrete simulations and never searches the symbolic state space:
  // its preparation builds no search stage and so no state store.
  if (job == nullptr || !answeredBySimulation(job->kind)) createReachabilityFilter();
}

// The clock or variables that the trace criterion and the search order need.
void ModelChecker::addSearchAuxiliaries() {
  switch (options.searchOrder) {
    case SearchOrder::kBreadthFirst:
    case SearchOrder::kDepthFirst:
    case SearchOrder::kRandomDepthFirst:
      if (options.traceKind != TraceKind::kOptimised) {
        options.traceOptimisation = TraceOptimisation::kNone;
      }
      break;
    case SearchOrder::kByCriterion:
    case SearchOrder::kDepthFirstByCost:
      if (options.traceOptimisation == TraceOptimisation::kNone) {
        throw SystemException(
            "$Cannot_use_search_order_based_on_an_optimality_criterion_without_an_optimality_"
            "criterion");
      }
      break;
    case SearchOrder::kByDistance: system->addDistVariable(); break;
    default: break;
  }
  if (searchCriterion() == TraceOptimisation::kFastest) {
    // The extra clock is left out of every state the client sees.
    setExcludedClock(static_cast<int32_t>(system->clockCount()));
    system->addClock("#tau", false, 0.0);
  } else if (searchCriterion() == TraceOptimisation::kShortest) {
    system->addDepthVariable();
  }
}

TraceOptimisation ModelChecker::searchCriterion() const {
  // The robust search stops at the first target it meets and measures no trace. The clock of
  // fastest traces would only hinder it: never reset, and kept exact to the end of its range, it
  // keeps every cycle's replay with drift from settling, one time unit per round.
  const bool robust = job != nullptr && (job->kind == PropertyKind::kAlwaysStar ||
                                         job->kind == PropertyKind::kReachStar);
  if (robust && options.traceOptimisation == TraceOptimisation::kFastest) {
    return TraceOptimisation::kNone;
  }
  return options.traceOptimisation;
}

void ModelChecker::installCostFunctions() {
  infCost = supCost = pruningCost = criterionCost = nullptr;
  setStateCriterion(nullptr);
  if (searchCriterion() == TraceOptimisation::kFastest) {
    infCost = pruningCost = fastestTraceCost;
  } else if (searchCriterion() == TraceOptimisation::kShortest) {
    infCost = supCost = pruningCost = criterionCost = depthCost;
    setStateCriterion([](SymbolicState& state) { return depthCost(&state); });
  }
}

ExtrapolationInfo ModelChecker::withCopiedBounds(const ExtrapolationInfo& queryBounds) const {
  ExtrapolationInfo closed = queryBounds;
  system->closeOverClockCopies(closed);
  return closed;
}

void ModelChecker::collectBounds(const ExtrapolationInfo& queryBounds) {
  // A clock the query compares hands its bounds on to every clock copied into it, as the model's
  // own comparisons do (the stages merge these bounds into every location's).
  bounds = withCopiedBounds(queryBounds);
  if (searchCriterion() == TraceOptimisation::kFastest) {
    bounds.raiseUpperBound(static_cast<uint32_t>(excludedClock()), ExtrapolationInfo::kInfinity);
  }
  ExtrapolationInfo withModel = bounds;
  if (!system->usesFloatingPoint && !system->hasFloatingPointInvariants) {
    system->accept(withModel);
  }
  clockDifferences = holdsDifferences(withModel);
}

// The extrapolation for the options and the model: never the automatic one.
Extrapolation ModelChecker::chooseExtrapolation() const {
  if (clockDifferences) {
    if (searchCriterion() == TraceOptimisation::kFastest ||
        searchCriterion() == TraceOptimisation::kSlowest) {
      throw SystemException(
          "$Cannot_find_slowest_or_fastest_trace_for_models_with_difference_constraints");
    }
    return options.extrapolation != Extrapolation::kAutomatic ? options.extrapolation
                                                              : Extrapolation::kDifference;
  }
  if (options.extrapolation != Extrapolation::kAutomatic) {
    refuseUnboundedFastestTrace();
    return options.extrapolation;
  }
  const bool jobNeedsLocal =
      job != nullptr && (prefersLocalExtrapolation(job->kind) || containsDeadlock(job->formula));
  const bool modelNeedsLocal = guardsMayBeNegated() || system->hasClockCopies;
  return jobNeedsLocal || modelNeedsLocal ? Extrapolation::kLocal : Extrapolation::kLowerUpper;
}

bool ModelChecker::guardsMayBeNegated() const {
  return system->hasPriorities || system->hasBroadcastReceiveClockGuards;
}

// No extrapolation, and the difference extrapolation, never widen the clock that a fastest trace
// adds: it is never reset, so the zone graph of a search grows without end. Simulations, and the
// preparation without a query, explore no zone graph.
void ModelChecker::refuseUnboundedFastestTrace() const {
  if (searchCriterion() != TraceOptimisation::kFastest || job == nullptr ||
      answeredBySimulation(job->kind)) {
    return;
  }
  if (options.extrapolation == Extrapolation::kNone ||
      options.extrapolation == Extrapolation::kDifference) {
    throw SystemException("$Cannot_find_fastest_trace_with_extrapolation_none_or_difference");
  }
}

void ModelChecker::createTraceStore() {
  // Bit-state hashing keeps no trace numbers with its states: a store would link each state to
  // whatever number its pooled state held before, so that representation gets no traces.
  if (options.traceKind != TraceKind::kNone &&
      options.representation != Representation::kUnderApproximation) {
    traceStore = ObjectRef<TraceStore>(new MemoryTraceStore);
  } else {
    traceStore.reset();
  }
}

void ModelChecker::createReachabilityFilter() {
  auto filter = pipeline::stageAs<pipeline::Filter<Successor, Successor>>(
      filters.create("reachability-filter"));
  if (filter == nullptr) return;
  reachabilityFilter = std::move(filter);
  publishSearchOptions(*reachabilityFilter);
}

void ModelChecker::publishSearchOptions(pipeline::Connectable& stage) {
  published.reduce = options.representation == Representation::kCompact;
  published.reuse = options.reuse;
  published.silent = !options.progress;
  published.reuseKeys = options.searchOrder == SearchOrder::kBreadthFirst;
  published.passedSize = options.hashSizeExponent;
  published.spaceOpt = static_cast<int32_t>(options.reduction);
  published.extrapolateLu = options.extrapolation == Extrapolation::kAutomatic
                                ? allowLuExtrapolation
                                : options.extrapolation == Extrapolation::kLowerUpper;
  published.usePolyhedra = options.polyhedra;
  // The stages that store states keep their own reference to the state set; unused, it goes.
  ObjectRef<CSS> stateSet(new CSS(*system, options.representation == Representation::kCompact));
  stage.setProperty(pipeline::kPropertyReduce, &published.reduce);
  stage.setProperty(pipeline::kPropertyColorStateSet, stateSet.get());
  stage.setProperty(pipeline::kPropertyReuse, &published.reuse);
  stage.setProperty(pipeline::kPropertySystem, system.get());
  stage.setProperty(pipeline::kPropertyTraceStore, traceStore.get());
  stage.setProperty(pipeline::kPropertyExpressionInfo, &bounds);
  stage.setProperty(pipeline::kPropertySilent, &published.silent);
  stage.setProperty(pipeline::kPropertyReuseKeys, &published.reuseKeys);
  stage.setProperty(pipeline::kPropertyPruning, pruningCost);
  stage.setProperty(pipeline::kPropertyInfCost, infCost);
  stage.setProperty(pipeline::kPropertySupCost, supCost);
  stage.setProperty(pipeline::kPropertyPassedSize, &published.passedSize);
  stage.setProperty(pipeline::kPropertySpaceOpt, &published.spaceOpt);
  stage.setProperty(pipeline::kPropertyScalarsetInfo, &compiler->getScalarsetInfo());
  stage.setProperty(pipeline::kPropertyExtrapolateLu, &published.extrapolateLu);
  stage.setProperty(pipeline::kPropertyUsePolyhedra, &published.usePolyhedra);
  if (options.searchOrder == SearchOrder::kByCriterion) {
    stage.setProperty(pipeline::kPropertyPriorityFunction, pruningCost);
  } else if (options.searchOrder == SearchOrder::kByDistance) {
    stage.setProperty(pipeline::kPropertyTargetOrder, nullptr);
    stage.setProperty(pipeline::kPropertyPriorityFunction, distancePriority);
  }
}
