// The checks of the parts of a timed automaton and of its instantiation: location invariants and
// exponential rates, edges, the arguments of instances and the free parameters of processes.
// Besides reporting, these visits rewrite invariants and record the model-wide facts that the
// compiler and the query builder decide on.
#include "language/typechecker/invariant_analysis.h"
#include "language/typechecker/type_checker.h"
#include "language/typechecker/type_predicates.h"

namespace QELT {

void TypeChecker::reportTypeMisuse(const expression_t& at, const std::string& tail) {
  reportError(at, "$Expression_of_type " + at.getType().toString() + " " + tail);
}

void TypeChecker::followSyncStyle(int32_t direction, const expression_t& at) {
  const int32_t met = direction == 2 ? SYNC_STYLE_CSP : SYNC_STYLE_IO;
  if (syncStyle == SYNC_STYLE_NONE) {
    syncStyle = met;
  } else if (syncStyle != met) {
    // Once mixed, every later synchronisation is reported again.
    syncStyle = SYNC_STYLE_MIXED;
    reportError(at, "$CSP_and_IO_synchronisations_cannot_be_mixed");
  }
}

void TypeChecker::visitState(location_t& location) {
  static constexpr const char* kInvariantRefusal = "$Invariant_must_be_side-effect_free";
  expression_t& invariant = location.invariant;
  if (!invariant.empty() && checkEffectFreeExpression(invariant, kInvariantRefusal)) {
    if (!isInvariantWR(invariant)) {
      reportTypeMisuse(invariant, "$cannot_be_used_as_an_invariant");
    } else if (invariant.hasSideEffects()) {
      reportError(invariant, kInvariantRefusal);
    } else {
      // The location keeps its invariant without the cost-rate equation, whose value becomes the
      // location's cost rate.
      InvariantAnalysis analysis;
      analysis.invariant = expression_t::createConstant(1);
      analysis.analyseInvariant(invariant, false);
      invariant = analysis.invariant;
      location.costRate = analysis.costRate;
      if (analysis.costRateCount > 1) reportError(invariant, "$Only_one_cost_rate_is_allowed");
      if (analysis.hasRate) system->setStopWatch();
      if (analysis.hasStrictBound) system->setStrictInvariants();
    }
  }

  // The rate is read whenever a delay in the location is drawn, as often as a run needs it, so it
  // must not create a process.
  static constexpr const char* kRateRefusal = "An invariant cannot spawn a process";
  const expression_t& rate = location.exponentialRate;
  if (rate.empty() || !checkEffectFreeExpression(rate, kRateRefusal)) return;
  if (rate.spawnsProcess()) reportError(rate, kRateRefusal);
  // A rate may be an integer, a fraction a : b or a double.
  if (!isIntegral(rate) && rate.getKind() != FRACTION && !rate.getType().is(DOUBLE)) {
    reportError(rate, "$Number_expected");
  }
}

void TypeChecker::visitEdge(edge_t& edge) {
  for (uint32_t i = 0; !edge.select.empty() && i < edge.select.getSize(); ++i) {
    checkDeclarationType(edge.select[int32_t(i)].getType());
  }

  static constexpr const char* kGuardRefusal = "$Guard_must_be_side-effect_free";
  const expression_t& guard = edge.guard;
  bool strict = false;
  if (!guard.empty() && checkEffectFreeExpression(guard, kGuardRefusal)) {
    if (!isGuard(guard)) {
      reportTypeMisuse(guard, "$cannot_be_used_as_a_guard");
    } else if (guard.hasSideEffects()) {
      reportError(guard, kGuardRefusal);
    }
    const bool lower = hasStrictLowerBound(guard);
    if (lower && edge.control) system->setStrictLowerBoundOnControllableEdges();
    strict = lower || hasStrictUpperBound(guard);
  }

  static constexpr const char* kSyncRefusal = "$Synchronisation_must_be_side-effect_free";
  const expression_t& sync = edge.sync;
  if (!sync.empty() && checkEffectFreeExpression(sync, kSyncRefusal)) {
    const int32_t direction = sync.getSync();
    const expression_t channel = sync.getSize() > 0 ? sync[0] : expression_t();
    const type_t channelType = channel.empty() ? type_t() : channel.getType();
    if (!channelType.is(CHANNEL)) {
      reportError(channel.empty() ? sync : channel, "$Channel_expected");
    } else if (sync.hasSideEffects()) {
      reportError(sync, kSyncRefusal);
    } else {
      // A guard whose typing failed counts as a clock guard.
      const bool clockGuard = !guard.empty() && !isIntegral(guard);
      const bool urgent = channelType.is(URGENT);
      const bool broadcastReceive = channelType.is(BROADCAST) && direction == 0;
      if (clockGuard && urgent) {
        system->urgentEdgeWithClockGuard = true;
        system->addWarning(sync.getPosition(), "$Clock_guards_are_not_allowed_on_urgent_edges");
      } else if (broadcastReceive && clockGuard) {
        system->clockGuardedBroadcastReceiver() = true;
      }
      if (urgent && strict) {
        system->addWarning(guard.getPosition(),
                           "$Strict_bounds_on_urgent_edges_may_not_make_sense");
      }
    }
    followSyncStyle(direction, sync);
  }

  checkAssignment(edge.assign);

  static constexpr const char* kProbabilityRefusal = "$Probability_must_be_side-effect_free";
  const expression_t& probability = edge.prob;
  if (probability.empty() || !checkEffectFreeExpression(probability, kProbabilityRefusal)) return;
  if (!probability.getType().isProbability()) {
    reportTypeMisuse(probability, "$cannot_be_used_as_a_probability");
  } else if (probability.hasSideEffects()) {
    reportError(probability, kProbabilityRefusal);
  }
}

void TypeChecker::visitInstance(instance_t& instance) {
  // One field per free parameter; a template's parameters are all free.
  const type_t type = instance.uid.empty() ? type_t() : instance.uid.getType();
  const size_t free = type.empty() ? 0 : type.size();
  // A template is its own instance; its parameters are laid out with each of its processes.
  const bool instantiation = instance.templ != nullptr && instance.templ != &instance;
  static constexpr const char* kArgumentRefusal = "$Argument_must_be_side-effect_free";
  static constexpr const char* kTemplateName =
      "An instantiation cannot name a parameter or declaration of a template";
  // An argument that reads a free parameter reads its type too: one report is enough.
  bool freeNamesRefused = false;
  for (size_t i = 0; i < free; ++i) {
    const size_t errors = system->getErrors().size();
    checkDeclarationType(type[uint32_t(i)]);
    if (instantiation && system->getErrors().size() == errors &&
        !checkSystemWideNames(type[uint32_t(i)], kTemplateName)) {
      freeNamesRefused = true;
    }
  }

  const frame_t& parameters = instance.parameters;
  const size_t declared = parameters.empty() ? 0 : parameters.getSize();
  for (size_t i = free; i < free + instance.arguments && i < declared; ++i) {
    const symbol_t& parameter = parameters[int32_t(i)];
    const auto bound = instance.mapping.find(parameter);
    if (bound == instance.mapping.end()) continue;
    const expression_t& argument = bound->second;
    if (argument.empty() || !checkEffectFreeExpression(argument, kArgumentRefusal)) continue;
    if (argument.hasSideEffects()) {
      reportError(argument, kArgumentRefusal);
      continue;
    }
    const type_t parameterType = parameter.getType();
    const bool reference = parameterType.is(REF);
    const bool constant = !parameterType.empty() && parameterType.isConstant();
    // Values are fixed when the model is compiled; a non-constant reference shares one variable.
    const bool acceptable =
        reference && !constant ? isUniqueReference(argument) : isCompileTimeComputable(argument);
    if (acceptable) {
      if (freeNamesRefused || checkSystemWideNames(argument, kTemplateName)) {
        checkParameterCompatible(*this, parameterType, argument);
      }
    } else {
      reportError(argument, "$Incompatible_argument");
    }
  }
}

void TypeChecker::visitProcess(instance_t& process) {
  const frame_t& parameters = process.parameters;
  const size_t declared = parameters.empty() ? 0 : parameters.getSize();
  for (size_t i = 0; i < process.unbound && i < declared; ++i) {
    const symbol_t& parameter = parameters[int32_t(i)];
    const type_t type = parameter.getType();
    // A process set is one process per value of its free parameters, so their types must be
    // finite and known. A plain int carries only the builders' default range, which no model
    // means as a set of processes (it would make 65,535 of them).
    if ((!type.is(SCALAR) && !type.is(RANGE)) || type.is(REF) || isDefaultIntRange(type)) {
      reportErrorAtType(system, type,
                        "$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar");
    }
    if (process.restricted.count(parameter) > 0) {
      reportErrorAtType(system, type,
                        "$Free_process_parameters_must_not_be_used_directly_or_indirectly_in_an_"
                        "array_declaration_or_select_expression");
    }
  }
}

}  // namespace QELT
