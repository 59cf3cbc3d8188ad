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
    case PROCESS: return "process";
    case INSTANCE: return "instance";
    case FUNCTION: return "function";
    default: return nullptr;
  }
}

std::string kindWord(const char* word, kind_t kind) {
  return word ? std::string(word) : (boost::format("type(%1%)") % int(kind)).str();
}

// The count N of an array declared with N elements: its size range runs from 0 to N - 1.
std::string arraySizeText(const type_t& size) {
  if (!size.is(RANGE)) return size.toDeclarationString();
  const expression_t upper = size.getRange().second;
  if (upper.empty()) return std::string();
  if (upper.getSize() > 0) return upper[0].toString();
  // A bound written as one constant or name: the count is that bound plus one.
  if (upper.getKind() == CONSTANT && upper.getType().is(INT)) {
    return std::to_string(int64_t(upper.getValue()) + 1);
  }
  return upper.toString() + " + 1";
}

}  // namespace

std::string type_t::toString() const {
  if (data_ == nullptr) return "unknown";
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
  if (data_ == nullptr) return "unknown";
  if (!getExpression().empty()) return std::string();
  switch (getKind()) {
    case RANGE: {
      std::string out = get(0).toDeclarationString();
      const auto [lower, upper] = getRange();
      if (lower.empty() || upper.empty() || lower.getValue() == -32767) return out;
      return out + "[" + lower.toString() + "," + upper.toString() + "]";
    }
    case ARRAY: return get(0).toDeclarationString() + "[" + arraySizeText(get(1)) + "]";
    case LABEL: return getLabel(0);
    case TYPEDEF: return "typedef " + get(0).toDeclarationString() + " " + getLabel(0);
    default: {
      std::string out = kindWord(declarationWord(getKind()), getKind());
      for (uint32_t i = 0; i < size(); ++i) {
        out += ' ';
        if (!getLabel(i).empty()) out += getLabel(i) + ":";
        out += get(i).toDeclarationString();
      }
      return out;
    }
  }
}

std::ostream& operator<<(std::ostream& o, const type_t& type) { return o << type.toString(); }

}  // namespace QELT
