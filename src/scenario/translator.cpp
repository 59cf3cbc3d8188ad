/*
 * Supplies the expression builders and naming rules from which an observer is put together. Guards
 * and updates both grow from a constant 1 that means "nothing yet": combineWithCondition and
 * appendUpdate drop it when the first real term arrives. Variables are looked up by name, so they
 * must be declared before a guard or update mentions them. Location numbers follow the current
 * template's state count, and newLocationName records those that locationName later recognises as
 * lmin and lmax.
 */
#include "scenario/translator.h"

#include <stdexcept>

namespace scenario {

using QELT::expression_t;
using QELT::position_t;
using QELT::symbol_t;
using QELT::type_t;

namespace {

bool isConstant(const expression_t& e) { return !e.empty() && e.getKind() == QELT::CONSTANT; }

bool isConstantOne(const expression_t& e) { return isConstant(e) && e.getValue() == 1; }

expression_t boolConstant(bool value, const position_t& position) {
  expression_t c = expression_t::createConstant(value ? 1 : 0, position);
  c.setType(type_t::createPrimitive(QELT::BOOL));
  return c;
}

}  // namespace

// Follows the first child through prefixes, labels, references and typedefs down to a range. An
// empty input or any other kind on the way gives an empty type.
type_t rangeBelowWrappers(type_t type) {
  while (!type.empty() && type.getKind() != QELT::RANGE) {
    const QELT::kind_t kind = type.getKind();
    if (!type.isPrefix() && kind != QELT::LABEL && kind != QELT::REF && kind != QELT::TYPEDEF) {
      return type_t();
    }
    type = type[0];
  }
  return type;
}

Translator::Translator(QELT::TimedAutomataSystem* parsedSystem, CompilationView* compilationView,
                       QELT::instance_t* chartInstance)
    : QELT::SystemBuilder(parsedSystem),
      compilation(compilationView),
      scenarioInstance(chartInstance) {}

Translator::~Translator() = default;

expression_t Translator::identifier(const std::string& name) {
  symbol_t symbol;
  // Every generated name is declared before an expression uses it.
  if (!resolve(name, symbol)) throw std::logic_error("Undeclared observer variable " + name);
  return expression_t::createIdentifier(symbol);
}

// With x and x_o both taken, x becomes x_o_o. Nothing is declared here, so asking again before the
// declaration can return the same name.
void Translator::makeUnique(std::string& name) {
  symbol_t symbol;
  while (resolve(name, symbol)) name += "_o";
}

expression_t Translator::makeEquality(const std::string& name, int32_t value) {
  return expression_t::createBinary(QELT::EQ, identifier(name),
                                    expression_t::createConstant(value));
}

expression_t Translator::combineWithCondition(const expression_t& q, const expression_t& r) {
  // Only a constant 1 is neutral in a conjunction; a constant 0 is kept, since dropping it would
  // turn a false guard into r.
  if (q.empty() || isConstantOne(q)) return r;
  return expression_t::createBinary(QELT::AND, q, r);
}

expression_t Translator::makeInstanceExpression(const expression_t& q, const std::string& name,
                                                int32_t value) {
  return combineWithCondition(q, makeEquality(name, value));
}

expression_t Translator::makeAssignment(const std::string& name, int32_t value) {
  const expression_t id = identifier(name);
  return expression_t::createBinary(QELT::ASSIGN, id, expression_t::createConstant(value), position,
                                    id.getType());
}

expression_t Translator::appendUpdate(const expression_t& q, const expression_t& r) {
  // Any constant is dropped here, not only 1, because evaluating it changes no variable. The comma
  // keeps q's assignments ahead of r.
  if (q.empty() || isConstant(q)) return r;
  return expression_t::createBinary(QELT::COMMA, q, r, position, r.getType());
}

expression_t Translator::appendAssignment(const expression_t& q, const std::string& name,
                                          int32_t value) {
  return appendUpdate(q, makeAssignment(name, value));
}

expression_t Translator::makeFlagTest(const std::string& name, bool positive) {
  const expression_t id = identifier(name);
  return positive ? id : expression_t::createUnary(QELT::NOT, id);
}

expression_t Translator::makeFlagAssignment(const std::string& name, bool value) {
  const expression_t id = identifier(name);
  return expression_t::createBinary(QELT::ASSIGN, id, boolConstant(value, position), position,
                                    id.getType());
}

expression_t Translator::appendFlagAssignment(const expression_t& q, const std::string& name,
                                              bool value) {
  return appendUpdate(q, makeFlagAssignment(name, value));
}

expression_t Translator::resetSourceAndTarget() {
  expression_t update = expression_t::createConstant(1);
  update = appendAssignment(update, names.sourceName, 0);
  return appendAssignment(update, names.targetName, 0);
}

// For a sender numbered 1 and a receiver numbered 2 the result is source == 1 && target == 2: the
// first step replaces the constant, the second adds the conjunction.
expression_t Translator::messageGuard(const QELT::message_t& message) {
  expression_t guard = expression_t::createConstant(1);
  guard =
      makeInstanceExpression(guard, names.sourceName, processNumber(message.src->uid.getName()));
  return makeInstanceExpression(guard, names.targetName, processNumber(message.dst->uid.getName()));
}

int32_t Translator::processNumber(const std::string& name) { return processNumbers[name]; }

// Rewrites the tree in place from its leaves: with id bound to 2, id + 1 becomes 2 + 1. Parameters
// are matched by name, and a matching argument must be computable by the compilation view.
void Translator::substituteArguments(expression_t& expr, const QELT::instance_t& instance) {
  if (expr.empty()) return;
  if (expr.getSize() > 0) {
    for (uint32_t i = 0; i < expr.getSize(); ++i) substituteArguments(expr[i], instance);
    return;
  }
  const symbol_t symbol = expr.getSymbol();
  if (symbol.empty()) return;
  for (const auto& [parameter, argument] : instance.mapping) {
    if (parameter.getName() == symbol.getName()) {
      expr = makeConstant(compilation->evaluate(argument));
      return;
    }
  }
}

bool Translator::isMessageChannel(const expression_t& channel) {
  const symbol_t symbol = channel.getSymbol();
  const bool isArray = !symbol.empty() && symbol.getType().is(QELT::ARRAY);
  for (const QELT::message_t& message : chart().messages) {
    if (message.label.empty()) continue;
    const expression_t labelChannel = message.label[0];
    // An array channel matches by name alone, whatever the index; other channels must agree in
    // their full text.
    if (isArray) {
      const symbol_t labelSymbol = labelChannel.getSymbol();
      if (!labelSymbol.empty() && labelSymbol.getName() == symbol.getName()) return true;
    } else if (channel.toString() == labelChannel.toString()) {
      return true;
    }
  }
  return false;
}

// Only the text of the first operand is compared, so synchronisations that differ elsewhere count
// as the same.
bool Translator::findSync(const std::vector<expression_t>& list, const expression_t& sync) {
  const std::string text = sync[0].toString();
  for (const expression_t& s : list) {
    if (s[0].toString() == text) return true;
  }
  return false;
}

std::string Translator::initialLocationName() const {
  return chart().hasPrechart ? "lpmin" : "lmin";
}

std::string Translator::locationName(int32_t number) const {
  // Zero is tested first because the initial location's name depends on the prechart, not on a
  // recorded number.
  if (number == 0) return initialLocationName();
  if (number == lminId) return "lmin";
  if (number == lmaxId) return "lmax";
  if (number == errId) return "Err";
  return formatNumbered("id", number);
}

// Call this before adding the location: the number is the count of those already present, so with
// four the next is id4. If both flags are set, lmax wins and lminId stays unchanged.
std::pair<std::string, int32_t> Translator::newLocationName(bool isMin, bool isMax) {
  const auto number = static_cast<int32_t>(currentTemplate->states.size());
  if (isMax) {
    lmaxId = number;
    return {"lmax", number};
  }
  if (isMin) {
    lminId = number;
    return {"lmin", number};
  }
  return {formatNumbered("id", number), number};
}

std::string Translator::formatNumbered(const std::string& prefix, int32_t number) {
  return prefix + std::to_string(number);
}

}  // namespace scenario
