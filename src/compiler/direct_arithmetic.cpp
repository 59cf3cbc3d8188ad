// The number rules of the direct evaluator: integer arithmetic in wrapping 32 bits, and the
// double operations with the faults the language gives them.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "compiler/direct_evaluator.h"

namespace compiler_test {

int32_t DirectEvaluator::arithmetic(QELT::kind_t kind, int32_t a, int32_t b) {
  const int64_t x = a;
  const int64_t y = b;
  switch (kind) {
    case QELT::PLUS: return static_cast<int32_t>(static_cast<uint32_t>(x + y));
    case QELT::MINUS: return static_cast<int32_t>(static_cast<uint32_t>(x - y));
    case QELT::MULT: return static_cast<int32_t>(static_cast<uint32_t>(x * y));
    case QELT::DIV:
    case QELT::MOD:
      if (b == 0) throw EvaluationFault("division by zero");
      if (a == INT32_MIN && b == -1) throw Unsupported("INT32_MIN / -1");
      return kind == QELT::DIV ? a / b : a % b;
    case QELT::BIT_AND: return a & b;
    case QELT::BIT_OR: return a | b;
    case QELT::BIT_XOR: return a ^ b;
    case QELT::BIT_LSHIFT:
    case QELT::BIT_RSHIFT:
      // The count is taken modulo 32, as the shift of a 32-bit machine word does.
      if (b < 0) throw EvaluationFault("negative shift count");
      return kind == QELT::BIT_LSHIFT ? static_cast<int32_t>(static_cast<uint32_t>(a) << (b % 32))
                                      : a >> (b % 32);
    case QELT::MIN: return a < b ? a : b;
    case QELT::MAX: return a > b ? a : b;
    default: throw Unsupported("operator " + std::to_string(kind));
  }
}

double DirectEvaluator::realArithmetic(QELT::kind_t kind, double a, double b) {
  switch (kind) {
    case QELT::PLUS: return a + b;
    case QELT::MINUS: return a - b;
    case QELT::MULT: return a * b;
    case QELT::DIV:
      // A divisor within the double epsilon of zero counts as zero; a NaN divides.
      if (std::fabs(b) <= std::numeric_limits<double>::epsilon()) {
        throw EvaluationFault("division by zero");
      }
      return a / b;
    // Against a NaN the minimum and the maximum keep the left operand.
    case QELT::MIN: return a > b ? b : a;
    case QELT::MAX: return a < b ? b : a;
    default: throw Unsupported("operator " + std::to_string(kind) + " on real numbers");
  }
}

// x^n by repeated squaring, |n| taken unsigned; a negative n gives the reciprocal.
double DirectEvaluator::integerPower(double x, int32_t n) {
  uint32_t rest = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  double result = 1;
  double base = x;
  while (rest != 0) {
    if (rest % 2 == 1) result *= base;
    rest /= 2;
    if (rest != 0) base *= base;
  }
  return n < 0 ? 1 / result : result;
}

}  // namespace compiler_test
