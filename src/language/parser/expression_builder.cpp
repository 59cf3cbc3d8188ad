/*
 * Holds the groundwork the other expression operations stand on: reports forwarded to the system
 * with the current range, name lookup through the scope stack, and controlled changes to the
 * expression stack. An operation reads its operands, builds a node and hands it to replaceTop,
 * which pops the operands and lets pushResult check the depth before storing the node.
 */
#include "language/parser/expression_builder.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "base/large_stack.h"
#include "language/exceptions.h"

namespace QELT {

void popExpressions(std::vector<expression_t>& stack, size_t n) {
  // A larger n would wrap the unsigned subtraction below into a huge size.
  assert(n <= stack.size());
  stack.resize(stack.size() - n);
}

ExpressionBuilder::ExpressionBuilder(TimedAutomataSystem* model) : system(model) {
  frames.push_back(model->getGlobalFrame());
}

void ExpressionBuilder::addPosition(uint32_t lineStart, uint32_t offset, uint32_t line,
                                    const std::string& path) {
  system->addPosition(lineStart, offset, line, path);
}

void ExpressionBuilder::handleError(const std::string& message) {
  system->addError(position, message);
}

void ExpressionBuilder::handleWarning(const std::string& message) {
  system->addWarning(position, message);
}

bool ExpressionBuilder::isType(const char* name) {
  symbol_t symbol;
  // The node's own kind: a symbol typed by a wrapper around a type name is not a type name.
  return resolve(name, symbol) && symbol.getType().getKind() == TYPEDEF;
}

bool ExpressionBuilder::isPropertyBuilder() { return false; }

bool ExpressionBuilder::resolve(const std::string& name, symbol_t& symbol) {
  return innermost().resolve(name, symbol);
}

void ExpressionBuilder::pushFrame(frame_t frame) { frames.push_back(frame); }

void ExpressionBuilder::popFrame() {
  // Keeping the last frame means innermost() has an entry to return even after an unmatched pop.
  if (frames.size() > 1) frames.pop_back();
}

expression_t ExpressionBuilder::makeConstant(int32_t value) {
  return expression_t::createConstant(value, position);
}

type_t ExpressionBuilder::applyPrefix(int32_t prefix, const type_t& type) {
  switch (prefix) {
    case PREFIX_CONST: return type_t::createPrefix(type, CONSTANT, position);
    case PREFIX_URGENT: return type_t::createPrefix(type, URGENT, position);
    case PREFIX_BROADCAST: return type_t::createPrefix(type, BROADCAST, position);
    case PREFIX_URGENT_BROADCAST:
      // URGENT is applied first, so BROADCAST ends up as the outer node.
      return type_t::createPrefix(type_t::createPrefix(type, URGENT, position), BROADCAST,
                                  position);
    case PREFIX_META: return type_t::createPrefix(type, META, position);
    default:
      // Codes combining const with urgent or broadcast are not a prefix the language has.
      return type;
  }
}

void ExpressionBuilder::replaceTop(size_t k, const expression_t& e) {
  // Pops before pushing, so `e` must not refer to one of the k entries being removed.
  QELT::popExpressions(exprStack, k);
  pushResult(e);
}

uint32_t expressionDepthBound() {
  // An 8 MiB stack gives 8388608 / 4096 = 2048 levels; the full 250000 needs 1024000000 bytes.
  const std::size_t levels = base::currentStackBytes() / kStackBytesPerExpressionLevel;
  return static_cast<uint32_t>(std::min<std::size_t>(kMaxExpressionDepth, levels));
}

void ExpressionBuilder::pushResult(const expression_t& e) {
  const uint32_t bound = expressionDepthBound();
  if (e.getDepth() <= bound) {
    exprStack.push_back(e);
    return;
  }
  exprStack.push_back(makeConstant(0));
  throw TypeException("Expression nested more than " + std::to_string(bound) + " levels deep");
}

type_t ExpressionBuilder::popType() {
  assert(!typeStack.empty());
  type_t t = typeStack.back();
  typeStack.pop_back();
  return t;
}

frame_t ExpressionBuilder::openScope() {
  frame_t frame = frame_t::createFrame(innermost());
  // The pushed entry and the returned handle must denote the same frame: exprForAllBegin adds its
  // variable through the handle, and quantifierEnd reads it from the stack.
  pushFrame(frame);
  return frame;
}

}  // namespace QELT
