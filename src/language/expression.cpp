/*
 * Implements a shared, reference-counted expression tree. Factories allocate a record, fill in its
 * value, symbol, type and children, and return a handle; a record keeps its own depth, computed
 * from the depths its children already hold. Queries such as getSize, getSymbol, usesFP and equal
 * read the record and recurse through the children. The copying methods differ in how much they
 * share: clone, cloneTo and the symbol-for-symbol subst rebuild the whole tree, while copyNode and
 * the symbol-for-expression subst reuse child nodes. Code that changes a children vector must call
 * updateDepth afterwards, because ancestors trust the stored number.
 */
#include "language/expression.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "language/declarations.h"

namespace QELT {

// The count starts at 1, which stands for the handle that creates the record. It is a plain
// integer, so handles to one node must not be copied or dropped from two threads at once.
struct expression_t::Record {
  int32_t count = 1;
  position_t position;
  kind_t kind;
  // The integer view and the floating view are kept apart so that two double constants compare by
  // their whole value, not by the bits they happen to share with an integer.
  int32_t value = 0;
  double doubleValue = 0;
  symbol_t symbol;
  type_t type;
  std::vector<expression_t> children;
  uint32_t depth = 1;

  Record(kind_t k, const position_t& p) : position(p), kind(k) {}
};

expression_t::expression_t(kind_t kind, const position_t& position)
    : handle(new Record(kind, position)) {}

void expression_t::Counting::retain(Record* record) noexcept { ++record->count; }

// Deleting a record destroys its child handles, which release their own nodes in turn, so an
// unshared tree is freed recursively down to its leaves. A child still held elsewhere survives
// with a lower count.
void expression_t::Counting::release(Record* record) noexcept {
  if (--record->count == 0) delete record;
}

expression_t expression_t::withChildren(kind_t kind, position_t position, const type_t& type,
                                        std::vector<expression_t> children) {
  expression_t e(kind, position);
  e.handle->type = type;
  e.handle->children = std::move(children);
  e.updateDepth();
  return e;
}

// Looks one level down only, so the children's depths must already be right. A leaf finds no child
// and gets 0 + 1 = 1; x + 1 has two children of depth 1 and gets 2. An empty child counts as 0.
void expression_t::updateDepth() {
  uint32_t deepest = 0;
  for (const expression_t& child : handle->children) deepest = std::max(deepest, child.getDepth());
  handle->depth = deepest + 1;
}

uint32_t expression_t::getDepth() const { return handle.empty() ? 0 : handle->depth; }

expression_t expression_t::createConstant(int32_t value, position_t position) {
  expression_t e(CONSTANT, position);
  e.handle->value = value;
  e.handle->type = type_t::createPrimitive(INT);
  return e;
}

// The integer field stays 0, so getValue on this node gives 0 whatever the double is; the number
// has to be read with getDoubleValue.
expression_t expression_t::createDouble(double value, position_t position) {
  expression_t e(CONSTANT, position);
  e.handle->doubleValue = value;
  e.handle->type = type_t::createPrimitive(DOUBLE);
  return e;
}

expression_t expression_t::createIdentifier(const symbol_t& symbol, position_t position) {
  expression_t e(IDENTIFIER, position);
  e.handle->symbol = symbol;
  // An identifier without a symbol keeps the null type instead of asking an empty symbol for one.
  if (!symbol.empty()) e.handle->type = symbol.getType();
  return e;
}

expression_t expression_t::createExit(position_t position) {
  expression_t e(EXIT, position);
  e.handle->type = type_t::createPrimitive(VOID_TYPE);
  return e;
}

expression_t expression_t::createDeadlock(position_t position) {
  expression_t e(DEADLOCK, position);
  e.handle->type = type_t::createPrimitive(CONSTRAINT);
  return e;
}

expression_t expression_t::createUnary(kind_t kind, const expression_t& child, position_t position,
                                       const type_t& type) {
  return withChildren(kind, position, type, {child});
}

expression_t expression_t::createBinary(kind_t kind, const expression_t& left,
                                        const expression_t& right, position_t position,
                                        const type_t& type) {
  return withChildren(kind, position, type, {left, right});
}

expression_t expression_t::createTernary(kind_t kind, const expression_t& first,
                                         const expression_t& second, const expression_t& third,
                                         position_t position, const type_t& type) {
  return withChildren(kind, position, type, {first, second, third});
}

expression_t expression_t::createNary(kind_t kind, const std::vector<expression_t>& children,
                                      position_t position, const type_t& type) {
  expression_t e = withChildren(kind, position, type, children);
  // getSize takes the size of a listed kind from this field. Left at 0, the node would hold its
  // children but report none of them.
  e.handle->value = int32_t(children.size());
  return e;
}

expression_t expression_t::createDot(const expression_t& child, int32_t index, position_t position,
                                     const type_t& type) {
  expression_t e = withChildren(DOT, position, type, {child});
  // equal compares this field, so two accesses to different members of the same child are unequal
  // although kind and children match.
  e.handle->value = index;
  return e;
}

expression_t expression_t::createSync(const expression_t& channel, int32_t direction,
                                      position_t position) {
  expression_t e = withChildren(SYNC, position, type_t(), {channel});
  e.handle->value = direction;
  return e;
}

kind_t expression_t::getKind() const { return handle->kind; }
const position_t& expression_t::getPosition() const { return handle->position; }

size_t expression_t::getSize() const {
  if (handle.empty()) return 0;
  const KindInfo& info = kindInfo(handle->kind);
  // A listed node reports its stored count, bounded by the children it really holds.
  const size_t count = info.listed ? size_t(std::max(handle->value, 0)) : size_t(info.operands);
  // The bound keeps loops up to getSize inside the vector: a binary kind built with one child
  // reports 1, not 2.
  return std::min(count, handle->children.size());
}

expression_t& expression_t::operator[](uint32_t i) { return handle->children[i]; }
const expression_t& expression_t::operator[](uint32_t i) const { return handle->children[i]; }
expression_t expression_t::get(uint32_t i) const { return handle->children[i]; }
type_t expression_t::getType() const { return handle->type; }
void expression_t::setType(const type_t& type) { handle->type = type; }

int32_t expression_t::getValue() const {
  // Other types are reduced to a truth value, so a stored 5 reads back as 5 under INT and as 1
  // under a boolean type.
  if (handle->type.is(INT)) return handle->value;
  return handle->value != 0 ? 1 : 0;
}

double expression_t::getDoubleValue() const { return handle->doubleValue; }
int32_t expression_t::getIndex() const { return handle->value; }
int32_t expression_t::getSync() const { return handle->value; }

// Follows the first child through accesses, updates, synchronisations and calls, so a[i] gives the
// symbol of a and a call gives that of its callee. Collecting calls relies on the latter. Kinds
// that designate nothing give the empty symbol.
symbol_t expression_t::getSymbol() const {
  if (handle.empty()) return symbol_t();
  const kind_t kind = handle->kind;
  if (kind == IDENTIFIER) return handle->symbol;
  if (isLvalueUpdate(kind) || kind == SCENARIO || kind == ARRAY || kind == DOT || kind == SYNC ||
      kind == FUNCALL) {
    return getSize() > 0 ? handle->children[0].getSymbol() : symbol_t();
  }
  // Child 1 is the first branch of a conditional and the last operand of a comma. The other branch
  // is ignored here; getSymbols collects both.
  if (kind == INLINE_IF || kind == COMMA) {
    return getSize() > 1 ? handle->children[1].getSymbol() : symbol_t();
  }
  return symbol_t();
}

bool expression_t::usesFP() const {
  if (handle.empty()) return false;
  if (handle->type.is(DOUBLE) || isMathBuiltin(handle->kind)) return true;
  const size_t n = getSize();
  for (size_t i = 0; i < n; ++i) {
    if (handle->children[i].usesFP()) return true;
  }
  return false;
}

// Handles to the same node are equal without a walk. Otherwise the cheap fields are compared
// before the children. Doubles are compared by their bits, so 0.0 and -0.0 differ, while a NaN
// equals another NaN with the same bits.
bool expression_t::equal(const expression_t& other) const {
  if (handle == other.handle) return true;
  if (handle.empty() || other.handle.empty()) return false;
  const size_t n = getSize();
  if (n != other.getSize() || handle->kind != other.handle->kind ||
      handle->value != other.handle->value ||
      std::bit_cast<uint64_t>(handle->doubleValue) !=
          std::bit_cast<uint64_t>(other.handle->doubleValue) ||
      handle->symbol != other.handle->symbol) {
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!handle->children[i].equal(other.handle->children[i])) return false;
  }
  return true;
}

// Compares the handles and not the trees. With an empty handle on either side the answer is false
// in both directions.
bool expression_t::operator<(const expression_t& o) const {
  return !handle.empty() && !o.handle.empty() && handle < o.handle;
}

// Both pointers are null for a plain copy; `to` is read only when `from` is given and matches. The
// type is copied from the old node even where the symbol changes, so a replacement symbol of
// another type does not retype the tree.
expression_t expression_t::cloneWith(const symbol_t* from, const symbol_t* to) const {
  if (handle.empty()) return *this;
  expression_t e(handle->kind, handle->position);
  e.handle->value = handle->value;
  e.handle->doubleValue = handle->doubleValue;
  e.handle->type = handle->type;
  e.handle->symbol = (from != nullptr && handle->symbol == *from) ? *to : handle->symbol;
  e.handle->children.reserve(handle->children.size());
  for (const expression_t& child : handle->children)
    e.handle->children.push_back(child.cloneWith(from, to));
  e.updateDepth();
  return e;
}

expression_t expression_t::clone() const { return cloneWith(nullptr, nullptr); }

expression_t expression_t::subst(const symbol_t& from, const symbol_t& to) const {
  return cloneWith(&from, &to);
}

expression_t expression_t::cloneTo(const frame_t& first, const frame_t& second) const {
  if (handle.empty()) return *this;
  expression_t e(handle->kind, handle->position);
  e.handle->value = handle->value;
  e.handle->doubleValue = handle->doubleValue;
  e.handle->type = handle->type;
  e.handle->symbol = handle->symbol;
  if (!handle->symbol.empty()) {
    const std::string name = handle->symbol.getName();
    symbol_t found;
    // The order of the tests gives `first` priority: `second` is searched only when `first` is
    // empty or does not know the name. The node keeps its old type even when a new symbol is
    // found.
    if ((!first.empty() && first.resolve(name, found)) ||
        (!second.empty() && second.resolve(name, found))) {
      e.handle->symbol = found;
    }
  }
  e.handle->children.reserve(handle->children.size());
  for (const expression_t& child : handle->children) {
    e.handle->children.push_back(child.cloneTo(first, second));
  }
  e.updateDepth();
  return e;
}

expression_t expression_t::copyNode() const {
  expression_t e(handle->kind, handle->position);
  e.handle->value = handle->value;
  e.handle->doubleValue = handle->doubleValue;
  e.handle->type = handle->type;
  e.handle->symbol = handle->symbol;
  // Copies the handles, not the nodes below them. The new node has its own vector, so replacing a
  // slot in it leaves the original alone, and the copied depth is right because the children are
  // the same.
  e.handle->children = handle->children;
  e.handle->depth = handle->depth;
  return e;
}

// Replaces x in x + 1 by y * 2 by copying the PLUS node and putting the given tree in its first
// slot; the depth grows from 2 to 3. Inner nodes are copied even when nothing below them matches,
// and they keep their types.
expression_t expression_t::subst(const symbol_t& symbol, const expression_t& expr) const {
  if (handle.empty()) return *this;
  if (handle->kind == IDENTIFIER && handle->symbol == symbol) return expr;
  if (handle->children.empty()) return *this;
  expression_t e = copyNode();
  for (expression_t& child : e.handle->children) child = child.subst(symbol, expr);
  e.updateDepth();
  return e;
}

}  // namespace QELT
