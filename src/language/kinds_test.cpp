// The kind families pinned against the kinds named one by one: a kind inserted into a range, or a
// range bound moved, changes a family and fails here. The counts, precedences and texts of every
// kind are pinned through the expressions that use them (expression_printer_test.cpp).
#include "language/kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace QELT {
namespace {

TEST(Kinds, EachFamilyHoldsExactlyItsNamedKinds) {
  struct Family {
    const char* name;
    bool (*holds)(kind_t);
    std::vector<kind_t> kinds;
  };
  const Family families[] = {
      {"isBinaryOperator",
       isBinaryOperator,
       {PLUS, MINUS, MULT, DIV, MOD,      BIT_AND, BIT_OR, BIT_XOR, BIT_LSHIFT, BIT_RSHIFT, AND,
        OR,   XOR,   MIN,  MAX, FRACTION, LT,      LE,     EQ,      NEQ,        GE,         GT}},
      {"isRelational", isRelational, {LT, LE, EQ, NEQ, GE, GT}},
      {"isQuantifier", isQuantifier, {FORALL, EXISTS, SUM}},
      {"isMathBuiltin",
       isMathBuiltin,
       {COS, SIN, LOG, EXP, SQRT, RANDOM, FABS, LN, POW, CEIL, FLOOR}},
      {"isAssignment",
       isAssignment,
       {ASSIGN, ASSPLUS, ASSMINUS, ASSDIV, ASSMOD, ASSMULT, ASSAND, ASSOR, ASSXOR, ASSLSHIFT,
        ASSRSHIFT}},
      {"isCompoundAssignment",
       isCompoundAssignment,
       {ASSPLUS, ASSMINUS, ASSDIV, ASSMOD, ASSMULT, ASSAND, ASSOR, ASSXOR, ASSLSHIFT, ASSRSHIFT}},
      {"isIncrement", isIncrement, {POST_INCREMENT, PRE_INCREMENT, POST_DECREMENT, PRE_DECREMENT}},
      {"isLvalueUpdate",
       isLvalueUpdate,
       {ASSIGN, ASSPLUS, ASSMINUS, ASSDIV, ASSMOD, ASSMULT, ASSAND, ASSOR, ASSXOR, ASSLSHIFT,
        ASSRSHIFT, PRE_INCREMENT, PRE_DECREMENT}},
      {"isDynamicQuantifier", isDynamicQuantifier, {FORALL_DYNAMIC, EXISTS_DYNAMIC, SUM_DYNAMIC}},
      {"isDynamicExpression",
       isDynamicExpression,
       {SPAWN, EXIT, NUMOF, FORALL_DYNAMIC, EXISTS_DYNAMIC, SUM_DYNAMIC, DYNAMIC_EVAL}},
  };
  for (const Family& family : families) {
    SCOPED_TRACE(family.name);
    for (int32_t k = 0; k < kKindCount; ++k) {
      const auto kind = static_cast<kind_t>(k);
      const bool named =
          std::find(family.kinds.begin(), family.kinds.end(), kind) != family.kinds.end();
      EXPECT_EQ(family.holds(kind), named) << "kind " << k;
    }
  }
}

// Where two names share a number, the entry goes by the one the numbering lists; a number outside
// the numbering has an entry that gives a node no children, no precedence and no text.
TEST(Kinds, EntriesOfAliasesAndOfNumbersOutside) {
  EXPECT_STREQ(kindInfo(UNPRINTED_LEAF_75).name, "BOX");
  EXPECT_STREQ(kindInfo(UNPRINTED_LEAF_76).name, "DIAMOND");
  EXPECT_STREQ(kindInfo(UNPRINTED_UNARY_66).name, "UNPRINTED_UNARY_66");
  for (int32_t outside : {-1, kKindCount, 500}) {
    SCOPED_TRACE(outside);
    const KindInfo& info = kindInfo(outside);
    EXPECT_EQ(info.name, nullptr);
    EXPECT_EQ(info.operands, 0);
    EXPECT_FALSE(info.listed);
    EXPECT_EQ(info.precedence, kNoPrecedence);
    EXPECT_EQ(info.infix, nullptr);
    EXPECT_EQ(info.opening, nullptr);
  }
}

// The families are constant expressions, so tables built at compile time may use them.
static_assert(isAssignment(ASSRSHIFT) && !isAssignment(EF));
static_assert(isLvalueUpdate(PRE_DECREMENT) && !isLvalueUpdate(POST_DECREMENT));

}  // namespace
}  // namespace QELT
