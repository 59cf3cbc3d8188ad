/*
 * Builds and queries trees of reference-counted type nodes. The create functions fill a fresh
 * node's child slots and then refresh its cached depth; after that the node is left unchanged,
 * which is what lets many handles share it. Queries mostly descend through child 0, where every
 * wrapper keeps the type it wraps. rename and subst follow the same rule by building a new tree
 * instead of editing the old one.
 */
#include "language/type.h"

#include <algorithm>
#include <ostream>

#include "language/expression.h"
#include "language/symbols.h"

namespace QELT {

struct type_t::Record {
  // Starts at 1 for the handle created along with the node, so that first handle must not retain
  // it again.
  int32_t count = 1;
  kind_t kind;
  position_t position;
  expression_t expr;
  std::vector<std::pair<std::string, type_t>> children;
  // Cached so that getDepth need not walk the tree; 1 is already right for a node without
  // children.
  uint32_t depth = 1;
};

type_t::type_t(kind_t kind, const position_t& position, size_t children) : handle(new Record()) {
  handle->kind = kind;
  handle->position = position;
  handle->children.resize(children);
}

void type_t::Counting::retain(Record* record) noexcept { ++record->count; }

// Deleting a node destroys its child handles, which releases the children in turn, so dropping the
// last handle to a root frees whatever part of the tree nobody else holds.
void type_t::Counting::release(Record* record) noexcept {
  if (--record->count == 0) delete record;
}

// Must run after the children are assigned, since it reads their cached depths. For const
// int[0,5], INT has 1, the range 2 and the const node 3; null children count as 0.
void type_t::updateDepth() {
  uint32_t deepest = 0;
  for (const auto& child : handle->children) deepest = std::max(deepest, child.second.getDepth());
  handle->depth = deepest + 1;
}

uint32_t type_t::getDepth() const { return handle.empty() ? 0 : handle->depth; }

type_t type_t::createPrimitive(kind_t kind, position_t position) {
  return type_t(kind, position, 0);
}

type_t type_t::createPrefix(const type_t& type, kind_t kind, position_t position) {
  type_t t(kind, position, 1);
  t.handle->children[0].second = type;
  t.updateDepth();
  return t;
}

type_t type_t::createLabel(const type_t& type, const std::string& name, position_t position) {
  type_t t(LABEL, position, 1);
  t.handle->children[0] = {name, type};
  t.updateDepth();
  return t;
}

// A node has a single expression slot, so each bound gets an UNKNOWN holder node of its own.
// getRange relies on the order: base, lower, upper.
type_t type_t::createRange(const type_t& base, const expression_t& lower, const expression_t& upper,
                           position_t position) {
  type_t t(RANGE, position, 3);
  t.handle->children[0].second = base;
  t.handle->children[1].second = type_t(UNKNOWN, position, 0);
  t.handle->children[1].second.handle->expr = lower;
  t.handle->children[2].second = type_t(UNKNOWN, position, 0);
  t.handle->children[2].second.handle->expr = upper;
  t.updateDepth();
  return t;
}

// The element must be child 0, because stripArray and getSub descend there; getArraySize reads
// child 1.
type_t type_t::createArray(const type_t& element, const type_t& size, position_t position) {
  type_t t(ARRAY, position, 2);
  t.handle->children[0].second = element;
  t.handle->children[1].second = size;
  t.updateDepth();
  return t;
}

type_t type_t::createRecord(const std::vector<type_t>& fields,
                            const std::vector<std::string>& names, position_t position) {
  type_t t(RECORD, position, fields.size());
  for (size_t i = 0; i < fields.size(); ++i) t.handle->children[i] = {names[i], fields[i]};
  t.updateDepth();
  return t;
}

// The return type takes slot 0, which shifts parameter i to slot i + 1: a function with two
// parameters has three children. Each parameter needs an entry in names.
type_t type_t::createFunction(const type_t& ret, const std::vector<type_t>& parameters,
                              const std::vector<std::string>& names, position_t position) {
  type_t t(FUNCTION, position, parameters.size() + 1);
  t.handle->children[0].second = ret;
  for (size_t i = 0; i < parameters.size(); ++i) {
    t.handle->children[i + 1] = {names[i], parameters[i]};
  }
  t.updateDepth();
  return t;
}

type_t type_t::createTypeDef(const std::string& name, const type_t& type, position_t position) {
  type_t t(TYPEDEF, position, 1);
  t.handle->children[0] = {name, type};
  t.updateDepth();
  return t;
}

// Takes a snapshot of the frame's names and types, so symbols added to the frame later do not show
// up in the type.
type_t type_t::createScope(kind_t kind, const frame_t& frame, position_t position) {
  type_t t(kind, position, frame.getSize());
  for (uint32_t i = 0; i < frame.getSize(); ++i) {
    t.handle->children[i] = {frame[i].getName(), frame[i].getType()};
  }
  t.updateDepth();
  return t;
}

type_t type_t::createProcess(const frame_t& frame, position_t position) {
  return createScope(PROCESS, frame, position);
}

type_t type_t::createInstance(const frame_t& frame, position_t position) {
  return createScope(INSTANCE, frame, position);
}

type_t type_t::createLscInstance(const frame_t& frame, position_t position) {
  return createScope(LSC_INSTANCE, frame, position);
}

// Copies the instance's child list, labels included, while sharing the child nodes. The list is
// read from the given node directly, so pass a non-null instance type without wrappers.
type_t type_t::createProcessSet(const type_t& instance, position_t position) {
  type_t t(PROCESS_SET, position, 0);
  t.handle->children = instance.handle->children;
  t.updateDepth();
  return t;
}

kind_t type_t::getKind() const { return !handle.empty() ? handle->kind : UNKNOWN; }
// Unlike getKind, this and the accessors below dereference the handle, so callers must rule out
// the null type first; indexes are not checked either.
const position_t& type_t::getPosition() const { return handle->position; }
expression_t type_t::getExpression() const { return handle->expr; }
size_t type_t::size() const { return handle->children.size(); }
type_t type_t::operator[](uint32_t i) const { return handle->children[i].second; }
type_t type_t::get(uint32_t i) const { return handle->children[i].second; }
const std::string& type_t::getLabel(uint32_t i) const { return handle->children[i].first; }

bool type_t::unknown() const { return handle.empty() || handle->kind == UNKNOWN; }

bool type_t::isPrefixKind(kind_t kind) {
  switch (kind) {
    case RATE:
    case FRACTION:
    case ARRAY:
    case FUNCTION:
    case LSC_INSTANCE: return false;
    default: break;
  }
  // Prefixes are found by exclusion, using the numeric order of kind_t. A kind added or moved
  // outside these ranges becomes a prefix, and is() and strip() then look through it, unless the
  // switch above names it.
  const bool baseOrStructural = (kind >= UNKNOWN && kind <= BRANCHPOINT) ||
                                (kind >= TIGRAPH && kind <= REF) ||
                                (kind >= TYPEDEF && kind <= INSTANCE);
  return !baseOrStructural;
}

bool type_t::isPrefix() const { return !handle.empty() && isPrefixKind(handle->kind); }

namespace {

// Differs from lookedThroughByAccessors only in RANGE: an int range still counts as int, but the
// element and field accessors do not descend through a range.
bool lookedThroughByIs(kind_t kind) {
  return type_t::isPrefixKind(kind) || kind == RANGE || kind == LABEL || kind == REF;
}

bool lookedThroughByAccessors(kind_t kind) {
  return type_t::isPrefixKind(kind) || kind == LABEL || kind == REF;
}

}  // namespace

// Tests the outer kind before descending, so CONSTANT -> RANGE -> INT answers true for all three
// kinds. Arrays are not opened: an array of int is not INT.
bool type_t::is(kind_t kind) const {
  if (handle.empty() || handle->kind == UNKNOWN) return kind == UNKNOWN;
  // Decided before the look-through below, so a PROCESSVAR node never answers for a child's kind.
  if (handle->kind == PROCESSVAR) return kind == PROCESSVAR;
  if (handle->kind == kind) return true;
  // A malformed wrapper without a child answers false instead of reading past its array.
  if (lookedThroughByIs(handle->kind) && !handle->children.empty()) {
    return handle->children[0].second.is(kind);
  }
  return false;
}

type_t type_t::strip() const {
  if (handle.empty()) return *this;
  if (lookedThroughByIs(handle->kind) && !handle->children.empty()) {
    return handle->children[0].second.strip();
  }
  return *this;
}

// Strips again after each dimension, so wrappers between nested arrays do not stop the descent:
// ARRAY -> CONSTANT -> ARRAY -> INT ends at INT.
type_t type_t::stripArray() const {
  type_t t = strip();
  while (t.getKind() == ARRAY) t = t.handle->children[0].second.strip();
  return t;
}

// Rebuilds the prefixes around the element but drops LABEL and REF: CONSTANT -> ARRAY -> INT
// yields CONSTANT -> INT. The rebuilt prefix is a new node, so two calls give types that compare
// unequal, as == compares handles.
type_t type_t::getSub() const {
  if (handle->kind == LABEL || handle->kind == REF) return handle->children[0].second.getSub();
  if (isPrefixKind(handle->kind)) {
    return createPrefix(handle->children[0].second.getSub(), handle->kind, position_t());
  }
  return handle->children[0].second;
}

type_t type_t::getSub(size_t i) const {
  if (handle->kind == LABEL || handle->kind == REF) return handle->children[0].second.getSub(i);
  if (isPrefixKind(handle->kind)) {
    return createPrefix(handle->children[0].second.getSub(i), handle->kind, position_t());
  }
  return handle->children[i].second;
}

type_t type_t::getArraySize() const {
  if (lookedThroughByAccessors(handle->kind)) return handle->children[0].second.getArraySize();
  return handle->children[1].second;
}

size_t type_t::getRecordSize() const {
  if (lookedThroughByAccessors(handle->kind)) return handle->children[0].second.getRecordSize();
  return handle->children.size();
}

std::string type_t::getRecordLabel(size_t i) const {
  if (lookedThroughByAccessors(handle->kind)) return handle->children[0].second.getRecordLabel(i);
  return handle->children[i].first;
}

// Returns the first match if a name occurs twice, and -1 for the null type or an unknown name.
int32_t type_t::findIndexOf(const std::string& name) const {
  const type_t t = strip();
  if (t.handle.empty()) return -1;
  for (size_t i = 0; i < t.handle->children.size(); ++i) {
    if (t.handle->children[i].first == name) return int32_t(i);
  }
  return -1;
}

bool isDefaultIntRange(const type_t& type) {
  // The RANGE test also guards getRange, which needs a range to stop at.
  if (!type.is(RANGE) || !type.is(INT)) return false;
  const auto [lower, upper] = type.getRange();
  auto isConstant = [](const expression_t& e, int32_t value) {
    return !e.empty() && e.getKind() == CONSTANT && e.getType().is(INT) && e.getValue() == value;
  };
  return isConstant(lower, -kDefaultIntBound) && isConstant(upper, kDefaultIntBound);
}

// Follows child 0 through any kind, arrays included, until the outermost range; an array of
// int[0,5] therefore gives 0 and 5.
std::pair<expression_t, expression_t> type_t::getRange() const {
  if (handle->kind == RANGE) {
    return {handle->children[1].second.handle->expr, handle->children[2].second.handle->expr};
  }
  return handle->children[0].second.getRange();
}

// Changes only the names of LABEL nodes, at any depth. Record fields, parameters and type names
// keep theirs, and expressions are carried over as they are.
type_t type_t::rename(const std::string& from, const std::string& to) const {
  if (handle.empty()) return *this;
  type_t t(handle->kind, handle->position, handle->children.size());
  t.handle->expr = handle->expr;
  for (size_t i = 0; i < handle->children.size(); ++i) {
    t.handle->children[i] = {handle->children[i].first,
                             handle->children[i].second.rename(from, to)};
  }
  if (handle->kind == LABEL && t.handle->children[0].first == from)
    t.handle->children[0].first = to;
  t.updateDepth();
  return t;
}

// Replaces the symbol in the expressions held by the tree, so with N replaced by 5, int[0,N]
// becomes int[0,5]. Array sizes are children and are covered too.
type_t type_t::subst(const symbol_t& symbol, const expression_t& expr) const {
  if (handle.empty()) return *this;
  type_t t(handle->kind, handle->position, handle->children.size());
  if (!handle->expr.empty()) t.handle->expr = handle->expr.subst(symbol, expr);
  for (size_t i = 0; i < handle->children.size(); ++i) {
    t.handle->children[i] = {handle->children[i].first,
                             handle->children[i].second.subst(symbol, expr)};
  }
  t.updateDepth();
  return t;
}

// These five tests nest, each accepting all that the one before accepts, so a BOOL passes as a
// formula too. isProbability stands apart: it accepts INT but not BOOL.
bool type_t::isIntegral() const { return is(INT) || is(BOOL) || is(PROCESSVAR); }
bool type_t::isInvariant() const { return is(INVARIANT) || isIntegral(); }
bool type_t::isGuard() const { return is(GUARD) || isInvariant(); }
bool type_t::isConstraint() const { return is(CONSTRAINT) || isGuard(); }
bool type_t::isFormula() const { return is(FORMULA) || isConstraint(); }
bool type_t::isProbability() const { return is(PROBABILITY) || is(INT); }

// One CONSTANT on the path through child 0 is enough, so an array of const int is constant. A
// record needs it of every field, and a null field makes the answer false.
bool type_t::isConstant() const {
  switch (handle->kind) {
    case CONSTANT: return true;
    case RECORD:
      for (const auto& child : handle->children) {
        if (child.second.empty() || !child.second.isConstant()) return false;
      }
      return true;
    // Listed so that the default branch does not judge them by child 0, which for a function is
    // the return type.
    case PROCESS:
    case INSTANCE:
    case FUNCTION:
    case LSC_INSTANCE: return false;
    default: {
      if (handle->children.empty()) return false;
      const type_t& first = handle->children[0].second;
      return !first.empty() && first.isConstant();
    }
  }
}

// Not the negation of isConstant, so keep the two in step when adding a kind. Here a path through
// child 0 that ends without meeting CONSTANT gives true, and null record fields are passed over.
bool type_t::isNonConstant() const {
  switch (handle->kind) {
    case CONSTANT:
    case PROCESS:
    case INSTANCE:
    case FUNCTION:
    case LSC_INSTANCE: return false;
    case RECORD:
      for (const auto& child : handle->children) {
        if (!child.second.empty() && !child.second.isNonConstant()) return false;
      }
      return true;
    default: {
      if (handle->children.empty()) return true;
      const type_t& first = handle->children[0].second;
      return first.empty() || first.isNonConstant();
    }
  }
}

}  // namespace QELT
