// Printing expressions back as model-language text, with fixed spacing and only the parentheses
// that precedence requires. Precedences and the texts of operators and of the forms around one
// bare operand come from the kind table (kinds.h); the other layouts are written out below.
#include <charconv>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <stdexcept>

#include "language/expression.h"
#include "language/kinds.h"

namespace QELT {

namespace {

// Text between the operands of the binary operators that parenthesise by precedence. The old
// syntax writes assignment as ":=".
const char* infixText(const KindInfo& info, bool old) {
  // A null result means that the kind is not written as an infix operator; appendToString tests
  // for that and tries its other layouts.
  return old && info.kind == ASSIGN ? " := " : info.infix;
}

// A number formatted the C way. The buffer is sized from the text, so large doubles are not cut.
template <typename T>
void appendNumber(std::string& out, const char* format, T value) {
  // The first call only measures. For 0.5 and "%f" it returns 8, the length of "0.500000" without
  // the terminator.
  const int n = std::snprintf(nullptr, 0, format, value);
  if (n <= 0) return;
  // One character more than the text, because snprintf writes a terminating zero; the resize below
  // drops it again.
  std::string text(size_t(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, value);
  text.resize(size_t(n));
  out += text;
}

}  // namespace

int32_t expression_t::getPrecedence(kind_t kind) {
  const int32_t p = kindInfo(kind).precedence;
  if (p == kNoPrecedence) throw std::runtime_error("Strange expression");
  return p;
}

int32_t expression_t::getPrecedence() const { return getPrecedence(getKind()); }

// The bound kind is either a constant or an expression such as a clock. A constant 0 gives "#<=",
// any other constant gives "<=", and an identifier x gives "x<=". The limit itself is appended by
// the caller.
void expression_t::appendBound(std::string& out, const expression_t& boundKind) {
  if (boundKind.getKind() == CONSTANT) {
    if (boundKind.getValue() == 0) out += '#';
  } else {
    boundKind.appendToString(out, false);
  }
  out += "<=";
}

namespace {

std::string nameOf(const symbol_t& symbol) {
  return symbol.empty() ? std::string() : symbol.getName();
}

// `from` skips leading children that the caller lays out itself: a call starts at 1, after its
// callee, and a simulation at 3. When no child is left nothing is written, so a call without
// arguments ends as "()".
void appendChildren(std::string& out, const expression_t& e, size_t from, const char* separator,
                    bool old) {
  for (size_t i = from; i < e.getSize(); ++i) {
    if (i > from) out += separator;
    e[i].appendToString(out, old);
  }
}

// The child in parentheses when `parenthesise` holds.
void appendOperand(std::string& out, const expression_t& child, bool parenthesise, bool old) {
  if (parenthesise) out += '(';
  child.appendToString(out, old);
  if (parenthesise) out += ')';
}

void appendConstant(std::string& out, const expression_t& e) {
  const type_t type = e.getType();
  if (type.is(DOUBLE)) {
    appendNumber(out, "%f", e.getDoubleValue());
  } else if (type.is(INT)) {
    // As "%d" writes it; the digits of a select's million unfolded values are written here.
    char digits[16];
    // The longest value, -2147483648, takes 11 characters and fits the buffer, so the conversion
    // cannot run out of room and its error code is not examined. to_chars writes no terminator,
    // hence the append up to `written.ptr`.
    const auto written = std::to_chars(std::begin(digits), std::end(digits), e.getValue());
    out.append(digits, written.ptr);
  } else {
    // Constants that are neither INT nor DOUBLE are truth values, for which getValue gives 1 or 0.
    out += e.getValue() != 0 ? "true" : "false";
  }
}

// The keyword carries its own opening parenthesis. Child 0 is the bound variable, printed as name
// and type; child 1 is the body. Without a symbol the name is blank and the text of the null type
// stands in.
void appendQuantifier(std::string& out, const char* keyword, const expression_t& e, bool old) {
  const symbol_t variable = e[0].getSymbol();
  out += keyword;
  out += nameOf(variable);
  out += ':';
  out += variable.empty() ? type_t().toString() : variable.getType().toString();
  out += ") ";
  e[1].appendToString(out, old);
}

// An initialiser list. The elements that are lists themselves (nested initialisers of arrays and
// records) keep their braces; the outermost list is written bare, as in sup{...}: a, b.
void appendList(std::string& out, const expression_t& e, bool old) {
  // The parent writes the braces, since a list does not know whether it is nested. A list holding
  // the list 1, 2 and then 3 becomes "{1, 2}, 3".
  for (size_t i = 0; i < e.getSize(); ++i) {
    if (i > 0) out += ", ";
    const bool nested = e[i].getKind() == LIST;
    if (nested) out += '{';
    e[i].appendToString(out, old);
    if (nested) out += '}';
  }
}

// Unary minus before an operand whose text starts with a minus would read back as a decrement.
void appendNegation(std::string& out, const expression_t& operand, int32_t p, bool old) {
  // The operand is rendered apart, because its first character decides about the parentheses.
  std::string text;
  operand.appendToString(text, old);
  // Precedence alone would not catch a negated negation, as both sides are the same kind. With the
  // second test, the negation of -x becomes "-(-x)" and not "--x"; a constant -5 is wrapped in the
  // same way.
  const bool parenthesise = operand.getPrecedence() < p || (!text.empty() && text[0] == '-');
  out += '-';
  if (parenthesise) out += '(';
  out += text;
  if (parenthesise) out += ')';
}

// With children p, T and body and the keyword "forall (", this writes "forall (p : T )( body)".
void appendDynamicQuantifier(std::string& out, const char* keyword, const expression_t& e,
                             bool old) {
  out += keyword;
  e[0].appendToString(out, old);
  out += " : ";
  e[1].appendToString(out, old);
  out += " )( ";
  e[2].appendToString(out, old);
  out += ')';
}

void appendDot(std::string& out, const expression_t& e, int32_t p, bool old) {
  const type_t type = e[0].getType();
  // Member names come from the type of child 0, so that type must be a process or a record and the
  // index must be within its labels. Otherwise nothing is written, not even the child.
  if (!type.is(PROCESS) && !type.is(RECORD)) return;
  if (e.getIndex() < 0 || size_t(e.getIndex()) >= type.getRecordSize()) return;
  appendOperand(out, e[0], e[0].getPrecedence() < p, old);
  out += '.';
  out += type.getRecordLabel(size_t(e.getIndex()));
}

// Children 0 and 1 are the bound kind and the limit, and child 2 is the formula. A typical result
// is "Pr[<=10](<> x) ?".
void appendProbability(std::string& out, const expression_t& e, bool old) {
  const kind_t kind = e.getKind();
  const bool box = kind == PROBA_QUAL_BOX || kind == PROBA_QUANT_BOX;
  out += "Pr[";
  expression_t::appendBound(out, e[0]);
  e[1].appendToString(out, old);
  out += box ? "]([] " : "](<> ";
  e[2].appendToString(out, old);
  // Only the two qualitative kinds have a child 3, the threshold; 0.5 ends the text with ") >=
  // 0.500000". Reading it for the other two would go past their children.
  if (kind == PROBA_QUAL_BOX || kind == PROBA_QUAL_DIAMOND) {
    out += ") >= ";
    appendNumber(out, "%f", e[3].getDoubleValue());
  } else {
    out += ") ?";
  }
}

void appendExpected(std::string& out, const expression_t& e, bool old) {
  out += "E[";
  expression_t::appendBound(out, e[0]);
  e[1].appendToString(out, old);
  out += "; ";
  e[2].appendToString(out, old);
  out += "] (";
  // The last child is a flag that picks the word, and it is printed before child 3, which holds
  // the expression.
  out += e[4].getValue() != 0 ? "max: " : "min: ";
  e[3].appendToString(out, old);
  out += ')';
}

// Child 0 goes before the "x", children 1 and 2 form the bound, and the rest are the observed
// expressions: "simulate[1x <=10]{a, b}".
void appendSimulate(std::string& out, const expression_t& e, bool old) {
  out += "simulate[";
  e[0].appendToString(out, old);
  out += "x ";
  expression_t::appendBound(out, e[1]);
  e[2].appendToString(out, old);
  out += "]{";
  appendChildren(out, e, 3, ", ", old);
  out += '}';
}

void appendConsistency(std::string& out, const expression_t& e, bool old) {
  out += "consistency: ";
  e[0].appendToString(out, old);
  const expression_t& rest = e[1];
  // A second part that says only "always true" is left out. A boolean true matches as well as an
  // integer 1, because getValue gives 1 for both.
  const bool trivial =
      rest.getKind() == AG && rest[0].getKind() == CONSTANT && rest[0].getValue() == 1;
  if (trivial) return;
  out += " : ";
  rest.appendToString(out, old);
}

// The operator text includes its opening bracket. Child 0 is the left operand, children 1 and 2
// are the interval and child 3 is the right operand: "aU[1;5]b".
void appendMitlBinary(std::string& out, const expression_t& e, const char* op, bool old) {
  e[0].appendToString(out, old);
  out += op;
  e[1].appendToString(out, old);
  out += ';';
  e[2].appendToString(out, old);
  out += ']';
  e[3].appendToString(out, old);
}

// Layouts written as literal text around the children in order.
void appendAround(std::string& out, const expression_t& e, std::initializer_list<const char*> parts,
                  bool old) {
  // Each part after the first is preceded by the next child, so n parts take n - 1 children. The
  // parts "(", ") xor (" and ")" around a and b give "(a) xor (b)". The node must have that many
  // children.
  size_t i = 0;
  for (const char* part : parts) {
    if (i > 0) e[i - 1].appendToString(out, old);
    out += part;
    ++i;
  }
}

}  // namespace

void expression_t::appendToString(std::string& out, bool old) const {
  if (empty()) return;
  const kind_t kind = getKind();
  // Looked up before the layout is chosen, so a kind without a precedence throws here, even one
  // whose layout would not use the number.
  const int32_t p = getPrecedence(kind);
  // The comparison depends on the order of the enumeration: kinds declared after PROCESSVAR are
  // refused.
  if (kind > PROCESSVAR || kind == SCENARIO || kind == SCENARIO_LEADSTO) {
    throw std::runtime_error("Strange exception");
  }
  const expression_t& e = *this;
  const KindInfo& info = kindInfo(kind);

  // Kinds with infix or opening text in the table are finished here and never reach the switch.
  if (const char* op = infixText(info, old)) {
    // A higher number binds tighter. The left operand may have the same precedence but the right
    // one may not, so (a - b) - c prints without parentheses, while a - (b - c) keeps them.
    appendOperand(out, e[0], e[0].getPrecedence() < p, old);
    out += op;
    appendOperand(out, e[1], e[1].getPrecedence() <= p, old);
    return;
  }
  // These kinds have one child, written between the two texts. Both are appended as C strings, so
  // a table entry with an opening needs a closing too.
  if (info.opening != nullptr) {
    appendAround(out, e, {info.opening, info.closing}, old);
    return;
  }

  switch (kind) {
    case XOR: appendAround(out, e, {"(", ") xor (", ")"}, old); return;
    case SIMULATION_LE: appendAround(out, e, {"simulation: ", " <= {", "}"}, old); return;
    case SIMULATION_GE: appendAround(out, e, {"simulation: {", "} >= ", ""}, old); return;
    case REFINEMENT_LE: appendAround(out, e, {"refinement: ", " <= ", ""}, old); return;
    // Written with a closing brace so that the braces balance, as in SIMULATION_GE.
    case REFINEMENT_GE: appendAround(out, e, {"refinement: {", "} >= ", ""}, old); return;
    case TIO_COMPOSITION:
      out += '(';
      appendChildren(out, e, 0, " || ", old);
      out += ')';
      return;
    case TIO_CONJUNCTION:
      out += '(';
      appendChildren(out, e, 0, " && ", old);
      out += ')';
      return;
    case PLUS_LIST:
      out += '(';
      appendChildren(out, e, 0, " + ", old);
      out += ')';
      return;
    case NOT:
      out += '!';
      appendOperand(out, e[0], e[0].getPrecedence() < p, old);
      return;
    // Handled apart from NOT, whose operand can be judged by precedence alone.
    case UNARY_MINUS: appendNegation(out, e[0], p, old); return;
    case PRE_INCREMENT:
      out += "++";
      appendOperand(out, e[0], e[0].getPrecedence() < p, old);
      return;
    case PRE_DECREMENT:
      out += "--";
      appendOperand(out, e[0], e[0].getPrecedence() < p, old);
      return;
    case POST_INCREMENT:
      appendOperand(out, e[0], e[0].getPrecedence() < p, old);
      out += "++";
      return;
    case POST_DECREMENT:
      appendOperand(out, e[0], e[0].getPrecedence() < p, old);
      out += "--";
      return;
    case FORALL: appendQuantifier(out, "forall (", e, old); return;
    case EXISTS: appendQuantifier(out, "exists (", e, old); return;
    case SUM: appendQuantifier(out, "sum (", e, old); return;
    case POW: appendAround(out, e, {"pow(", ",", ")"}, old); return;
    // The empty strings are needed: the last one makes appendAround write the second child, which
    // would otherwise be dropped.
    case LEADSTO: appendAround(out, e, {"", " --> ", ""}, old); return;
    case A_UNTIL: appendAround(out, e, {"A[", " U ", "] "}, old); return;
    case A_WEAKUNTIL: appendAround(out, e, {"A[", " W ", "] "}, old); return;
    case AG_AND_AF: appendAround(out, e, {"A[] ((", ") and A<> ", ") "}, old); return;
    case PROBA_QUAL_BOX:
    case PROBA_QUAL_DIAMOND:
    case PROBA_QUANT_BOX:
    case PROBA_QUANT_DIAMOND: appendProbability(out, e, old); return;
    case PROBA_EXPECTED: appendExpected(out, e, old); return;
    case SIMULATE: appendSimulate(out, e, old); return;
    case CONTROL_WITH_SET: appendAround(out, e, {"{ ", "} control: ", ""}, old); return;
    case CONTROL_TOPT: appendAround(out, e, {"control_t*(", ",", "): ", ""}, old); return;
    case CONTROL_TOPT_DEF1: appendAround(out, e, {"control_t*(", "): ", ""}, old); return;
    case CONSISTENCY: appendConsistency(out, e, old); return;
    case BRACE_PAIR: appendAround(out, e, {"{", "}{", "}"}, old); return;
    case SUP_VAR: appendAround(out, e, {"sup{", "}: ", ""}, old); return;
    case INF_VAR: appendAround(out, e, {"inf{", "}: ", ""}, old); return;
    case IDENTIFIER: out += nameOf(getSymbol()); return;
    case CONSTANT: appendConstant(out, e); return;
    case ARRAY:
      // Only the array is parenthesised by precedence; the brackets already delimit the index, so
      // a[i + 1] needs nothing more.
      appendOperand(out, e[0], e[0].getPrecedence() < p, old);
      out += '[';
      e[1].appendToString(out, old);
      out += ']';
      return;
    case LIST: appendList(out, e, old); return;
    case DOT: appendDot(out, e, p, old); return;
    case INLINE_IF:
      // Parts of equal precedence are wrapped too, so a conditional in the last branch prints as
      // "a ? b : (c ? d : e)".
      for (size_t i = 0; i < 3; ++i) {
        if (i == 1) out += " ? ";
        if (i == 2) out += " : ";
        // Any nested conditional is parenthesised, whatever its position.
        appendOperand(out, e[i], e[i].getPrecedence() <= p, old);
      }
      return;
    case COMMA: appendAround(out, e, {"", ", ", ""}, old); return;
    case SYNC:
      e[0].appendToString(out, old);
      if (getSync() == 0) out += '?';
      if (getSync() == 1) out += '!';
      return;
    case DEADLOCK: out += "deadlock"; return;
    case FUNCALL:
      e[0].appendToString(out, old);
      out += '(';
      // Child 0 is the callee, so the arguments start at 1.
      appendChildren(out, e, 1, ", ", old);
      out += ')';
      return;
    case MITL_RELEASE: appendMitlBinary(out, e, "R[", old); return;
    case MITL_UNTIL: appendMitlBinary(out, e, "U[", old); return;
    case MITL_CONJ: appendAround(out, e, {"", "/\\", ""}, old); return;
    case MITL_DISJ: appendAround(out, e, {"", "\\/", ""}, old); return;
    case SPAWN: out += "SPAWN"; return;
    case EXIT: out += "EXIT"; return;
    case FORALL_DYNAMIC: appendDynamicQuantifier(out, "forall (", e, old); return;
    case EXISTS_DYNAMIC: appendDynamicQuantifier(out, "exists (", e, old); return;
    case SUM_DYNAMIC: appendDynamicQuantifier(out, "sum (", e, old); return;
    case FOREACH_DYNAMIC: appendDynamicQuantifier(out, "foreach (", e, old); return;
    case DYNAMIC_EVAL:
      // The children are printed in reverse: child 1 stands before the dot and child 0 after it.
      e[1].appendToString(out, old);
      out += '.';
      e[0].appendToString(out, old);
      return;
    // Reached by kinds that have a precedence but neither table text nor a layout above. A new
    // kind needs one of these before it can be printed.
    default: throw std::runtime_error("Strange expression");
  }
}

// If the tree cannot be printed, the exception discards the partial text with the local string. A
// direct caller of appendToString keeps whatever was appended before the throw.
std::string expression_t::toString(bool old) const {
  std::string out;
  appendToString(out, old);
  return out;
}

// The text is complete before the stream is touched, so a tree that cannot be printed leaves no
// partial output.
std::ostream& operator<<(std::ostream& o, const expression_t& e) { return o << e.toString(false); }

}  // namespace QELT
