#include "language/expression.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "language/declarations.h"

namespace QELT {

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
    : data_(new Record(kind, position)) {}

void expression_t::Counting::retain(Record* record) noexcept { ++record->count; }

void expression_t::Counting::release(Record* record) noexcept {
  if (--record->count == 0) delete record;
}

expression_t expression_t::withChildren(kind_t kind, position_t position, const type_t& type,
                                        std::vector<expression_t> children) {
  expression_t e(kind, position);
  e.data_->type = type;
  e.data_->children = std::move(children);
  e.updateDepth();
  return e;
}

void expression_t::updateDepth() {
  uint32_t deepest = 0;
  for (const expression_t& child : data_->children) deepest = std::max(deepest, child.getDepth());
  data_->depth = deepest + 1;
}

uint32_t expression_t::getDepth() const { return data_.empty() ? 0 : data_->depth; }

expression_t expression_t::createConstant(int32_t value, position_t position) {
  expression_t e(CONSTANT, position);
  e.data_->value = value;
  e.data_->type = type_t::createPrimitive(INT);
  return e;
}

expression_t expression_t::createDouble(double value, position_t position) {
  expression_t e(CONSTANT, position);
  e.data_->doubleValue = value;
  e.data_->type = type_t::createPrimitive(DOUBLE);
  return e;
}

expression_t expression_t::createIdentifier(const symbol_t& symbol, position_t position) {
  expression_t e(IDENTIFIER, position);
  e.data_->symbol = symbol;
  if (!symbol.empty()) e.data_->type = symbol.getType();
  return e;
}

expression_t expression_t::createExit(position_t position) {
  expression_t e(EXIT, position);
  e.data_->type = type_t::createPrimitive(VOID_TYPE);
  return e;
}

expression_t expression_t::createDeadlock(position_t position) {
  expression_t e(DEADLOCK, position);
  e.data_->type = type_t::createPrimitive(CONSTRAINT);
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
  e.data_->value = int32_t(children.size());
  return e;
}

expression_t expression_t::createDot(const expression_t& child, int32_t index, position_t position,
                                     const type_t& type) {
  expression_t e = withChildren(DOT, position, type, {child});
  e.data_->value = index;
  return e;
}

expression_t expression_t::createSync(const expression_t& channel, int32_t direction,
                                      position_t position) {
  expression_t e = withChildren(SYNC, position, type_t(), {channel});
  e.data_->value = direction;
  return e;
}

kind_t expression_t::getKind() const { return data_->kind; }
const position_t& expression_t::getPosition() const { return data_->position; }

namespace {

// Child count of a node of this kind, or -1 when the node's value field holds it.
int32_t fixedChildCount(int32_t kind) {
  switch (kind) {
    case BOX:
    case DIAMOND:
    case IDENTIFIER:
    case CONSTANT:
    case DEADLOCK:
    case EXIT: return 0;
    case RATE:
    case NOT:
    case COS:
    case SIN:
    case LOG:
    case EXP:
    case SQRT:
    case RANDOM:
    case FABS:
    case LN:
    case CEIL:
    case FLOOR:
    case EF:
    case EG:
    case AF:
    case AG:
    case AG_MULT:
    case EF_MULT:
    case UNPRINTED_UNARY_66:
    case CONTROL:
    case EF_CONTROL:
    case CONTROL_TOPT_DEF2:
    case IMPLEMENTATION:
    case SPECIFICATION:
    case SCENARIO:
    case POST_INCREMENT:
    case PRE_INCREMENT:
    case POST_DECREMENT:
    case PRE_DECREMENT:
    case UNARY_MINUS:
    case DOT:
    case SYNC:
    case MITL_FORMULA:
    case MITL_NEXT:
    case MITL_ATOM:
    case NUMOF: return 1;
    case CONTROL_TOPT:
    case INLINE_IF:
    case MITL_EXISTS_DYNAMIC:
    case MITL_FORALL_DYNAMIC:
    case FORALL_DYNAMIC:
    case EXISTS_DYNAMIC:
    case SUM_DYNAMIC:
    case FOREACH_DYNAMIC: return 3;
    case PROBA_QUAL_BOX:
    case PROBA_QUAL_DIAMOND:
    case PROBA_QUANT_BOX:
    case PROBA_QUANT_DIAMOND:
    case MITL_RELEASE:
    case MITL_UNTIL: return 4;
    case PROBA_EXPECTED: return 5;
    case PROBA_COMPARE: return 8;
    case TIO_COMPOSITION:
    case TIO_CONJUNCTION:
    case SIMULATE:
    case SIMULATE_REACH:
    case PLUS_LIST:
    case LIST:
    case FUNCALL:
    case SPAWN: return -1;
    default: return (kind >= UNKNOWN && kind <= LSC_INSTANCE) ? 0 : 2;
  }
}

}  // namespace

size_t expression_t::getSize() const {
  if (data_.empty() || data_->kind < 0 || data_->kind >= PROCESSVAR) return 0;
  const int32_t fixed = fixedChildCount(data_->kind);
  // A list-like node reports its stored count, bounded by the children it really holds.
  if (fixed < 0) return std::min<size_t>(size_t(std::max(data_->value, 0)), data_->children.size());
  return std::min<size_t>(size_t(fixed), data_->children.size());
}

expression_t& expression_t::operator[](uint32_t i) { return data_->children[i]; }
const expression_t& expression_t::operator[](uint32_t i) const { return data_->children[i]; }
expression_t expression_t::get(uint32_t i) const { return data_->children[i]; }
type_t expression_t::getType() const { return data_->type; }
void expression_t::setType(const type_t& type) { data_->type = type; }

int32_t expression_t::getValue() const {
  if (data_->type.is(INT)) return data_->value;
  return data_->value != 0 ? 1 : 0;
}

double expression_t::getDoubleValue() const { return data_->doubleValue; }
int32_t expression_t::getIndex() const { return data_->value; }
int32_t expression_t::getSync() const { return data_->value; }

symbol_t expression_t::getSymbol() const {
  if (data_.empty()) return symbol_t();
  const kind_t kind = data_->kind;
  if (kind == IDENTIFIER) return data_->symbol;
  if (isLvalueUpdate(kind) || kind == SCENARIO || kind == ARRAY || kind == DOT || kind == SYNC ||
      kind == FUNCALL) {
    return getSize() > 0 ? data_->children[0].getSymbol() : symbol_t();
  }
  if (kind == INLINE_IF || kind == COMMA) {
    return getSize() > 1 ? data_->children[1].getSymbol() : symbol_t();
  }
  return symbol_t();
}

bool expression_t::usesFP() const {
  if (data_.empty()) return false;
  if (data_->type.is(DOUBLE) || isMathBuiltin(data_->kind)) return true;
  const size_t n = getSize();
  for (size_t i = 0; i < n; ++i) {
    if (data_->children[i].usesFP()) return true;
  }
  return false;
}

bool expression_t::equal(const expression_t& other) const {
  if (data_ == other.data_) return true;
  if (data_.empty() || other.data_.empty()) return false;
  const size_t n = getSize();
  if (n != other.getSize() || data_->kind != other.data_->kind ||
      data_->value != other.data_->value ||
      std::bit_cast<uint64_t>(data_->doubleValue) !=
          std::bit_cast<uint64_t>(other.data_->doubleValue) ||
      data_->symbol != other.data_->symbol) {
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!data_->children[i].equal(other.data_->children[i])) return false;
  }
  return true;
}

bool expression_t::operator<(const expression_t& o) const {
  return !data_.empty() && !o.data_.empty() && data_ < o.data_;
}

expression_t expression_t::cloneWith(const symbol_t* from, const symbol_t* to) const {
  if (data_.empty()) return *this;
  expression_t e(data_->kind, data_->position);
  e.data_->value = data_->value;
  e.data_->doubleValue = data_->doubleValue;
  e.data_->type = data_->type;
  e.data_->symbol = (from != nullptr && data_->symbol == *from) ? *to : data_->symbol;
  e.data_->children.reserve(data_->children.size());
  for (const expression_t& child : data_->children)
    e.data_->children.push_back(child.cloneWith(from, to));
  e.updateDepth();
  return e;
}

expression_t expression_t::clone() const { return cloneWith(nullptr, nullptr); }

expression_t expression_t::subst(const symbol_t& from, const symbol_t& to) const {
  return cloneWith(&from, &to);
}

expression_t expression_t::cloneTo(const frame_t& first, const frame_t& second) const {
  if (data_.empty()) return *this;
  expression_t e(data_->kind, data_->position);
  e.data_->value = data_->value;
  e.data_->doubleValue = data_->doubleValue;
  e.data_->type = data_->type;
  e.data_->symbol = data_->symbol;
  if (!data_->symbol.empty()) {
    const std::string name = data_->symbol.getName();
    symbol_t found;
    if ((!first.empty() && first.resolve(name, found)) ||
        (!second.empty() && second.resolve(name, found))) {
      e.data_->symbol = found;
    }
  }
  e.data_->children.reserve(data_->children.size());
  for (const expression_t& child : data_->children) {
    e.data_->children.push_back(child.cloneTo(first, second));
  }
  e.updateDepth();
  return e;
}

expression_t expression_t::copyNode() const {
  expression_t e(data_->kind, data_->position);
  e.data_->value = data_->value;
  e.data_->doubleValue = data_->doubleValue;
  e.data_->type = data_->type;
  e.data_->symbol = data_->symbol;
  e.data_->children = data_->children;
  e.data_->depth = data_->depth;
  return e;
}

expression_t expression_t::subst(const symbol_t& symbol, const expression_t& expr) const {
  if (data_.empty()) return *this;
  if (data_->kind == IDENTIFIER && data_->symbol == symbol) return expr;
  if (data_->children.empty()) return *this;
  expression_t e = copyNode();
  for (expression_t& child : e.data_->children) child = child.subst(symbol, expr);
  e.updateDepth();
  return e;
}

}  // namespace QELT
