#include "language/type.h"

#include <algorithm>
#include <ostream>

#include "language/expression.h"
#include "language/symbols.h"

namespace QELT {

struct type_t::Record {
  int32_t count = 1;
  kind_t kind;
  position_t position;
  expression_t expr;
  std::vector<std::pair<std::string, type_t>> children;
  uint32_t depth = 1;
};

type_t::type_t(kind_t kind, const position_t& position, size_t children) : data_(new Record()) {
  data_->kind = kind;
  data_->position = position;
  data_->children.resize(children);
}

void type_t::Counting::retain(Record* record) noexcept { ++record->count; }

void type_t::Counting::release(Record* record) noexcept {
  if (--record->count == 0) delete record;
}

void type_t::updateDepth() {
  uint32_t deepest = 0;
  for (const auto& child : data_->children) deepest = std::max(deepest, child.second.getDepth());
  data_->depth = deepest + 1;
}

uint32_t type_t::getDepth() const { return data_.empty() ? 0 : data_->depth; }

type_t type_t::createPrimitive(kind_t kind, position_t position) {
  return type_t(kind, position, 0);
}

type_t type_t::createPrefix(const type_t& type, kind_t kind, position_t position) {
  type_t t(kind, position, 1);
  t.data_->children[0].second = type;
  t.updateDepth();
  return t;
}

type_t type_t::createLabel(const type_t& type, const std::string& name, position_t position) {
  type_t t(LABEL, position, 1);
  t.data_->children[0] = {name, type};
  t.updateDepth();
  return t;
}

type_t type_t::createRange(const type_t& base, const expression_t& lower, const expression_t& upper,
                           position_t position) {
  type_t t(RANGE, position, 3);
  t.data_->children[0].second = base;
  t.data_->children[1].second = type_t(UNKNOWN, position, 0);
  t.data_->children[1].second.data_->expr = lower;
  t.data_->children[2].second = type_t(UNKNOWN, position, 0);
  t.data_->children[2].second.data_->expr = upper;
  t.updateDepth();
  return t;
}

type_t type_t::createArray(const type_t& element, const type_t& size, position_t position) {
  type_t t(ARRAY, position, 2);
  t.data_->children[0].second = element;
  t.data_->children[1].second = size;
  t.updateDepth();
  return t;
}

type_t type_t::createRecord(const std::vector<type_t>& fields,
                            const std::vector<std::string>& names, position_t position) {
  type_t t(RECORD, position, fields.size());
  for (size_t i = 0; i < fields.size(); ++i) t.data_->children[i] = {names[i], fields[i]};
  t.updateDepth();
  return t;
}

type_t type_t::createFunction(const type_t& ret, const std::vector<type_t>& parameters,
                              const std::vector<std::string>& names, position_t position) {
  type_t t(FUNCTION, position, parameters.size() + 1);
  t.data_->children[0].second = ret;
  for (size_t i = 0; i < parameters.size(); ++i) {
    t.data_->children[i + 1] = {names[i], parameters[i]};
  }
  t.updateDepth();
  return t;
}

type_t type_t::createTypeDef(const std::string& name, const type_t& type, position_t position) {
  type_t t(TYPEDEF, position, 1);
  t.data_->children[0] = {name, type};
  t.updateDepth();
  return t;
}

type_t type_t::createScope(kind_t kind, const frame_t& frame, position_t position) {
  type_t t(kind, position, frame.getSize());
  for (uint32_t i = 0; i < frame.getSize(); ++i) {
    t.data_->children[i] = {frame[i].getName(), frame[i].getType()};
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

type_t type_t::createProcessSet(const type_t& instance, position_t position) {
  type_t t(PROCESS_SET, position, 0);
  t.data_->children = instance.data_->children;
  t.updateDepth();
  return t;
}

kind_t type_t::getKind() const { return !data_.empty() ? data_->kind : UNKNOWN; }
const position_t& type_t::getPosition() const { return data_->position; }
expression_t type_t::getExpression() const { return data_->expr; }
size_t type_t::size() const { return data_->children.size(); }
type_t type_t::operator[](uint32_t i) const { return data_->children[i].second; }
type_t type_t::get(uint32_t i) const { return data_->children[i].second; }
const std::string& type_t::getLabel(uint32_t i) const { return data_->children[i].first; }

bool type_t::unknown() const { return data_.empty() || data_->kind == UNKNOWN; }

bool type_t::isPrefixKind(kind_t kind) {
  switch (kind) {
    case RATE:
    case FRACTION:
    case ARRAY:
    case FUNCTION:
    case LSC_INSTANCE: return false;
    default: break;
  }
  const bool baseOrStructural = (kind >= UNKNOWN && kind <= BRANCHPOINT) ||
                                (kind >= TIGRAPH && kind <= REF) ||
                                (kind >= TYPEDEF && kind <= INSTANCE);
  return !baseOrStructural;
}

bool type_t::isPrefix() const { return !data_.empty() && isPrefixKind(data_->kind); }

namespace {

bool lookedThroughByIs(kind_t kind) {
  return type_t::isPrefixKind(kind) || kind == RANGE || kind == LABEL || kind == REF;
}

bool lookedThroughByAccessors(kind_t kind) {
  return type_t::isPrefixKind(kind) || kind == LABEL || kind == REF;
}

}  // namespace

bool type_t::is(kind_t kind) const {
  if (data_.empty() || data_->kind == UNKNOWN) return kind == UNKNOWN;
  if (data_->kind == PROCESSVAR) return kind == PROCESSVAR;
  if (data_->kind == kind) return true;
  // A malformed wrapper without a child answers false instead of reading past its array.
  if (lookedThroughByIs(data_->kind) && !data_->children.empty()) {
    return data_->children[0].second.is(kind);
  }
  return false;
}

type_t type_t::strip() const {
  if (data_.empty()) return *this;
  if (lookedThroughByIs(data_->kind) && !data_->children.empty()) {
    return data_->children[0].second.strip();
  }
  return *this;
}

type_t type_t::stripArray() const {
  type_t t = strip();
  while (t.getKind() == ARRAY) t = t.data_->children[0].second.strip();
  return t;
}

type_t type_t::getSub() const {
  if (data_->kind == LABEL || data_->kind == REF) return data_->children[0].second.getSub();
  if (isPrefixKind(data_->kind)) {
    return createPrefix(data_->children[0].second.getSub(), data_->kind, position_t());
  }
  return data_->children[0].second;
}

type_t type_t::getSub(size_t i) const {
  if (data_->kind == LABEL || data_->kind == REF) return data_->children[0].second.getSub(i);
  if (isPrefixKind(data_->kind)) {
    return createPrefix(data_->children[0].second.getSub(i), data_->kind, position_t());
  }
  return data_->children[i].second;
}

type_t type_t::getArraySize() const {
  if (lookedThroughByAccessors(data_->kind)) return data_->children[0].second.getArraySize();
  return data_->children[1].second;
}

size_t type_t::getRecordSize() const {
  if (lookedThroughByAccessors(data_->kind)) return data_->children[0].second.getRecordSize();
  return data_->children.size();
}

std::string type_t::getRecordLabel(size_t i) const {
  if (lookedThroughByAccessors(data_->kind)) return data_->children[0].second.getRecordLabel(i);
  return data_->children[i].first;
}

int32_t type_t::findIndexOf(const std::string& name) const {
  const type_t t = strip();
  if (t.data_.empty()) return -1;
  for (size_t i = 0; i < t.data_->children.size(); ++i) {
    if (t.data_->children[i].first == name) return int32_t(i);
  }
  return -1;
}

bool isDefaultIntRange(const type_t& type) {
  if (!type.is(RANGE) || !type.is(INT)) return false;
  const auto [lower, upper] = type.getRange();
  auto isConstant = [](const expression_t& e, int32_t value) {
    return !e.empty() && e.getKind() == CONSTANT && e.getType().is(INT) && e.getValue() == value;
  };
  return isConstant(lower, -kDefaultIntBound) && isConstant(upper, kDefaultIntBound);
}

std::pair<expression_t, expression_t> type_t::getRange() const {
  if (data_->kind == RANGE) {
    return {data_->children[1].second.data_->expr, data_->children[2].second.data_->expr};
  }
  return data_->children[0].second.getRange();
}

type_t type_t::rename(const std::string& from, const std::string& to) const {
  if (data_.empty()) return *this;
  type_t t(data_->kind, data_->position, data_->children.size());
  t.data_->expr = data_->expr;
  for (size_t i = 0; i < data_->children.size(); ++i) {
    t.data_->children[i] = {data_->children[i].first, data_->children[i].second.rename(from, to)};
  }
  if (data_->kind == LABEL && t.data_->children[0].first == from) t.data_->children[0].first = to;
  t.updateDepth();
  return t;
}

type_t type_t::subst(const symbol_t& symbol, const expression_t& expr) const {
  if (data_.empty()) return *this;
  type_t t(data_->kind, data_->position, data_->children.size());
  if (!data_->expr.empty()) t.data_->expr = data_->expr.subst(symbol, expr);
  for (size_t i = 0; i < data_->children.size(); ++i) {
    t.data_->children[i] = {data_->children[i].first,
                            data_->children[i].second.subst(symbol, expr)};
  }
  t.updateDepth();
  return t;
}

bool type_t::isIntegral() const { return is(INT) || is(BOOL) || is(PROCESSVAR); }
bool type_t::isInvariant() const { return is(INVARIANT) || isIntegral(); }
bool type_t::isGuard() const { return is(GUARD) || isInvariant(); }
bool type_t::isConstraint() const { return is(CONSTRAINT) || isGuard(); }
bool type_t::isFormula() const { return is(FORMULA) || isConstraint(); }
bool type_t::isProbability() const { return is(PROBABILITY) || is(INT); }

bool type_t::isConstant() const {
  switch (data_->kind) {
    case CONSTANT: return true;
    case RECORD:
      for (const auto& child : data_->children) {
        if (child.second.empty() || !child.second.isConstant()) return false;
      }
      return true;
    case PROCESS:
    case INSTANCE:
    case FUNCTION:
    case LSC_INSTANCE: return false;
    default: {
      if (data_->children.empty()) return false;
      const type_t& first = data_->children[0].second;
      return !first.empty() && first.isConstant();
    }
  }
}

bool type_t::isNonConstant() const {
  switch (data_->kind) {
    case CONSTANT:
    case PROCESS:
    case INSTANCE:
    case FUNCTION:
    case LSC_INSTANCE: return false;
    case RECORD:
      for (const auto& child : data_->children) {
        if (!child.second.empty() && !child.second.isNonConstant()) return false;
      }
      return true;
    default: {
      if (data_->children.empty()) return true;
      const type_t& first = data_->children[0].second;
      return first.empty() || first.isNonConstant();
    }
  }
}

}  // namespace QELT
