#include "smc/proba_compare_checker.h"

#include <cmath>
#include <new>

#include "language/kinds.h"
#include "model/exceptions.h"
#include "model/plot_records.h"
#include "pipeline/property_keys.h"

namespace {

// The tolerance with which a run that met its query exactly at the time bound still counts.
constexpr double kBoundTolerance = 2.220446049250313e-16;  // 2^-52
// The number of cut points of a parametric comparison when neither a count nor a width is set.
constexpr int32_t kDefaultCuts = 200;

enum CutState : int32_t {
  kUndecided = 0,
  kDiffering = 1,  // the outcomes differ often enough: the ratio test runs
  kEquivalent = 2,
  kGreater = 3,  // ratio at least u1
  kLess = 4,     // ratio at most u0
};

}  // namespace

// The two sequential tests of one cut point, fed pair by pair.
struct ProbaCompareChecker::Cut {
  int64_t discordant = 0;
  int64_t onlyFirst = 0;  // discordant pairs in which only the first run succeeded
  int64_t concordant = 0;
  double lower = 0;
  double upper = 0;
  double sum = 0;
  int32_t state = kUndecided;

  bool open() const { return state == kUndecided || state == kDiffering; }
};

// The constants of both tests, checked before any run.
struct ProbaCompareChecker::Tests {
  Tests(const SequentialTestBounds& bounds, double u0, double u1) {
    const double q0 = 1 - bounds.deltaPlus;
    const double q1 = 1 - bounds.deltaPlus - bounds.deltaMinus;
    if (!(q0 > 0 && q0 < 1)) throw RuntimeException("Invalid theta+delta = %g", q0);
    if (!(q1 > 0 && q1 < 1)) throw RuntimeException("Invalid theta-delta = %g", q1);
    if (!(u0 > 0)) throw RuntimeException("u0 must be > 0");
    if (!(u1 > 0)) throw RuntimeException("u1 must be > 0");
    if (!(u0 < u1)) throw RuntimeException("u0 and u1 must respect u0 < u1");
    agree = std::log(q1 / q0);
    disagree = std::log((1 - q1) / (1 - q0));
    lowerLimit = bounds.lowerLimit();
    upperLimit = bounds.upperLimit();
    const double r = std::log(u1) - std::log(u0);
    slope = std::log((1 + u1) / (1 + u0)) / r;
    ratioLower = lowerLimit / r;
    ratioUpper = upperLimit / r;
  }

  Cut newCut() const {
    Cut cut;
    cut.lower = ratioLower;
    cut.upper = ratioUpper;
    return cut;
  }

  // One pair of outcomes at an open cut.
  void feed(Cut& cut, bool firstMet, bool secondMet) const {
    const bool same = firstMet == secondMet;
    (same ? cut.concordant : cut.discordant) += 1;
    if (cut.state == kUndecided) {
      cut.sum += same ? agree : disagree;
      if (cut.sum <= lowerLimit) {
        cut.state = kEquivalent;
        return;
      }
      if (cut.sum >= upperLimit) cut.state = kDiffering;
    }
    if (same) return;
    if (firstMet) ++cut.onlyFirst;
    cut.lower += slope;
    cut.upper += slope;
    const auto k = static_cast<double>(cut.onlyFirst);
    if (k <= cut.lower) {
      cut.state = kLess;
    } else if (k >= cut.upper) {
      cut.state = kGreater;
    }
  }

  double agree = 0;
  double disagree = 0;
  double lowerLimit = 0;
  double upperLimit = 0;
  double slope = 0;
  double ratioLower = 0;
  double ratioUpper = 0;
};

std::unique_ptr<StatisticalChecker> ProbaCompareChecker::create(FilterConfiguration&) {
  return std::make_unique<ProbaCompareChecker>();
}

ProbaCompareChecker::ProbaCompareChecker() : run(members, true), query(run.addQuery(members)) {
  run.delay->querySink = query;
}

ProbaCompareChecker::~ProbaCompareChecker() = default;

void ProbaCompareChecker::setProperty(const char* key, const void* value) {
  run.setProperty(key, value);
  testBounds.setProperty(key, value);
  if (auto lower = base::matchProperty(pipeline::kPropertyRatioU0, key, value)) {
    u0 = **lower;
  } else if (auto upper = base::matchProperty(pipeline::kPropertyRatioU1, key, value)) {
    u1 = **upper;
  } else if (auto curve = base::matchProperty(pipeline::kPropertyCmpParam, key, value)) {
    parametric = **curve;
  }
  members.setProperty(key, value);
}

void ProbaCompareChecker::prepare() {
  run.prepare(query);
  members.prepare();
}

void ProbaCompareChecker::cleanup() {
  run.cleanup();
  members.cleanup();
}

// The clocks of clock bounds are the job's last pairs: the second probability's last, the first's
// before it when both have one.
void ProbaCompareChecker::readProbabilities() {
  AbstractJob* job = run.job;
  const uint64_t count = job->getExpressionCount();
  const bool secondClock = job->secondBoundKind == 2;
  ObjectRef<Expression> secondBoundClock = secondClock ? job->getExpression(count - 1) : nullptr;
  ObjectRef<Expression> firstBoundClock =
      job->boundKind == 2 ? job->getExpression(count - (secondClock ? 2 : 1)) : nullptr;
  first.bound.setBound(job->boundKind, job->bound, firstBoundClock);
  second.bound.setBound(job->secondBoundKind, job->secondBound, secondBoundClock);
  first.box = job->firstPathOperator == QELT::BOX;
  second.box = job->secondPathOperator == QELT::BOX;
  first.query = job->getExpression(0);
  second.query = job->getExpression(1);
}

// One cut, or with the parametric option and comparable bounds a cut every `width` along them. The
// number of cuts is the client's (a bucket count, or the bound over a bucket width): the cuts, the
// curve they make and its plot are charged to the job's budget before any is made.
std::vector<ProbaCompareChecker::Cut> ProbaCompareChecker::makeCuts(double& width) {
  const BoundClock& a = first.bound;
  const BoundClock& b = second.bound;
  const bool comparable = a.getBound() == b.getBound() && a.timeBounded() == b.timeBounded();
  double n = 1;
  width = 0;
  if (parametric && comparable) {
    if (run.bucketWidth > 0) {
      width = run.bucketWidth;
      n = std::floor(a.getBound() / run.bucketWidth) + 1;
    } else {
      if (run.bucketCount == 0) run.bucketCount = kDefaultCuts;
      n = run.bucketCount;
      width = a.getBound() / n;
    }
  }
  // A width far below the bound makes more cuts than any count holds: they cannot fit.
  const uint64_t count = n < 0x1p64 ? static_cast<uint64_t>(std::max(n, 1.0)) : UINT64_MAX;
  if (count > 1 && run.job->budget != nullptr) {
    run.job->budget->charge(count, sizeof(Cut) + sizeof(double) + kHeldPlotPointBytes);
  }
  std::vector<Cut> cuts;
  // Also where the machine's figures cannot be read and the budget refuses nothing.
  if (count > cuts.max_size()) throw std::bad_alloc();
  cuts.assign(static_cast<size_t>(count), Cut());
  return cuts;
}

bool ProbaCompareChecker::put(ConcreteState* initial) {
  const Tests tests(testBounds, u0, u1);
  run.violation = false;
  readProbabilities();
  double width = 0;
  std::vector<Cut> cuts = makeCuts(width);
  for (Cut& cut : cuts) cut = tests.newCut();
  RunStarter starter(*run.system);
  int64_t runs = 0;
  bool undecided = true;
  while (undecided) {
    Outcome x1;
    Outcome x2;
    if (!runOnce(*initial, starter, first, x1) || !runOnce(*initial, starter, second, x2)) {
      bool verdict = false;
      next->put(&verdict);
      return verdict;
    }
    runs += 2;
    undecided = false;
    double at = 0;
    for (Cut& cut : cuts) {
      at += width;
      if (!cut.open()) continue;
      bool y1 = x1.success;
      bool y2 = x2.success;
      if (cuts.size() > 1) {
        y1 = y1 && (first.box ? x1.end >= at : x1.end <= at);
        y2 = y2 && (second.box ? x2.end >= at : x2.end <= at);
      }
      tests.feed(cut, y1, y2);
      undecided = undecided || cut.open();
    }
  }
  if (cuts.size() > 1) writeCurve(cuts, width);
  bool verdict = cuts.back().state != kLess;
  reportRunCount(run.feedback, runs);
  next->put(&verdict);
  return verdict;
}

bool ProbaCompareChecker::runOnce(const ConcreteState& initial, RunStarter& starter,
                                  const Probability& p, Outcome& outcome) {
  const BoundClock& bound = p.bound;
  run.boundRuns(bound);
  query->setProperty(pipeline::kPropertyExpression, p.query.get());
  run.delay->setProperty(pipeline::kPropertyExpression, p.query.get());
  run.beginRun();
  ConcreteState& state = starter.start(initial);
  query->put(&state);
  uint64_t dynamicSeen = starter.dynamicCountAtStart();
  while (!run.runOver && !run.deadlock && !bound.reached(state, run.steps)) {
    if (!run.progressing(bound, state)) return false;
    run.followDynamicProcesses(dynamicSeen);
    run.entry->put(&state);
    if (run.violation) return false;
  }
  outcome.end = bound.measure(state, run.steps);
  bool reached = run.satisfied && !run.deadlock;
  if (reached && bound.timeBounded()) reached = outcome.end <= bound.getBound() + kBoundTolerance;
  outcome.success = p.box ? !reached : reached;
  return true;
}

void ProbaCompareChecker::writeCurve(const std::vector<Cut>& cuts, double width) {
  ComparisonCurve& curve = run.job->comparison;
  curve.label = first.bound.timeBounded() ? "time" : "steps";
  curve.values.clear();
  curve.values.reserve(cuts.size());
  for (const Cut& cut : cuts) {
    curve.values.push_back(cut.state == kGreater ? 1.0 : cut.state == kLess ? 0.0 : 0.5);
  }
  curve.start = 0;
  curve.count = cuts.size();
  curve.width = width;
  curve.end = static_cast<double>(curve.count) * width;
}
