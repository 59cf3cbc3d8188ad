/*
 * Compares result texts with literal strings, without running a search or simulation. One table
 * covers the kinds whose numbers come from the job's fields and the options; the other tests pass
 * hand-written entries to sup and inf queries built by a shared fixture. Both groups also check
 * how the text is merged into an existing message.
 */
#include "checker/result_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/kinds.h"
#include "language/symbols.h"
#include "language/type.h"
#include "model/trivial_expressions.h"

namespace {

// The formatter reads only the job's fields and formulas, so these callbacks have nothing to do.
class TestJob : public AbstractJob {
 public:
  using AbstractJob::AbstractJob;
  void resetLoadStatistic() override {}
  void tick() override {}
  void fail(const std::string&) override {}
};

ObjectRef<TestJob> makeJob(PropertyKind kind, JobStatus status) {
  ObjectRef<TestJob> job(new TestJob({1, 0, kind}, QELT::expression_t::createConstant(1)));
  job->status = status;
  return job;
}

// alpha and beta differ, as do the two deltas and the two ratios, so a text quoting the wrong one
// of a pair shows: H0 must print confidence 0.9 and H1 0.95.
StatisticalParameters parameters() {
  StatisticalParameters p;
  p.deltaMinus = 0.02;
  p.deltaPlus = 0.01;
  p.alpha = 0.05;
  p.beta = 0.1;
  p.epsilon = 0.05;
  p.u0 = 0.9;
  p.u1 = 1.1;
  return p;
}

TEST(ResultMessage, StatisticalTexts) {
  struct Case {
    const char* name;
    PropertyKind kind;
    JobStatus status;
    double probability, low, high;
    int32_t aggregate;
    const char* text;
  };
  const PropertyKind hb = PropertyKind::kHypothesisBox, hd = PropertyKind::kHypothesisDiamond;
  const JobStatus yes = JobStatus::kSatisfied, maybe = JobStatus::kMaybeSatisfied,
                  no = JobStatus::kNotSatisfied, maybeNot = JobStatus::kMaybeNotSatisfied;
  // The rows include maybe verdicts, interval ends outside [0,1], negative zeros, rounding to six
  // digits and kinds without a text.
  const Case cases[] = {
      {"H0 diamond", hd, yes, 0.5, 0, 0, 0, "H0: Pr(<> ...) >= 0.51\nwith confidence 0.9.\n"},
      {"H0 when maybe", hb, maybe, 0.5, 0, 0, 0, "H0: Pr([] ...) >= 0.51\nwith confidence 0.9.\n"},
      {"H1 box", hb, no, 0.5, 0, 0, 0, "H1: Pr([] ...) <= 0.48\nwith confidence 0.95.\n"},
      {"H1 maybe not", hd, maybeNot, 0.5, 0, 0, 0,
       "H1: Pr(<> ...) <= 0.48\nwith confidence 0.95.\n"},
      {"estimate box", PropertyKind::kEstimateBox, yes, 0.2, 0.123456789, 0.2, 0,
       "Pr([] ...) in [0.123457,0.2]\nwith confidence 0.95.\n"},
      {"estimate clamped", PropertyKind::kEstimateDiamond, yes, 0.99, 0.94, 1.04, 0,
       "Pr(<> ...) in [0.94,1]\nwith confidence 0.95.\n"},
      {"estimate failed", PropertyKind::kEstimateDiamond, JobStatus::kFailed, 0, 0, 0, 0, ""},
      {"compare holds", PropertyKind::kCompare, yes, 0, 0, 0, 0,
       "Pr(..)/Pr(..) >= 1.1 with confidence 0.95.\n"},
      {"compare fails", PropertyKind::kCompare, no, 0, 0, 0, 0,
       "Pr(..)/Pr(..) <= 0.9 with confidence 0.95.\n"},
      {"E max", PropertyKind::kExpectedValue, yes, 12.5, 0, 0, 1, "E(max) = 12.5\n"},
      {"E min", PropertyKind::kExpectedValue, yes, 1e-7, 0, 0, 0, "E(min) = 1e-07\n"},
      {"E not done", PropertyKind::kExpectedValue, no, 1, 0, 0, 0, ""},
      {"E of a negative zero", PropertyKind::kExpectedValue, yes, -0.0, 0, 0, 1, "E(max) = 0\n"},
      {"estimate from a negative zero", PropertyKind::kEstimateBox, yes, 0, -0.0, 0.1, 0,
       "Pr([] ...) in [0,0.1]\nwith confidence 0.95.\n"},
      {"MITL", PropertyKind::kMitl, yes, 0.02, 0, 0, 0,
       "Pr(MITL ) in [0,0.07]\nwith confidence 0.95.\n"},
      {"MITL fails", PropertyKind::kMitl, no, 0.02, 0, 0, 0, ""},
      {"reachability", PropertyKind::kReach, yes, 0, 0, 0, 0, ""},
      {"simulation", PropertyKind::kSimulate, yes, 0, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectRef<TestJob> job = makeJob(c.kind, c.status);
    job->probability = c.probability;
    job->intervalLow = c.low;
    job->intervalHigh = c.high;
    job->aggregate = c.aggregate;
    // Null feedback is allowed because no row is a sup or inf query, the only kinds that read it.
    EXPECT_EQ(resultMessage(*job, nullptr, parameters()), c.text);
    std::string message = "(10 runs) ";
    addResultMessage(message, *job, nullptr, parameters());
    // Rows with an empty text must leave the earlier feedback exactly as it was.
    EXPECT_EQ(message, std::string("(10 runs) ") + c.text) << "appended after the feedback";
  }
}

// A sup or inf query over "x > 2": listed expressions the clocks x, y, z and the integer n.
struct SupQuery {
  // Declared before the expressions: members are initialized in declaration order, and each
  // identifier() call below adds its symbol to this frame.
  QELT::frame_t frame = QELT::frame_t::createFrame();
  QELT::expression_t x = identifier("x", QELT::CLOCK);
  QELT::expression_t y = identifier("y", QELT::CLOCK);
  QELT::expression_t z = identifier("z", QELT::CLOCK);
  QELT::expression_t n = identifier("n", QELT::INT);

  QELT::expression_t identifier(const char* name, QELT::kind_t kind) {
    const QELT::type_t type = QELT::type_t::createPrimitive(kind);
    QELT::expression_t e = QELT::expression_t::createIdentifier(frame.addSymbol(name, type));
    // The type decides how a bound prints: a clock's is decoded from its raw form, an integer's is
    // printed as it is.
    e.setType(type);
    return e;
  }

  ObjectRef<TestJob> job(PropertyKind kind) {
    ObjectRef<TestJob> j = makeJob(kind, JobStatus::kSatisfied);
    // The condition goes in first and becomes formula 0, the text in braces; x, y, z and n follow
    // as 1 to 4, matching feedback entries 0 to 3.
    j->addExpression(
        QELT::expression_t::createBinary(QELT::GT, x, QELT::expression_t::createConstant(2)),
        ObjectRef<Expression>(new Constant(1)));
    for (const QELT::expression_t& e : {x, y, z, n}) {
      j->addExpression(e, ObjectRef<Expression>(new Constant(1)));
    }
    return j;
  }
};

TEST(ResultMessage, SupLines) {
  SupQuery q;
  // x <= 5 (weak raw 11), y unbounded, z never bounded by a reached state, n at most 7.
  const SupFeedbackEntry feedback[] = {
      {11, 0, true}, {2147483646, 0, true}, {1, 2147483646, false}, {7, 3, true}};
  std::string message = "earlier feedback";
  addResultMessage(message, *q.job(PropertyKind::kSup), feedback, parameters());
  EXPECT_EQ(message, "sup{x > 2}:\nx <= 5\ny < inf\nz ???\nn <= 7\n");

  // Even raw values are strict: 10 gives < 5 and -4 gives < -2. Raw 1 is the weak bound 0, while
  // n's -4 is a plain integer and prints unchanged.
  const SupFeedbackEntry strict[] = {{10, 0, true}, {-4, 0, true}, {1, 0, true}, {-4, 0, true}};
  EXPECT_EQ(resultMessage(*q.job(PropertyKind::kSup), strict, parameters()),
            "sup{x > 2}:\nx < 5\ny < -2\nz <= 0\nn <= -4\n");
}

TEST(ResultMessage, InfLines) {
  SupQuery q;
  // Inf reads the second number of an entry: raw 7 is weak 3, raw 4 strict 2, and n prints -3, not
  // 9.
  const SupFeedbackEntry feedback[] = {
      {0, 7, true}, {0, 4, true}, {1, 2147483646, false}, {9, -3, true}};
  std::string message = "earlier feedback";
  addResultMessage(message, *q.job(PropertyKind::kInf), feedback, parameters());
  EXPECT_EQ(message, "inf{x > 2}:\nx >= 3\ny > 2\nz ???\nn >= -3\n");
}

// When the condition never held, every entry keeps its starting value: for an integer that is the
// far end of its declared range, which no reached state showed and must not be printed as a bound.
TEST(ResultMessage, EntriesNoStateSetPrintUnknown) {
  SupQuery q;
  // One array serves both kinds. If the valid flag were ignored, the last entry would print as n
  // <= 0 for sup and n >= 10 for inf.
  const SupFeedbackEntry untouched[] = {
      {1, 2147483646, false}, {1, 2147483646, false}, {1, 2147483646, false}, {0, 10, false}};
  EXPECT_EQ(resultMessage(*q.job(PropertyKind::kSup), untouched, parameters()),
            "sup{x > 2}:\nx ???\ny ???\nz ???\nn ???\n");
  EXPECT_EQ(resultMessage(*q.job(PropertyKind::kInf), untouched, parameters()),
            "inf{x > 2}:\nx ???\ny ???\nz ???\nn ???\n");
}

}  // namespace
