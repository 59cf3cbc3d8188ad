#pragma once
// ConcreteTrans: the transition stage of a stochastic run, after the delay race.
//
// It receives the delayed state and the process that won the race, picks one enabled edge of that
// process at random (the edges of a probabilistic branch by their weights), adds every other
// process with an enabled receiving edge on the edge's channel, fires the whole transition on the
// state in place and passes the state on once every invariant holds. All synchronisation has
// broadcast meaning here: a sender never waits for a partner. Only discrete guards are tested: the
// delay stage chose the delay so that the winner's clock guards allow it to act.
//
//   ConcreteTrans trans;
//   trans.setProperty(pipeline::kPropertySystem, system);
//   trans.prepare();
//   trans.validSamples = &delay.validSamples();
//   delay.connect(&trans);
//   trans.connect(&checkerSink);

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "base/random_generator.h"
#include "model/edge.h"
#include "model/system.h"
#include "pipeline/pipeline.h"
#include "smc/concrete_delay.h"
#include "smc/simu_error.h"

class ConcreteTrans : public pipeline::AbstractFilter<ConcreteSuccessor, ConcreteState>,
                      public SimuError {
 public:
  ConcreteTrans();
  ~ConcreteTrans() override;

  using pipeline::Connectable::setProperty;
  void setProperty(const char* key, const void* value) override;
  // Sizes the tables for the current processes and channels; again whenever processes are added.
  void prepare() override;
  // True without passing anything on when no process acts; false after a sanity report;
  // otherwise the next stage's answer.
  bool put(ConcreteSuccessor* successor) override;

  // Restarts the stream of draws, for reproducible runs.
  void seed(uint32_t value) { random.seed(value); }

  // Written directly by the checker (not owned): counts fired transitions; the delay stage's
  // valid-sample bits, cleared for every process that takes part in a transition.
  int64_t* transitionCounter = nullptr;
  std::vector<bool>* validSamples = nullptr;
  // Whether a winner of the race with no enabled edge passes the delayed state on as a step of
  // the run. An MITL run observes only the states transitions lead to, as a run in steps of delta
  // time does, and turns it off.
  bool passesStepsWithoutTransition = true;

 private:
  struct Branch {
    int32_t group;
    Edge* edge;
  };

  void collect(ConcreteSuccessor& successor, std::vector<Branch>& branchEdges);
  // Picks the acting edge into transition[0]; false when no candidate is left.
  bool choose(ConcreteState& state, const std::vector<Branch>& branchEdges, int32_t& channel);
  // Appends the receivers of `channel`; false after an input-determinism report.
  bool synchronise(ConcreteState& state, int32_t channel);
  void fire(ConcreteState& state);
  void clearSample(int64_t process);
  std::vector<Edge*>& receiversOf(int32_t channel);

  ObjectRef<System> model;
  int32_t processCount = 0;
  int32_t channelCount = 0;
  std::vector<Edge*> candidates;
  std::vector<int32_t> candidateChannels;
  std::vector<std::vector<Edge*>> receivers;
  std::unique_ptr<const Edge*[]> transition;
  RandomGenerator random;
  // Scratch of one step, kept to reuse its storage.
  std::vector<Branch> branches;
  std::vector<std::pair<int64_t, Edge*>> weighted;
  std::vector<bool> marked;
};
