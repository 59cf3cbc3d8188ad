#pragma once
// Test support: a model checker of a one-process model that records its own destruction, so a
// test can see whether the server dropped its current model checker.

#include "checker/model_checker.h"
#include "language/typechecker/entry_points.h"

namespace server_test {

// The model every probe works on; parsed once and kept for the whole test binary.
inline QELT::TimedAutomataSystem* probeModel() {
  static QELT::TimedAutomataSystem* model = [] {
    auto* parsed = new QELT::TimedAutomataSystem;
    QELT::parseXTABuffer("process P() { state s; init s; }\nsystem P;\n", parsed, true);
    return parsed;
  }();
  return model;
}

class CountedProbe : public ModelChecker {
 public:
  explicit CountedProbe(bool& destroyedFlag)
      : ModelChecker(probeModel(), VerifierOptions()), destroyed(destroyedFlag) {}
  ~CountedProbe() override { destroyed = true; }

 private:
  bool& destroyed;
};

}  // namespace server_test
