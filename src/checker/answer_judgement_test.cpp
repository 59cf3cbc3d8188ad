// Answers that rest on more than the exact zone graph shows: every kind over convex hulls with a
// trace asked (representation 3), and robust answers that rest on clock drift, on models built so
// that the hulls hold states no run reaches, against the exact searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/model_checker.h"
#include "checker/oracle_test_support.h"
#include "checker/query_session_test_support.h"

namespace {

using query_test::kHullTrap;
using query_test::QueryJob;
using query_test::Session;

constexpr JobStatus kHolds = JobStatus::kSatisfied;
constexpr JobStatus kFails = JobStatus::kNotSatisfied;
constexpr JobStatus kMaybeHolds = JobStatus::kMaybeSatisfied;
constexpr JobStatus kMaybeFails = JobStatus::kMaybeNotSatisfied;

// kHullTrap with one clock: l1 is urgent and entered at x == 1 or x == 3, and trap needs x == 2,
// which only the hull [1, 3] of the two points holds.
const char* const kOneClockTrap = R"(
clock x;
process P() { state l0 { x <= 3 }, l1, l2, trap; urgent l1; init l0;
  trans l0 -> l1 { guard x == 1; }, l0 -> l1 { guard x == 3; },
        l1 -> l2 { }, l1 -> trap { guard x == 2; }; }
system P;
)";

const char* traceName(int32_t trace) {
  switch (trace) {
    case 1: return "some";
    case 2: return "shortest";
    default: return "fastest";
  }
}

VerifierOptions optionsFor(Representation representation, int32_t trace, SearchOrder order) {
  oracle_test::SearchConfig config;
  config.representation = static_cast<int32_t>(representation);
  config.trace = trace;
  config.order = static_cast<int32_t>(order);
  VerifierOptions options = oracle_test::optionsFor(config);
  options.hashSizeExponent = 16;
  return options;
}

struct HullCase {
  const char* query;
  JobStatus exact;
  JobStatus hulls;  // over convex hulls, with every trace kind
  bool traced;      // the hull answer comes with a trace
  // Where the fastest trace keeps another target than the others: its answer, when it differs.
  JobStatus fastest = JobStatus::kNew;
};

// Every kind, over the hulls of either trap, with traces 1, 2 and 3 and both search orders: a
// target, path or bound that only the hulls hold answers the maybe of what was found, without a
// trace (M for "E<>", "E<>*", "E[]", sup and inf; N for "A[]", "A[]*", "A<>" and leads-to); what
// an exact run shows answers as the exact search does, with a trace that replays.
TEST(AnswerJudgement, EveryKindOverHullTrapsAnswersOutrightOnlyWhatAnExactRunShows) {
  const std::vector<HullCase> cases = {
      {"E<> P.trap", kFails, kMaybeHolds, false},
      {"A[] not P.trap", kHolds, kMaybeFails, false},
      {"E<>* P.trap", kFails, kMaybeHolds, false},
      {"A[]* not P.trap", kHolds, kMaybeFails, false},
      {"sup{P.trap}: x", kHolds, kMaybeHolds, false},
      {"inf{P.trap}: x", kHolds, kMaybeHolds, false},
      {"E[] not P.l2", kFails, kMaybeHolds, false},
      {"A<> P.l2", kHolds, kMaybeFails, false},
      {"P.l1 --> P.l2", kHolds, kMaybeFails, false},
      {"E<> P.l2", kHolds, kHolds, true},
      {"A[] not P.l2", kFails, kFails, true},
      {"E<>* P.l2", kHolds, kHolds, true},
      // l2 lets x grow without end: the bound is the limit, and the exact path to l2 shows it.
      {"sup{P.l2}: x", kHolds, kHolds, true},
      // The hull's bound is the exact one, but a whole search over hulls shows no bound.
      {"inf{P.l2}: x", kHolds, kMaybeHolds, false},
      {"E[] not P.trap", kHolds, kHolds, true},
      {"A<> P.trap", kFails, kFails, true},
      // l2 and trap are both deadlocked; one expansion reaches both, and the real one is kept.
      // The fastest trace keeps the earlier of two equally fast ones, which is trap over two
      // clocks.
      {"E<> deadlock", kHolds, kHolds, true, kMaybeHolds},
  };
  for (const char* model : {kHullTrap, kOneClockTrap}) {
    const bool oneClock = model == kOneClockTrap;
    for (int32_t trace = 1; trace <= 3; ++trace) {
      for (const SearchOrder order : {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst}) {
        Session exact(model, optionsFor(Representation::kDbm, trace, order));
        Session hulls(model, optionsFor(Representation::kOverApproximation, trace, order));
        for (const HullCase& c : cases) {
          SCOPED_TRACE(std::string(c.query) + (oneClock ? ", one clock" : ", two clocks") +
                       ", trace " + traceName(trace) + ", order " +
                       std::to_string(static_cast<int32_t>(order)));
          const ObjectRef<QueryJob> reference = exact.run(c.query);
          EXPECT_EQ(reference->status, c.exact);
          const bool fastestDiffers = trace == 3 && !oneClock && c.fastest != JobStatus::kNew;
          const JobStatus expected = fastestDiffers ? c.fastest : c.hulls;
          const ObjectRef<QueryJob> job = hulls.run(c.query);
          EXPECT_EQ(job->status, expected);
          EXPECT_EQ(job->trace.get() != nullptr, c.traced && !fastestDiffers);
          if (job->trace.get() != nullptr) {
            EXPECT_TRUE(oracle_test::traceReplays(*hulls.checker, *job));
          }
          if (isSupOrInfKind(job->kind) && job->status == c.exact) {
            EXPECT_EQ(hulls.checker->getMessage(), exact.checker->getMessage());
          }
        }
      }
    }
  }
}

// n counts to 2 either round l0 -> l1 -> l0 (x == 1 on the way back) or on l0's self-loop; l1
// with n == 2 is reached at time 1 by the self-loop twice. The hull of l0 at n == 2 merges both
// ways, and the first trace to reach the target in one of the orders runs through the hull alone:
// the target is withdrawn, and the search, having reached it, answers "maybe", never "maybe not";
// in the other order the target's trace is real. The edges in the other order swap the orders.
TEST(AnswerJudgement, AWithdrawnTargetLeavesAMaybeOfFindingItNeverOfMissingIt) {
  const std::string declarations = "clock x, y;\nint[0,2] n;\n";
  const std::string back = "l1 -> l0 { guard x == 1 && n < 2; assign x = 0, n = n + 1; }";
  const std::string loop = "l0 -> l0 { guard n < 2; assign n = n + 1; }";
  const auto modelWith = [&](const std::string& first, const std::string& last) {
    return declarations + "process P0() { state l0 { y < 2 }, l1; init l0;\n  trans " + first +
           ",\n    l0 -> l1 { guard y >= 1; },\n    " + last + "; }\nsystem P0;\n";
  };
  struct Case {
    std::string model;
    JobStatus breadthFirst;
    JobStatus depthFirst;
  };
  const Case cases[] = {
      {modelWith(back, loop), kMaybeHolds, kHolds},
      {modelWith(loop, back), kHolds, kMaybeHolds},
  };
  for (const Case& c : cases) {
    for (int32_t trace = 1; trace <= 3; ++trace) {
      for (const SearchOrder order : {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst}) {
        SCOPED_TRACE(c.model + "trace " + traceName(trace) + ", order " +
                     std::to_string(static_cast<int32_t>(order)));
        Session exact(c.model.c_str(), optionsFor(Representation::kDbm, trace, order));
        EXPECT_EQ(exact.status("E<> P0.l1 && n == 2"), kHolds);
        Session hulls(c.model.c_str(),
                      optionsFor(Representation::kOverApproximation, trace, order));
        const JobStatus found = order == SearchOrder::kBreadthFirst ? c.breadthFirst : c.depthFirst;
        const ObjectRef<QueryJob> reach = hulls.run("E<> P0.l1 && n == 2");
        EXPECT_EQ(reach->status, found);
        EXPECT_EQ(reach->trace.get() != nullptr, found == kHolds);
        const ObjectRef<QueryJob> safe = hulls.run("A[] not (P0.l1 && n == 2)");
        EXPECT_EQ(safe->status, found == kHolds ? kFails : kMaybeFails);
      }
    }
  }
}

// l1 is entered at time 1 with y == 1 and x == 0, and left for l2 at y == 2, where x == 1; l2 and
// l1 alternate from then on, resetting y on the way to l2 only when n says l1 was entered from l2,
// and x the other way round. bad needs y == 2 and x > 1 in l1, which no exact run meets but drift
// round the l1 - l2 cycle opens: the robust queries answer from the drift, with no trace, since
// no exact path shows them; over convex hulls, which might also have opened the way, only maybe.
// A target that an exact path reaches keeps its trace.
TEST(AnswerJudgement, RobustAnswersThatRestOnDriftHaveNoTrace) {
  const auto modelWith = [](const char* badGuard) {
    return std::string(R"(
clock x, y;
int[0,1] n;
void back() { if (n == 1) { y = 0; } n = 0; }
void forth() { if (n == 0) { x = 0; } n = 1; }
process P() { state l0 { x <= 1 }, l1 { y <= 2 }, l2 { x <= 2 }, bad; init l0;
  trans l0 -> l1 { guard x == 1; assign x = 0, n = 1; },
        l1 -> l2 { guard y == 2; assign back(); },
        l2 -> l1 { guard x == 2; assign forth(); },
        l1 -> bad { guard )") +
           badGuard + "; };\n}\nsystem P;\n";
  };
  struct Case {
    const char* badGuard;
    const char* query;
    JobStatus exact;  // representation 0
    JobStatus hulls;  // representation 3
    bool traced;      // both come with a trace
  };
  const Case cases[] = {
      {"y == 2 && x > 1", "E<> P.bad", kFails, kFails, false},
      {"y == 2 && x > 1", "E<>* P.bad", kHolds, kMaybeHolds, false},
      {"y == 2 && x > 1", "A[]* not P.bad", kFails, kMaybeFails, false},
      {"y == 2 && x > 1", "E<>* P.l2", kHolds, kHolds, true},
      {"y == 2 && x > 1", "A[]* not P.l2", kFails, kFails, true},
      // bad reached exactly at y == 2, x == 1: robust or not, the path is shown.
      {"y == 2 && x >= 1", "E<>* P.bad", kHolds, kHolds, true},
      {"y == 2 && x >= 1", "A[]* not P.bad", kFails, kFails, true},
  };
  for (const Case& c : cases) {
    for (int32_t trace = 1; trace <= 2; ++trace) {
      for (const SearchOrder order : {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst}) {
        SCOPED_TRACE(std::string(c.badGuard) + ": " + c.query + ", trace " + traceName(trace) +
                     ", order " + std::to_string(static_cast<int32_t>(order)));
        const std::string model = modelWith(c.badGuard);
        for (const Representation representation :
             {Representation::kDbm, Representation::kOverApproximation}) {
          Session session(model.c_str(), optionsFor(representation, trace, order));
          const ObjectRef<QueryJob> job = session.run(c.query);
          const bool exact = representation == Representation::kDbm;
          EXPECT_EQ(job->status, exact ? c.exact : c.hulls);
          EXPECT_EQ(job->trace.get() != nullptr, c.traced);
          if (job->trace.get() != nullptr) {
            EXPECT_TRUE(oracle_test::traceReplays(*session.checker, *job));
          }
        }
      }
    }
  }
}

}  // namespace
