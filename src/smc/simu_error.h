#pragma once
// SimuError: the model-sanity reports of a stochastic run, shared by the delay and the transition
// stages.
//
// Every report raises the checker's violation flag, which ends the experiment. When the checker
// wants feedback, the report also replaces the feedback text by a readable description: the
// location (or, for a whole state, every location), the clock valuation, the variables and a
// closing sentence. For a process P in L with clocks x = 1.5 and y = 0:
//
//   Location P.L
//   [ x=1.5 y=0 ]
//   <variables as System::printVariables writes them>
//   is time-locked.

#include <cstdint>
#include <string>

class ConcreteState;
class Edge;
class System;

class SimuError {
 public:
  // Each raises the violation flag, which must be set before a run.
  // `process` indexes ordinary processes first, then dynamic ones.
  void reportTransitionViolation(ConcreteState& state, const Edge* const* transition,
                                 int64_t process);
  void reportHybridGuardWithoutUrgentChannel(ConcreteState& state, int64_t process);
  // `process` -1 names the whole state.
  void reportTimeLock(ConcreteState& state, int64_t process);
  void reportInputNondeterminism(ConcreteState& state, int64_t process);

  // Not owned; the checker's flag, the runtime model and the checker's message text (null: no text
  // wanted).
  bool* violation = nullptr;
  System* system = nullptr;
  std::string* feedback = nullptr;

 private:
  // Raises the flag and writes head, valuation, variables and `closing` into the feedback text.
  void report(ConcreteState& state, int64_t process, const std::string& closing);
};
