#include "checker/liveness_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "checker/leads_to_checker.h"
#include "checker/query_session_test_support.h"
#include "checker/run_sinks.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

namespace {

using query_test::QueryJob;
using query_test::Session;

constexpr JobStatus kHolds = JobStatus::kSatisfied;
constexpr JobStatus kFails = JobStatus::kNotSatisfied;

// In every model P starts in a, which it must leave by x = 2; b is where it should end up.
// Leaving a for b is always possible; what else a allows decides the verdicts.
const char* const kForced = R"(
clock x;
process P() { state a { x <= 2 }, b; init a;
  trans a -> b { guard x >= 1; }; }
system P;
)";
// a -> a again and again, one time unit or more each round.
const char* const kInfiniteRun = R"(
clock x;
process P() { state a { x <= 2 }, b; init a;
  trans a -> a { guard x >= 1; assign x = 0; }, a -> b { guard x >= 1; }; }
system P;
)";
// a -> a without time passing: a run that stays in a forever takes no time at all. It still
// counts as an infinite run.
const char* const kZenoLoop = R"(
clock x;
process P() { state a { x <= 2 }, b; init a;
  trans a -> a { }, a -> b { guard x >= 1; }; }
system P;
)";
// c is urgent and has no way out: a deadlock.
const char* const kDeadlock = R"(
clock x;
process P() { state a { x <= 2 }, b, c; urgent c; init a;
  trans a -> c { guard x >= 1; }, a -> b { guard x >= 1; }; }
system P;
)";
// c has an invariant and no way out: time stops there (no infinite run, yet no end either).
const char* const kTimeLock = R"(
clock x;
process P() { state a { x <= 2 }, b, c { x <= 3 }; init a;
  trans a -> c { guard x >= 1; }, a -> b { guard x >= 1; }; }
system P;
)";
// c can wait past its only way out, and then forever.
const char* const kDivergence = R"(
clock x;
process P() { state a { x <= 2 }, b, c; init a;
  trans a -> c { guard x >= 1; }, a -> b { guard x >= 1; }, c -> b { guard x <= 3; }; }
system P;
)";
// A request is granted within 3 time units and the grant ends within 1; idle may last forever.
const char* const kRequests = R"(
clock x;
int[0,1] served;
process P() { state idle, req { x <= 3 }, grant { x <= 1 }; init idle;
  trans idle -> req { assign x = 0; }, req -> grant { guard x >= 1; assign x = 0, served = 1; },
        grant -> idle { }; }
system P;
)";

struct Verdict {
  const char* model;
  const char* name;
  const char* query;
  JobStatus expected;
};

const Verdict kVerdicts[] = {
    {kForced, "forced", "A<> P.b", kHolds},
    {kForced, "forced", "P.a --> P.b", kHolds},
    {kForced, "forced", "E[] P.a", kFails},
    {kForced, "forced", "E[] true", kHolds},  // b lets time diverge
    {kForced, "forced", "A<> x >= 1", kHolds},
    {kForced, "forced", "A<> P.b and x > 5", kHolds},  // time diverges in b
    {kForced, "forced", "A<> P.b and x > 1", kHolds},  // entered at x = 1 at worst, then later
    {kForced, "forced", "A<> P.b and x < 1", kFails},  // b is entered at x >= 1
    {kInfiniteRun, "infinite run", "A<> P.b", kFails},
    {kInfiniteRun, "infinite run", "P.a --> P.b", kFails},
    {kInfiniteRun, "infinite run", "E[] P.a", kHolds},
    {kInfiniteRun, "infinite run", "E[] not P.b", kHolds},
    {kZenoLoop, "zeno loop", "A<> P.b", kFails},
    {kZenoLoop, "zeno loop", "E[] P.a", kHolds},
    {kDeadlock, "deadlock", "A<> P.b", kFails},
    {kDeadlock, "deadlock", "P.a --> P.b", kFails},
    {kDeadlock, "deadlock", "E[] not P.b", kHolds},  // finite, ends in the deadlock
    {kDeadlock, "deadlock", "E[] P.a", kFails},
    {kTimeLock, "time-lock", "A<> P.b", kFails},
    {kTimeLock, "time-lock", "P.a --> P.b", kFails},
    {kTimeLock, "time-lock", "E[] P.c", kFails},  // c is never the initial location
    {kTimeLock, "time-lock", "E[] not P.b", kHolds},
    {kDivergence, "divergence", "A<> P.b", kFails},
    {kDivergence, "divergence", "P.c --> P.b", kFails},
    {kDivergence, "divergence", "P.c and x <= 3 --> P.b", kFails},
    {kRequests, "requests", "P.req --> P.grant", kHolds},
    {kRequests, "requests", "P.req --> P.idle", kHolds},
    {kRequests, "requests", "P.grant --> P.idle and served == 1", kHolds},
    {kRequests, "requests", "P.idle --> P.req", kFails},
    {kRequests, "requests", "P.idle --> P.grant", kFails},
    {kRequests, "requests", "P.req and x > 5 --> false", kHolds},  // no state on the left
    {kRequests, "requests", "served == 1 --> P.idle", kHolds},
    {kRequests, "requests", "A<> served == 1", kFails},
    {kRequests, "requests", "E[] served == 0", kHolds},
    {kRequests, "requests", "E[] P.req or P.grant", kFails},
};

// Every verdict under every search order and both exact zone representations, with and without
// a trace (which puts the trace store into the liveness pipeline).
TEST(LivenessQueries, VerdictsOnSmallModelsUnderEverySearchOption) {
  for (const int32_t order : {0, 1, 2}) {
    for (const int32_t representation : {0, 1}) {
      for (const int32_t traceKind : {0, 1}) {
        VerifierOptions options;
        options.searchOrder = order;
        options.representation = representation;
        options.traceKind = traceKind;
        for (const Verdict& v : kVerdicts) {
          SCOPED_TRACE(std::string(v.name) + ": " + v.query + " order " + std::to_string(order) +
                       " representation " + std::to_string(representation) + " trace " +
                       std::to_string(traceKind));
          Session session(v.model, options);
          EXPECT_EQ(session.status(v.query), v.expected);
        }
      }
    }
  }
}

}  // namespace
