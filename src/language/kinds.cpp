/*
 * Answers what is known about a kind number from one table built at compile time, so a lookup is
 * just a bounds test and an array index. A few small functions give each entry one of the allowed
 * shapes, and the KIND macro supplies its number and name together. A check then walks the
 * finished table during the build and rejects an entry that sits at the wrong index or whose texts
 * do not fit its operands. Numbers outside the table share one separate empty entry, so kindInfo
 * has an answer for any integer.
 */
#include "language/kinds.h"

namespace QELT {

namespace {

// The shapes an entry can take. A kind that prints by a layout of its own (a quantifier, a query
// form) has only operands and a precedence here; the printer holds its layout.

constexpr KindInfo infixOperator(kind_t kind, const char* name, int32_t precedence,
                                 const char* infix) {
  // The 2 and the false are what the table check demands of an entry with infix text. MOD, for
  // example, becomes two operands, not listed, precedence 80, " % " and no opening or closing.
  return {kind, name, 2, false, precedence, infix, nullptr, nullptr};
}

// Pass an empty string, not null, where nothing is written on one side. EF has "E<> " and "", RATE
// has "" and "'", and MITL_ATOM has "" twice; all three still count as printed from the table,
// because the test is for a null opening and not for an empty one.
constexpr KindInfo bareOperand(kind_t kind, const char* name, int32_t precedence,
                               const char* opening, const char* closing) {
  // One operand and a null infix keep this shape apart from the infix one, so no entry made here
  // can carry both layouts.
  return {kind, name, 1, false, precedence, nullptr, opening, closing};
}

// Leaves all three texts null, so the table check puts no condition on the precedence. That is why
// UNPRINTED_UNARY_66 can have an operand and still pass kNoPrecedence.
constexpr KindInfo fixedOperands(kind_t kind, const char* name, int32_t operands,
                                 int32_t precedence) {
  // With listed false, the operand count is the exact number of children: 3 for INLINE_IF, 0 for
  // IDENTIFIER.
  return {kind, name, operands, false, precedence, nullptr, nullptr, nullptr};
}

// The count given here is only the fixed start of the children, not their total. FUNCALL has 1 for
// the callee, so a call with two arguments has three children, and that 3 stands in the node's
// value field. LIST has 0, so it may be empty.
constexpr KindInfo listedOperands(kind_t kind, const char* name, int32_t leading,
                                  int32_t precedence) {
  // The true is what tells a reader of the entry to take the number of children from the node
  // instead of from the operand count.
  return {kind, name, leading, true, precedence, nullptr, nullptr, nullptr};
}

// The kinds that only name a type or a prefix, and the two path codes.
constexpr KindInfo noExpression(kind_t kind, const char* name) {
  // kNoPrecedence is INT32_MIN and differs from the -1 that LIST, SPAWN and others carry, which is
  // a real precedence, merely a very low one.
  return fixedOperands(kind, name, 0, kNoPrecedence);
}

// Each entry names its kind once: the macro writes both the number and its name.
#define KIND(k) k, #k

// The position of an entry must equal its kind number, because kindInfo indexes with that number
// directly. A new kind therefore needs its enumerator, a larger kKindCount and a line at the
// matching place here. A higher precedence binds tighter: MULT at 80 binds before PLUS at 70, and
// BIT_AND at 37 binds after EQ at 40, so a & b == c groups as a & (b == c), as in C.
constexpr KindInfo kKinds[kKindCount] = {
    infixOperator(KIND(PLUS), 70, " + "),
    infixOperator(KIND(MINUS), 70, " - "),
    infixOperator(KIND(MULT), 80, " * "),
    infixOperator(KIND(DIV), 80, " / "),
    infixOperator(KIND(MOD), 80, " % "),
    infixOperator(KIND(BIT_AND), 37, " & "),
    infixOperator(KIND(BIT_OR), 30, " | "),
    infixOperator(KIND(BIT_XOR), 35, " ^ "),
    infixOperator(KIND(BIT_LSHIFT), 60, " << "),
    infixOperator(KIND(BIT_RSHIFT), 60, " >> "),
    infixOperator(KIND(AND), 25, " && "),
    infixOperator(KIND(OR), 22, " || "),
    fixedOperands(KIND(XOR), 2, 20),
    infixOperator(KIND(MIN), 55, " <? "),
    infixOperator(KIND(MAX), 55, " >? "),
    bareOperand(KIND(RATE), 100, "", "'"),
    infixOperator(KIND(FRACTION), 14, " : "),
    infixOperator(KIND(LT), 50, " < "),
    infixOperator(KIND(LE), 50, " <= "),
    infixOperator(KIND(EQ), 40, " == "),
    infixOperator(KIND(NEQ), 40, " != "),
    infixOperator(KIND(GE), 50, " >= "),
    infixOperator(KIND(GT), 50, " > "),
    fixedOperands(KIND(SIMULATION_LE), 2, 50),
    fixedOperands(KIND(SIMULATION_GE), 2, 50),
    fixedOperands(KIND(REFINEMENT_LE), 2, 50),
    fixedOperands(KIND(REFINEMENT_GE), 2, 50),
    listedOperands(KIND(TIO_COMPOSITION), 0, 7),
    listedOperands(KIND(TIO_CONJUNCTION), 0, 7),
    infixOperator(KIND(TIO_QUOTIENT), 7, " \\ "),
    fixedOperands(KIND(NOT), 1, 90),
    fixedOperands(KIND(FORALL), 2, 8),
    fixedOperands(KIND(EXISTS), 2, 8),
    fixedOperands(KIND(SUM), 2, 8),
    bareOperand(KIND(COS), 100, "cos(", ")"),
    bareOperand(KIND(SIN), 100, "sin(", ")"),
    bareOperand(KIND(LOG), 100, "log(", ")"),
    bareOperand(KIND(EXP), 100, "exp(", ")"),
    bareOperand(KIND(SQRT), 100, "sqrt(", ")"),
    bareOperand(KIND(RANDOM), 100, "random(", ")"),
    bareOperand(KIND(FABS), 100, "fabs(", ")"),
    bareOperand(KIND(LN), 100, "ln(", ")"),
    fixedOperands(KIND(POW), 2, 100),
    bareOperand(KIND(CEIL), 100, "ceil(", ")"),
    bareOperand(KIND(FLOOR), 100, "floor(", ")"),
    infixOperator(KIND(ASSIGN), 10, " = "),
    infixOperator(KIND(ASSPLUS), 10, " += "),
    infixOperator(KIND(ASSMINUS), 10, " -= "),
    infixOperator(KIND(ASSDIV), 10, " /= "),
    infixOperator(KIND(ASSMOD), 10, " %= "),
    infixOperator(KIND(ASSMULT), 10, " *= "),
    infixOperator(KIND(ASSAND), 10, " &= "),
    infixOperator(KIND(ASSOR), 10, " |= "),
    infixOperator(KIND(ASSXOR), 10, " ^= "),
    infixOperator(KIND(ASSLSHIFT), 10, " <<= "),
    infixOperator(KIND(ASSRSHIFT), 10, " >>= "),
    bareOperand(KIND(EF), 6, "E<> ", ""),
    bareOperand(KIND(EG), 6, "E[] ", ""),
    bareOperand(KIND(AF), 6, "A<> ", ""),
    bareOperand(KIND(AG), 6, "A[] ", ""),
    fixedOperands(KIND(LEADSTO), 2, 5),
    fixedOperands(KIND(A_UNTIL), 2, 7),
    fixedOperands(KIND(A_WEAKUNTIL), 2, 7),
    bareOperand(KIND(AG_MULT), 6, "A[]* ", ""),
    bareOperand(KIND(EF_MULT), 6, "E<>* ", ""),
    fixedOperands(KIND(AG_AND_AF), 2, 7),
    fixedOperands(KIND(UNPRINTED_UNARY_66), 1, kNoPrecedence),
    fixedOperands(KIND(PROBA_QUAL_BOX), 4, 3),
    fixedOperands(KIND(PROBA_QUAL_DIAMOND), 4, 3),
    fixedOperands(KIND(PROBA_QUANT_BOX), 4, 3),
    fixedOperands(KIND(PROBA_QUANT_DIAMOND), 4, 3),
    fixedOperands(KIND(PROBA_COMPARE), 8, kNoPrecedence),
    fixedOperands(KIND(PROBA_EXPECTED), 5, 3),
    // Number of runs, run bound and bound value, then the recorded expressions.
    listedOperands(KIND(SIMULATE), 3, 50),
    // As SIMULATE, then the acceptance predicate and an integer constant.
    listedOperands(KIND(SIMULATE_REACH), 5, kNoPrecedence),
    noExpression(KIND(BOX)),
    noExpression(KIND(DIAMOND)),
    bareOperand(KIND(CONTROL), 3, "control: ", ""),
    fixedOperands(KIND(UNPRINTED_BINARY_78), 2, kNoPrecedence),
    fixedOperands(KIND(CONTROL_WITH_SET), 2, 3),
    bareOperand(KIND(EF_CONTROL), 3, "E<> control: ", ""),
    fixedOperands(KIND(CONTROL_TOPT), 3, 3),
    fixedOperands(KIND(CONTROL_TOPT_DEF1), 2, 3),
    bareOperand(KIND(CONTROL_TOPT_DEF2), 3, "control_t*: ", ""),
    fixedOperands(KIND(CONSISTENCY), 2, 7),
    fixedOperands(KIND(BRACE_PAIR), 2, 60),
    bareOperand(KIND(IMPLEMENTATION), 7, "implementation: ", ""),
    bareOperand(KIND(SPECIFICATION), 7, "specification: ", ""),
    listedOperands(KIND(PLUS_LIST), 0, 7),
    fixedOperands(KIND(SUP_VAR), 2, 3),
    fixedOperands(KIND(INF_VAR), 2, 3),
    fixedOperands(KIND(SCENARIO), 1, 5),
    fixedOperands(KIND(SCENARIO_LEADSTO), 2, 5),
    fixedOperands(KIND(IDENTIFIER), 0, 110),
    fixedOperands(KIND(CONSTANT), 0, 110),
    fixedOperands(KIND(ARRAY), 2, 100),
    fixedOperands(KIND(POST_INCREMENT), 1, 100),
    fixedOperands(KIND(PRE_INCREMENT), 1, 100),
    fixedOperands(KIND(POST_DECREMENT), 1, 100),
    fixedOperands(KIND(PRE_DECREMENT), 1, 100),
    fixedOperands(KIND(UNARY_MINUS), 1, 90),
    listedOperands(KIND(LIST), 0, -1),
    fixedOperands(KIND(DOT), 1, 100),
    fixedOperands(KIND(INLINE_IF), 3, 15),
    fixedOperands(KIND(COMMA), 2, 4),
    fixedOperands(KIND(SYNC), 1, 0),
    fixedOperands(KIND(DEADLOCK), 0, 110),
    // The callee, then the arguments.
    listedOperands(KIND(FUNCALL), 1, 110),
    noExpression(KIND(UNKNOWN)),
    noExpression(KIND(VOID_TYPE)),
    noExpression(KIND(CLOCK)),
    noExpression(KIND(INT)),
    noExpression(KIND(DOUBLE)),
    noExpression(KIND(BOOL)),
    noExpression(KIND(SCALAR)),
    noExpression(KIND(LOCATION)),
    noExpression(KIND(CHANNEL)),
    noExpression(KIND(COST)),
    noExpression(KIND(INVARIANT)),
    noExpression(KIND(INVARIANT_WR)),
    noExpression(KIND(GUARD)),
    noExpression(KIND(DIFF)),
    noExpression(KIND(CONSTRAINT)),
    noExpression(KIND(FORMULA)),
    noExpression(KIND(BRANCHPOINT)),
    noExpression(KIND(PROBABILITY)),
    noExpression(KIND(TIGRAPH)),
    noExpression(KIND(INSTANCE_LINE)),
    noExpression(KIND(MESSAGE)),
    noExpression(KIND(CONDITION)),
    noExpression(KIND(UPDATE)),
    noExpression(KIND(RANGE)),
    noExpression(KIND(LABEL)),
    noExpression(KIND(RECORD)),
    noExpression(KIND(REF)),
    noExpression(KIND(URGENT)),
    noExpression(KIND(COMMITTED)),
    noExpression(KIND(BROADCAST)),
    noExpression(KIND(TYPEDEF)),
    noExpression(KIND(PROCESS)),
    noExpression(KIND(PROCESS_SET)),
    noExpression(KIND(INSTANCE)),
    noExpression(KIND(META)),
    noExpression(KIND(FUNCTION)),
    noExpression(KIND(LSC_INSTANCE)),
    bareOperand(KIND(MITL_FORMULA), -1, "MITL: ", ""),
    fixedOperands(KIND(MITL_RELEASE), 4, -1),
    fixedOperands(KIND(MITL_UNTIL), 4, -1),
    fixedOperands(KIND(MITL_CONJ), 2, -1),
    fixedOperands(KIND(MITL_DISJ), 2, -1),
    bareOperand(KIND(MITL_NEXT), -1, "X(", ")"),
    bareOperand(KIND(MITL_ATOM), -1, "", ""),
    fixedOperands(KIND(MITL_EXISTS_DYNAMIC), 3, kNoPrecedence),
    fixedOperands(KIND(MITL_FORALL_DYNAMIC), 3, kNoPrecedence),
    // The template, then the arguments.
    listedOperands(KIND(SPAWN), 1, -1),
    fixedOperands(KIND(EXIT), 0, -1),
    bareOperand(KIND(NUMOF), -1, "numof(", ")"),
    fixedOperands(KIND(FORALL_DYNAMIC), 3, -1),
    fixedOperands(KIND(EXISTS_DYNAMIC), 3, -1),
    fixedOperands(KIND(SUM_DYNAMIC), 3, -1),
    fixedOperands(KIND(FOREACH_DYNAMIC), 3, -1),
    fixedOperands(KIND(DYNAMIC_EVAL), 2, -1),
    // The type of a variable bound to a dynamic process.
    fixedOperands(KIND(PROCESSVAR), 0, -1),
};

#undef KIND

// Kept apart from the table so that the check below does not meet its null name. The cast of -1 is
// well defined because kind_t has int32_t as its fixed underlying type.
constexpr KindInfo kOutside = {kind_t(-1),    nullptr, 0,       false,
                               kNoPrecedence, nullptr, nullptr, nullptr};

// An entry out of place, or one whose texts do not fit its operands, fails the build.
consteval bool tableIsConsistent() {
  // Stops at the first entry that breaks a rule.
  for (int32_t k = 0; k < kKindCount; ++k) {
    const KindInfo& info = kKinds[k];
    // Swapping PLUS and MINUS fails at k = 0, where the entry would hold 1. If the list is shorter
    // than kKindCount, the language fills the rest with zeros, and such an entry fails here as
    // well through its null name.
    if (info.kind != k || info.name == nullptr) return false;
    // Infix text goes between exactly one pair, so a listed kind or any other operand count cannot
    // use it.
    if (info.infix != nullptr && (info.operands != 2 || info.listed)) return false;
    // An empty closing passes, as for EF, but a null one does not: whoever finds an opening may
    // rely on a closing being there.
    if (info.opening != nullptr && (info.operands != 1 || info.closing == nullptr)) return false;
    // True for the kinds whose whole layout is in the table; the others have only operands and a
    // precedence to check.
    const bool printsByTable = info.infix != nullptr || info.opening != nullptr;
    // A kind with text needs a precedence to print with. The -1 of MITL_NEXT satisfies this, since
    // only kNoPrecedence is refused.
    if (printsByTable && info.precedence == kNoPrecedence) return false;
  }
  // Reached only after all kKindCount entries have passed.
  return true;
}
// A consteval function runs only in the build, so the check costs nothing at run time. A failure
// here does not say which entry is wrong; compare the order with the enumeration first.
static_assert(tableIsConsistent());

}  // namespace

// The argument is a plain int32_t so that raw numbers can be asked about without a cast. The
// reference points to static storage and stays valid for the whole run, and callers may keep it.
// All numbers outside the table get the same object, whose kind is -1 and not the number asked
// for.
const KindInfo& kindInfo(int32_t kind) {
  // Both bounds are tested before the array is touched: 162 reads the last entry, while 163 and -1
  // give kOutside.
  return kind >= 0 && kind < kKindCount ? kKinds[kind] : kOutside;
}

}  // namespace QELT
