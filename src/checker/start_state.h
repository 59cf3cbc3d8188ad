#pragma once
// StartState: a symbolic state that a client sent, kept apart from any compiled model, so that it
// survives the compilation a search preparation starts with. It holds the location number of each
// process, the value of each integer and meta variable by its index, and the zone; `rebuild`
// makes a state of whatever System is current from it.
//
//   StartState start = StartState::capture(*sent, *checker->getSystem());
//   sent.reset();                         // back to the old pool
//   ...                                   // the model is compiled anew
//   OwnedState state = start.rebuild(*checker->getSystem());   // from the new pool

#include <cstdint>
#include <utility>
#include <vector>

#include "model/owned_state.h"
#include "zones/fed.h"

class System;

class StartState {
 public:
  static StartState capture(SymbolicState& state, System& system);

  // A state of `system`, taken from its pool. Variables and clocks that
  // `system` has beyond those captured (the extra ones a search option adds) keep their initial
  // values; an extra clock starts at 0.
  OwnedState rebuild(System& system) const;

 private:
  std::vector<int32_t> locations;
  std::vector<std::pair<uint64_t, int32_t>> values;
  dbm::fed_t zone;
};
