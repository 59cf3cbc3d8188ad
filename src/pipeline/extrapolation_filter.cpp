/*
 * Widens the zones of successors in place and hands the items on, using bound tables built
 * beforehand. Preparation sends a visitor through the system to collect bounds, either one table
 * for the whole model or one entry list per location; `put` then runs the item's zone through
 * `extrapolate` and forwards the item. The query's bounds in `info` are folded into those tables,
 * so the properties have to be set before `prepare`, and `prepare` has to run before the first
 * item.
 */
#include "pipeline/extrapolation_filter.h"

#include <algorithm>

#include "model/exceptions.h"
#include "model/location.h"
#include "model/symbolic_state.h"
#include "pipeline/bound_scratch.h"
#include "pipeline/property_keys.h"
#include "zones/bound.h"

namespace {

constexpr int32_t kNoBound = ExtrapolationInfo::kMinusInfinity;

bool flagBehind(const bool* flag) { return flag != nullptr && *flag; }

// With drift, an unbounded federation also gains the zone in which every clock lies above its
// bound (each lower bound then raised to the largest one of any member).
void applyDrift(dbm::fed_t& zone, const int32_t* bounds) {
  if (!zone.isUnbounded()) return;
  dbm::dbm_t above;
  zone.lowerBoundsDbm(above, bounds);
  zone.addDbm(above);
}

}  // namespace

void ExtrapolationFilter::setProperty(const char* key, const void* value) {
  if (auto flag = base::matchProperty(pipeline::kPropertyHalskDrift, key, value)) {
    drift = flagBehind(*flag);
  } else {
    ActiveClockReductionFilter::setProperty(key, value);
  }
}

void ExtrapolationFilter::prepare() {
  ActiveClockReductionFilter::prepare();
  maxBounds.clear();
  diagonals.clear();
  // The visit gathers the model's bounds in a copy, which leaves `info` as it was.
  ExtrapolationInfo working(info);
  system->accept(working);
  maxBounds.assign(clockCount, kNoBound);
  for (uint32_t i = 0; i < clockCount; ++i) {
    // A clock compared from one side only still gets that side's constant: no lower bound and an
    // upper bound of 5 give 5, while 2 and 10 give 10.
    maxBounds[i] =
        std::max(boundOf(working.getLowerBounds(), i), boundOf(working.getUpperBounds(), i));
  }
  // Clock 0 is the reference clock, whose value is constantly 0, so its bound is 0 whatever was
  // collected.
  if (clockCount > 0) maxBounds[0] = 0;
  diagonals.assign(working.getDifferences().begin(), working.getDifferences().end());
}

void ExtrapolationFilter::extrapolate(SymbolicState&, dbm::fed_t& zone) {
  const dbm::ClockConstraint* first = diagonals.data();
  zone.splitExtrapolateMax(first, first + diagonals.size(), maxBounds.data());
  if (drift) applyDrift(zone, maxBounds.data());
}

bool ExtrapolationFilter::put(Successor* item) {
  // Widening comes first, so the reduction works on the extrapolated zone, and its answer is the
  // result.
  extrapolate(*item->state, item->state->zone);
  return ActiveClockReductionFilter::put(item);
}

void LocalExtrapolationFilter::setProperty(const char* key, const void* value) {
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
    clockCount = system ? std::max<uint32_t>(1, static_cast<uint32_t>(system->clockCount())) : 1;
  } else if (auto given = base::matchProperty(pipeline::kPropertyExpressionInfo, key, value)) {
    // A null pointer keeps the bounds held so far, and the second test avoids copying `info` onto
    // itself.
    if (*given != nullptr && *given != &info) info = **given;
  } else if (auto flag = base::matchProperty(pipeline::kPropertyHalskDrift, key, value)) {
    drift = flagBehind(*flag);
  }
}

void LULocalExtrapolationFilter::setProperty(const char* key, const void* value) {
  if (auto flag = base::matchProperty(pipeline::kPropertyExtrapolateLu, key, value)) {
    useLU = flagBehind(*flag);
  } else {
    LocalExtrapolationFilter::setProperty(key, value);
  }
}

void LocalExtrapolationFilter::prepare() {
  // The table needs its size before the visit, because `visitLocation` ignores ids past the end;
  // assigning also drops the entries of an earlier prepare.
  localBounds.assign(system->getLocationTable().size(), {});
  system->accept(*this);
  if (!lu || useLU) return;
  const int32_t tau = excludedClock();
  for (std::vector<LocalClockBound>& entries : localBounds) {
    for (LocalClockBound& entry : entries) {
      if (static_cast<int32_t>(entry.clock) == tau) continue;
      // A clock with lower bound 1 and no upper bound becomes 1 on both sides.
      entry.lower = entry.upper = std::max(entry.lower, entry.upper);
    }
  }
}

void LocalExtrapolationFilter::visitLocation(Location& location) {
  ExtrapolationInfo merged;
  merged.merge(info);
  merged.merge(location.extrapolation);
  if (!merged.getDifferences().empty()) {
    throw RuntimeException("$Local_extrapolation_is_used_with_diagonal_constraints");
  }
  const uint64_t id = static_cast<uint64_t>(location.getId());
  if (id >= localBounds.size()) return;
  std::vector<LocalClockBound>& entries = localBounds[id];
  for (uint32_t i = 0; i < clockCount; ++i) {
    const int32_t lower = boundOf(merged.getLowerBounds(), i);
    const int32_t upper = boundOf(merged.getUpperBounds(), i);
    const int32_t larger = std::max(lower, upper);
    // A missing entry means no bound, or 0 for clock 0. Those are the values `extrapolate` starts
    // from, so leaving the entry out changes no result.
    if (i == 0 ? larger <= 0 : larger <= kNoBound) continue;
    if (lu) {
      entries.push_back({i, lower, upper});
    } else {
      entries.push_back({i, larger, larger});
    }
  }
}

const std::vector<LocalClockBound>& LocalExtrapolationFilter::boundsOf(uint64_t locationId) const {
  static const std::vector<LocalClockBound> kNone;
  return locationId < localBounds.size() ? localBounds[locationId] : kNone;
}

// Takes, clock by clock, the maximum over the processes' current locations. If one location bounds
// x by (2, 10) and another by (1, none), x ends with lower 2 and upper 10.
void LocalExtrapolationFilter::extrapolate(SymbolicState& state, dbm::fed_t& zone) {
  const uint32_t dim = zone.getDimension();
  BoundScratch<int32_t> lower(dim, kNoBound);
  BoundScratch<int32_t> upper(dim, kNoBound);
  if (dim > 0) lower[0] = upper[0] = 0;
  const uint64_t processes = system->getProcesses().size();
  // The static processes' locations are read from the state's array, the others one by one.
  const uint64_t arrayed = std::min<uint64_t>(processes, state.getProcessCount());
  Location* const* locations = state.locationVector();
  // Read once: the stores into the bound arrays below could otherwise be taken to change them.
  const std::vector<LocalClockBound>* byLocation = localBounds.data();
  const uint64_t known = localBounds.size();
  for (uint64_t p = 0; p < processes; ++p) {
    const Location* location =
        p < arrayed ? locations[p] : state.getLocation(static_cast<uint32_t>(p));
    if (location == nullptr) continue;
    const uint64_t id = static_cast<uint64_t>(location->getId());
    // Bounds of a location outside the analysed table are unknown: leave the zone as it is.
    if (id >= known) return;
    for (const LocalClockBound& entry : byLocation[id]) {
      // The scratch arrays have `dim` elements, so a clock beyond the zone's dimension has no
      // slot.
      if (entry.clock >= dim) continue;
      lower[entry.clock] = std::max(lower[entry.clock], entry.lower);
      upper[entry.clock] = std::max(upper[entry.clock], entry.upper);
    }
  }
  if (lu) {
    zone.extrapolateLUDiagonal(lower.data(), upper.data());
  } else {
    zone.extrapolateMaxDiagonal(upper.data());
  }
  if (drift) applyDrift(zone, upper.data());
}

bool LocalExtrapolationFilter::put(Successor* item) {
  extrapolate(*item->state, item->state->zone);
  return next->put(item);
}
