#pragma once
// Test support for the stochastic run stages: sinks that record what reaches them, and the small
// model network of model/ set up for concrete runs (channels cleared, an initial concrete state,
// the sanity report wired to a flag and a message text).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/channel_table.h"
#include "model/concrete_state.h"
#include "model/small_network_test_support.h"
#include "model/trivial_expressions.h"
#include "pipeline/pipeline.h"
#include "smc/concrete_delay.h"

namespace run_test {

struct Step {
  int64_t process;
  bool forced;
  std::vector<double> clocks;
};

// Records every successor and answers `answer`.
class SuccessorRecorder : public pipeline::Sink<ConcreteSuccessor> {
 public:
  bool put(ConcreteSuccessor* item) override {
    steps.push_back({item->process, item->forced, item->state->clockVector().values});
    return answer;
  }
  std::vector<Step> steps;
  bool answer = true;
};

// Records the clocks of every state it receives and answers `answer`.
class StateRecorder : public pipeline::Sink<ConcreteState> {
 public:
  bool put(ConcreteState* state) override {
    clocks.push_back(state->clockVector().values);
    ++count;
    return answer;
  }
  std::vector<std::vector<double>> clocks;
  int count = 0;
  bool answer = true;
};

inline ObjectRef<Expression> rate(double value) {
  return ObjectRef<Expression>(new DoubleConstant(value));
}

// x >= b, as the compiler writes it: 0 - x <= -b.
inline ObjectRef<Expression> atLeast(uint32_t clock, int32_t b) {
  return model_test::clockGuard(0, clock, -b, false);
}
inline ObjectRef<Expression> atMost(uint32_t clock, int32_t b) {
  return model_test::clockGuard(clock, 0, b, false);
}

// The small network with an empty channel table; tests add edges and channels, then call start.
struct RunNetwork {
  RunNetwork() { clearChannels(); }
  ~RunNetwork() { clearChannels(); }

  void start() {
    net.finish();
    state = net.system->makeInitialConcreteState();
  }
  // Puts process p in location l of its builder.
  void place(uint32_t p, model_test::ProcessBuilder& builder, size_t l) {
    state->setLocation(p, builder.location(l));
  }

  model_test::SmallNetwork net;
  std::unique_ptr<ConcreteState> state;
  bool violated = false;
  std::string feedback;
};

}  // namespace run_test
