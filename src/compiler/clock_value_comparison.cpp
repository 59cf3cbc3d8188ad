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

// The smallest factor a clock may carry: a double operand of a division must be larger.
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

// factor * (e0 * e1): a number, or a linear side times a constant.
Shape collectProduct(const expression_t& e, double factor, LinearForm& form) {
  const size_t clocks = form.clocks.size();
  const size_t offsets = form.offsets.size();
  const Shape left = collect(e[0], 1, form);
  const size_t rightClocks = form.clocks.size();
  const size_t rightOffsets = form.offsets.size();
  const Shape right = collect(e[1], 1, form);
  if (left == Shape::kOther || right == Shape::kOther) return Shape::kOther;
  if (left == Shape::kClockFree && right == Shape::kClockFree) {
    return asOneNumber(e, factor, form, clocks, offsets);
  }
  const std::optional<double> constant = constantFactor(left == Shape::kLinear ? e[1] : e[0]);
  if (left == right || !constant) return Shape::kOther;
  if (left == Shape::kLinear) {
    form.clocks.resize(rightClocks);
    form.offsets.resize(rightOffsets);
    scaleSince(form, clocks, offsets, factor * *constant);
  } else {
    form.clocks.erase(form.clocks.begin() + static_cast<long>(clocks),
                      form.clocks.begin() + static_cast<long>(rightClocks));
    form.offsets.erase(form.offsets.begin() + static_cast<long>(offsets),
                       form.offsets.begin() + static_cast<long>(rightOffsets));
    scaleSince(form, clocks, offsets, factor * *constant);
  }
  return Shape::kLinear;
}

// factor * (e0 / e1): a number, or a linear side divided by a constant other than 0.
Shape collectQuotient(const expression_t& e, double factor, LinearForm& form) {
  const size_t clocks = form.clocks.size();
  const size_t offsets = form.offsets.size();
  const Shape left = collect(e[0], 1, form);
  const size_t rightClocks = form.clocks.size();
  const size_t rightOffsets = form.offsets.size();
  const Shape right = collect(e[1], 1, form);
  if (left == Shape::kClockFree && right == Shape::kClockFree) {
    return asOneNumber(e, factor, form, clocks, offsets);
  }
  const std::optional<double> divisor = constantFactor(e[1]);
  if (left != Shape::kLinear || right != Shape::kClockFree || !divisor || *divisor == 0) {
    return Shape::kOther;
  }
  form.clocks.resize(rightClocks);
  form.offsets.resize(rightOffsets);
  scaleSince(form, clocks, offsets, factor / *divisor);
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
