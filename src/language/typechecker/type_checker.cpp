// The typing walk shared by every expression kind, and the dispatch to the rules of each family.
#include "language/typechecker/type_checker.h"

namespace QELT {

void reportErrorAt(TimedAutomataSystem* system, const expression_t& expression,
                   const std::string& message) {
  system->addError(expression.getPosition(), message);
}

void reportErrorAtType(TimedAutomataSystem* system, const type_t& type,
                       const std::string& message) {
  system->addError(type.empty() ? position_t() : type.getPosition(), message);
}

TypeChecker::TypeChecker(TimedAutomataSystem* model) : system(model) {
  // The set must be complete before the first check asks it.
  model->accept(compileTimeComputableValues);
  // These two expressions get no other check; they run on every step, whichever processes move.
  const UpdateCode updates(*this);
  for (const expression_t& update : {model->getBeforeUpdate(), model->getAfterUpdate()}) {
    if (checkExpression(update)) {
      checkSystemWideNames(
          update, "A before or after update cannot name a parameter or declaration of a template");
    }
  }
}

bool TypeChecker::visitTemplateBefore(template_t& templ) {
  currentTemplate = &templ;
  return true;
}

void TypeChecker::visitTemplateAfter(template_t&) { currentTemplate = nullptr; }

void TypeChecker::reportError(const expression_t& at, const std::string& message) {
  reportErrorAt(system, at, message);
}

void TypeChecker::reportWarning(const expression_t& at, const std::string& message) {
  system->addWarning(at.getPosition(), message);
}

bool TypeChecker::checkExpression(expression_t expr) {
  if (expr.empty()) return true;

  // Every child is checked, also after one failed, so that independent errors are all recorded; a
  // node over a failed child says nothing more, so one fault gives one message.
  bool childrenOk = true;
  const size_t n = expr.getSize();
  for (size_t i = 0; i < n; ++i) {
    const expression_t& child = expr[uint32_t(i)];
    // A quantifier's body is evaluated once per value, wherever the quantifier stands, so it
    // refuses writes even in an update; outside one it refuses spawns too.
    const bool ok = isQuantifier(expr.getKind()) && i == 1
                        ? checkEffectFreeHere(child, "$Expression_must_be_side-effect_free")
                        : checkExpression(child);
    if (!ok) childrenOk = false;
  }
  if (!childrenOk) return false;

  const Outcome outcome = typeNode(expr);
  switch (outcome.status) {
    case Outcome::Status::Kept: return outcome.kept;
    case Outcome::Status::Failed: return false;
    case Outcome::Status::Typed:
      if (!outcome.type.unknown()) {
        expr.setType(outcome.type);
        return true;
      }
      break;
    case Outcome::Status::NoRule: break;
  }
  reportError(expr, "$Type_error");
  return false;
}

bool TypeChecker::checkEffectFreeExpression(const expression_t& expr, const std::string& refusal) {
  const size_t errors = system->getErrors().size();
  if (checkExpression(expr)) return true;
  if (system->getErrors().size() == errors) reportError(expr, refusal);
  return false;
}

bool TypeChecker::checkEffectFreeHere(const expression_t& expr, const std::string& refusal) {
  return insideUpdate ? checkExpression(expr) : checkEffectFreeExpression(expr, refusal);
}

bool TypeChecker::hasSideEffectsHere(const expression_t& expr) const {
  return insideUpdate ? expr.changesAnyVariable() : expr.hasSideEffects();
}

namespace {

bool isArithmetic(kind_t kind) {
  return (kind >= PLUS && kind <= BIT_RSHIFT) || kind == MIN || kind == MAX ||
         kind == UNARY_MINUS || kind == RATE || kind == FRACTION;
}

bool isLogic(kind_t kind) { return kind == AND || kind == OR || kind == XOR || kind == NOT; }

bool isTemporal(kind_t kind) {
  return (kind >= EF && kind <= UNPRINTED_UNARY_66) || kind == SCENARIO ||
         kind == SCENARIO_LEADSTO || (kind >= MITL_FORMULA && kind <= MITL_ATOM);
}

bool isProbabilityForm(kind_t kind) { return kind >= PROBA_QUAL_BOX && kind <= PROBA_COMPARE; }

// Kinds whose nodes keep the type their builder gave them: leaves, member access, lists,
// synchronisations, the MITL binders over dynamic templates and the kinds that only name a type.
// The other binders over dynamic templates and the member access of a dynamic instance keep theirs
// too, after the checks of typing_dynamic.cpp.
bool keepsBuiltType(kind_t kind) {
  switch (kind) {
    case IDENTIFIER:
    case CONSTANT:
    case LIST:
    case DOT:
    case SYNC:
    case DEADLOCK:
    case UNPRINTED_LEAF_75:
    case UNPRINTED_LEAF_76:
    case MITL_EXISTS_DYNAMIC:
    case MITL_FORALL_DYNAMIC:
    case PROCESSVAR: return true;
    default: return kind >= UNKNOWN && kind <= LSC_INSTANCE;
  }
}

}  // namespace

TypeChecker::Outcome TypeChecker::typeNode(const expression_t& expr) {
  const kind_t kind = expr.getKind();
  if (keepsBuiltType(kind)) return Outcome::keep(true);
  // A malformed node, with fewer operands than its kind has or an empty one, gets no type.
  if (expr.getSize() < size_t(kindInfo(kind).operands)) return Outcome::noRule();
  for (size_t i = 0; i < expr.getSize(); ++i) {
    if (expr[uint32_t(i)].empty()) return Outcome::noRule();
  }
  if (isArithmetic(kind)) return typeArithmetic(expr);
  if (isLogic(kind)) return typeLogic(expr);
  if (isRelational(kind)) return typeComparison(expr);
  if (isMathBuiltin(kind)) return typeMathFunction(expr);
  if (isAssignment(kind)) return typeAssignment(expr);
  if (isIncrement(kind)) return typeIncrement(expr);
  if (isQuantifier(kind)) return typeBinder(expr);
  if (isTemporal(kind)) return typeTemporal(expr);
  if (isProbabilityForm(kind)) return typeProbability(expr);
  switch (kind) {
    case INLINE_IF: return typeInlineIf(expr);
    case COMMA: return typeComma(expr);
    case ARRAY: return typeArrayAccess(expr);
    case FUNCALL: return typeCall(expr);
    case PROBA_EXPECTED: return typeExpectation(expr);
    case SIMULATE:
    case SIMULATE_REACH: return typeSimulation(expr);
    case SUP_VAR:
    case INF_VAR: return typeSupInf(expr);
    case SPAWN: return typeSpawn(expr);
    case EXIT: return typeExit(expr);
    case NUMOF: return typeNumOf(expr);
    case FORALL_DYNAMIC:
    case EXISTS_DYNAMIC:
    case SUM_DYNAMIC:
    case FOREACH_DYNAMIC: return typeDynamicBinder(expr);
    case DYNAMIC_EVAL: return typeDynamicMember(expr);
    default:
      // The refinement, simulation-relation and controller-synthesis kinds have no typing rule.
      return Outcome::noRule();
  }
}

}  // namespace QELT
