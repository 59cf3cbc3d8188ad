/*
 * Turns query text into a list of typed, numbered and classified records, refusing formulas the
 * parsed model cannot support. The parser receives this builder and calls back into it, so each
 * completed formula is taken from the expression stack, typed, checked against the model and only
 * then recorded. The point at which a step throws decides what stays behind: a refusal before the
 * record is stored leaves the list as it was, a later one leaves the record in it.
 */
#include "checker/property_builder.h"

#include <stdexcept>

#include <boost/format.hpp>

#include "language/exceptions.h"
#include "language/parser/parser.h"
#include "model/channel_table.h"

// Searches depth first and stops at the first match, so the predicate is found at any depth: in
// "E[] not deadlock" it lies two levels below the top node. An empty expression holds none.
bool containsDeadlock(const QELT::expression_t& expr) {
  if (expr.empty()) return false;
  if (expr.getKind() == QELT::DEADLOCK) return true;
  for (size_t i = 0; i < expr.getSize(); ++i) {
    if (containsDeadlock(expr[i])) return true;
  }
  return false;
}

PropertyBuilder::PropertyBuilder(QELT::TimedAutomataSystem* parsed)
    : QELT::StatementBuilder(parsed), typeChecker(parsed) {}

void PropertyBuilder::parse(const char* text) {
  // Cleared before parsing, so numbering restarts at 0 and a text that fails to parse leaves no
  // record of an earlier one.
  properties.clear();
  parseResult = QELT::parsePropertyBuffer(text, this);
}

void PropertyBuilder::property() {
  // Copied before the pop takes the entry off the stack.
  QELT::expression_t formula = getExpressions().back();
  popExpressions(1);
  typeChecker.checkProperty(formula);
  // This asks for any error of the model, not just one from this formula, so an error already
  // present also keeps the formula out.
  if (system->hasErrors()) return;
  checkSupported(formula);

  auto record = std::make_unique<Property>();
  record->line = static_cast<int32_t>(system->findPosition(position.start).line);
  // Read before the push, so the number equals the index the record is about to get.
  record->number = static_cast<int32_t>(properties.size());
  record->formula = formula;
  // The reference stays valid after the move, because moving the unique_ptr does not move the
  // Property it points to.
  Property& added = *record;
  properties.push_back(std::move(record));

  // Throws for a form without a kind when the record is already stored; that record then keeps the
  // default kind, so the errors must be looked at before the list.
  added.kind = kindOf(formula.getKind());
  if (needsStatisticalModelChecks(added.kind)) checkStatistical();
  if (system->syncStyle == QELT::SYNC_STYLE_CSP && system->hasPriorityDeclaration()) {
    throw QELT::TypeException("CSP synchronization is not implemented with priorities.");
  }
}

void PropertyBuilder::checkSupported(const QELT::expression_t& formula) const {
  QELT::kind_t top = formula.getKind();
  if (system->hasPriorityDeclaration() || system->clockGuardedBroadcastReceiver()) {
    if (top == QELT::EF_MULT || top == QELT::AG_MULT || top == QELT::SCENARIO ||
        top == QELT::SCENARIO_LEADSTO) {
      throw QELT::TypeException(
          "$Cannot_handle_this_formula_for_models_with_priorities_or_guarded_broadcast_receivers");
    }
    if (containsDeadlock(formula)) {
      throw QELT::TypeException(
          "$Cannot_handle_deadlock_predicate_for_models_with_priorities_or_guarded_broadcast_"
          "receivers");
    }
  }
  // Applies to every model: "E<> deadlock" passes here, "A<> deadlock" does not.
  if (top != QELT::EF && top != QELT::AG && containsDeadlock(formula)) {
    throw QELT::TypeException("$Cannot_handle_this_deadlock_predicate");
  }
}

PropertyKind PropertyBuilder::kindOf(QELT::kind_t topKind) {
  switch (topKind) {
    case QELT::AG: return PropertyKind::kAlways;
    case QELT::EF: return PropertyKind::kReach;
    case QELT::EG: return PropertyKind::kPossiblyAlways;
    case QELT::AF: return PropertyKind::kEventually;
    case QELT::LEADSTO: return PropertyKind::kLeadsTo;
    case QELT::AG_MULT: return PropertyKind::kAlwaysStar;
    case QELT::EF_MULT: return PropertyKind::kReachStar;
    case QELT::PROBA_QUAL_BOX: return PropertyKind::kHypothesisBox;
    case QELT::PROBA_QUAL_DIAMOND: return PropertyKind::kHypothesisDiamond;
    case QELT::PROBA_QUANT_BOX: return PropertyKind::kEstimateBox;
    case QELT::PROBA_QUANT_DIAMOND: return PropertyKind::kEstimateDiamond;
    case QELT::PROBA_COMPARE: return PropertyKind::kCompare;
    case QELT::PROBA_EXPECTED: return PropertyKind::kExpectedValue;
    case QELT::SIMULATE: return PropertyKind::kSimulate;
    case QELT::SIMULATE_REACH: return PropertyKind::kSimulateReach;
    case QELT::SUP_VAR: return PropertyKind::kSup;
    case QELT::INF_VAR: return PropertyKind::kInf;
    case QELT::SCENARIO:
    case QELT::SCENARIO_LEADSTO: return PropertyKind::kScenario;
    case QELT::MITL_FORMULA: return PropertyKind::kMitl;
    default: throw QELT::TypeException("$Invalid_property_type");
  }
}

void PropertyBuilder::checkStatistical() const {
  if (system->hasPriorityDeclaration()) throw QELT::TypeException("Priorities are not supported");
  // A model without channels passes, as the loop has nothing to refuse.
  for (const ChannelRecord& channel : channelTable()) {
    if (!channel.broadcast) throw QELT::TypeException("All channels must be broadcast");
  }
}

void PropertyBuilder::scenario(const char* name) {
  QELT::symbol_t symbol;
  if (!resolve(name, symbol)) {
    // Thrown as a plain runtime_error, not a TypeException; it leaves parse() and reaches the
    // caller instead of joining the model's errors.
    throw std::runtime_error((boost::format("$No_such_scenario: %1%") % name).str());
  }
  if (symbol.getType().getKind() != QELT::LSC_INSTANCE) {
    throw std::runtime_error((boost::format("$Not_a_LSC_template: %1%") % symbol.getName()).str());
  }
}

QELT::variable_t* PropertyBuilder::addVariable(const QELT::type_t&, const std::string&,
                                               const QELT::expression_t&) {
  throw QELT::NotSupportedException("addVariable is not supported");
}

bool PropertyBuilder::addFunction(const QELT::type_t&, const std::string&) {
  throw QELT::NotSupportedException("addFunction is not supported");
}
