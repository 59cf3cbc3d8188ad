// Comparisons that read clock values in a closed form, compiled as the clock constraints they
// amount to, against those that keep reading the values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "compiler/compiler_test_support.h"
#include "compiler/program_test_support.h"

namespace compiler_test {
namespace {

// The cases further down have these starting values written into their lambdas. For example, e[1]
// - d * 2 is 3.0 - 1.25 * 2 = 0.5, and the bound n is 2. Changing a value here means changing
// those lambdas too.
const char* kValueModel = R"(
clock x;
clock y;
int[0,3] n = 2;
double d = 1.25;
double e[2] = {0.5, 3.0};
)";

bool has(const std::vector<int32_t>& opcodes, int32_t opcode) {
  return std::find(opcodes.begin(), opcodes.end(), opcode) != opcodes.end();
}

TEST(ClockValueComparisons, ClosedFormsCompileToConstraintsAndTheRestReadValues) {
  CompiledModel model(kValueModel);
  Program& program = model.compiler->getProgram();
  // Each of these reduces to one clock, or one clock minus another, against a number. Negative
  // factors mirror the comparison, so -x < -1.5 becomes x > 1.5. With x * 0.0 the clock drops out,
  // yet a constraint is still emitted, comparing the reference clock with itself.
  const char* closed[] = {"x >= 1.5",          "1.5 > x",        "x * 1.0 <= 3",
                          "2 * x <= 3",        "x * 0.1 <= 0.3", "x - y >= 0.5",
                          "x >= y + 0.5",      "d >= x",         "x == 1.5",
                          "x != 1.5",          "-x < -1.5",      "x + 0.5 >= n",
                          "(x - y) * 2.0 < 1", "x * -2.0 > -3",  "x >= e[1] - d * 2",
                          "x * 1.0 > 5000000", "x * 0.0 <= 1.0", "x / 2.0 <= 1",
                          "(x - y) / -4 > d",  "x / 0.1 >= 7"};
  // Each of these breaks a condition of the closed form. x * d and x / d have a factor that is not
  // a constant, x + y and x - 2 * y have factors that are not opposite, 2.0 / x has the clock in
  // the divisor, and x / 0.0 has a divisor that the division refuses.
  const char* read[] = {"sqrt(x) > 1.5", "x * y >= 3",       "x * d <= 3",   "x + y <= 3.0",
                        "2.0 / x <= 1",  "fabs(x) < 2.0",    "x / d <= 1",   "x / 0.0 <= 1",
                        "x / y <= 1",    "x - 2 * y <= 1.0"};
  for (const char* text : closed) {
    const auto from = static_cast<uint32_t>(program.label());
    model.compiler->compileExpression(model.parse(text));
    const std::vector<int32_t> opcodes = opcodesFrom(program, from);
    EXPECT_TRUE(has(opcodes, opClockCompare)) << text;
    // A closed form must not load a clock value at all, not even next to the constraint.
    EXPECT_FALSE(has(opcodes, opClockLoad)) << text;
  }
  for (const char* text : read) {
    const auto from = static_cast<uint32_t>(program.label());
    model.compiler->compileExpression(model.parse(text));
    const std::vector<int32_t> opcodes = opcodesFrom(program, from);
    EXPECT_FALSE(has(opcodes, opClockCompare)) << text;
    EXPECT_TRUE(has(opcodes, opClockLoad)) << text;
  }
}

TEST(ClockValueComparisons, ClosedFormsAnswerAsTheValuesCompare) {
  CompiledModel model(kValueModel);
  struct Case {
    const char* text;
    std::function<bool(double, double)> holds;
  };
  // Each lambda states the comparison by plain arithmetic, some of them already solved for the
  // clocks. x / 0.25 - y / 0.25 >= 2, for instance, has the factors 4 and -4, which leaves x - y
  // >= 2 / 4 = 0.5.
  const Case cases[] = {
      {"x >= 1.5", [](double a, double) { return a >= 1.5; }},
      {"1.5 > x", [](double a, double) { return 1.5 > a; }},
      {"x * 2.0 <= 3", [](double a, double) { return a * 2 <= 3; }},
      {"x * -2.0 > -3", [](double a, double) { return a * -2 > -3; }},
      {"x - y >= 0.5", [](double a, double b) { return a - b >= 0.5; }},
      {"x >= y + 0.5", [](double a, double b) { return a >= b + 0.5; }},
      {"(x - y) * 2.0 < 1", [](double a, double b) { return (a - b) * 2 < 1; }},
      {"d >= x", [](double a, double) { return 1.25 >= a; }},
      {"x == 1.5", [](double a, double) { return a == 1.5; }},
      {"x != y", [](double a, double b) { return a != b; }},
      {"x + 0.5 >= n", [](double a, double) { return a + 0.5 >= 2; }},
      {"x >= e[1] - d * 2", [](double a, double) { return a >= 0.5; }},
      {"x * 0.0 <= 1.0", [](double, double) { return true; }},
      {"x * 0.0 + y >= 1", [](double, double b) { return b >= 1; }},
      {"x / 2.0 <= 1", [](double a, double) { return a <= 2; }},
      {"(x - y) / -4 > d", [](double a, double b) { return a - b < -5; }},
      {"x / 0.25 - y / 0.25 >= 2", [](double a, double b) { return a - b >= 0.5; }},
  };
  std::mt19937 random(11);
  // Quarters from 0 to 4 are exact doubles, and so are the bounds in the table. Clock values
  // therefore either meet a bound exactly or miss it by far more than the tolerance of a
  // constraint, and plain comparison in the lambdas gives the same answer.
  std::uniform_int_distribution<int32_t> quarters(0, 16);
  for (const Case& c : cases) {
    ObjectRef<Expression> compiled = model.compiler->makeRuntimeExpression(model.parse(c.text));
    for (int s = 0; s < 60; ++s) {
      const double a = quarters(random) / 4.0;
      const double b = quarters(random) / 4.0;
      model.state->setClock(1, a);
      model.state->setClock(2, b);
      EXPECT_EQ(compiled->evaluate(*model.state) != 0, c.holds(a, b))
          << c.text << " at x = " << a << ", y = " << b;
    }
  }
}

TEST(ClockValueComparisons, NonStrictBoundsAdmitTheToleranceOfClockConstraints) {
  // The closed form of x * 0.1 <= 0.3 is x <= 0.3 / 0.1, a clock constraint: at x = 3 it holds,
  // where 3 * 0.1 read as a double is above 0.3.
  CompiledModel model(kValueModel);
  struct Case {
    const char* text;
    double x;
    bool holds;
  };
  // In doubles 0.3 / 0.1 comes out just below 3, so x = 3 passes the non-strict bound only through
  // the tolerance, and the strict one fails. The slack admits 5e-15 but not 1e-13. An equality is
  // compiled as two non-strict bounds, so it accepts a value 4e-15 away.
  const Case cases[] = {
      {"x * 0.1 <= 0.3", 3, true},
      {"x * 0.1 < 0.3", 3, false},
      {"x >= 1.5", 1.5 - 5e-15, true},
      {"x >= 1.5", 1.5 - 1e-13, false},
      {"x > 1.5", 1.5, false},
      {"x == 1.2345", 1.2345 + 4e-15, true},
      {"x * 3.0 >= 1.0", 1.0 / 3.0, true},
      {"x * 3.0 <= 1.0", 1.0 / 3.0, true},
      {"x / 0.1 <= 30", 3, true},
      {"x / 3.0 >= 0.1", 0.3, true},
  };
  for (const Case& c : cases) {
    ObjectRef<Expression> compiled = model.compiler->makeRuntimeExpression(model.parse(c.text));
    model.state->setClock(1, c.x);
    EXPECT_EQ(compiled->evaluate(*model.state) != 0, c.holds) << c.text << " at x = " << c.x;
  }
}

// A division refuses divisors within 2^-52 of 0: such a constant divides a clock as a variable
// holding it does, failing with "Division by zero", instead of making a clock constraint that
// holds only at 0. Just past 2^-52 the closed form stands.
TEST(ClockValueComparisons, DivisorsNearZeroFailAsTheyDoInVariables) {
  struct Case {
    const char* divisor;
    double value;
    bool divides;
  };
  // Each value must be the double its text is read as, since the expected quotient is computed
  // from it. The limit applies to the absolute value, so -0x1p-52 is refused like 0x1p-52, while
  // the next double above it divides.
  const Case cases[] = {
      {"1e-17", 1e-17, false},
      {"2.220446049250313e-16", 0x1p-52, false},
      {"-2.220446049250313e-16", -0x1p-52, false},
      {"2.2204460492503136e-16", std::nextafter(0x1p-52, 1.0), true},
      {"1e-15", 1e-15, true},
      {"-1e-15", -1e-15, true},
  };
  for (const Case& c : cases) {
    CompiledModel model(std::string("clock x; double v = ") + c.divisor + ";");
    Program& program = model.compiler->getProgram();
    // The same division is written with a literal and with v. A variable is not a constant factor,
    // so x / v reads the clock value, and both spellings must still give the same outcome.
    for (const std::string& text :
         {std::string("x / ") + c.divisor + " <= 1", std::string("x / v <= 1")}) {
      const auto from = static_cast<uint32_t>(program.label());
      ObjectRef<Expression> compiled = model.compiler->makeRuntimeExpression(model.parse(text));
      // The letter v occurs only in the second text. Only the literal can become a clock
      // constraint, so the opcode check is limited to it.
      const bool constant = text.find('v') == std::string::npos;
      if (constant) {
        EXPECT_EQ(has(opcodesFrom(program, from), opClockCompare), c.divides) << text;
      }
      if (!c.divides) {
        // At clock value 0 the numerator cannot be what makes the evaluation fail, so the
        // exception comes from the divisor alone.
        model.state->setClock(1, 0.0);
        EXPECT_THROW(compiled->evaluate(*model.state), CannotEvaluateExpression) << text;
        continue;
      }
      // For the positive divisors the two values fall on either side of the bound: with 1e-15, 0
      // gives 0 and 1e-13 gives about 100. The gap is wider than the tolerance of the constraint.
      for (const double x : {0.0, 1e-13}) {
        model.state->setClock(1, x);
        EXPECT_EQ(compiled->evaluate(*model.state) != 0, x / c.value <= 1) << text << " at " << x;
      }
    }
  }
}

}  // namespace
}  // namespace compiler_test
