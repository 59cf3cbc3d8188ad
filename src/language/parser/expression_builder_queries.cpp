// Forms only queries and dynamic templates use: probability and simulation requests, MITL
// formulas, scenario queries and the property derived from them, and the quantifiers, spawn, exit
// and member access of dynamic templates. The order of the children of each node is what the
// query builder and the checkers read.

#include <boost/format.hpp>
#include <cstring>

#include "language/exceptions.h"
#include "language/parser/expression_builder.h"

namespace QELT {

namespace {

// Auxiliary integer constants of query nodes carry the unset position.
expression_t constant(int32_t value) { return expression_t::createConstant(value); }

// Run bound kinds: 0 steps, 1 time, 2 a clock whose expression lies below the bound.
constexpr int32_t kClockBound = 2;

// Only a clock bound has an expression of its own on the stack, so kind 2 adds one entry to the
// number a request consumes, while kinds 0 and 1 add none.
size_t clockEntries(int32_t boundKind) { return boundKind == kClockBound ? 1 : 0; }

}  // namespace

// The first child of a node with a run bound: the clock `depth` entries from the top, or the kind.
expression_t ExpressionBuilder::boundChild(int32_t boundKind, size_t depth) {
  // The depth is read for a clock bound alone. For steps and time the kind itself becomes the
  // child, so callers can pass the clock's depth without testing the kind first.
  return boundKind == kClockBound ? at(depth) : constant(boundKind);
}

// From the top the stack holds the formula, the bound and, for kind 2, the clock. Any comparison
// other than LE is stored with its probability unchanged. Pr[<=10]([] ok) <= 0.25 becomes a
// PROBA_QUAL_DIAMOND with the children 1, 10, !ok and 0.75.
void ExpressionBuilder::exprProbaQualitative(int32_t boundKind, int32_t pathKind, kind_t comparison,
                                             double probability) {
  // "at most p" is stored as "at least 1 - p" of the negated formula under the other path operator,
  // so every stored qualitative form compares with >=.
  const bool atMost = comparison == LE;
  // The inequality of the two flags swaps the operator just for "at most": BOX with LE gives true
  // != true, hence diamond, and a diamond with LE gives box.
  const bool box = (pathKind == BOX) != atMost;
  const expression_t formula = atMost ? expression_t::createUnary(NOT, at(1), position) : at(1);
  std::vector<expression_t> children = {
      boundChild(boundKind, 3), at(2), formula,
      expression_t::createDouble(atMost ? 1 - probability : probability, position)};
  // The formula and the bound go, plus the clock if there is one. The children were copied out
  // before, since the depths used by at() hold only while the stack is untouched.
  replaceTop(
      2 + clockEntries(boundKind),
      expression_t::createNary(box ? PROBA_QUAL_BOX : PROBA_QUAL_DIAMOND, children, position));
}

// Both forms end with the same four children: kind or clock, left operand, bound, right operand.
// For until the stack holds bound, left, right from the bottom up, so the clock is at depth 4
// instead of 3.
void ExpressionBuilder::exprProbaQuantitative(int32_t boundKind, int32_t pathKind, bool isUntil) {
  std::vector<expression_t> children;
  size_t taken = 2;
  if (isUntil) {
    children = {boundChild(boundKind, 4), at(2), at(3), at(1)};
    taken = 3;
  } else {
    // A path formula without until gets true as its left operand. The constant 1 is retyped to
    // bool so that it counts as a truth value and not as a number.
    expression_t truth = makeConstant(1);
    truth.setType(type_t::createPrimitive(BOOL));
    children = {boundChild(boundKind, 3), truth, at(2), at(1)};
  }
  const kind_t kind = pathKind == BOX ? PROBA_QUANT_BOX : PROBA_QUANT_DIAMOND;
  replaceTop(taken + clockEntries(boundKind), expression_t::createNary(kind, children, position));
}

// The node has eight children, four for each probability: kind or clock, bound, path operator,
// formula. The second request was pushed last, so its entries lie on top of those of the first.
void ExpressionBuilder::exprProbaCompare(int32_t boundKind1, int32_t pathKind1, int32_t boundKind2,
                                         int32_t pathKind2) {
  // A clock in the second request pushes the whole first request one entry deeper. With boundKind2
  // equal to 2 the first formula is at depth 4, its bound at 5 and its clock, if any, at 6.
  const size_t f = clockEntries(boundKind2);
  std::vector<expression_t> children = {
      boundChild(boundKind1, 5 + f), at(4 + f), constant(pathKind1), at(3 + f),
      boundChild(boundKind2, 3),     at(2),     constant(pathKind2), at(1)};
  // Two formulas and two bounds make four entries, and each clock adds one: kinds 1 and 2 consume
  // five, kinds 2 and 2 six.
  replaceTop(4 + f + clockEntries(boundKind1),
             expression_t::createNary(PROBA_COMPARE, children, position));
}

// From the bottom the stack holds the optional clock, the bound, the number of runs and the
// expression. The aggregate is not on the stack and becomes the last child, 0 for min and 1 for
// max.
void ExpressionBuilder::exprProbaExpected(int32_t boundKind, const char* aggregate) {
  const bool isMin = std::strcmp(aggregate, "min") == 0;
  // The name is checked before the stack is changed, so a refused aggregate leaves its operands in
  // place for the caller to deal with.
  if (!isMin && std::strcmp(aggregate, "max") != 0) throw TypeException("min or max expected");
  std::vector<expression_t> children = {boundChild(boundKind, 4), at(3), at(2), at(1),
                                        constant(isMin ? 0 : 1)};
  replaceTop(3 + clockEntries(boundKind),
             expression_t::createNary(PROBA_EXPECTED, children, position));
}

// From the bottom the stack holds the optional clock, the bound, the watched expressions and the
// optional filter. The count passed in must equal the number of expressions pushed, since each
// depth below is computed from it.
void ExpressionBuilder::exprSimulate(int32_t runs, int32_t boundKind, int32_t expressions,
                                     bool hasFilter, int32_t filterNumber) {
  const size_t n = size_t(expressions);
  const size_t g = hasFilter ? 1 : 0;
  std::vector<expression_t> children = {constant(runs), boundChild(boundKind, n + g + 2),
                                        at(n + g + 1)};
  // Counting down from the deepest expression restores the written order. For {x, y} without
  // filter, at(2) is x and at(1) is y; with a filter the loop stops at depth 2, because the filter
  // occupies depth 1.
  for (size_t i = n + g; i > g; --i) children.push_back(at(i));
  if (hasFilter) {
    children.push_back(at(1));
    children.push_back(constant(filterNumber));
  }
  // The run count and the filter number are arguments, not stack entries, so they are left out of
  // the total. {x} with a filter and a time bound consumes three: bound, x and filter.
  replaceTop(n + 1 + g + clockEntries(boundKind),
             expression_t::createNary(hasFilter ? SIMULATE_REACH : SIMULATE, children, position));
}

void ExpressionBuilder::exprMitlFormula() {
  replaceTop(1, expression_t::createUnary(MITL_FORMULA, at(1), position));
}

// The interval sits between the operands as children 1 and 2. It arrives as plain integers, so
// only the two operands leave the stack.
void ExpressionBuilder::exprMitlUntil(int32_t low, int32_t high) {
  std::vector<expression_t> children = {at(2), constant(low), constant(high), at(1)};
  replaceTop(2, expression_t::createNary(MITL_UNTIL, children, position));
}

// The children have the same layout as for until, so the box form can build its node the same way.
void ExpressionBuilder::exprMitlRelease(int32_t low, int32_t high) {
  std::vector<expression_t> children = {at(2), constant(low), constant(high), at(1)};
  replaceTop(2, expression_t::createNary(MITL_RELEASE, children, position));
}

// Eventually is until with a true left operand.
void ExpressionBuilder::exprMitlDiamond(int32_t low, int32_t high) {
  // The operand is wrapped in MITL_ATOM, as exprMitlAtom does for written operands, and has no
  // position because it does not occur in the query text.
  const expression_t truth = expression_t::createUnary(MITL_ATOM, constant(1));
  std::vector<expression_t> children = {truth, constant(low), constant(high), at(1)};
  replaceTop(1, expression_t::createNary(MITL_UNTIL, children, position));
}

// Globally is release with a false left operand.
void ExpressionBuilder::exprMitlBox(int32_t low, int32_t high) {
  // The dual of the diamond case: 0 in place of 1, and only the written operand is taken from the
  // stack.
  const expression_t falsity = expression_t::createUnary(MITL_ATOM, constant(0));
  std::vector<expression_t> children = {falsity, constant(low), constant(high), at(1)};
  replaceTop(1, expression_t::createNary(MITL_RELEASE, children, position));
}

void ExpressionBuilder::exprMitlDisj() {
  replaceTop(2, expression_t::createBinary(MITL_DISJ, at(2), at(1), position));
}

void ExpressionBuilder::exprMitlConj() {
  replaceTop(2, expression_t::createBinary(MITL_CONJ, at(2), at(1), position));
}

void ExpressionBuilder::exprMitlNext() {
  replaceTop(1, expression_t::createUnary(MITL_NEXT, at(1), position));
}

void ExpressionBuilder::exprMitlAtom() {
  replaceTop(1, expression_t::createUnary(MITL_ATOM, at(1), position));
}

void ExpressionBuilder::exprScenario(const char* name) {
  // An unknown name gives an identifier without symbol; the query builder checks scenario names.
  symbol_t symbol;
  // The result is ignored on purpose of the comment above: on failure the symbol stays empty and
  // the node is pushed all the same.
  resolve(name, symbol);
  exprStack.push_back(
      expression_t::createUnary(SCENARIO, expression_t::createIdentifier(symbol), position));
}

// Builds the bool expression "observer is at location". The location is found by its index among
// the members of the observer's type, and -1 means there is no such member.
expression_t ExpressionBuilder::scenarioLocation(const symbol_t& observer, const char* location) {
  const expression_t id = expression_t::createIdentifier(observer);
  const int32_t index = id.getType().findIndexOf(location);
  if (index == -1) {
    throw TypeException(boost::format("$Unknown_identifier: %1%") % location);
  }
  return expression_t::createDot(id, index, position, type_t::createPrimitive(BOOL));
}

// Looks for a process with the same name as the system and returns "lmin leads to lmax" for it.
// The property is returned and not pushed, so the expression stack stays as it was. A missing
// process or location throws.
expression_t ExpressionBuilder::makeScenarioProperty() {
  symbol_t observer;
  if (!resolve(system->name, observer)) {
    throw TypeException(boost::format("$No_such_process: %1%") % system->name);
  }
  const expression_t lmin = scenarioLocation(observer, "lmin");
  const expression_t lmax = scenarioLocation(observer, "lmax");
  return expression_t::createBinary(SCENARIO_LEADSTO, lmin, lmax, position);
}

void ExpressionBuilder::exprSpawn(int32_t n) {
  // The template was pushed first and its n arguments after it, so the copy starts with the
  // template, whose type also becomes the type of the spawn node. At least n + 1 entries must be
  // on the stack.
  std::vector<expression_t> children(exprStack.end() - (n + 1), exprStack.end());
  replaceTop(size_t(n) + 1,
             expression_t::createNary(SPAWN, children, position, children[0].getType()));
}

void ExpressionBuilder::exprExit() { exprStack.push_back(expression_t::createExit(position)); }

void ExpressionBuilder::exprNumOf() {
  replaceTop(
      1, expression_t::createUnary(NUMOF, at(1), position, type_t::createPrimitive(INT, position)));
}

void ExpressionBuilder::exprDynamicProcessExpr() {
  // The member is the deeper entry and the process variable the upper one: for p.m child 0 is m
  // and child 1 is p.
  replaceTop(2, expression_t::createBinary(DYNAMIC_EVAL, at(2), at(1), position,
                                           type_t::createPrimitive(BOOL, position)));
}

// Opens the scope of a quantifier and declares its variable. Each call is paired with
// dynamicQuantifierEnd, which closes the scope even when the template lookup here has thrown.
void ExpressionBuilder::dynamicQuantifierBegin(const char* name, const char* templateName,
                                               const char* form) {
  frame_t scope = openScope();
  // The scope is recorded before the lookup that can throw. Otherwise the end would not recognise
  // it as its own and would leave it open.
  dynamicScopes.push_back(scope);
  scope.addSymbol(name, type_t::createPrimitive(PROCESSVAR, position), nullptr);
  template_t* templ = system->getDynamicTemplate(templateName);
  if (templ == nullptr) {
    throw TypeException(std::string("Unknown template ") + templateName + " used in " + form);
  }
  // Member access finds the members of the template by the variable's name, so nested variables p
  // and q each lead to their own template.
  dynamicFrames[name] = templ->frame;
}

// Takes the template name and the body from the stack and builds the node with variable, template
// and body as children. The node's type depends on the quantifier, not on the body.
void ExpressionBuilder::dynamicQuantifierEnd(kind_t kind, kind_t typeKind) {
  // The front end skips the begin operation when the template name itself is unknown; the end then
  // has no scope of its own to close and the variable stays without symbol.
  const bool opened = !dynamicScopes.empty() && dynamicScopes.back() == innermost();
  // The variable is symbol 0 because the begin operation adds it to a newly opened scope.
  const expression_t variable =
      expression_t::createIdentifier(opened ? innermost()[0] : symbol_t(), position);
  const expression_t node = expression_t::createTernary(
      kind, variable, at(2), at(1), position, type_t::createPrimitive(typeKind, position));
  replaceTop(2, node);
  // Both stacks shrink together. After the inner of two nested quantifiers ends, the outer scope
  // is again the last of dynamicScopes and the innermost frame, which the test for opened relies
  // on.
  if (opened) {
    dynamicScopes.pop_back();
    popFrame();
  }
}

void ExpressionBuilder::exprForAllDynamicBegin(const char* name, const char* templateName) {
  // The last argument is used only in the error text, as in "Unknown template P used in forall".
  dynamicQuantifierBegin(name, templateName, "forall");
}
void ExpressionBuilder::exprExistsAllDynamicBegin(const char* name, const char* templateName) {
  dynamicQuantifierBegin(name, templateName, "exists");
}
void ExpressionBuilder::exprSumDynamicBegin(const char* name, const char* templateName) {
  dynamicQuantifierBegin(name, templateName, "sum");
}
void ExpressionBuilder::exprForeachDynamicBegin(const char* name, const char* templateName) {
  dynamicQuantifierBegin(name, templateName, "foreach");
}
void ExpressionBuilder::exprMITLDynamicForAllBegin(const char* name, const char* templateName) {
  // The MITL forms open the same scope as the plain ones; the difference is in the node kind
  // chosen at the end.
  dynamicQuantifierBegin(name, templateName, "forall");
}
void ExpressionBuilder::exprMITLDynamicExistsBegin(const char* name, const char* templateName) {
  dynamicQuantifierBegin(name, templateName, "exists");
}

void ExpressionBuilder::exprForAllDynamicEnd() { dynamicQuantifierEnd(FORALL_DYNAMIC, BOOL); }
void ExpressionBuilder::exprExistsAllDynamicEnd() { dynamicQuantifierEnd(EXISTS_DYNAMIC, BOOL); }
// A sum is typed double and a foreach int, while the forall and exists forms are bool.
void ExpressionBuilder::exprSumDynamicEnd() { dynamicQuantifierEnd(SUM_DYNAMIC, DOUBLE); }
void ExpressionBuilder::exprForeachDynamicEnd() { dynamicQuantifierEnd(FOREACH_DYNAMIC, INT); }
void ExpressionBuilder::exprMITLDynamicForAllEnd() {
  dynamicQuantifierEnd(MITL_FORALL_DYNAMIC, BOOL);
}
void ExpressionBuilder::exprMITLDynamicExistsEnd() {
  dynamicQuantifierEnd(MITL_EXISTS_DYNAMIC, BOOL);
}

}  // namespace QELT
