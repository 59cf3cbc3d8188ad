// Runtime expression trees of formulas that may contain clocks (query formulas, invariants, clock
// guards): integer parts are compiled code, clock comparisons normalised clock constraints, and
// the Boolean structure, quantifiers and sums the matching runtime nodes.
#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "compiler/compiler.h"
#include "model/clock_expr.h"
#include "model/clock_query_expr.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/variable.h"

using QELT::expression_t;
using QELT::position_t;
using QELT::type_t;

namespace {

constexpr int32_t kLargestClockBound = ClockVariable::kLargestValue;

// Whether `e` reads nothing but constants (no variable, parameter by reference, function or random
// draw): its value is known when the model is compiled.
bool readsOnlyConstants(const expression_t& e) {
  std::set<QELT::symbol_t> reads;
  e.collectPossibleReads(reads, true);
  return std::all_of(reads.begin(), reads.end(), [](const QELT::symbol_t& symbol) {
    if (symbol.empty()) return false;
    const type_t type = symbol.getType();
    return !type.empty() && type.isConstant() && !type.is(QELT::REF);
  });
}

// Whether buildExpression takes e as a conjunction of formulas; an integral one is compiled whole.
bool isFormulaConjunction(const expression_t& e) {
  return e.getKind() == QELT::AND && !e.getType().isIntegral();
}

// A chain of conjunctions ((c1 && c2) && c3) && ..., of which a generated guard may hold hundreds
// of thousands: the left spine is followed without recursion, the operands are built in the order
// a recursion over the tree builds them (each right operand before what stands to its left), and
// the conjunction is formed in one pass, the same as ClockExpr::conjoin folded from the left.
ObjectRef<Expression> buildConjunction(Compiler& compiler, const expression_t& e,
                                       const ObjectRef<Expression>& deadlock) {
  std::vector<ObjectRef<Expression>> rightOperands;
  expression_t left = e;
  while (isFormulaConjunction(left)) {
    rightOperands.push_back(compiler.buildExpression(left[1], deadlock));
    const expression_t next = left[0];
    left = next;
  }
  std::vector<ObjectRef<Expression>> operands{compiler.buildExpression(left, deadlock)};
  operands.insert(operands.end(), rightOperands.rbegin(), rightOperands.rend());
  return ClockExpr::conjoinAll(operands);
}

}  // namespace

ObjectRef<Expression> Compiler::buildExpression(const expression_t& e,
                                                const ObjectRef<Expression>& deadlock) {
  if (e.getType().isIntegral()) return makeRuntimeExpression(e);
  if (QELT::isRelational(e.getKind())) return normaliseClockConstraint(e);
  if (QELT::isQuantifier(e.getKind())) return buildQuantifier(e, deadlock);
  switch (e.getKind()) {
    case QELT::AND: return buildConjunction(*this, e, deadlock);
    case QELT::OR: {
      ObjectRef<Expression> left = buildExpression(e[0], deadlock);
      ObjectRef<Expression> right = buildExpression(e[1], deadlock);
      return ObjectRef<Expression>(new OrExpr(left, right));
    }
    case QELT::NOT: return buildExpression(e[0], deadlock)->negate();
    case QELT::DEADLOCK: return deadlock;
    // A constraint of any other kind is refused by the type checker (a conditional, a comma, a
    // spawn).
    default: throw Bug(boost::format("Operation %1% not supported.") % int32_t(e.getKind()));
  }
}

ObjectRef<Expression> Compiler::buildQuantifier(const expression_t& e,
                                                const ObjectRef<Expression>& deadlock) {
  const QELT::symbol_t bound = e[0].getSymbol();
  const auto [lower, upper] = evaluateRange(bound.getType());
  const auto body = [&](int32_t v) {
    return buildExpression(substituteSymbol(e[1], bound, v), deadlock);
  };
  const QELT::kind_t kind = e.getKind();
  if (upper < lower) return makeConstant(kind == QELT::FORALL ? 1 : 0);
  if (kind == QELT::SUM) {
    ObjectRef<SumExpr> sum(new SumExpr);
    for (int64_t v = lower; v <= upper; ++v) sum->addOperand(body(static_cast<int32_t>(v)));
    return sum;
  }
  // A quantifier may range over millions of values: the instances are joined into a tree of
  // logarithmic depth rather than a chain that every walk would follow by recursion.
  std::vector<ObjectRef<Expression>> instances;
  for (int64_t v = lower; v <= upper; ++v) instances.push_back(body(static_cast<int32_t>(v)));
  if (kind == QELT::FORALL) return ClockExpr::conjoinBalanced(instances);
  return OrExpr::disjoinBalanced(std::move(instances));
}

ObjectRef<Expression> Compiler::clockIndexExpression(const expression_t& clock,
                                                     ClockConstraintTerm::ClockSet& clocks,
                                                     Expression::VariableSet& reads) {
  if (clock.empty()) return makeConstant(0);
  ExpressionAnalyser::LocationSet locations;
  analyser->collectPossibleIndex(clock, locations);
  Expression::VariableSet indices;
  for (const ExpressionAnalyser::Location& location : locations) indices.insert(location.second);
  clocks = system->mapVariables(indices);
  analyser->collectReads(clock, reads);
  return makeRuntimeExpression(clock);
}

ObjectRef<Expression> Compiler::normaliseClockConstraint(const expression_t& e) {
  const QELT::kind_t kind = e.getKind();
  const position_t pos = e.getPosition();
  if (kind == QELT::NEQ) {
    const expression_t split = expression_t::createBinary(
        QELT::OR, expression_t::createBinary(QELT::LT, e[0], e[1], pos, e.getType()),
        expression_t::createBinary(QELT::GT, e[0], e[1], pos, e.getType()), pos, e.getType());
    return buildExpression(split, nullptr);
  }
  if (kind == QELT::EQ) {
    if (e.getType().is(QELT::INVARIANT_WR)) {
      if (!e.getType().is(QELT::COST)) recordClockRate(e);
      return makeConstant(1);
    }
    const expression_t split = expression_t::createBinary(
        QELT::AND, expression_t::createBinary(QELT::LE, e[0], e[1], pos, e.getType()),
        expression_t::createBinary(QELT::GE, e[0], e[1], pos, e.getType()), pos, e.getType());
    return buildExpression(split, nullptr);
  }
  // buildExpression passes only comparisons, and the two kinds above are split into these.
  if (kind != QELT::LT && kind != QELT::LE && kind != QELT::GE && kind != QELT::GT) {
    throw Bug("Cannot normalise constraint of this kind");
  }
  ClockTriple triple;
  collectClockTerm(triple, e[0], true);
  collectClockTerm(triple, e[1], false);
  if (kind == QELT::GE || kind == QELT::GT) {
    std::swap(triple.clockI, triple.clockJ);
    if (!triple.bound.empty()) {
      triple.bound = expression_t::createUnary(QELT::UNARY_MINUS, triple.bound, position_t(),
                                               triple.bound.getType());
    }
  }
  ClockConstraintTerm term;
  term.strict = kind == QELT::LT || kind == QELT::GT;
  term.clockI = clockIndexExpression(triple.clockI, term.clocksI, term.reads);
  term.clockJ = clockIndexExpression(triple.clockJ, term.clocksJ, term.reads);
  if (triple.bound.empty()) {
    term.bound = makeConstant(0);
    return ObjectRef<Expression>(new ClockExpr(term));
  }
  if (triple.bound.getType().is(QELT::DOUBLE)) {
    ObjectRef<Expression> bound = makeValueExpression(triple.bound, true);
    return ObjectRef<Expression>(
        new DoubleClockExpr(term.clockI, term.clockJ, bound, term.strict, false));
  }
  term.bound = makeRuntimeExpression(triple.bound);
  const QELT::range_t range = analyser->getRange(triple.bound);
  analyser->collectReads(triple.bound, term.reads);
  if (range.lower < -kLargestClockBound || range.upper > kLargestClockBound) {
    throw CompileError("$Out_of_range_clock_constraint", pos);
  }
  term.boundLow = range.lower;
  term.boundHigh = range.upper;
  return ObjectRef<Expression>(new ClockExpr(term));
}

void Compiler::recordClockRate(const expression_t& e) {
  const bool rateOnLeft = e[0].getKind() == QELT::RATE;
  const expression_t clock = rateOnLeft ? e[0][0] : e[1][0];
  const expression_t value = rateOnLeft ? e[1] : e[0];
  const bool doubleRate = !value.getType().isIntegral() && !value.getType().is(QELT::CONSTANT);
  const bool savedFloatingPoint = system->usesFloatingPoint;
  // A clock at a rate that is no finite number has no value after any delay: a rate known when the
  // model is loaded is refused there, any other where a run evaluates it. The processes created
  // while a model runs are compiled then, with their rates known only to that run.
  if (!compilingDynamic && !value.getType().isIntegral() && readsOnlyConstants(value) &&
      !std::isfinite(evaluateDouble(value))) {
    throw CompileError("$Invalid_clock_rate_value", e.getPosition());
  }
  ObjectRef<Expression> rate = makeValueExpression(value, true);
  ObjectRef<Expression> index = makeRuntimeExpression(clock);
  // The type checker lets a clock rate stand only in a location invariant.
  if (currentLocation == nullptr) throw Bug("Clock rate outside a location invariant");
  currentLocation->addClockRate(index, rate, doubleRate);
  if (doubleRate) {
    system->hasFloatingPointInvariants = true;
  } else {
    system->usesFloatingPoint = savedFloatingPoint;
  }
}
