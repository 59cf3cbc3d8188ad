// Syntax errors: their message keys and positions, recovery, and the parser's stack limit.
#include <gtest/gtest.h>

#include "language/parser/parser.h"
#include "language/parser/recording_builder.h"

namespace {

// One faulty text with its first error and what parsing does afterwards. The end offset is
// exclusive: in "int x y;" the token y covers 6 to 7.
struct ErrorCase {
  const char* text;
  int32_t part;
  const char* message;
  int32_t errorStart;  // offsets within the text
  int32_t errorEnd;
  const char*
      traceAfter;  // calls made after the error, showing that parsing went on ("" when it stopped)
};

TEST(SyntaxErrors, MessagesPositionsAndRecovery) {
  // Besides the messages, the cases fix where the parser picks up again. In "(a +) + b" the broken
  // parenthesis is replaced by exprFalse, so that the PLUS after it still finds two operands.
  // 2147483649 overflows, while 2147483648 is a token of its own that the grammar refuses after
  // the binary minus. At the end of the text, as in "x +", the position covers the last character.
  const ErrorCase cases[] = {
      {"int x y; int z;", QELT::PART_DECLARATION,
       "$syntax_error: $unexpected T_ID, $expecting ';' $or ','", 6, 7,
       "typeInt(0) typeDuplicate() declVar(z,0) typePop()"},
      {"int = 1; bool b;", QELT::PART_DECLARATION, "$syntax_error: $unexpected T_ASSIGNMENT", 4, 5,
       "typeBool(0) typeDuplicate() declVar(b,0) typePop()"},
      {"int x; int @; int y;", QELT::PART_DECLARATION, "$Unknown_symbol", 11, 12,
       "typeInt(0) typeDuplicate() declVar(y,0) typePop()"},
      // Between two declarations the list is already complete: the parser reduces it as the whole
      // text and then finds no error production left, so it gives up.
      {"int x; @; int y;", QELT::PART_DECLARATION, "$Unknown_symbol", 7, 8, ""},
      {"int x = 2147483649; int y;", QELT::PART_DECLARATION, "$Overflow", 8, 18,
       "typeInt(0) typeDuplicate() declVar(y,0) typePop()"},
      {"int x = 1 - 2147483648; int y;", QELT::PART_DECLARATION,
       "$syntax_error: $unexpected T_POS_NEG_MAX", 12, 22,
       "typeInt(0) typeDuplicate() declVar(y,0) typePop()"},
      {"x +", QELT::PART_EXPRESSION, "$syntax_error: $unexpected $end", 2, 3, ""},
      {"(a +) + b", QELT::PART_EXPRESSION, "$syntax_error: $unexpected ')'", 4, 5,
       "exprFalse() exprId(b) exprBinary(PLUS)"},
      {"a[ ; ] + 1", QELT::PART_EXPRESSION, "$syntax_error: $unexpected ';'", 3, 4,
       "exprFalse() exprNar(1) exprBinary(PLUS)"},
      {"typedef ; int y;", QELT::PART_DECLARATION, "$syntax_error: $unexpected ';'", 8, 9,
       "typeInt(0) typeDuplicate() declVar(y,0) typePop()"},
      {"struct { int ; } s;", QELT::PART_DECLARATION, "$syntax_error: $unexpected ';'", 13, 14,
       "typeStruct(0,0) typeDuplicate() declVar(s,0) typePop()"},
      {"system P Q; progress { }", QELT::PART_XTA,
       "$syntax_error: $unexpected T_ID, $expecting T_LT $or ';' $or ','", 9, 10, "done()"},
      {"process P() { state a b; init a; }", QELT::PART_XTA_PROCESS,
       "$syntax_error: $unexpected T_ID, $expecting ';' $or ','", 22, 23,
       "procStateInit(a) procEnd()"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingBuilder builder;
    int result = QELT::parseSystemText(c.text, &builder, true, c.part, "");
    ASSERT_GE(builder.errors.size(), 1u);
    // Reported positions are not counted from the start of the text, so the case's offsets are
    // added to the position recorded for the first line.
    int32_t p = static_cast<int32_t>(builder.lines[0].position);
    EXPECT_EQ(builder.errors[0].message, c.message);
    EXPECT_EQ(builder.errors[0].position, QELT::position_t(p + c.errorStart, p + c.errorEnd));
    std::string trace = builder.trace();
    std::string after;
    for (size_t i = 0; i < builder.calls.size(); ++i) {
      // Each error call empties the collected text, so what remains is just the calls made after
      // the last error, joined by single spaces.
      if (builder.calls[i].rfind("error(", 0) == 0)
        after.clear();
      else
        after += (after.empty() ? "" : " ") + builder.calls[i];
    }
    EXPECT_EQ(after, c.traceAfter);
    // An empty traceAfter doubles as the mark for a parse that gave up and returns -1. A case that
    // recovers must therefore list at least one call.
    EXPECT_EQ(result, std::string(c.traceAfter).empty() ? -1 : 0);
  }
}

TEST(SyntaxErrors, ExpectedTokensAreListedUpToFour) {
  struct Case {
    const char* text;
    int32_t part;
    const char* message;
  };
  // After "return 1" an operator could follow as well as the semicolon, which is too many tokens
  // to list, so that message names only the unexpected one.
  const Case cases[] = {
      // Expected tokens are listed in the order of the terminals.
      {"int x y;", QELT::PART_LOCAL_DECL,
       "$syntax_error: $unexpected T_ID, $expecting ';' $or ','"},
      {"system P Q;", QELT::PART_SYSTEM,
       "$syntax_error: $unexpected T_ID, $expecting T_LT $or ';' $or ','"},
      {"void f() { return 1 }", QELT::PART_DECLARATION, "$syntax_error: $unexpected '}'"},
      {"process P() { state s; init s; trans s -> s { } }", QELT::PART_XTA_PROCESS,
       "$syntax_error: $unexpected '}', $expecting ';' $or ','"},
      {"process P() { state s; init s }", QELT::PART_XTA_PROCESS,
       "$syntax_error: $unexpected '}', $expecting ';'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingBuilder builder;
    QELT::parseSystemText(c.text, &builder, true, c.part, "");
    ASSERT_FALSE(builder.errors.empty());
    // Only the first message is compared; later errors and the parse result don't matter to this
    // test.
    EXPECT_EQ(builder.errors[0].message, c.message);
  }
}

TEST(SyntaxErrors, FourExpectedTokensUseTheLongestFormat) {
  RecordingBuilder builder;
  EXPECT_EQ(QELT::parsePropertyBuffer("Pr (a @", &builder), -1);
  // The single character @ is reported twice: once as an unknown symbol, and once as the T_ERROR
  // token that the parser can't use at that place. There is no recovery here, hence the -1.
  ASSERT_EQ(builder.errors.size(), 2u);
  EXPECT_EQ(builder.errors[0].message, "$Unknown_symbol");
  EXPECT_EQ(
      builder.errors[1].message,
      "$syntax_error: $unexpected T_ERROR, $expecting T_MITL_AND $or T_MITL_OR $or 'U' $or 'R'");
}

// As usual for Bison parsers, a new error is reported only after three tokens have been shifted
// since the previous one. In the first text the stray parenthesis comes too early and stays
// silent. In the second the whole assignment to y lies between the two errors, so both are
// reported.
TEST(SyntaxErrors, ErrorsRightAfterRecoveryAreNotReported) {
  RecordingBuilder close;
  QELT::parseSystemText("void f() { x = ; ) ; y = 1; }", &close, true, QELT::PART_DECLARATION, "");
  EXPECT_EQ(close.errors.size(), 1u);

  RecordingBuilder later;
  QELT::parseSystemText("void f() { x = ; y = 1; z = ; }", &later, true, QELT::PART_DECLARATION,
                        "");
  EXPECT_EQ(later.errors.size(), 2u);
}

// Wraps x in the given number of parenthesis pairs: nested(2) is "((x))".
std::string nested(int depth) {
  return std::string(static_cast<size_t>(depth), '(') + "x" +
         std::string(static_cast<size_t>(depth), ')');
}

// Depths 195 and 196 pin the exact limit, so a grammar change that puts more or fewer symbols on
// the parser's stack can move it and fail this test. Parentheses cause no builder call of their
// own, which is why the accepted text leaves exprId(x) alone in the trace.
TEST(SyntaxErrors, NestingUpToTheStackLimit) {
  RecordingBuilder accepted;
  EXPECT_EQ(QELT::parseSystemText(nested(195).c_str(), &accepted, true, QELT::PART_EXPRESSION, ""),
            0);
  EXPECT_TRUE(accepted.errors.empty());
  EXPECT_EQ(accepted.trace(), "exprId(x)");

  // Far deeper texts must end just as the first refused one does, with a single error and no
  // attempt to recover.
  for (int depth : {196, 1000, 100000}) {
    SCOPED_TRACE(depth);
    RecordingBuilder exhausted;
    EXPECT_EQ(
        QELT::parseSystemText(nested(depth).c_str(), &exhausted, true, QELT::PART_EXPRESSION, ""),
        -1);
    ASSERT_EQ(exhausted.errors.size(), 1u);
    EXPECT_EQ(exhausted.errors[0].message, "$memory_exhausted");
  }
}

TEST(SyntaxErrors, DeepBlocksAndAssignmentChainsStopAtTheLimit) {
  // Every opening brace stays on the parser's stack until its partner is read, so 300 open blocks
  // exceed the limit before the first one closes.
  std::string blocks = "void f() { " + std::string(300, '{') + std::string(300, '}') + " }";
  RecordingBuilder deepBlocks;
  EXPECT_EQ(QELT::parseSystemText(blocks.c_str(), &deepBlocks, true, QELT::PART_DECLARATION, ""),
            -1);
  ASSERT_EQ(deepBlocks.errors.size(), 1u);
  EXPECT_EQ(deepBlocks.errors[0].message, "$memory_exhausted");

  std::string chain = "a";
  // Assignment groups to the right, so no part of the chain can be reduced before the last operand
  // is read, and all the earlier operands and signs wait on the stack.
  for (int i = 0; i < 120; ++i) chain += " = a";
  RecordingBuilder deepChain;
  EXPECT_EQ(QELT::parseSystemText(chain.c_str(), &deepChain, true, QELT::PART_EXPRESSION, ""), -1);
  EXPECT_EQ(deepChain.errors.back().message, "$memory_exhausted");

  std::string longList = "a";
  // Addition groups to the left: each sum is reduced before the next operand arrives, so even 5000
  // terms need no more stack than a few. The limit is on nesting, not on length.
  for (int i = 0; i < 5000; ++i) longList += " + a";
  RecordingBuilder flat;
  EXPECT_EQ(QELT::parseSystemText(longList.c_str(), &flat, true, QELT::PART_EXPRESSION, ""), 0);
}

// The first text stops inside an open parenthesis with an operand missing. The second parse must
// see none of that, so its trace holds just its own call.
TEST(SyntaxErrors, ANewParseStartsCleanAfterAnAbandonedOne) {
  RecordingBuilder broken;
  QELT::parseSystemText("x + (", &broken, true, QELT::PART_EXPRESSION, "");
  RecordingBuilder next;
  EXPECT_EQ(QELT::parseSystemText("y", &next, true, QELT::PART_EXPRESSION, ""), 0);
  EXPECT_EQ(next.trace(), "exprId(y)");
  EXPECT_TRUE(next.errors.empty());
}

}  // namespace
