// The checks of declarations: variables and their initialisers, user functions (with the change and
// dependency sets the rest of the system reads), and the system-level declarations of the global
// block: input/output declarations, progress measures, gantt charts and channel priorities.
#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "base/debug_stream.h"
#include "language/typechecker/type_checker.h"
#include "language/typechecker/type_predicates.h"

namespace QELT {

namespace {

// The diagnostic line, on the debug stream, for an initialiser that is not computable at compile
// time. A tree without a text form gives no line; the error record is what the user sees.
void writeInitialiserText(const expression_t& init) {
  try {
    base::debugStream() << init.toString() << '\n';
  } catch (const std::runtime_error&) {
  }
}

// Records what every expression of a function body writes, reads and calls by itself.
class FunctionEffectsVisitor : public ExpressionVisitor {
 public:
  explicit FunctionEffectsVisitor(function_t& definition) : function(definition) {}
  void visitExpression(expression_t expr) override {
    expr.collectOwnWrites(function.changes);
    expr.collectOwnReads(function.depends);
    expr.collectCalls(function.calls);
    std::set<symbol_t> draws;
    expr.collectOwnReads(draws, true);
    if (draws.count(symbol_t()) > 0) function.drawsRandom = true;
  }

 private:
  function_t& function;
};

void visitTypes(TypeChecker& checker, const frame_t& frame) {
  for (uint32_t i = 0; !frame.empty() && i < frame.getSize(); ++i) {
    checker.checkDeclarationType(frame[int32_t(i)].getType());
  }
}

}  // namespace

void TypeChecker::visitVariable(variable_t& variable) {
  const type_t type = variable.uid.getType();
  checkDeclarationType(type);
  expression_t& init = variable.init;
  if (init.empty() || !checkExpression(init)) return;
  // Every initialiser of a declared variable is evaluated when the model is compiled.
  if (!isCompileTimeComputable(init)) {
    writeInitialiserText(init);
    reportError(init, "$Must_be_computable_at_compile_time");
  } else if (init.changesAnyVariable()) {
    reportError(init, "$Initialiser_must_be_side-effect_free");
  } else {
    init = checkInitialiser(type, init);
  }
}

void TypeChecker::visitFunction(function_t& definition) {
  const type_t type = definition.uid.getType().strip();
  if (type.empty() || type.size() == 0) return;
  const type_t returnType = type[0];
  checkDeclarationType(returnType);
  if (!returnType.is(VOID_TYPE) && !isValidReturnType(returnType)) {
    reportErrorAtType(system, returnType, "$Invalid_return_type");
  }
  if (!definition.body) return;

  this->function = &definition;
  definition.body->accept(this);
  this->function = nullptr;

  // What the body itself may write and read, less what lives only inside the call: its locals
  // and its parameters, references included. What the functions it calls do is found through
  // their own records when a call is analysed.
  FunctionEffectsVisitor effects(definition);
  definition.body->accept(&effects);
  for (const variable_t& local : definition.variables) {
    definition.changes.erase(local.uid);
    definition.depends.erase(local.uid);
  }
  const frame_t& frame = definition.body->frame;
  const size_t parameters = type.size() - 1;
  for (size_t i = 0; !frame.empty() && i < parameters && i < frame.getSize(); ++i) {
    definition.changes.erase(frame[int32_t(i)]);
    definition.depends.erase(frame[int32_t(i)]);
  }
  // The functions called were checked before this one (a function calls only those declared
  // before it, or itself).
  definition.changesAny =
      !definition.changes.empty() ||
      std::any_of(definition.calls.begin(), definition.calls.end(), [&](const function_t* callee) {
        return callee != &definition && callee->changesAny;
      });
  definition.drawsRandom =
      definition.drawsRandom ||
      std::any_of(definition.calls.begin(), definition.calls.end(), [&](const function_t* callee) {
        return callee != &definition && callee->drawsRandom;
      });
}

void TypeChecker::checkChannelReference(const expression_t& channel) {
  if (channel.empty() || !checkExpression(channel)) return;
  if (!channel.getType().stripArray().is(CHANNEL)) reportError(channel, "$Channel_expected");
  // Which channel is meant must be fixed when the model is compiled.
  for (expression_t x = channel; !x.empty() && x.getKind() == ARRAY && x.getSize() == 2; x = x[0]) {
    const expression_t& index = x[1];
    if (!isCompileTimeComputable(index)) {
      reportError(index, "$Must_be_computable_at_compile_time");
    } else if (channel.changesAnyVariable()) {
      reportError(index, "$Index_must_be_side-effect_free");
    }
  }
}

void TypeChecker::visitIODecl(iodecl_t& declaration) {
  for (const expression_t& parameter : declaration.param) {
    if (parameter.empty() || !checkExpression(parameter)) continue;
    if (!isInteger(parameter)) {
      reportError(parameter, "$Integer_expected");
    } else if (!isCompileTimeComputable(parameter)) {
      reportError(parameter, "$Must_be_computable_at_compile_time");
    } else if (parameter.changesAnyVariable()) {
      reportError(parameter, "$Index_must_be_side-effect_free");
    }
  }

  const bool io = !declaration.inputs.empty() || !declaration.outputs.empty();
  const bool csp = !declaration.csp.empty();
  const bool mixes = (io && csp) || (syncStyle == SYNC_STYLE_IO && csp) ||
                     (syncStyle == SYNC_STYLE_CSP && io) || syncStyle == SYNC_STYLE_MIXED;
  if (mixes) {
    syncStyle = SYNC_STYLE_MIXED;
    system->addError(position_t(), "$CSP_and_IO_synchronisations_cannot_be_mixed");
  } else if (io) {
    syncStyle = SYNC_STYLE_IO;
  } else if (csp) {
    syncStyle = SYNC_STYLE_CSP;
  }
  system->syncStyle = syncStyle;

  // The channels without a mark are compiled like the others, so they get the same checks.
  for (const auto* list : {&declaration.inputs, &declaration.outputs, &declaration.csp}) {
    for (const expression_t& channel : *list) checkChannelReference(channel);
  }
}

void TypeChecker::visitProgressMeasure(progress_t& measure) {
  checkExpression(measure.guard);
  checkExpression(measure.measure);
  // A guard or measure whose typing failed has no integral type and is reported here too.
  if (!measure.guard.empty() && !isIntegral(measure.guard)) {
    reportError(measure.guard, "$Progress_guard_must_evaluate_to_a_boolean");
  }
  if (!measure.measure.empty() && !isIntegral(measure.measure)) {
    reportError(measure.measure, "$Progress_measure_must_evaluate_to_a_value");
  }
}

void TypeChecker::visitGanttChart(gantt_t& chart) {
  visitTypes(*this, chart.parameters);
  for (ganttmap_t& entry : chart.mapping) {
    visitTypes(*this, entry.parameters);
    const expression_t& predicate = entry.predicate;
    if (!predicate.empty()) {
      checkExpression(predicate);
      // Clock constraints may select what a line shows.
      if (!isIntegral(predicate) && !predicate.getType().isConstraint()) {
        reportError(predicate, "$Boolean_expected");
      }
    }
    const expression_t& mapping = entry.mapping;
    if (!mapping.empty()) {
      checkExpression(mapping);
      if (!isIntegral(mapping)) reportError(mapping, "$Integer_expected");
    }
  }
}

void TypeChecker::visitSystemAfter(TimedAutomataSystem*) {
  for (chan_priority_t& priority : system->getChanPriorities()) {
    // The word default is an empty expression and needs no check.
    checkChannelReference(priority.head);
    for (const auto& entry : priority.tail) checkChannelReference(entry.second);
  }
}

}  // namespace QELT
