#pragma once
// The one numbering shared by expression nodes, type nodes, type prefixes and the two path-type
// codes of probability queries. The numbers travel as plain integers through the builder interface
// and are switched on by the type checker, the compiler and the query builder, so every value is
// fixed. Some values have two roles: CONSTANT is the literal and the const prefix, ARRAY the
// subscript and the array type, RATE and FRACTION an expression form and the type of such
// expressions.
//
//   QELT::expression_t e = QELT::expression_t::createBinary(QELT::PLUS, a, b);
//   if (e.getKind() == QELT::PLUS) ...
//   if (QELT::isAssignment(e.getKind())) ...
//   QELT::kindInfo(QELT::PLUS).infix;   // " + "

#include <cstdint>

namespace QELT {

enum kind_t : int32_t {
  PLUS = 0,
  MINUS = 1,
  MULT = 2,
  DIV = 3,
  MOD = 4,
  BIT_AND = 5,
  BIT_OR = 6,
  BIT_XOR = 7,
  BIT_LSHIFT = 8,
  BIT_RSHIFT = 9,
  AND = 10,
  OR = 11,
  XOR = 12,
  MIN = 13,
  MAX = 14,
  RATE = 15,
  FRACTION = 16,
  LT = 17,
  LE = 18,
  EQ = 19,
  NEQ = 20,
  GE = 21,
  GT = 22,
  SIMULATION_LE = 23,
  SIMULATION_GE = 24,
  REFINEMENT_LE = 25,
  REFINEMENT_GE = 26,
  TIO_COMPOSITION = 27,
  TIO_CONJUNCTION = 28,
  TIO_QUOTIENT = 29,
  NOT = 30,
  FORALL = 31,
  EXISTS = 32,
  SUM = 33,
  COS = 34,
  SIN = 35,
  LOG = 36,
  EXP = 37,
  SQRT = 38,
  RANDOM = 39,
  FABS = 40,
  LN = 41,
  POW = 42,
  CEIL = 43,
  FLOOR = 44,
  ASSIGN = 45,
  ASSPLUS = 46,
  ASSMINUS = 47,
  ASSDIV = 48,
  ASSMOD = 49,
  ASSMULT = 50,
  ASSAND = 51,
  ASSOR = 52,
  ASSXOR = 53,
  ASSLSHIFT = 54,
  ASSRSHIFT = 55,
  EF = 56,
  EG = 57,
  AF = 58,
  AG = 59,
  LEADSTO = 60,
  A_UNTIL = 61,
  A_WEAKUNTIL = 62,
  AG_MULT = 63,
  EF_MULT = 64,
  AG_AND_AF = 65,
  UNPRINTED_UNARY_66 = 66,
  PROBA_QUAL_BOX = 67,
  PROBA_QUAL_DIAMOND = 68,
  PROBA_QUANT_BOX = 69,
  PROBA_QUANT_DIAMOND = 70,
  PROBA_COMPARE = 71,
  PROBA_EXPECTED = 72,
  SIMULATE = 73,
  SIMULATE_REACH = 74,
  BOX = 75,
  DIAMOND = 76,
  CONTROL = 77,
  UNPRINTED_BINARY_78 = 78,
  CONTROL_WITH_SET = 79,
  EF_CONTROL = 80,
  CONTROL_TOPT = 81,
  CONTROL_TOPT_DEF1 = 82,
  CONTROL_TOPT_DEF2 = 83,
  CONSISTENCY = 84,
  BRACE_PAIR = 85,
  IMPLEMENTATION = 86,
  SPECIFICATION = 87,
  PLUS_LIST = 88,
  SUP_VAR = 89,
  INF_VAR = 90,
  SCENARIO = 91,
  SCENARIO_LEADSTO = 92,
  IDENTIFIER = 93,
  CONSTANT = 94,
  ARRAY = 95,
  POST_INCREMENT = 96,
  PRE_INCREMENT = 97,
  POST_DECREMENT = 98,
  PRE_DECREMENT = 99,
  UNARY_MINUS = 100,
  LIST = 101,
  DOT = 102,
  INLINE_IF = 103,
  COMMA = 104,
  SYNC = 105,
  DEADLOCK = 106,
  FUNCALL = 107,
  UNKNOWN = 108,
  VOID_TYPE = 109,
  CLOCK = 110,
  INT = 111,
  DOUBLE = 112,
  BOOL = 113,
  SCALAR = 114,
  LOCATION = 115,
  CHANNEL = 116,
  COST = 117,
  INVARIANT = 118,
  INVARIANT_WR = 119,
  GUARD = 120,
  DIFF = 121,
  CONSTRAINT = 122,
  FORMULA = 123,
  BRANCHPOINT = 124,
  PROBABILITY = 125,
  TIGRAPH = 126,
  INSTANCE_LINE = 127,
  MESSAGE = 128,
  CONDITION = 129,
  UPDATE = 130,
  RANGE = 131,
  LABEL = 132,
  RECORD = 133,
  REF = 134,
  URGENT = 135,
  COMMITTED = 136,
  BROADCAST = 137,
  TYPEDEF = 138,
  PROCESS = 139,
  PROCESS_SET = 140,
  INSTANCE = 141,
  META = 142,
  FUNCTION = 143,
  LSC_INSTANCE = 144,
  MITL_FORMULA = 145,
  MITL_RELEASE = 146,
  MITL_UNTIL = 147,
  MITL_CONJ = 148,
  MITL_DISJ = 149,
  MITL_NEXT = 150,
  MITL_ATOM = 151,
  MITL_EXISTS_DYNAMIC = 152,
  MITL_FORALL_DYNAMIC = 153,
  SPAWN = 154,
  EXIT = 155,
  NUMOF = 156,
  FORALL_DYNAMIC = 157,
  EXISTS_DYNAMIC = 158,
  SUM_DYNAMIC = 159,
  FOREACH_DYNAMIC = 160,
  DYNAMIC_EVAL = 161,
  PROCESSVAR = 162,
  // Names another part of the system uses for the two path-type codes.
  UNPRINTED_LEAF_75 = BOX,
  UNPRINTED_LEAF_76 = DIAMOND,
};

// One past the largest kind number.
constexpr int32_t kKindCount = 163;

// What getPrecedence fails for.
constexpr int32_t kNoPrecedence = INT32_MIN;

// What the system knows of one kind, apart from how it is typed, compiled and checked: its name,
// its operands, how tightly it binds and the fixed texts it prints with. One table holds the entry
// of every kind, in numbering order.
struct KindInfo {
  // The number the entry describes; -1 for the entry of a number outside the numbering.
  kind_t kind;
  // The enumerator's name ("PLUS"); null outside the numbering.
  const char* name;
  // The children an expression node of this kind has (none for the kinds that only name a type).
  // For a listed kind, the operands every such node starts with (a call's callee); its value field
  // holds how many children it has in all.
  int32_t operands;
  bool listed;
  // What getPrecedence answers; kNoPrecedence where it fails.
  int32_t precedence;
  // The text between the two operands of a binary operator that parenthesises them by precedence
  // (" + "); null for every other kind.
  const char* infix;
  // The texts before and after the only operand of the forms that write it bare ("cos(" and ")",
  // "E<> " and ""); opening is null for every other kind.
  const char* opening;
  const char* closing;
};

// The entry of `kind`. A number outside 0..162 gets an entry with no name, no operands, no
// precedence and no text, so a node of such a kind has no children and cannot be printed.
const KindInfo& kindInfo(int32_t kind);

// The families of expression kinds that several parts of the system treat alike. Each is a
// range (or two) of the numbering above, so a kind added inside a range joins its family.

// The operators with two operands that compute a value from them: arithmetic, bitwise and
// logical operators, minimum and maximum, fractions and comparisons (not RATE, which is unary).
constexpr bool isBinaryOperator(kind_t kind) { return kind >= PLUS && kind <= GT && kind != RATE; }

// <, <=, ==, !=, >= and >.
constexpr bool isRelational(kind_t kind) { return kind >= LT && kind <= GT; }

// forall, exists and sum over the values of a bounded type.
constexpr bool isQuantifier(kind_t kind) { return kind >= FORALL && kind <= SUM; }

// The math builtins cos .. floor, pow among them.
constexpr bool isMathBuiltin(kind_t kind) { return kind >= COS && kind <= FLOOR; }

// = and the compound assignments.
constexpr bool isAssignment(kind_t kind) { return kind >= ASSIGN && kind <= ASSRSHIFT; }

// +=, -=, *=, /=, %=, &=, |=, ^=, <<= and >>=.
constexpr bool isCompoundAssignment(kind_t kind) { return kind >= ASSPLUS && kind <= ASSRSHIFT; }

// ++ and --, prefix and postfix.
constexpr bool isIncrement(kind_t kind) { return kind >= POST_INCREMENT && kind <= PRE_DECREMENT; }

// The updates whose result is the variable they change (assignments, prefix ++ and --): such an
// expression designates that variable, as its first operand does.
constexpr bool isLvalueUpdate(kind_t kind) {
  return isAssignment(kind) || kind == PRE_INCREMENT || kind == PRE_DECREMENT;
}

// The quantifiers over the running instances of a dynamic template.
constexpr bool isDynamicQuantifier(kind_t kind) {
  return kind >= FORALL_DYNAMIC && kind <= SUM_DYNAMIC;
}

// The expressions about dynamic processes: spawn, exit, numOf, the dynamic quantifiers and the
// evaluation of an expression in a process (not FOREACH_DYNAMIC, which is a statement).
constexpr bool isDynamicExpression(kind_t kind) {
  return (kind >= SPAWN && kind <= SUM_DYNAMIC) || kind == DYNAMIC_EVAL;
}

}  // namespace QELT
