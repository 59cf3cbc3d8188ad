// Statistical queries as the model checker runs them, with checkers that stand in for those of the
// statistical library: an internal fault inside an experiment ends that query alone, as a runtime
// error carrying its message, and the model checker answers the next query on the same model.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "checker/query_session_test_support.h"
#include "checker/statistical_checker.h"
#include "model/exceptions.h"

namespace {

using query_test::kCounter;
using query_test::Session;

// Where the stand-in checker fails.
enum class FaultAt { kNowhere, kPrepare, kPut };

FaultAt faultAt = FaultAt::kNowhere;
int cleanups = 0;

// Concludes at once with a true verdict, unless told to fail with a Bug.
class StandInChecker : public StatisticalChecker {
 public:
  static std::unique_ptr<StatisticalChecker> create(FilterConfiguration&) {
    return std::make_unique<StandInChecker>();
  }
  void prepare() override {
    if (faultAt == FaultAt::kPrepare) throw Bug("Run bound clock outside the state");
  }
  void cleanup() override { ++cleanups; }
  bool put(ConcreteState*) override {
    if (faultAt == FaultAt::kPut) throw Bug("State does not satisfy invariant");
    bool verdict = true;
    next->put(&verdict);
    return verdict;
  }
  bool concluded() const override { return true; }
};

// Installs the stand-in for every statistical family, and leaves the table as it found it.
class StandInCheckers {
 public:
  StandInCheckers() : saved(statisticalCheckers()) {
    const StatisticalCheckerFactory f = StandInChecker::create;
    installStatisticalCheckers({f, f, f, f, f});
  }
  ~StandInCheckers() {
    installStatisticalCheckers(saved);
    faultAt = FaultAt::kNowhere;
  }
  StandInCheckers(const StandInCheckers&) = delete;
  StandInCheckers& operator=(const StandInCheckers&) = delete;

 private:
  StatisticalCheckerFactories saved;
};

TEST(StatisticalDispatch, AnInternalFaultOfAnExperimentIsTheQuerysError) {
  const StandInCheckers installed;
  struct Case {
    const char* query;
    FaultAt at;
    const char* message;
  };
  const Case cases[] = {
      {"Pr[<=5](<> P.done)", FaultAt::kPut, "State does not satisfy invariant"},
      {"Pr[#<=5](<> P.done) >= 0.5", FaultAt::kPut, "State does not satisfy invariant"},
      {"E[<=5; 10](max: n)", FaultAt::kPrepare, "Run bound clock outside the state"},
      {"Pr[<=5](<> P.done) >= Pr[<=3](<> P.done)", FaultAt::kPut,
       "State does not satisfy invariant"},
      {"simulate 1 [<=5] {n}", FaultAt::kPut, "State does not satisfy invariant"},
      {"Pr(<>[0;5] P.done)", FaultAt::kPrepare, "Run bound clock outside the state"},
  };
  Session session(kCounter);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    faultAt = c.at;
    const int cleanedBefore = cleanups;
    bool answered = false;
    try {
      session.run(c.query);
    } catch (const Bug& e) {
      ADD_FAILURE() << "an internal fault left the query: " << e.what();
      answered = true;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
      answered = true;
    }
    EXPECT_TRUE(answered);
    // The experiment was cleaned up however it ended.
    EXPECT_EQ(cleanups, cleanedBefore + 1);
    // The same model checker answers the next queries, statistical and symbolic.
    faultAt = FaultAt::kNowhere;
    EXPECT_EQ(session.status(c.query), JobStatus::kSatisfied);
    EXPECT_EQ(session.status("E<> P.done"), JobStatus::kSatisfied);
  }
}

}  // namespace
