// The instructions the expression compiler emits for each kind of operator, pinned word for word:
// the table that maps operator kinds to opcodes must give the same code as the cases it replaced.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compiler/compiler_test_support.h"
#include "compiler/program_test_support.h"

namespace compiler_test {
namespace {

// The order of these declarations fixes the numbers in the expected listings. Each scalar, clock,
// record field and array element takes one number, a double included: n is 1, d is 4, p starts at
// 6, q at 8, x is 10, da starts at 12, m1 at 16, m2 at 22 and ia at 28. A declaration added
// anywhere but at the end shifts the numbers after it and breaks the cases that use them.
const char* kOperands = R"(
int n = 3;
int m = -7;
bool b = true;
double d = 2.5;
double e = 0.5;
typedef struct { int x; bool f; } pair_t;
pair_t p = {5, false};
pair_t q = {5, false};
clock x, y;
double da[2], db[2];
double m1[2][3], m2[2][3];
int ia[2], ib[2];
)";

// The entry point a case is compiled through. It follows the type of the result, not of the
// operands: d < e compares doubles but is listed under asInt.
enum class Compiled { asInt, asDouble, forEffect };

// Mnemonics and operands of the code from `from` to the end of the program, instructions separated
// by "; ". Positions are left out, and jump targets are made relative to `from`.
std::string listingFrom(const Program& program, uint32_t from) {
  std::ostringstream out;
  // The header has no step because instructions differ in length; the end of the body advances i
  // past the opcode and its operands.
  for (uint32_t i = from; i < program.size();) {
    const int32_t opcode = program.opcodeAt(i);
    const int32_t operands = Program::operandCount(opcode);
    if (i != from) out << "; ";
    out << mnemonic(opcode);
    // Only these two opcodes carry a code position as operand. Every other operand is printed as
    // it is stored.
    const bool jump = opcode == opJmp || opcode == opJmpz;
    for (int32_t k = 0; k < operands; ++k) {
      // With code starting at word 40, a stored target of 56 prints as 16, so a listing does not
      // depend on what was compiled before it.
      out << ' ' << program.operandAt(i, uint32_t(k)) - (jump ? int32_t(from) : 0);
    }
    // One word for the opcode plus one for each operand: push 1 takes two words, plus takes one.
    i += 1 + uint32_t(operands);
  }
  return out.str();
}

// Appends the code of one expression to the model's program and lists just that part.
std::string compileAndList(CompiledModel& model, const std::string& text, Compiled how) {
  const QELT::expression_t e = model.parse(text);
  Compiler& compiler = *model.compiler;
  // Must be read before compiling: it is the position of the next instruction, and so the first
  // word of this expression's code.
  const auto from = static_cast<uint32_t>(compiler.getProgram().label());
  switch (how) {
    case Compiled::asInt: compiler.compileIntValue(e); break;
    case Compiled::asDouble: compiler.compileDoubleValue(e, true); break;
    // The returned symbol is ignored, so no load is added for an expression that yields a
    // reference: --n ends with its store.
    case Compiled::forEffect: compiler.compileExpression(e); break;
  }
  return listingFrom(compiler.getProgram(), from);
}

TEST(ExpressionCompiler, EveryOperatorKindCompilesToItsInstructions) {
  // Declared before the model and kept in scope for the whole test, since the listings expect
  // plain sequences such as push 0; push 0; plus to remain as emitted.
  const OptimiserSetting unoptimised(false);
  // One model serves all cases. Its program grows with each of them, but the variable numbers stay
  // the same because no case adds a variable.
  CompiledModel model(kOperands);
  struct Case {
    const char* text;
    Compiled how;
    const char* code;
  };
  // In b && n > 0 the code up to the final and fills words 0 to 15, so jmpz 16 lands just behind
  // it; in b || n > 0 the target 18 is the last not, which must run on both paths. A >= is listed
  // as lt; not, n -= m as an increment by the negated m, and b &= ends in two nots that bring the
  // result to 0 or 1 before the store.
  const Case cases[] = {
      {"n + m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; plus"},
      {"d + e", Compiled::asDouble, "push 4; doubleLoadN 1; push 5; doubleLoadN 1; doublePlus"},
      {"n - m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; minus"},
      {"d - n", Compiled::asDouble,
       "push 4; doubleLoadN 1; push 1; loadN 1; int2Double; doubleMinus"},
      {"n * m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; mult"},
      {"d * e", Compiled::asDouble, "push 4; doubleLoadN 1; push 5; doubleLoadN 1; doubleMul"},
      {"n / m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; div"},
      {"d / e", Compiled::asDouble, "push 4; doubleLoadN 1; push 5; doubleLoadN 1; doubleDiv"},
      {"n <? m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; min"},
      {"d <? e", Compiled::asDouble, "push 4; doubleLoadN 1; push 5; doubleLoadN 1; doubleMin"},
      {"n >? m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; max"},
      {"d >? e", Compiled::asDouble, "push 4; doubleLoadN 1; push 5; doubleLoadN 1; doubleMax"},
      {"n < m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; lt"},
      {"d < e", Compiled::asInt, "push 4; doubleLoadN 1; push 5; doubleLoadN 1; doubleLT"},
      {"n <= m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; le"},
      {"d <= e", Compiled::asInt, "push 4; doubleLoadN 1; push 5; doubleLoadN 1; doubleLE"},
      {"n >= m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; lt; not"},
      {"d >= e", Compiled::asInt, "push 4; doubleLoadN 1; push 5; doubleLoadN 1; doubleLT; not"},
      {"n > m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; le; not"},
      {"d > e", Compiled::asInt, "push 4; doubleLoadN 1; push 5; doubleLoadN 1; doubleLE; not"},
      {"n == m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; eq"},
      {"d == e", Compiled::asInt, "push 4; doubleLoadN 1; push 5; doubleLoadN 1; doubleEQ"},
      {"p == q", Compiled::asInt, "push 6; push 8; compareN 2"},
      {"ia == ib", Compiled::asInt, "push 28; push 30; compareN 2"},
      {"da == db", Compiled::asInt, "push 12; push 14; doubleCompareN 2"},
      {"m1 != m2", Compiled::asInt, "push 16; push 22; doubleCompareN 6; not"},
      {"m1[1] == m2[0]", Compiled::asInt,
       "push 16; push 1; push 0; plus; array 2 3; push 22; push 0; push 0; plus; array 2 3; "
       "doubleCompareN 3"},
      {"n == d", Compiled::asInt, "push 1; loadN 1; int2Double; push 4; doubleLoadN 1; doubleEQ"},
      {"x - y == x", Compiled::asInt,
       "push 10; loadN 1; clockLoad; push 11; loadN 1; clockLoad; doubleMinus; push 10; loadN 1; "
       "clockLoad; doubleEQ"},
      {"n != m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; eq; not"},
      {"d != e", Compiled::asInt, "push 4; doubleLoadN 1; push 5; doubleLoadN 1; doubleEQ; not"},
      {"n % m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; mod"},
      {"n & m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; band"},
      {"n | m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; bor"},
      {"n ^ m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; bxor"},
      {"n << m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; blsh"},
      {"n >> m", Compiled::asInt, "push 1; loadN 1; push 2; loadN 1; brsh"},
      {"b xor n > 0", Compiled::asInt, "push 3; loadN 1; push 1; loadN 1; push 0; le; not; xor"},
      {"b && n > 0", Compiled::asInt,
       "push 3; loadN 1; copy; jmpz 16; push 1; loadN 1; push 0; le; not; and"},
      {"b || n > 0", Compiled::asInt,
       "push 3; loadN 1; not; copy; jmpz 18; push 1; loadN 1; push 0; le; not; not; and; not"},
      {"!b", Compiled::asInt, "push 3; loadN 1; not"},
      {"-n", Compiled::asInt, "push 1; loadN 1; uminus"},
      {"-d", Compiled::asDouble, "push 4; doubleLoadN 1; doubleNeg"},
      {"cos(d)", Compiled::asDouble, "push 4; doubleLoadN 1; doubleCos"},
      {"sin(d)", Compiled::asDouble, "push 4; doubleLoadN 1; doubleSin"},
      {"log(d)", Compiled::asDouble, "push 4; doubleLoadN 1; doubleLog"},
      {"exp(n)", Compiled::asDouble, "push 1; loadN 1; int2Double; doubleExp"},
      {"sqrt(d)", Compiled::asDouble, "push 4; doubleLoadN 1; doubleSqrt"},
      {"random(d)", Compiled::asDouble, "push 4; doubleLoadN 1; doubleRandom"},
      {"fabs(d)", Compiled::asDouble, "push 4; doubleLoadN 1; doubleFAbs"},
      {"ln(d)", Compiled::asDouble, "push 4; doubleLoadN 1; doubleLn"},
      {"ceil(d)", Compiled::asDouble, "push 4; doubleLoadN 1; doubleCeil"},
      {"floor(d)", Compiled::asDouble, "push 4; doubleLoadN 1; doubleFloor"},
      {"pow(d, n)", Compiled::asDouble, "push 4; doubleLoadN 1; push 1; loadN 1; doubleInt"},
      {"pow(d, e)", Compiled::asDouble, "push 4; doubleLoadN 1; push 5; doubleLoadN 1; doublePow"},
      {"n++", Compiled::forEffect,
       "push 1; copy; load; swap; copy; load; push 1; plus; store; pop"},
      {"--n", Compiled::forEffect, "push 1; copy; load; push -1; plus; store"},
      {"n -= m", Compiled::forEffect, "push 1; push 2; loadN 1; uminus; increment"},
      {"n <<= m", Compiled::forEffect, "push 1; copy; load; push 2; loadN 1; blsh; store"},
      {"n = m", Compiled::forEffect, "push 1; push 2; loadN 1; store"},
      {"b &= n > 0", Compiled::forEffect,
       "push 3; copy; load; push 1; loadN 1; push 0; le; not; band; not; not; store"},
      {"n--", Compiled::forEffect,
       "push 1; copy; load; swap; copy; load; push -1; plus; store; pop"},
      {"++n", Compiled::forEffect, "push 1; copy; load; push 1; plus; store"},
      {"sum (i : int[0,1]) i", Compiled::asInt, "push 0; push 0; plus; push 1; plus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A mismatch does not end the loop, so one run reports all differing cases, each with its
    // expression from the trace.
    EXPECT_EQ(compileAndList(model, c.text, c.how), c.code);
  }
}

}  // namespace
}  // namespace compiler_test
