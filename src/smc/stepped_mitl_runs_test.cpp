// MITL formulas on runs in steps of delta time against the same formulas on runs that do not step:
// a run in steps observes the initial state and the state after each transition, as an exact run
// does, each with the whole time until the next observed state, and it ends as a deadlock once
// nothing can happen any more; a process that wins the race where its edges have closed leads to
// no observed state. Every form of a model, stepped at every time step or not stepped at all,
// gives the closed form of its leaving time: eventually, always and until, with windows that are
// open or not yet open when the run reaches its dead end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "smc/proba_mitl.h"
#include "smc/statistical_test_support.h"

namespace {

using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;

// P leaves wait once x reaches @G, by the bound of its invariant @I at the latest, and stays in
// done for ever; Dm, in the system when @D is ", Dm", does nothing but make runs go in steps (its
// invariant reads a double).
const char* const kLeave = R"(
clock x;
double f = 0.0;
process P() { state wait { @I }, done; init wait;
  trans wait -> done { guard x >= @G; }; }
process Dm() { state d { f <= 1.0 }; init d; }
system P@D;
)";

// P leaves s at rate 1/2.
const char* const kExponentialLeave = R"(
double f = 0.0;
process P() { state s[1:2], done; init s;
  trans s -> done { }; }
process Dm() { state d { f <= 1.0 }; init d; }
system P@D;
)";

// A leaves s at rate 1; B's only edge opens once x reaches 6, for an instant (@G is ==) or for
// good (>=), and B races at rate 1 from there. Where it wins at an instant its edge has closed, no
// transition fires and no state is observed.
const char* const kLateEdge = R"(
clock x;
double f = 0.0;
process A() { state s[1:1], done; init s;
  trans s -> done { }; }
process B() { state b[1:1], out; init b;
  trans b -> out { guard x @G 6; }; }
process Dm() { state d { f <= 1.0 }; init d; }
system A, B@D;
)";

struct Form {
  std::string model;
  bool stepped;
};

std::vector<Form> lateEdge(const char* opens) {
  const std::string model = replaced(kLateEdge, "@G", opens);
  return {{replaced(model, "@D", ""), false}, {replaced(model, "@D", ", Dm"), true}};
}

Form leave(const char* invariant, const char* guard, bool withStepper) {
  const std::string model = replaced(replaced(kLeave, "@I", invariant), "@G", guard);
  const bool steps = withStepper || std::string(invariant).find('.') != std::string::npos;
  return {replaced(model, "@D", withStepper ? ", Dm" : ""), steps};
}

struct Formula {
  const char* query;
  double probability;
};

struct Model {
  const char* name;
  std::vector<Form> forms;
  std::vector<Formula> formulas;
};

std::vector<Model> models() {
  const double e = std::exp(-0.5);
  const double e3 = std::exp(-1.5);
  return {
      // P reaches done at time 1 exactly and stays: a window that has not opened by then never
      // opens, since done is observed once.
      {"done at 1",
       {leave("x <= 1", "1", false), leave("x <= 1.0", "1", false),
        leave("x * 1.0 <= 1", "1", false), leave("x <= 1", "1", true)},
       {{"Pr (<>[3;5] P.done)", 0},
        {"Pr ((true) U[3;5] (P.done))", 0},
        {"Pr (<>[0;1] P.done)", 1},
        {"Pr ((P.wait) U[0;2] (P.done))", 1},
        {"Pr ([][0;1] P.wait)", 0},
        {"Pr ([][3;5] P.done)", 1}}},
      // P reaches done at a time uniform on [1, 3).
      {"done uniformly on [1, 3)",
       {leave("x <= 3", "1", false), leave("x <= 3.0", "1", false),
        leave("x * 1.0 <= 3", "1", false), leave("x <= 3", "1", true)},
       {{"Pr (<>[0;2] P.done)", 0.5},
        {"Pr (<>[2;4] P.done)", 0.5},
        {"Pr (<>[4;6] P.done)", 0},
        {"Pr ([][0;2] P.wait)", 0.5},
        {"Pr ((P.wait) U[2;4] (P.done))", 0.5}}},
      // Only in steps: P reaches done between 1 and 1.7.
      {"done uniformly on [1, 1.7)",
       {leave("x <= 1.7", "1", false)},
       {{"Pr (<>[0;1] P.done)", 0},
        {"Pr (<>[0;2] P.done)", 1},
        {"Pr ([][0;2] P.wait)", 0},
        {"Pr ([][0;1] P.wait)", 1},
        {"Pr (<>[3;5] P.done)", 0}}},
      // P reaches done at an exponential time of rate 1/2.
      {"done at rate 1/2",
       {{replaced(kExponentialLeave, "@D", ""), false},
        {replaced(kExponentialLeave, "@D", ", Dm"), true}},
       {{"Pr (<>[1;3] P.done)", e - e3},
        {"Pr (<>[0;1] P.done)", 1 - e},
        {"Pr ([][0;1] P.s)", e},
        {"Pr ((P.s) U[1;3] (P.done))", e - e3}}},
      // B never moves: A's done is observed once, when A gets there.
      {"an edge open for an instant",
       lateEdge("=="),
       {{"Pr (<>[6;7] A.done)", std::exp(-6.0) - std::exp(-7.0)},
        {"Pr (<>[7;13] A.done)", std::exp(-7.0) - std::exp(-13.0)}}},
      // B leaves at 6 plus an exponential time of rate 1, and the state it leads to is observed.
      {"an edge open for good",
       lateEdge(">="),
       {{"Pr (<>[6;7] A.done)", 1 - std::exp(-1.0)},
        {"Pr (<>[7;13] A.done)", std::exp(-1.0) - std::exp(-7.0)}}},
  };
}

TEST(SteppedMitlRuns, EveryFormAndTimeStepGivesTheExactRunsAnswer) {
  // Hoeffding's bound: an estimate misses its value by more than epsilon once in ten thousand
  // experiments; the stepped answers of the fault (1 for <>[3;5], 0.777 for <>[1;3] at rate 1/2)
  // lie far outside.
  VerifierOptions options;
  options.alpha = 0.0001;
  options.epsilon = 0.05;
  const int64_t n = ProbaMitl::plannedRuns(options.alpha, options.epsilon);
  for (const Model& model : models()) {
    for (const Form& form : model.forms) {
      for (double step : {1.0, 0.3, 0.01}) {
        if (!form.stepped && step != 1.0) continue;
        SCOPED_TRACE(std::string(model.name) + (form.stepped ? ", stepped at " : ", exact ") +
                     std::to_string(step) + " in\n" + form.model);
        VerifierOptions stepped = options;
        stepped.timeStep = step;
        StatisticalSession session(form.model.c_str(), stepped);
        for (const Formula& formula : model.formulas) {
          SCOPED_TRACE(formula.query);
          ObjectRef<QueryJob> job = session.run(formula.query);
          ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
          EXPECT_EQ(session.runs(), n);
          if (formula.probability == 0 || formula.probability == 1) {
            EXPECT_EQ(job->probability, formula.probability);
          } else {
            EXPECT_NEAR(job->probability, formula.probability, options.epsilon);
          }
        }
      }
    }
  }
}

TEST(SteppedMitlRuns, TheDecisionTimeIsTheObservedStatesTime) {
  // <>[0;5] done is decided when the run enters done, at 1 exactly: steps that fire nothing are
  // not observed states.
  for (double step : {1.0, 0.3, 0.01}) {
    SCOPED_TRACE(step);
    VerifierOptions options;
    options.epsilon = 0.1;
    options.timeStep = step;
    StatisticalSession session(leave("x <= 1", "1", true).model.c_str(), options);
    ObjectRef<QueryJob> job = session.run("Pr (<>[0;5] P.done)");
    EXPECT_EQ(job->probability, 1);
    EXPECT_EQ(job->samples.getMinimum(), 1);
    EXPECT_EQ(job->samples.getMaximum(), 1);
  }
}

TEST(SteppedMitlRuns, AFormulaTheTimeSpentDecidesEndsTheRunThere) {
  // P waits up to 1000 time units before it leaves. A formula that the time spent waiting decides
  // ends each run there, stepped or not, and both answer alike: a run in steps of 0.01 takes at
  // most twice the steps it takes to reach the decision, rather than tens of thousands.
  struct Early {
    const char* query;
    double probability;
    double decidedBy;  // the time by which every run has decided the formula
  };
  const Early formulas[] = {
      {"Pr (<>[0;0] false)", 0, 0},
      {"Pr (<>[0;0] P.wait)", 1, 0},
      {"Pr ([][0;0] P.wait)", 1, 0},
      {"Pr ((P.wait) U[0;0] (P.done))", 0, 0},
      {"Pr ((<>[0;0] P.wait) /\\ (<>[0;0] P.done))", 0, 0},
      {"Pr ([][0;1] P.wait)", 1, 1},
      {"Pr (<>[0;1] P.done)", 0, 1},
  };
  VerifierOptions options;
  options.progress = true;
  options.timeStep = 0.01;
  const int64_t n = ProbaMitl::plannedRuns(options.alpha, options.epsilon);
  for (const Early& formula : formulas) {
    SCOPED_TRACE(formula.query);
    for (const Form& form : {leave("x <= 1000", "1", false), leave("x <= 1000.01", "1", false),
                             leave("x <= 1000", "1", true)}) {
      SCOPED_TRACE(form.model);
      StatisticalSession session(form.model.c_str(), options);
      ObjectRef<QueryJob> job = session.run(formula.query);
      ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
      EXPECT_EQ(job->probability, formula.probability);
      // A step of the progress stage per step of a run: one per observed state, and in steps one
      // per time step until the decision, looked for each time the time spent has doubled.
      const double steps = form.stepped ? 2 * formula.decidedBy / options.timeStep + 3 : 2;
      EXPECT_LE(job->ticks, static_cast<int64_t>(steps) * n);
    }
  }
}

}  // namespace
