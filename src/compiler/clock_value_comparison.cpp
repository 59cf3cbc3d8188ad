// Comparisons that read clock values in a closed form: a clock, a clock difference or a clock
// times or divided by a constant, shifted by values free of clocks, compared with a number. They are compiled as
// the clock constraint they amount to (x * 0.1 <= 0.3 as x <= 0.3 / 0.1), answered by
// PublicState::compareClocks, so that what follows a clock along a delay knows where the answer
// turns instead of probing for it; a state with clock values answers them as it answers any clock
// constraint. Every other comparison of clock values (sqrt(x) > 2, x * y >= 3) reads the values.
#include <cmath>
#include <optional>
#include <vector>

#include "compiler/compiler.h"

using QELT::expression_t;
using QELT::position_t;

namespace {

// The smallest factor a clock may carry, and the largest divisor a division refuses as 0.
constexpr double kSmallestFactor = 0x1p-52;

std::optional<double> constantFactor(const expression_t& e) {
  if (e.getKind() == QELT::UNARY_MINUS) {
    const std::optional<double> operand = constantFactor(e[0]);
    if (operand) return -*operand;
    return std::nullopt;
  }
  if (e.getKind() != QELT::CONSTANT) return std::nullopt;
  return e.getType().is(QELT::DOUBLE) ? e.getDoubleValue() : double(e.getValue());
}

struct Term {
  expression_t value;
  double factor;
};

// The sum of factor * clock over `clocks` and of factor * value over `offsets`.
struct LinearForm {
  std::vector<Term> clocks;
  std::vector<Term> offsets;
};

enum class Shape : uint8_t {
  kClockFree,  // a number that reads no clock, calls nothing and changes nothing
  kLinear,     // clocks with constant factors, plus such numbers
  kOther,
};

// Adds e times `factor` to the form, each node looked at once: a subtree free of clocks becomes
// one term of its own, however it computes its number.
Shape collect(const expression_t& e, double factor, LinearForm& form);

// The terms added since `clocks` and `offsets` terms were there give way to e as one number.
Shape asOneNumber(const expression_t& e, double factor, LinearForm& form, size_t clocks,
                  size_t offsets) {
  form.clocks.resize(clocks);
  form.offsets.resize(offsets);
  form.offsets.push_back({e, factor});
  return Shape::kClockFree;
}

void scaleSince(LinearForm& form, size_t clocks, size_t offsets, double by) {
  for (size_t k = clocks; k < form.clocks.size(); ++k) form.clocks[k].factor *= by;
  for (size_t k = offsets; k < form.offsets.size(); ++k) form.offsets[k].factor *= by;
}

// The two operands of a binary node collected one after the other, with where each one's terms
// begin in the form.
struct Operands {
  Shape left;
  Shape right;
  size_t clocks;
  size_t offsets;
  size_t rightClocks;
  size_t rightOffsets;

  bool numbers() const { return left == Shape::kClockFree && right == Shape::kClockFree; }
};

Operands collectOperands(const expression_t& e, LinearForm& form) {
  Operands found{};
  found.clocks = form.clocks.size();
  found.offsets = form.offsets.size();
  found.left = collect(e[0], 1, form);
  found.rightClocks = form.clocks.size();
  found.rightOffsets = form.offsets.size();
  found.right = collect(e[1], 1, form);
  return found;
}

// Keeps the left operand's terms, scaled, and drops the right one's.
void keepLeft(LinearForm& form, const Operands& operands, double by) {
  form.clocks.resize(operands.rightClocks);
  form.offsets.resize(operands.rightOffsets);
  scaleSince(form, operands.clocks, operands.offsets, by);
}

// Keeps the right operand's terms, scaled, and drops the left one's.
void keepRight(LinearForm& form, const Operands& operands, double by) {
  form.clocks.erase(form.clocks.begin() + static_cast<long>(operands.clocks),
                    form.clocks.begin() + static_cast<long>(operands.rightClocks));
  form.offsets.erase(form.offsets.begin() + static_cast<long>(operands.offsets),
                     form.offsets.begin() + static_cast<long>(operands.rightOffsets));
  scaleSince(form, operands.clocks, operands.offsets, by);
}

// factor * (e0 * e1): a number, or a linear side times a constant.
Shape collectProduct(const expression_t& e, double factor, LinearForm& form) {
  const Operands operands = collectOperands(e, form);
  if (operands.left == Shape::kOther || operands.right == Shape::kOther) return Shape::kOther;
  if (operands.numbers()) return asOneNumber(e, factor, form, operands.clocks, operands.offsets);
  const bool linearLeft = operands.left == Shape::kLinear;
  const std::optional<double> constant = constantFactor(linearLeft ? e[1] : e[0]);
  if (operands.left == operands.right || !constant) return Shape::kOther;
  if (linearLeft) {
    keepLeft(form, operands, factor * *constant);
  } else {
    keepRight(form, operands, factor * *constant);
  }
  return Shape::kLinear;
}

// factor * (e0 / e1): a number, or a linear side divided by a constant that a division takes. A
// divisor within the smallest factor of 0 fails the division ("Division by zero"), as it does when
// a variable holds it, so it is left to the code that answers so.
Shape collectQuotient(const expression_t& e, double factor, LinearForm& form) {
  const Operands operands = collectOperands(e, form);
  if (operands.numbers()) return asOneNumber(e, factor, form, operands.clocks, operands.offsets);
  const std::optional<double> divisor = constantFactor(e[1]);
  if (operands.left != Shape::kLinear || operands.right != Shape::kClockFree || !divisor ||
      std::abs(*divisor) <= kSmallestFactor) {
    return Shape::kOther;
  }
  keepLeft(form, operands, factor / *divisor);
  return Shape::kLinear;
}

Shape collect(const expression_t& e, double factor, LinearForm& form) {
  // Clocks are the references collected as clocks; every other reference is a number.
  if (isClockReference(e)) {
    form.clocks.push_back({e, factor});
    return Shape::kLinear;
  }
  const size_t clocks = form.clocks.size();
  const size_t offsets = form.offsets.size();
  switch (e.getKind()) {
    case QELT::CONSTANT: form.offsets.push_back({e, factor}); return Shape::kClockFree;
    case QELT::IDENTIFIER: return asOneNumber(e, factor, form, clocks, offsets);
    case QELT::DOT:
      if (collect(e[0], 1, form) == Shape::kOther) return Shape::kOther;
      return asOneNumber(e, factor, form, clocks, offsets);
    case QELT::ARRAY:
      if (collect(e[0], 1, form) == Shape::kOther || collect(e[1], 1, form) != Shape::kClockFree) {
        return Shape::kOther;
      }
      return asOneNumber(e, factor, form, clocks, offsets);
    case QELT::PLUS:
    case QELT::MINUS: {
      const Shape left = collect(e[0], factor, form);
      const Shape right = collect(e[1], e.getKind() == QELT::PLUS ? factor : -factor, form);
      if (left == Shape::kOther || right == Shape::kOther) return Shape::kOther;
      if (left == Shape::kClockFree && right == Shape::kClockFree) {
        return asOneNumber(e, factor, form, clocks, offsets);
      }
      return Shape::kLinear;
    }
    case QELT::UNARY_MINUS: {
      const Shape operand = collect(e[0], -factor, form);
      if (operand == Shape::kClockFree) return asOneNumber(e, factor, form, clocks, offsets);
      return operand;
    }
    case QELT::MULT: return collectProduct(e, factor, form);
    case QELT::DIV: return collectQuotient(e, factor, form);
    default: return Shape::kOther;
  }
}

QELT::kind_t mirrored(QELT::kind_t kind) {
  switch (kind) {
    case QELT::LT: return QELT::GT;
    case QELT::LE: return QELT::GE;
    case QELT::GE: return QELT::LE;
    case QELT::GT: return QELT::LT;
    default: return kind;
  }
}

// factor * (clockI - clockJ) + offsets ~ 0, read as clockI - clockJ ~ -offsets / factor; a
// negative factor is taken out by mirroring the comparison.
struct ClosedForm {
  QELT::kind_t kind;
  expression_t clockI;
  expression_t clockJ;
  double factor;
  std::vector<Term> offsets;
};

std::optional<ClosedForm> closedForm(const expression_t& e) {
  LinearForm form;
  if (collect(e[0], 1, form) == Shape::kOther || collect(e[1], -1, form) == Shape::kOther) {
    return std::nullopt;
  }
  const bool readsClocks = !form.clocks.empty();
  std::erase_if(form.clocks, [](const Term& term) { return term.factor == 0; });
  ClosedForm found{e.getKind(), {}, {}, 0, std::move(form.offsets)};
  if (form.clocks.empty()) {
    if (!readsClocks) return std::nullopt;
    // Clocks times 0 leave the numbers alone, compared as a difference of the reference clock
    // with itself: nothing moves.
    found.factor = 1;
  } else if (form.clocks.size() == 1) {
    found.clockI = form.clocks[0].value;
    found.factor = form.clocks[0].factor;
  } else if (form.clocks.size() == 2 && form.clocks[0].factor == -form.clocks[1].factor) {
    const bool firstPositive = form.clocks[0].factor > 0;
    found.clockI = form.clocks[firstPositive ? 0 : 1].value;
    found.clockJ = form.clocks[firstPositive ? 1 : 0].value;
    found.factor = std::abs(form.clocks[0].factor);
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(found.factor) || std::abs(found.factor) <= kSmallestFactor) {
    return std::nullopt;
  }
  if (found.factor < 0) found.kind = mirrored(found.kind);
  return found;
}

}  // namespace

bool Compiler::compileClockValueComparison(const expression_t& e) {
  const std::optional<ClosedForm> form = closedForm(e);
  if (!form) return false;
  const position_t none;
  // x_i - x_j below the bound -offsets / factor, or (lower) x_j - x_i below its opposite.
  const auto comparison = [&](bool lower, bool strict) {
    for (const expression_t* clock :
         {lower ? &form->clockJ : &form->clockI, lower ? &form->clockI : &form->clockJ}) {
      if (clock->empty()) {
        emit(none, opPush, 0);
      } else {
        compileIntValue(*clock);
      }
    }
    if (form->offsets.empty()) emitDouble(none, 0.0);
    for (size_t k = 0; k < form->offsets.size(); ++k) {
      compileDoubleValue(form->offsets[k].value, true);
      if (form->offsets[k].factor != 1) {
        emitDouble(none, form->offsets[k].factor);
        emit(none, opDoubleMul);
      }
      if (k > 0) emit(none, opDoublePlus);
    }
    emitDouble(none, lower ? form->factor : -form->factor);
    emit(none, opDoubleDiv);
    emit(none, opClockCompare, strict ? 1 : 0);
  };
  switch (form->kind) {
    case QELT::LT:
    case QELT::LE: comparison(false, form->kind == QELT::LT); break;
    case QELT::GE:
    case QELT::GT: comparison(true, form->kind == QELT::GT); break;
    default:
      comparison(false, false);
      comparison(true, false);
      emit(e.getPosition(), opAnd);
      if (form->kind == QELT::NEQ) emit(e.getPosition(), opNot);
      break;
  }
  return true;
}
