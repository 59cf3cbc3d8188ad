/*
 * Turns a finished job into the short text for its query kind. resultMessage picks the wording
 * from the job's kind and status and takes the numbers from the job, the statistical options or,
 * for sup and inf, the feedback entries. A kind or status with nothing to report gives an empty
 * string. addResultMessage then merges the text into the caller's message.
 */
#include "checker/result_message.h"

#include <algorithm>
#include <cassert>
#include <sstream>

#include "base/wire_number.h"

namespace {

// The raw bound of an unbounded clock.
constexpr int32_t kRawInfinity = 2147483646;

bool holds(const AbstractJob& job) {
  return job.status == JobStatus::kSatisfied || job.status == JobStatus::kMaybeSatisfied;
}

// An estimate plus or minus a margin can leave [0,1]: 1.04 becomes 1. A negative zero passes
// through, since it does not compare below 0.0, so its sign is left to wireNumber.
double clampProbability(double p) { return std::clamp(p, 0.0, 1.0); }

const char* pathFormula(PropertyKind kind) {
  return isBoxProbabilityKind(kind) ? "[] ..." : "<> ...";
}

void writeInterval(std::ostream& out, const char* formula, double low, double high, double alpha) {
  out << "Pr(" << formula << ") in [" << wireNumber(clampProbability(low)) << ","
      << wireNumber(clampProbability(high)) << "]\nwith confidence " << (1 - alpha) << ".\n";
}

// " <= 5", " < 5", " >= 5" or " > 5" for a raw bound (lowest bit set: weak).
void writeRawBound(std::ostream& out, int32_t raw, const char* weak, const char* strict) {
  // The value sits above the lowest bit: raw 11 is weak 5, raw 10 strict 5, and raw -4 strict -2.
  out << ((raw & 1) != 0 ? weak : strict) << (raw >> 1);
}

void writeSupInf(std::ostream& out, const AbstractJob& job, const SupFeedbackEntry* feedback) {
  const bool sup = job.kind == PropertyKind::kSup;
  // Pair 0 is the condition, so a job with no listed expression never reads the feedback and may
  // pass null.
  assert(feedback != nullptr || job.getExpressionCount() <= 1);
  out << (sup ? "sup{" : "inf{") << job.getFormula(0) << "}:\n";
  for (uint64_t i = 1; i < job.getExpressionCount(); ++i) {
    const QELT::expression_t e = job.getFormula(i);
    const SupFeedbackEntry& entry = feedback[i - 1];
    out << e;
    // An entry that no reached state set still holds its starting value (for an integer the far
    // end of its range), which is no bound at all.
    if (!entry.valid) {
      out << " ???";
    } else if (!job.isClockFormula(i)) {
      out << (sup ? " <= " : " >= ") << (sup ? entry.supValue : entry.infValue);
    } else if (sup && entry.supValue == kRawInfinity) {
      // Tested before the general case because the constant is even: writeRawBound would print it
      // as < 1073741823.
      out << " < inf";
    } else if (sup) {
      writeRawBound(out, entry.supValue, " <= ", " < ");
    } else {
      writeRawBound(out, entry.infValue, " >= ", " > ");
    }
    out << "\n";
  }
}

}  // namespace

std::string resultMessage(const AbstractJob& job, const SupFeedbackEntry* supFeedback,
                          const StatisticalParameters& p) {
  std::ostringstream out;
  switch (job.kind) {
    case PropertyKind::kHypothesisBox:
    case PropertyKind::kHypothesisDiamond:
      if (holds(job)) {
        // With probability 0.5, deltaPlus 0.01 and beta 0.1 this reads >= 0.51 with confidence
        // 0.9; H1 uses deltaMinus and alpha instead.
        out << "H0: Pr(" << pathFormula(job.kind) << ") >= " << (job.probability + p.deltaPlus)
            << "\nwith confidence " << (1 - p.beta) << ".\n";
      } else {
        out << "H1: Pr(" << pathFormula(job.kind) << ") <= " << (job.probability - p.deltaMinus)
            << "\nwith confidence " << (1 - p.alpha) << ".\n";
      }
      break;
    case PropertyKind::kEstimateBox:
    case PropertyKind::kEstimateDiamond:
      if (holds(job)) {
        writeInterval(out, pathFormula(job.kind), job.intervalLow, job.intervalHigh, p.alpha);
      }
      break;
    case PropertyKind::kCompare:
      out << "Pr(..)/Pr(..) " << (holds(job) ? ">= " : "<= ") << (holds(job) ? p.u1 : p.u0)
          << " with confidence " << (1 - p.alpha) << ".\n";
      break;
    case PropertyKind::kExpectedValue:
      if (holds(job)) {
        out << (job.aggregate != 0 ? "E(max) = " : "E(min) = ") << wireNumber(job.probability)
            << "\n";
      }
      break;
    case PropertyKind::kSup:
    case PropertyKind::kInf: writeSupInf(out, job, supFeedback); break;
    case PropertyKind::kMitl:
      if (holds(job)) {
        // The interval is built around the estimate instead of read from the job: 0.02 with
        // epsilon 0.05 gives [-0.03,0.07], printed as [0,0.07].
        writeInterval(out, "MITL ", job.probability - p.epsilon, job.probability + p.epsilon,
                      p.alpha);
      }
      break;
    default: break;
  }
  return out.str();
}

void addResultMessage(std::string& message, const AbstractJob& job,
                      const SupFeedbackEntry* supFeedback,
                      const StatisticalParameters& parameters) {
  const std::string text = resultMessage(job, supFeedback, parameters);
  if (isSupOrInfKind(job.kind)) {
    message = text;
  } else {
    message += text;
  }
}
