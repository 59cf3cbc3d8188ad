/*
 * Copies a symbolic state into plain numbers and a zone, and later writes them over a fresh
 * initial state of another System. Processes, locations, variables and clocks are matched by
 * position or index alone, so both Systems must number the shared ones alike, with additions at
 * the end.
 */
#include "checker/start_state.h"

#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/variable.h"
#include "pipeline/successor.h"

namespace {

template <class Visit>
void forEachValueVariable(System& system, Visit visit) {
  for (uint64_t index : system.getIntegerVariableIndices()) visit(index);
  for (uint64_t index : system.getMetaVariableIndices()) visit(index);
}

// The zone in `dimension` clocks: the first clocks keep their constraints, the others start at 0.
dbm::fed_t resized(const dbm::fed_t& zone, uint32_t dimension) {
  dbm::fed_t result = zone;
  const uint32_t old = zone.getDimension();
  if (old == dimension) return result;
  // Maps each new clock to its old index, with -1 for a clock that has none: growing from 3 to 4
  // gives {0, 1, 2, -1}, and clock 3 is then set to 0.
  std::vector<int32_t> table(dimension, -1);
  for (uint32_t i = 0; i < dimension && i < old; ++i) table[i] = static_cast<int32_t>(i);
  result.resize(table.data(), dimension);
  for (uint32_t clock = old; clock < dimension; ++clock) result.assignValue(clock, 0);
  return result;
}

}  // namespace

StartState StartState::capture(SymbolicState& state, System& system) {
  StartState start;
  for (uint32_t p = 0; p < state.getProcessCount(); ++p) {
    start.locations.push_back(state.getLocation(p)->getNumber());
  }
  forEachValueVariable(system, [&](uint64_t index) {
    start.values.emplace_back(index, system.getVariable(index)->getValue(state));
  });
  start.zone = state.zone;
  return start;
}

OwnedState StartState::rebuild(System& system) const {
  OwnedState state = system.makeInitialState(nullptr);
  for (uint32_t p = 0; p < locations.size() && p < state->getProcessCount(); ++p) {
    // `at` throws when the captured number is not a location of this process.
    state->setLocation(p, system.getProcess(p)->getLocations().at(locations[p]));
  }
  for (const auto& [index, value] : values) {
    Variable* variable = system.getVariable(index);
    if (variable != nullptr) variable->setValue(*state, value);
  }
  state->zone = resized(zone, static_cast<uint32_t>(system.clockCount()));
  return state;
}
