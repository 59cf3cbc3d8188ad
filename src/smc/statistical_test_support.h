#pragma once
// Test support for the statistical checkers: a text model with its model checker, the checkers of
// this library installed, and one query at a time run as a job under a fixed random seed, so that
// every answer is reproducible.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/random_generator.h"
#include "checker/model_checker.h"
#include "language/typechecker/entry_points.h"
#include "model/sample_statistics.h"
#include "smc/checker_factories.h"
#include "smc/stochastic_run.h"

namespace smc_test {

// Leaves "wait" at a time uniform on [2, 10]: done by time t with probability (t - 2) / 8.
inline constexpr const char* kUniform = R"(
clock x;
process P() { state wait { x <= 10 }, done; init wait;
  trans wait -> done { guard x >= 2; }; }
system P;
)";

// After one time unit a branch point sends the process on for ever, or into a loop in which time
// never advances (weights 3 and 1): with the seed of a StatisticalSession the fifth run is Zeno.
inline constexpr const char* kSometimesZeno = R"(
clock x;
int n;
process P() { state start { x <= 1 }, fine, loop; branch b; commit loop; init start;
  trans start -> b { guard x >= 1; }, b -> fine [3], b -> loop [1],
        loop -> loop { assign n = 1 - n; };
  }
system P;
)";

// Leaves "wait" after a delay exponential with rate 3: done by time t with probability 1 - e^-3t.
inline constexpr const char* kExponential = R"(
process P() { state wait[3], done; init wait;
  trans wait -> done { }; }
system P;
)";

// Per-instance series by the dozen: a parent spawns a child at rate 2 while `made` is below 8
// (counting the spawns in `n`); a child adds its id to `made`, then exits. About twenty instances
// live and end in a run of ten time units, each a series of its own.
inline constexpr const char* kSpawning = R"(
int[0,9] made;
int n;
dynamic Child(const int[0,3] id);
process Child(const int[0,3] id) { clock y; int k; state A[1], B[1]; init A;
  trans A -> B { assign made = (made + id) % 10, k = k + 1; }, B -> B { assign exit(); }; }
process Parent() { state L[2]; init L;
  trans L -> L { guard made < 8; assign spawn Child(made % 4), n++; },
        L -> L { guard made >= 8; assign made = 0; }; }
system Parent;
)";

class QueryJob : public AbstractJob {
 public:
  explicit QueryJob(const Property& property)
      : AbstractJob({property.line, property.number, property.kind}, property.formula) {}
  void resetLoadStatistic() override {}
  void tick() override { ++ticks; }
  void fail(const std::string& message) override { throw std::runtime_error(message); }
  int64_t ticks = 0;
};

// The Zeno steps of every run lowered for one scope, as a harness lowers them.
struct ZenoStepsLowered {
  explicit ZenoStepsLowered(int64_t steps) { setZenoSteps(steps); }
  ~ZenoStepsLowered() { setZenoSteps(kZenoSteps); }
  ZenoStepsLowered(const ZenoStepsLowered&) = delete;
  ZenoStepsLowered& operator=(const ZenoStepsLowered&) = delete;
};

// The syntax of a model given to a session.
enum class ModelSyntax { kText, kXml };

struct StatisticalSession {
  explicit StatisticalSession(const char* text, const VerifierOptions& options = VerifierOptions(),
                              uint32_t seed = 20240601, ModelSyntax syntax = ModelSyntax::kText) {
    installSmcCheckers();
    setRandomSeed(seed);
    if (syntax == ModelSyntax::kXml) {
      QELT::parseXMLBuffer(text, &parsed, true);
    } else {
      QELT::parseXTABuffer(text, &parsed, true);
    }
    for (const QELT::error_t& error : parsed.getErrors()) ADD_FAILURE() << error.message;
    checker = ObjectRef<ModelChecker>(new ModelChecker(&parsed, options));
  }

  // Parses one query and runs it; the job keeps the outcome.
  ObjectRef<QueryJob> run(const std::string& query) {
    ObjectRef<PropertyBuilder> builder = checker->createPropertyBuilder();
    builder->parse(query.c_str());
    for (const QELT::error_t& error : parsed.getErrors()) ADD_FAILURE() << error.message;
    parsed.clearErrors();
    EXPECT_EQ(builder->getProperties().size(), 1u) << query;
    ObjectRef<QueryJob> job(new QueryJob(*builder->getProperties().front()));
    checker->run(*job);
    return job;
  }

  // The run count of the message "(n runs) ...".
  int64_t runs() const {
    const std::string message = checker->getMessage();
    if (message.rfind('(', 0) != 0) return -1;
    return std::stoll(message.substr(1));
  }

  QELT::TimedAutomataSystem parsed;
  ObjectRef<ModelChecker> checker;
};

// An estimate whose interval contains `expected`.
inline void expectInterval(const QueryJob& job, double expected) {
  EXPECT_EQ(job.status, JobStatus::kSatisfied);
  EXPECT_LE(job.intervalLow, expected);
  EXPECT_GE(job.intervalHigh, expected);
}

// No run satisfied the query: the estimate ended as soon as its interval allowed.
inline void expectNever(const QueryJob& job) {
  EXPECT_EQ(job.status, JobStatus::kSatisfied);
  EXPECT_EQ(job.intervalLow, 0);
  EXPECT_LT(job.intervalHigh, 0.1);
}

// `text` with every `from` replaced by `to`: models and queries written once with placeholders.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Confidence parameters under which a closed-form check fails by chance less than once in a
// thousand runs of the whole table.
inline VerifierOptions strictOptions(double epsilon) {
  VerifierOptions options;
  options.alpha = 0.0001;
  options.beta = 0.0001;
  options.epsilon = epsilon;
  return options;
}

// The largest distance between the empirical distribution functions of two samples.
inline double ksDistance(std::vector<double> a, std::vector<double> b) {
  if (a.empty() || b.empty()) return 1;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  double largest = 0;
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const double next = std::min(a[i], b[j]);
    while (i < a.size() && a[i] == next) ++i;
    while (j < b.size() && b[j] == next) ++j;
    const double fa = static_cast<double>(i) / static_cast<double>(a.size());
    const double fb = static_cast<double>(j) / static_cast<double>(b.size());
    largest = std::max(largest, std::abs(fa - fb));
  }
  return largest;
}

// The distance that two samples of n runs each, drawn from one distribution, exceed with
// probability below 1e-5 (the asymptotic Kolmogorov bound 2 exp(-2 c^2)): a sweep of a thousand
// comparisons fails by chance about once in a hundred seeds, a table of a few dozen far more
// rarely.
inline double ksThreshold(int n) {
  const double c = std::sqrt(-std::log(1e-5 / 2) / 2);
  return c * std::sqrt(2.0 / n);
}

}  // namespace smc_test
