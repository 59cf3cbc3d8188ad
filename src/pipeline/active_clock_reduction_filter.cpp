/*
 * Frees the clocks that no process can still observe from its current location, so that states
 * differing only in those clocks become alike, and passes the state on. setProperty must deliver
 * the system before prepare, which fills one set of active clocks per location through
 * visitLocation. For each state, reduce unites the sets of the current locations and frees the
 * rest.
 */
#include "pipeline/active_clock_reduction_filter.h"

#include <algorithm>

#include "model/location.h"
#include "model/symbolic_state.h"
#include "pipeline/bound_scratch.h"
#include "pipeline/property_keys.h"

void ActiveClockReductionFilter::setProperty(const char* key, const void* value) {
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
    clockCount = system ? static_cast<uint32_t>(system->clockCount()) : 0;
  } else if (auto given = base::matchProperty(pipeline::kPropertyExpressionInfo, key, value)) {
    if (*given != nullptr && *given != &info) info = **given;
  }
}

void ActiveClockReductionFilter::prepare() {
  // Sized before the visit, because visitLocation skips ids beyond the table.
  activeClocks.assign(system->getLocationTable().size(), {});
  system->accept(*this);
}

void ActiveClockReductionFilter::visitLocation(Location& location) {
  ExtrapolationInfo merged;
  merged.merge(info);
  merged.merge(location.extrapolation);
  const uint64_t id = static_cast<uint64_t>(location.getId());
  if (id >= activeClocks.size()) return;
  std::set<uint32_t>& active = activeClocks[id];
  for (uint32_t i = 1; i < clockCount; ++i) {
    // One bound above minus infinity, lower or upper, is enough to keep a clock.
    if (std::max(boundOf(merged.getLowerBounds(), i), boundOf(merged.getUpperBounds(), i)) >
        ExtrapolationInfo::kMinusInfinity) {
      active.insert(i);
    }
  }
  for (const dbm::ClockConstraint& c : merged.getDifferences()) {
    active.insert(c.i);
    active.insert(c.j);
  }
}

const std::set<uint32_t>& ActiveClockReductionFilter::activeClocksOf(uint64_t locationId) const {
  static const std::set<uint32_t> kNone;
  return locationId < activeClocks.size() ? activeClocks[locationId] : kNone;
}

void ActiveClockReductionFilter::reduce(SymbolicState& state) {
  const uint32_t dim = state.zone.getDimension();
  BoundScratch<uint8_t> active(dim, 0);
  // Clock 0 is the reference of the zone, not a clock to free.
  if (dim > 0) active[0] = 1;
  const int32_t tau = excludedClock();
  if (tau >= 0 && static_cast<uint32_t>(tau) < dim) active[tau] = 1;
  const uint64_t processes = system->getProcesses().size();
  for (uint64_t p = 0; p < processes; ++p) {
    const Location* location = state.getLocation(static_cast<uint32_t>(p));
    if (location == nullptr) continue;
    const uint64_t id = static_cast<uint64_t>(location->getId());
    // A location outside the analysed table (a process made at run time) may observe any clock.
    if (id >= activeClocks.size()) return;
    for (uint32_t clock : activeClocks[id]) {
      if (clock < dim) active[clock] = 1;
    }
  }
  // Nothing is freed until all processes are scanned, so the early return above leaves the zone
  // whole. With clockCount 3 and dimension 5, only clocks 1 and 2 can be freed.
  const uint32_t last = std::min(clockCount, dim);
  for (uint32_t i = 1; i < last; ++i) {
    if (!active[i]) state.zone.freeClock(i);
  }
}

bool ActiveClockReductionFilter::put(Successor* item) {
  reduce(*item->state);
  return next->put(item);
}
