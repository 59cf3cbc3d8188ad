/*
 * Checks the flag and the exact text a report leaves behind, on a small network whose processes P
 * and Q start in idle and q0. The fixture points the reporter at its own flag and string. Expected
 * texts are assembled with the model's own printers, so order and separators are tested here, not
 * how variables or edges are formatted.
 */
#include "smc/simu_error.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "model/concrete_state.h"
#include "model/small_network_test_support.h"
#include "model/transition.h"

namespace {

struct SimuErrorTest : ::testing::Test {
  SimuErrorTest() {
    edge = net.p->edge(0, 1);
    net.finish();
    state = net.system->makeInitialConcreteState();
    // Index 0 is the reference clock, so x is 1 and y is 2. The value 1.5 is exact in binary and
    // stays short even at 32 digits.
    state->clockValues()[1] = 1.5;
    reports.system = net.system.get();
    reports.violation = &violated;
    reports.feedback = &feedback;
  }
  std::string variables() {
    std::ostringstream out;
    net.system->printVariables(*state, out);
    return out.str();
  }

  // Declared before the state made from its system, so it is destroyed after it.
  model_test::SmallNetwork net;
  Edge* edge = nullptr;
  std::unique_ptr<ConcreteState> state;
  SimuError reports;
  bool violated = false;
  std::string feedback = "before";
};

TEST_F(SimuErrorTest, ProcessReportsNameLocationValuationVariablesAndClosing) {
  state->clockValues()[2] = -0.0;  // written as 0, as every zero the server writes
  reports.reportTimeLock(*state, 0);
  EXPECT_TRUE(violated);
  EXPECT_EQ(feedback, "Location P.idle\n[ x=1.5 y=0 ]\n" + variables() + "\nis time-locked.\n");

  // Comparing the whole string also shows that a second report replaces the first instead of
  // adding to it.
  reports.reportHybridGuardWithoutUrgentChannel(*state, 1);
  EXPECT_EQ(feedback, "Location Q.q0\n[ x=1.5 y=0 ]\n" + variables() +
                          "\nhas a general hybrid guard enabled without urgent channel.");

  reports.reportInputNondeterminism(*state, 1);
  EXPECT_EQ(feedback,
            "Location Q.q0\n[ x=1.5 y=0 ]\n" + variables() + "\nviolates input determinism.");
}

TEST_F(SimuErrorTest, StateReportListsEveryLocation) {
  reports.reportTimeLock(*state, -1);
  std::ostringstream locations;
  net.system->printLocations(*state, locations, nullptr);
  EXPECT_EQ(feedback, "State\n" + locations.str() + "\n[ x=1.5 y=0 ]\n" + variables() +
                          "\nis time-locked.\n");
}

TEST_F(SimuErrorTest, TransitionReportEndsWithTheEdges) {
  // The null entry ends the list of edges.
  const Edge* transition[] = {edge, nullptr};
  reports.reportTransitionViolation(*state, transition, 0);
  std::ostringstream edges;
  printEdgeVector(edges, transition);
  EXPECT_EQ(feedback, "Location P.idle\n[ x=1.5 y=0 ]\n" + variables() +
                          "\nviolates model sanity with transition\n" + edges.str());
}

TEST_F(SimuErrorTest, ValuesKeepThirtyTwoSignificantDigits) {
  state->clockValues()[2] = 0.1;
  reports.reportTimeLock(*state, 0);
  // The double nearest 0.1 first departs from it at the 18th decimal. The bracket in the pattern
  // shows that the digits stop after the 32nd significant one.
  EXPECT_NE(feedback.find("y=0.10000000000000000555111512312578 ]"), std::string::npos) << feedback;
}

TEST_F(SimuErrorTest, WithoutFeedbackOnlyTheFlagIsRaised) {
  reports.feedback = nullptr;
  reports.reportInputNondeterminism(*state, 0);
  EXPECT_TRUE(violated);
  EXPECT_EQ(feedback, "before");
}

}  // namespace
