// The debug text and the declaration text of type trees.
#include <boost/format.hpp>
#include <ostream>

#include "language/expression.h"
#include "language/type.h"

namespace QELT {

namespace {

// Word of the debug text, or null for a kind printed as "type(<number>)".
const char* debugWord(kind_t kind) {
  switch (kind) {
    case RATE: return "rate";
    case FRACTION: return "fraction";
    case CONSTANT: return "const";
    case ARRAY: return "array";
    case UNKNOWN: return "unknown";
    case VOID_TYPE: return "void";
    case CLOCK: return "clock";
    case INT: return "int";
    case DOUBLE: return "double";
    case BOOL: return "bool";
    case SCALAR: return "scalar";
    case LOCATION: return "location";
    case CHANNEL: return "channel";
    case COST: return "cost";
    case INVARIANT: return "invariant";
    case GUARD: return "guard";
    case DIFF: return "diff";
    case CONSTRAINT: return "constraint";
    case FORMULA: return "formula";
    case BRANCHPOINT: return "branchpoint";
    case TIGRAPH: return "TIgraph";
    case INSTANCE_LINE: return "instance line";
    case MESSAGE: return "message";
    case CONDITION: return "condition";
    case UPDATE: return "update";
    case RANGE: return "range";
    case LABEL: return "label";
    case RECORD: return "struct";
    case REF: return "ref";
    case URGENT: return "urgent";
    case COMMITTED: return "committed";
    case BROADCAST: return "broadcast";
    case TYPEDEF: return "def";
    case PROCESS: return "process";
    case INSTANCE: return "instance";
    case FUNCTION: return "function";
    case LSC_INSTANCE: return "LSC instance";
    case PROCESSVAR: return "PROCESSVAR";
    default: return nullptr;
  }
}

// Word of the declaration text, or null for a kind printed as "type(<number>)".
const char* declarationWord(kind_t kind) {
  switch (kind) {
    case RATE: return "rate";
    case CONSTANT: return "const";
    case UNKNOWN: return "unknown";
    case VOID_TYPE: return "void";
    case CLOCK: return "clock";
    case INT: return "int";
    case DOUBLE: return "double";
    case BOOL: return "bool";
    case SCALAR: return "scalar";
    case CHANNEL: return "chan";
    case COST: return "cost";
    case INVARIANT: return "invariant";
    case GUARD: return "guard";
    case DIFF: return "diff";
    case CONSTRAINT: return "constraint";
    case FORMULA: return "formula";
    case RECORD: return "struct";
    case REF: return "ref";
    case URGENT: return "urgent";
    case COMMITTED: return "committed";
    case BROADCAST: return "broadcast";
    case META: return "meta";
    case PROCESS: return "process";
    case INSTANCE: return "instance";
    case FUNCTION: return "function";
    default: return nullptr;
  }
}

std::string kindWord(const char* word, kind_t kind) {
  return word ? std::string(word) : (boost::format("type(%1%)") % int(kind)).str();
}

// Labels the builders add for their own bookkeeping (the scalar-set labels "#scalarset<n>" and the
// template prefixes "P::") name nothing the model wrote, so the text shows the type below them.
bool isInternalLabel(const std::string& label) {
  return label.find('#') != std::string::npos ||
         (label.size() >= 2 && label.compare(label.size() - 2, 2, "::") == 0);
}

bool isIntConstant(const expression_t& e, int32_t value) {
  return !e.empty() && e.getKind() == CONSTANT && e.getType().is(INT) && e.getValue() == value;
}

// The number of elements of a range from 0 to an upper bound built as "count - 1", or empty.
std::string countOfZeroBased(const type_t& range) {
  const auto [lower, upper] = range.getRange();
  if (!isIntConstant(lower, 0) || upper.empty()) return std::string();
  if (upper.getKind() == MINUS && upper.getSize() == 2 && isIntConstant(upper[1], 1)) {
    return upper[0].toString();
  }
  if (upper.getKind() == CONSTANT && upper.getType().is(INT)) {
    return std::to_string(int64_t(upper.getValue()) + 1);
  }
  return std::string();
}

// What stands between the brackets of an array declaration: the count of an array declared with a
// size, the name of a type name, otherwise the index type itself (int a[int[1,3]]).
std::string arraySizeText(const type_t& size) {
  if (size.getKind() == LABEL && !isInternalLabel(size.getLabel(0))) return size.getLabel(0);
  if (size.getKind() == LABEL) return arraySizeText(size[0]);
  if (size.getKind() == RANGE && size[0].getKind() == INT) {
    const std::string count = countOfZeroBased(size);
    if (!count.empty()) return count;
  }
  return size.toDeclarationString();
}

// The declaration text of a range: a scalar set as scalar[n], an int of the default range as int.
std::string rangeText(const type_t& range) {
  const std::string base = range[0].toDeclarationString();
  const auto [lower, upper] = range.getRange();
  if (lower.empty() || upper.empty()) return base;
  if (range[0].getKind() == SCALAR) {
    const std::string count = countOfZeroBased(range);
    if (!count.empty()) return base + "[" + count + "]";
  }
  if (isDefaultIntRange(range)) return base;
  return base + "[" + lower.toString() + "," + upper.toString() + "]";
}

bool isQualifier(kind_t kind) {
  return kind == CONSTANT || kind == URGENT || kind == COMMITTED || kind == BROADCAST ||
         kind == META;
}

}  // namespace

std::string type_t::toString() const {
  if (handle.empty()) return "unknown";
  const expression_t expr = getExpression();
  if (!expr.empty()) return "\"" + expr.toString() + "\"";
  std::string out = "(" + kindWord(debugWord(getKind()), getKind());
  for (uint32_t i = 0; i < size(); ++i) {
    out += ' ';
    if (!getLabel(i).empty()) out += getLabel(i) + ":";
    out += get(i).toString();
  }
  return out + ")";
}

std::string type_t::toDeclarationString() const {
  if (handle.empty()) return "unknown";
  if (!getExpression().empty()) return std::string();
  const kind_t kind = getKind();
  switch (kind) {
    case RANGE: return rangeText(*this);
    case ARRAY: {
      // Dimensions in the order the declaration writes them: the outermost array first.
      std::string dimensions;
      type_t element = *this;
      for (; element.getKind() == ARRAY; element = element[0]) {
        dimensions += "[" + arraySizeText(element[1]) + "]";
      }
      return element.toDeclarationString() + dimensions;
    }
    case LABEL: return isInternalLabel(getLabel(0)) ? get(0).toDeclarationString() : getLabel(0);
    case TYPEDEF: return "typedef " + get(0).toDeclarationString(getLabel(0));
    default: {
      std::string out = kindWord(declarationWord(kind), kind);
      for (uint32_t i = 0; i < size(); ++i) {
        out += ' ';
        if (!getLabel(i).empty()) out += getLabel(i) + ":";
        out += get(i).toDeclarationString();
      }
      return out;
    }
  }
}

std::string type_t::toDeclarationString(const std::string& name) const {
  if (handle.empty() || !getExpression().empty()) return toDeclarationString() + " " + name;
  const kind_t kind = getKind();
  if ((isQualifier(kind) || kind == REF) && size() == 1) {
    return kindWord(declarationWord(kind), kind) + " " + get(0).toDeclarationString(name);
  }
  switch (kind) {
    case ARRAY: return get(0).toDeclarationString(name + "[" + arraySizeText(get(1)) + "]");
    case LABEL:
      if (isInternalLabel(getLabel(0))) return get(0).toDeclarationString(name);
      return getLabel(0) + " " + name;
    default: return toDeclarationString() + " " + name;
  }
}

std::ostream& operator<<(std::ostream& o, const type_t& type) { return o << type.toString(); }

}  // namespace QELT
