// Query compilation: the typed query of a job becomes the list of (formula, runtime expression)
// pairs that the checkers read, and for sup and inf the records the search updates.
#include "checker/model_checker.h"

#include "checker/deadlock_expr.h"
#include "model/exceptions.h"

namespace {

using QELT::expression_t;

bool isUnknownKind(int32_t kind) {
  return kind > 45 || (kind >= 15 && kind <= 40) || kind == 43;
}

}  // namespace

void ModelChecker::compileProperty(AbstractJob& compiled) {
  // Queries with the deadlock predicate share this one expression for the whole compilation.
  ObjectRef<Expression> deadlock(new DeadlockExpr(filters, system));
  compiled.clearExpressions();
  const auto kind = static_cast<int32_t>(compiled.kind);
  if (isUnknownKind(kind)) throw Bug("Invalid property type");
  const expression_t& formula = compiled.formula;
  auto build = [&](const expression_t& e) { return compiler->buildExpression(e, deadlock); };
  switch (compiled.kind) {
    case PropertyKind::kAlways:
    case PropertyKind::kEventually:
    case PropertyKind::kAlwaysStar:
      compiled.addExpression(formula[0], build(formula[0])->negate());
      break;
    case PropertyKind::kReach:
    case PropertyKind::kPossiblyAlways:
    case PropertyKind::kReachStar:
      compiled.addExpression(formula[0], build(formula[0]));
      break;
    case PropertyKind::kLeadsTo:
      compiled.addExpression(formula[0], build(formula[0]));
      compiled.addExpression(formula[1], build(formula[1])->negate());
      break;
    case PropertyKind::kSup:
    case PropertyKind::kInf:
      compiled.addExpression(formula[0], build(formula[0]));
      compileBoundList(compiled, formula[1]);
      break;
    case PropertyKind::kHypothesisBox:
    case PropertyKind::kHypothesisDiamond:
    case PropertyKind::kEstimateBox:
    case PropertyKind::kEstimateDiamond:
    case PropertyKind::kExpectedValue:
      compileStatistical(compiled, deadlock);
      break;
    case PropertyKind::kScenario:
      if (formula.getKind() == QELT::SCENARIO_LEADSTO) {
        compiled.addExpression(formula[0], build(formula[0]));
        compiled.addExpression(formula[1], build(formula[1])->negate());
      }
      break;
    default:
      throw SystemException("This kind of query is not supported");
  }
}

// The pairs and parameters of probability and expected-value queries. The run bound's pair, when
// the bound is a clock, comes last: the checkers read it as the job's last pair.
void ModelChecker::compileStatistical(AbstractJob& compiled,
                                      const ObjectRef<Expression>& deadlock) {
  const expression_t& formula = compiled.formula;
  auto build = [&](const expression_t& e) { return compiler->buildExpression(e, deadlock); };
  switch (compiled.kind) {
    case PropertyKind::kHypothesisBox:
    case PropertyKind::kHypothesisDiamond: {
      const bool box = compiled.kind == PropertyKind::kHypothesisBox;
      compiled.addExpression(formula[2], box ? build(formula[2])->negate() : build(formula[2]));
      compiled.probability = formula[3].getDoubleValue();
      compileRunBound(compiled, formula[0], formula[1]);
      break;
    }
    case PropertyKind::kEstimateBox:
    case PropertyKind::kEstimateDiamond: {
      const bool box = compiled.kind == PropertyKind::kEstimateBox;
      compiled.addExpression(formula[3], box ? build(formula[3])->negate() : build(formula[3]));
      compiled.addExpression(formula[1], build(formula[1])->negate());
      compiled.probability = -1;
      compileRunBound(compiled, formula[0], formula[2]);
      break;
    }
    default: {
      compiled.runs = compiler->evaluate(formula[2]);
      if (compiled.runs <= 0) throw SystemException("$Invalid_run_value");
      const expression_t& observed = formula[3];
      compiled.valueIsClock = observed.getType().is(QELT::CLOCK);
      compiled.addExpression(observed, compiled.valueIsClock
                                           ? compiler->makeValueExpression(observed, false)
                                           : build(observed));
      compiled.aggregate = compiler->evaluate(formula[4]);
      compileRunBound(compiled, formula[0], formula[1]);
      break;
    }
  }
}

// A constant bound kind selects steps (0) or model time (anything else); any other expression is
// the clock whose value bounds the run, compiled into a pair of its own.
void ModelChecker::compileRunBound(AbstractJob& compiled, const expression_t& kind,
                                   const expression_t& value) {
  const int32_t bound = compiler->evaluate(value);
  compiled.bound = bound;
  if (kind.getKind() != QELT::CONSTANT) {
    compiled.boundKind = 2;
    compiled.addExpression(kind, compiler->makeValueExpression(kind, false));
    return;
  }
  compiled.boundKind = kind.getValue() == 0 ? 0 : 1;
  if (compiled.boundKind == 0 ? bound < 0 : bound <= 0) {
    throw SystemException("$Invalid_bound_value");
  }
}

// One record and one pair per listed expression of a sup or inf query: a clock bound starts at
// "<= 0" and is limited by infinity, any other expression runs within its integer range.
void ModelChecker::compileBoundList(AbstractJob& compiled, const expression_t& list) {
  const bool sup = compiled.kind == PropertyKind::kSup;
  const size_t count = list.getSize();
  supFeedback.reset(new SupFeedbackEntry[count]);
  for (uint32_t i = 0; i < count; ++i) {
    const expression_t& e = list[i];
    if (e.getType().is(QELT::CLOCK)) {
      supFeedback[i] = {1, 2147483646, false};
      compiled.addExpression(e, sup ? compiler->buildClockSup(e) : compiler->buildClockInf(e));
    } else {
      const QELT::range_t range = compiler->getAnalyser().getRange(e);
      supFeedback[i] = {range.lower, range.upper, false};
      compiled.addExpression(e, compiler->makeValueExpression(e, false));
    }
  }
}
