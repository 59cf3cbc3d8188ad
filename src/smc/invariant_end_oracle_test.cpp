// Runs that reach the end of an invariant, drawn at random and judged against the answer the model
// gives by hand. P waits in A under an invariant on one clock, or on its difference with a clock
// that stands still at 0 (strict or not, a constraint or a form that reads the clock's value, at a
// rate of 1 or not, its bound anywhere from 0.01 to past 2^24) and does one of three things there:
//  - it loops (unguarded or guarded), so that once its clock stands at the end of the invariant
//    the loop repeats without time passing: a run that gets there is Zeno;
//  - it can leave only where the invariant has ended (a strict invariant with a guard at its bound,
//    or a strict guard at a non-strict one): a run that gets there is time-locked;
//  - it leaves exactly at the bound, for B, where nothing happens any more, by a guard at the same
//    bound (on the clock or on the difference).
// Every query kind is asked with a bound drawn before the end, past it, far past it, at the largest
// double, or not finite, and with a step bound. Each must give the answer worked out from where the
// run ends: before the end, its verdict there; at the end, the Zeno or the time-lock report; no
// query may leave the invariant, hang, or fail otherwise. The answers are exact (never, always, a
// report or a refusal), so no comparison fails by chance.
#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "checker/random_network_test_support.h"
#include "smc/statistical_test_support.h"

namespace {

using random_network::Draw;
using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;
using smc_test::ZenoStepsLowered;

const char* const kModel = R"(
clock x, y, z;
process P() { state A { @I }, B; init A;
  trans @E; }
system P;
)";

enum class End { kZeno, kTimeLock, kLeave };

// One drawn model and what happens at the end of its invariant.
struct Drawn {
  std::string model;
  std::string clock;  // the clock the invariant bounds
  double bound;
  double rate;
  End end;
  double reached;  // the time at which the run reaches the end
  bool valueRead;  // the invariant reads the clock's value
  // The invariant and the guards bound the clock's difference with z, which stands still at 0.
  bool difference;
  bool stepped;  // runs go in steps of 0.01: a fraction in the invariant, or a value read
};

std::string number(double value) {
  std::ostringstream out;
  out << std::setprecision(17) << value;
  return out.str();
}

// A bound: a fraction up to 10 (which makes runs go in steps), a whole number up to 10, or a whole
// number at or past 2^24 (up to the largest constant a clock constraint takes).
std::string drawBound(Draw& draw) {
  switch (draw.below(3)) {
    case 0: return number(0.01 * draw.between(1, 1000));
    case 1: return std::to_string(draw.between(1, 10));
    default: {
      const int far[] = {16777215, 16777216, 16777217, 33554433, 100000001, 268435455};
      return std::to_string(far[draw.below(6)]);
    }
  }
}

Drawn drawModel(uint64_t seed) {
  Draw draw(seed);
  Drawn d;
  const std::string bound = drawBound(draw);
  d.bound = std::stod(bound);
  const bool far = d.bound > 1e6;
  const bool whole = bound.find('.') == std::string::npos;
  // Reading a clock's value far out cannot be followed that far (the server refuses it).
  d.valueRead = !far && draw.chance(25);
  d.clock = draw.chance(30) ? "y" : "x";
  // A rate that is not a whole number makes runs go in steps of 0.01, which cannot go far out.
  const double rates[] = {2, 3, 0.5, 0.25};
  d.rate = draw.chance(40) ? rates[draw.below(far ? 2 : 4)] : 1;
  d.end = static_cast<End>(draw.below(3));
  d.difference = !d.valueRead && draw.chance(25);
  const bool strict = d.end == End::kLeave ? false : draw.chance(60);
  const std::string c = d.clock;
  const std::string value = d.valueRead ? c + " * 1.0" : d.difference ? c + " - z" : c;
  std::string invariant = value + (strict ? " < " : " <= ") + bound;
  if (d.difference) invariant += " && z' == 0";
  if (d.rate != 1) invariant += " && " + c + "' == " + number(d.rate);
  // A guard at the bound on the clock, or on the difference the invariant bounds.
  const std::string guarded = d.difference && draw.chance(50) ? c + " - z" : c;
  std::string edges;
  if (d.end == End::kZeno) {
    // A loop that does not reset the invariant's clock; on y it resets x.
    const std::string reset = c == "y" ? " assign x = 0;" : "";
    switch (draw.below(3)) {
      case 0: edges = "A -> A {" + reset + " }"; break;
      case 1: edges = "A -> A { guard " + c + " > 0;" + reset + " }"; break;
      default:
        edges =
            "A -> A { guard " + c + " >= " + number(std::floor(d.bound / 2)) + ";" + reset + " }";
    }
  } else if (d.end == End::kTimeLock) {
    edges = "A -> B { guard " + guarded + (strict ? " >= " : " > ") + bound + "; }";
  } else {
    edges = "A -> B { guard " + guarded + " >= " + bound + "; }";
  }
  d.model = replaced(replaced(kModel, "@I", invariant), "@E", edges);
  d.reached = d.bound / d.rate;
  d.stepped = d.valueRead || !whole || d.rate != std::floor(d.rate);
  return d;
}

// What a query answered: a report, a refusal, or the estimate's end.
enum class Answer { kNever, kAlways, kHolds, kFails, kZeno, kTimeLock, kRefused, kOther };

const char* answerName(Answer a) {
  const char* const names[] = {"never", "always",      "holds",   "fails",
                               "Zeno",  "time-locked", "refused", "other"};
  return names[static_cast<int>(a)];
}

Answer answerOf(StatisticalSession& session, const std::string& query, std::string& detail) {
  try {
    ObjectRef<QueryJob> job = session.run(query);
    const std::string message = session.checker->getMessage();
    detail = message;
    if (message.find("probably Zeno behavior.") != std::string::npos) return Answer::kZeno;
    if (message.find("is time-locked.") != std::string::npos) return Answer::kTimeLock;
    if (job->status == JobStatus::kNotSatisfied) return Answer::kFails;
    if (job->status != JobStatus::kSatisfied) return Answer::kOther;
    if (job->kind == PropertyKind::kHypothesisDiamond || job->kind == PropertyKind::kCompare) {
      return Answer::kHolds;
    }
    if (job->kind == PropertyKind::kExpectedValue || job->kind == PropertyKind::kMitl) {
      return job->probability == 0   ? Answer::kNever
             : job->probability == 1 ? Answer::kAlways
                                     : Answer::kOther;
    }
    if (job->intervalHigh < 0.2) return Answer::kNever;
    if (job->intervalLow > 0.8) return Answer::kAlways;
    return Answer::kOther;
  } catch (const SystemException& e) {
    detail = e.what();
    return detail == "$Invalid_bound_value" ? Answer::kRefused : Answer::kOther;
  } catch (const std::exception& e) {
    detail = e.what();
    return Answer::kOther;
  }
}

// The answer of a query that holds once P is in B, for a run bounded at `bound` where the end of
// the invariant lies at `end` (both in model time, or both in the bounding clock's value).
Answer expectedBy(const Drawn& d, double bound, double end) {
  if (!std::isfinite(bound) || !(bound > 0)) return Answer::kRefused;
  if (bound < end) return Answer::kNever;
  switch (d.end) {
    case End::kZeno: return Answer::kZeno;
    case End::kTimeLock: return Answer::kTimeLock;
    default: return Answer::kAlways;
  }
}

// The same query's box from the other side: staying in A.
Answer staying(Answer byB) {
  if (byB == Answer::kNever) return Answer::kAlways;
  if (byB == Answer::kAlways) return Answer::kNever;
  return byB;
}

// The hypothesis that the query holds with probability at least one half.
Answer atLeastHalf(Answer byB) {
  if (byB == Answer::kNever) return Answer::kFails;
  if (byB == Answer::kAlways) return Answer::kHolds;
  return byB;
}

// A bound as written and its value: before the end, past it, far past it, the largest double, and
// three that are not finite (written as arithmetic on constants).
struct Bound {
  std::string text;
  double value;
};

std::vector<Bound> boundsAround(double end) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  return {
      {number(end / 2), end / 2},
      {number(end * 1.5 + 1), end * 1.5 + 1},
      {"1e300", 1e300},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"1e308*10.0", kInf},
      {"1e308*10.0-1e308*10.0", std::numeric_limits<double>::quiet_NaN()},
      {"-1e308*10.0", -kInf},
  };
}

void checkModel(uint64_t seed) {
  const Drawn d = drawModel(seed);
  SCOPED_TRACE("model " + std::to_string(seed) + ":" + d.model);
  StatisticalSession session(d.model.c_str(), VerifierOptions(), static_cast<uint32_t>(seed));
  const auto expect = [&](const std::string& query, Answer expected) {
    std::string detail;
    const Answer got = answerOf(session, query, detail);
    EXPECT_STREQ(answerName(got), answerName(expected)) << query << ": " << detail;
  };
  // Bounded in time and by the invariant's clock, whose value reaches the bound at the end. A run
  // in steps that goes on past the end (in B, where time goes on for ever) is not asked for one
  // that far out: it would take as many steps.
  for (const bool onClock : {false, true}) {
    const double end = onClock ? d.bound : d.reached;
    const std::string measure = onClock ? d.clock : "";
    for (const Bound& t : boundsAround(end)) {
      if (d.stepped && d.end == End::kLeave && std::isfinite(t.value) && t.value > 1e6) continue;
      const Answer byB = expectedBy(d, t.value, end);
      const std::string bounded = "[" + measure + "<=" + t.text + "]";
      expect("Pr" + bounded + "(<> P.B)", byB);
      expect("Pr" + bounded + "([] P.A)", staying(byB));
      expect("E" + bounded.substr(0, bounded.size() - 1) + "; 3](max: P.B)", byB);
      expect("Pr" + bounded + "(<> P.B) >= 0.5", atLeastHalf(byB));
    }
  }
  // Bounded in steps: a loop's steps end the run; a time-lock ends it at the end; a leave is one
  // step.
  const Answer inSteps = d.end == End::kZeno       ? Answer::kNever
                         : d.end == End::kTimeLock ? Answer::kTimeLock
                                                   : Answer::kAlways;
  expect("Pr[#<=5](<> P.B)", inSteps);
  expect("E[#<=5; 3](max: P.B)", inSteps);
  expect("Pr[#<=5](<> P.B) >= 0.5", atLeastHalf(inSteps));
  // MITL formulas: decided before the end, by a window that closes before it, or only after it
  // (windows are whole numbers of 32 bits).
  const auto before = static_cast<int64_t>(std::floor(d.reached / 2));
  if (before >= 1 && before < 2000000000)
    expect("Pr(<>[0;" + std::to_string(before) + "] P.B)", Answer::kNever);
  const auto after = static_cast<int64_t>(std::ceil(d.reached)) + 1;
  if (after < 2000000000) {
    expect("Pr(<>[0;" + std::to_string(after) + "] P.B)", expectedBy(d, after, d.reached));
  }
}

// Some drawn models run in steps of 0.01 up to their end, at most ten time units out.
constexpr int64_t kFewZenoSteps = 2000;

TEST(InvariantEndOracle, RunsThatReachAnInvariantsEndAnswerAsWorkedOutByHand) {
  const ZenoStepsLowered lowered(kFewZenoSteps);
  for (uint64_t seed = 1; seed <= 120; ++seed) checkModel(seed);
}

// Many more models: labelled slow in the CTest registry.
TEST(InvariantEndOracle, DISABLED_Sweep) {
  const ZenoStepsLowered lowered(kFewZenoSteps);
  for (uint64_t seed = 1000; seed < 4000; ++seed) checkModel(seed);
}

}  // namespace
