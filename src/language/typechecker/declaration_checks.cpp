// The checks of declarations: variables and their initialisers, user functions (with the change and
// dependency sets the rest of the system reads), and the system-level declarations of the global
// block: input/output declarations, progress measures, gantt charts and channel priorities.
//
// Declarations that belong to the whole system (channel priorities, the before and after updates,
// instantiations) may stand among a template's declarations, where the template's own names are
// visible. The compiler builds them once, over the global declarations: no instance's parameters
// or declarations exist there, so a declaration that names one is refused at that name.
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

// Records what every expression of a function body writes, reads, calls and spawns by itself.
class FunctionEffectsVisitor : public ExpressionVisitor {
 public:
  explicit FunctionEffectsVisitor(function_t& definition) : function(definition) {}
  void visitExpression(expression_t expr) override {
    expr.collectOwnWrites(function.changes);
    expr.collectOwnReads(function.depends);
    expr.collectCalls(function.calls);
    if (expr.holdsSpawn()) function.spawns = true;
    std::set<symbol_t> draws;
    expr.collectOwnReads(draws, true);
    if (draws.count(symbol_t()) > 0) function.drawsRandom = true;
  }

 private:
  function_t& function;
};

// Whether a function the definition calls, other than itself, has the flag. The functions called
// were checked before the definition (a function calls only those declared before it, or itself).
bool anyCalleeHas(const function_t& definition, bool function_t::*flag) {
  return std::any_of(
      definition.calls.begin(), definition.calls.end(),
      [&](const function_t* callee) { return callee != &definition && callee->*flag; });
}

void visitTypes(TypeChecker& checker, const frame_t& frame) {
  for (uint32_t i = 0; !frame.empty() && i < frame.getSize(); ++i) {
    checker.checkDeclarationType(frame[int32_t(i)].getType());
  }
}

class TemplateNameFinder {
 public:
  TemplateNameFinder(const std::set<symbol_t>& templateNames, const frame_t& globalFrame)
      : names(templateNames), globals(globalFrame) {}

  // The first identifier of the tree that is one of the names, also in the types of the bound
  // variables and free parameters it reads (their ranges are evaluated with it); empty if none.
  expression_t find(const expression_t& expr) const {
    if (expr.empty()) return {};
    if (expr.getKind() == IDENTIFIER) {
      const symbol_t symbol = expr.getSymbol();
      if (names.count(symbol) > 0) return expr;
      // A global's type can only name globals.
      return symbol.getFrame() == globals ? expression_t() : findInType(symbol.getType());
    }
    for (size_t i = 0; i < expr.getSize(); ++i) {
      const expression_t found = find(expr[uint32_t(i)]);
      if (!found.empty()) return found;
    }
    return {};
  }

  expression_t findInType(const type_t& type) const {
    if (type.empty()) return {};
    const expression_t found = find(type.getExpression());
    if (!found.empty()) return found;
    for (size_t i = 0; i < type.size(); ++i) {
      const expression_t inner = findInType(type[uint32_t(i)]);
      if (!inner.empty()) return inner;
    }
    return {};
  }

 private:
  const std::set<symbol_t>& names;
  const frame_t globals;
};

}  // namespace

void TypeChecker::visitVariable(variable_t& variable) {
  const type_t type = variable.uid.getType();
  checkDeclarationType(type);
  expression_t& init = variable.init;
  static constexpr const char* kRefusal = "$Initialiser_must_be_side-effect_free";
  if (init.empty() || !checkEffectFreeExpression(init, kRefusal)) return;
  // Every initialiser of a declared variable is evaluated when the model is compiled.
  if (!isCompileTimeComputable(init)) {
    writeInitialiserText(init);
    reportError(init, "$Must_be_computable_at_compile_time");
  } else if (init.hasSideEffects()) {
    reportError(init, kRefusal);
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

  // The body runs inside the updates that call it; a call elsewhere is refused where it stands.
  const UpdateCode body(*this);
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
  definition.changesAny =
      !definition.changes.empty() || anyCalleeHas(definition, &function_t::changesAny);
  definition.drawsRandom =
      definition.drawsRandom || anyCalleeHas(definition, &function_t::drawsRandom);
  definition.spawns = definition.spawns || anyCalleeHas(definition, &function_t::spawns);
}

bool TypeChecker::checkChannelReference(const expression_t& channel) {
  static constexpr const char* kRefusal = "$Index_must_be_side-effect_free";
  if (channel.empty()) return true;
  if (!checkEffectFreeExpression(channel, kRefusal)) return false;
  bool ok = true;
  if (!channel.getType().stripArray().is(CHANNEL)) {
    reportError(channel, "$Channel_expected");
    ok = false;
  }
  // Which channel is meant must be fixed when the model is compiled.
  for (expression_t x = channel; !x.empty() && x.getKind() == ARRAY && x.getSize() == 2; x = x[0]) {
    const expression_t& index = x[1];
    if (!isCompileTimeComputable(index)) {
      reportError(index, "$Must_be_computable_at_compile_time");
      ok = false;
    } else if (channel.hasSideEffects()) {
      reportError(index, kRefusal);
      ok = false;
    }
  }
  return ok;
}

void TypeChecker::visitIODecl(iodecl_t& declaration) {
  static constexpr const char* kRefusal = "$Index_must_be_side-effect_free";
  for (const expression_t& parameter : declaration.param) {
    if (parameter.empty() || !checkEffectFreeExpression(parameter, kRefusal)) continue;
    if (!isInteger(parameter)) {
      reportError(parameter, "$Integer_expected");
    } else if (!isCompileTimeComputable(parameter)) {
      reportError(parameter, "$Must_be_computable_at_compile_time");
    } else if (parameter.hasSideEffects()) {
      reportError(parameter, kRefusal);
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
  // The levels are those of the channels of the global channel table.
  const auto check = [this](const expression_t& channel) {
    if (checkChannelReference(channel)) {
      checkSystemWideNames(
          channel, "A channel priority cannot name a parameter or declaration of a template");
    }
  };
  for (chan_priority_t& priority : system->getChanPriorities()) {
    // The word default is an empty expression and needs no check.
    check(priority.head);
    for (const auto& entry : priority.tail) check(entry.second);
  }
}

const std::set<symbol_t>& TypeChecker::templateScopeNames() {
  if (templateNames.has_value()) return *templateNames;
  std::set<symbol_t>& names = templateNames.emplace();
  // A template's frame lists its parameters and then its own declarations.
  const auto collect = [&names](const template_t& templ) {
    const frame_t& frame = templ.frame;
    for (uint32_t i = 0; !frame.empty() && i < frame.getSize(); ++i)
      names.insert(frame[int32_t(i)]);
  };
  for (const template_t& templ : system->getTemplates()) collect(templ);
  for (const template_t* templ : system->getDynamicTemplates()) collect(*templ);
  return names;
}

bool TypeChecker::checkSystemWideNames(const expression_t& expr, const char* message) {
  const expression_t found =
      TemplateNameFinder(templateScopeNames(), system->getGlobalFrame()).find(expr);
  if (!found.empty()) reportError(found, message);
  return found.empty();
}

bool TypeChecker::checkSystemWideNames(const type_t& type, const char* message) {
  const expression_t found =
      TemplateNameFinder(templateScopeNames(), system->getGlobalFrame()).findInType(type);
  if (!found.empty()) reportError(found, message);
  return found.empty();
}

}  // namespace QELT
