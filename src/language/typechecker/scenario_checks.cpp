// The checks of scenario-chart elements. Only the labels are examined: a message names a channel, a
// condition is a guard, an update is an assignment, and none of the three may change a variable
// except the update. Messages take no part in the synchronisation style of the model.
#include "language/typechecker/type_checker.h"
#include "language/typechecker/type_predicates.h"

namespace QELT {

void TypeChecker::visitInstanceLine(instanceLine_t&) {}

void TypeChecker::visitMessage(message_t& message) {
  static constexpr const char* kRefusal = "$Message_must_be_side-effect_free";
  const expression_t& label = message.label;
  if (label.empty() || !checkEffectFreeExpression(label, kRefusal)) return;
  const expression_t channel = label.getSize() > 0 ? label[0] : expression_t();
  if (!channel.empty() && channel.getType().is(CHANNEL)) {
    if (label.hasSideEffects()) reportError(label, kRefusal);
  } else {
    reportError(channel.empty() ? label : channel, "$Channel_expected");
  }
}

void TypeChecker::visitCondition(condition_t& condition) {
  static constexpr const char* kRefusal = "$Condition_must_be_side-effect_free";
  const expression_t& label = condition.label;
  if (label.empty() || !checkEffectFreeExpression(label, kRefusal)) return;
  if (!isGuard(label)) {
    reportTypeMisuse(label, "$cannot_be_used_as_a_condition");
  } else if (label.hasSideEffects()) {
    reportError(label, kRefusal);
  }
}

void TypeChecker::visitUpdate(update_t& update) { checkAssignment(update.label); }

}  // namespace QELT
