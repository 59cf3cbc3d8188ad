#pragma once
// AbstractJob: one verification request and, after the run, its result: the property (line,
// number, kind, formula), its status, the compiled expressions of the query, the statistical
// results the checkers write, the diagnostic traces and the statistics collector of the run.
//
// Status moves from kNew to kRunning when execution starts, then to exactly one of the final
// values; a refusal during compilation or preparation leaves it at kRunning. The server derives
// its job from this class and supplies the progress operations.
//
//   MyJob job({line, number, PropertyKind::kReach}, formula);
//   job.addExpression(formula, compiled);
//   job.setStatus(JobStatus::kSatisfied);
//   job.setTraces(store->createTraceFromRoot(n), store->createTrace(n, -1));

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/memory_info.h"
#include "base/object.h"
#include "base/process_stat.h"
#include "checker/comparison_curve.h"
#include "checker/property_kind.h"
#include "checker/simulation_trajectories.h"
#include "checker/start_state.h"
#include "language/expression.h"
#include "model/expression.h"
#include "model/sample_statistics.h"
#include "pipeline/trace.h"
#include "storage/statistics.h"

enum class JobStatus : int32_t {
  kNew = 0,
  kRunning = 1,
  kSatisfied = 2,
  kNotSatisfied = 3,
  kMaybeSatisfied = 4,     // answer from an approximation
  kMaybeNotSatisfied = 5,  // answer from an approximation
  kFailed = 6,             // evaluating or compiling an expression raised an error
};

// Where in the query text a property stands, and its kind.
struct PropertyHeader {
  int32_t line = 0;
  int32_t number = 0;  // 0-based within the query text
  PropertyKind kind = PropertyKind::kReach;
};

class AbstractJob : public base::Object {
 public:
  AbstractJob(const PropertyHeader& header, const QELT::expression_t& propertyFormula);

  // The server's job forgets its cached "Load" statistic.
  virtual void resetLoadStatistic() = 0;
  virtual void setStatus(JobStatus value) { status = value; }
  // Once per explored or simulated state.
  virtual void tick() = 0;
  // Refuses the request.
  virtual void fail(const std::string& message) = 0;

  void addExpression(const QELT::expression_t& queryFormula, ObjectRef<Expression> expression);
  uint64_t getExpressionCount() const { return expressions.size(); }
  QELT::expression_t getFormula(uint64_t i) const { return expressions.at(i).first; }
  // Whether pair i's formula is a clock: listed in a sup or inf query, its compiled expression
  // yields the raw bound of the clock's supremum or infimum instead of a value.
  bool isClockFormula(uint64_t i) const;
  // The compiled expression of pair i; the constant true when there is no pair i (queries that
  // compile to no expression rely on this).
  ObjectRef<Expression> getExpression(uint64_t i) const;
  // Precondition: at least one pair.
  const QELT::expression_t& lastFormula() const;
  const ObjectRef<Expression>& lastExpression() const;
  void clearExpressions() { expressions.clear(); }
  // Also forgets the observed expressions of a simulation.
  void clearCompiled() {
    expressions.clear();
    trajectories.clearSeries();
  }
  // Every compiled expression visits `visitor`, in list order.
  void acceptAll(ExpressionVisitor& visitor);

  void setFormula(const QELT::expression_t& value) { formula = value; }
  // Takes the new traces before releasing the old ones, so passing the held traces keeps them.
  void setTraces(ObjectRef<Trace> newTrace, ObjectRef<Trace> newLoopTrace);
  void setPolyhedraConfirm(bool value) { polyhedraConfirm = value; }
  bool hasPolyhedraConfirm() const { return polyhedraConfirm; }

  // Statistical fields, set by the query compilation and the statistical checkers.
  double probability = 0;
  double intervalLow = 0;
  double intervalHigh = 0;
  bool valueIsClock = false;
  int32_t boundKind = 0;  // 0 steps, 1 global time, 2 a clock expression (the last pair)
  int32_t secondBoundKind = 0;
  double bound = 0;  // a whole number for a bound on steps
  int32_t runs = 0;
  int32_t aggregate = 0;  // 0 minimum, otherwise maximum
  double secondBound = 0;
  int32_t firstPathOperator = 0;  // 75 a box formula, otherwise a diamond
  int32_t secondPathOperator = 0;
  // What a simulation query records (kinds 13 and 14).
  SimulationTrajectories trajectories;
  // The values the statistical checkers sampled, written once at the end of an experiment and
  // read by the result block.
  SampleStatistics samples;
  // The curve of a parametric probability comparison: one value per cut point.
  ComparisonCurve comparison;
  // Not owned: the memory budget of the compilation that compiled the query. A statistical
  // experiment charges it with what it holds and answers in numbers the client chose (run counts,
  // histogram buckets, cut points); null charges nothing.
  MemoryBudget* budget = nullptr;

  ObjectRef<Trace> trace;
  ObjectRef<Trace> loopTrace;
  // Set by the query compilation: the compiled query holds floating-point code, which a symbolic
  // search cannot check.
  bool usesFloatingPoint = false;
  // The state a query starts from (a client's state); null for the model's initial state.
  std::unique_ptr<StartState> startState;

  int32_t line;
  int32_t number;
  PropertyKind kind;
  QELT::expression_t formula;
  JobStatus status = JobStatus::kNew;
  ObjectRef<StatisticsCollector> statistics;

  // Kept by the server's job for its progress reports.
  MemoryInfo memorySample;
  ProcessStat processSample;
  int64_t lastReport = 0;

 private:
  bool polyhedraConfirm = false;
  std::vector<std::pair<QELT::expression_t, ObjectRef<Expression>>> expressions;
};
