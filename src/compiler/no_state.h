#pragma once
// NoState: the state of a run that has none (compile-time evaluation and constant folds). Code
// that reaches for the state raises Bug instead of dereferencing nothing; only the double result
// word is usable.
//
//   NoState none;
//   constantVariable->evaluate(none);   // fine: constants ignore the state
//   stateVariable->evaluate(none);      // throws Bug

#include "model/exceptions.h"
#include "model/public_state.h"

class NoState final : public PublicState {
 public:
  int32_t* integers() override { fail(); }
  const int32_t* integers() const override { fail(); }
  double* doubles() override { fail(); }
  const double* doubles() const override { fail(); }
  int32_t* metas() override { fail(); }
  bool constrainAll(const dbm::ClockConstraint*, uint64_t) override { fail(); }
  bool tightenDouble(uint32_t, uint32_t, bool, double) override { fail(); }
  bool constrain(uint32_t, uint32_t, dbm::raw_bound_t) override { fail(); }
  void resetClock(uint32_t, int32_t) override { fail(); }
  void copyClock(uint32_t, uint32_t) override { fail(); }
  Location* getLocation(uint32_t) override { fail(); }
  System* getSystem() override { fail(); }
  void setClock(uint32_t, double) override { fail(); }
  void getClock(uint32_t, double&) override { fail(); }

 private:
  // What is evaluated when the model is compiled is computable then: it reads no clock, location
  // or variable of a state, and creates no process.
  [[noreturn]] static void fail() {
    throw Bug("Program: the code needs a state, but none was given");
  }
};
