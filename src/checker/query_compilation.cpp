// Query compilation: the typed query of a job becomes the list of (formula, runtime expression)
// pairs that the checkers read, for sup and inf the records the search updates, and for
// simulations the observed expressions.
#include "checker/model_checker.h"

#include <cmath>
#include <limits>

#include "checker/deadlock_expr.h"
#include "model/exceptions.h"

namespace {

using QELT::expression_t;

// Compiling floating-point code marks the System, which is the model's: while a query is compiled
// the mark goes to the query instead, and the model keeps the mark its own compilation left, so
// that one floating-point query never refuses the symbolic queries asked after it.
class QueryFloatingPointMark {
 public:
  QueryFloatingPointMark(System& compiledSystem, AbstractJob& compiledJob)
      : model(compiledSystem), query(compiledJob), modelMark(compiledSystem.usesFloatingPoint) {
    model.usesFloatingPoint = false;
  }
  ~QueryFloatingPointMark() {
    query.usesFloatingPoint = model.usesFloatingPoint;
    model.usesFloatingPoint = modelMark;
  }
  QueryFloatingPointMark(const QueryFloatingPointMark&) = delete;
  QueryFloatingPointMark& operator=(const QueryFloatingPointMark&) = delete;

 private:
  System& model;
  AbstractJob& query;
  bool modelMark;
};

}  // namespace

void ModelChecker::compileProperty(AbstractJob& compiled) {
  // Queries with the deadlock predicate share this one expression for the whole compilation.
  ObjectRef<Expression> deadlock(new DeadlockExpr(filters, system));
  const QueryFloatingPointMark mark(*system, compiled);
  // Only a simulation's observed expressions ask for small delay steps, and only for its own runs.
  system->queryUsesFloatingPoint = false;
  compiled.clearCompiled();
  compiled.budget = &compiler->getMemoryBudget();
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
    case PropertyKind::kReachStar: compiled.addExpression(formula[0], build(formula[0])); break;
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
    case PropertyKind::kExpectedValue: compileStatistical(compiled, deadlock); break;
    case PropertyKind::kCompare: compileComparison(compiled, deadlock); break;
    case PropertyKind::kSimulate:
    case PropertyKind::kSimulateReach: compileSimulation(compiled, deadlock); break;
    case PropertyKind::kScenario:
      if (formula.getKind() == QELT::SCENARIO_LEADSTO) {
        compiled.addExpression(formula[0], build(formula[0]));
        compiled.addExpression(formula[1], build(formula[1])->negate());
      }
      break;
    case PropertyKind::kMitl:
      compiled.addExpression(formula[0], compiler->buildMitl(formula[0]));
      break;
    default: throw Bug("Invalid property type");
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

// The two path formulas of a comparison, each negated for a box form, then the bound clocks: the
// checker takes the second probability's clock from the last pair and the first's from the one
// before it. The formulas are built like those of the probability queries, so that the delay stage
// can stop a delay exactly where a clock constraint of a formula starts to hold.
void ModelChecker::compileComparison(AbstractJob& compiled, const ObjectRef<Expression>& deadlock) {
  const expression_t& formula = compiled.formula;
  auto pathFormula = [&](const expression_t& pathOperator, const expression_t& e) {
    ObjectRef<Expression> built = compiler->buildExpression(e, deadlock);
    return pathOperator.getValue() == QELT::BOX ? built->negate() : built;
  };
  compiled.addExpression(formula[3], pathFormula(formula[2], formula[3]));
  compiled.addExpression(formula[7], pathFormula(formula[6], formula[7]));
  compiled.firstPathOperator = formula[2].getValue();
  compiled.secondPathOperator = formula[6].getValue();
  compileRunBound(compiled, formula[0], formula[1]);
  const int32_t firstKind = compiled.boundKind;
  const double firstBound = compiled.bound;
  compileRunBound(compiled, formula[4], formula[5]);
  compiled.secondBoundKind = compiled.boundKind;
  compiled.secondBound = compiled.bound;
  compiled.boundKind = firstKind;
  compiled.bound = firstBound;
}

// A simulation: the run count, the run bound, for kind 14 the accepting predicate and the limit
// of accepted runs, and one recorded series per observed expression. Children: the run count, the
// bound kind and value, the observed expressions, then (kind 14) the predicate and the limit.
void ModelChecker::compileSimulation(AbstractJob& compiled, const ObjectRef<Expression>& deadlock) {
  const expression_t& formula = compiled.formula;
  const size_t n = formula.getSize();
  SimulationTrajectories& record = compiled.trajectories;
  record.runs = formula[0].getValue();
  compileRunBound(compiled, formula[1], formula[2]);
  size_t observedEnd = n;
  record.hasPredicate = compiled.kind == PropertyKind::kSimulateReach;
  if (record.hasPredicate) {
    record.predicate = compiler->buildExpression(formula[n - 2], deadlock);
    record.acceptedRunLimit = formula[n - 1].getValue();
    observedEnd = n - 2;
  }
  system->expressionUsesFloatingPoint = false;
  for (size_t i = 3; i < observedEnd; ++i) {
    const expression_t& observed = formula[i];
    // A per-instance expression (foreach) becomes the prototype of one series per instance.
    record.addSeries(compiler->makeValueExpression(observed, true),
                     observed.getType().is(QELT::CLOCK), observed.toString());
  }
  system->queryUsesFloatingPoint = observedEnd > 3 && system->expressionUsesFloatingPoint;
}

// A constant bound kind selects steps (0) or model time (anything else); any other expression is
// the clock whose value bounds the run, compiled into a pair of its own. A bound on steps is an
// integer; a bound on time or on a clock is taken at its value, fractions included. A bound that is
// not a finite number bounds no run and is refused. No finite value lies past the largest double:
// a run bounded there ends as one bounded by the double just below it.
void ModelChecker::compileRunBound(AbstractJob& compiled, const expression_t& kind,
                                   const expression_t& value) {
  const bool steps = kind.getKind() == QELT::CONSTANT && kind.getValue() == 0;
  double bound = steps ? compiler->evaluate(value) : compiler->evaluateDouble(value);
  if (!std::isfinite(bound)) throw SystemException("$Invalid_bound_value");
  if (bound == std::numeric_limits<double>::max()) bound = std::nextafter(bound, 0.0);
  compiled.bound = bound;
  if (kind.getKind() != QELT::CONSTANT) {
    compiled.boundKind = 2;
    compiled.addExpression(kind, compiler->makeValueExpression(kind, false));
    return;
  }
  compiled.boundKind = steps ? 0 : 1;
  // Written so that a bound that is not a number is out of range as well.
  if (steps ? !(bound >= 0) : !(bound > 0)) throw SystemException("$Invalid_bound_value");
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
