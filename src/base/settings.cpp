/*
 * Turns environment variables, seen through a lookup function, into a Settings value and holds the
 * process-wide record. readSettings only builds and returns a value; readers of settings() see it
 * once useSettings has copied it into the record. The record has no lock, so it must be replaced
 * while no other thread reads it.
 */
#include "base/settings.h"

#include <cstdlib>
#include <cstring>

namespace base {

namespace {

// Constant-initialised, so a static initialiser elsewhere that reads it sees the defaults.
constinit Settings current;

// Out-of-range texts keep what strtol gives them (LONG_MAX or LONG_MIN), cut to 32 bits like any
// other number.
int32_t numberOr(const EnvironmentLookup& lookup, const char* name, int32_t fallback) {
  const char* text = lookup(name);
  if (text == nullptr) return fallback;
  // strtol stops at the first character that does not fit: "12abc" gives 12, "abc" gives 0. The
  // unsigned step keeps the low 32 bits.
  return static_cast<int32_t>(static_cast<uint32_t>(std::strtol(text, nullptr, 10)));
}

DistanceSettings readDistanceSettings(const EnvironmentLookup& lookup) {
  const DistanceSettings defaults;
  DistanceSettings distance;
  distance.edgeWeight = numberOr(lookup, "KORVEL_DIST_EDGE", defaults.edgeWeight);
  distance.processWeight = numberOr(lookup, "KORVEL_DIST_PROC", defaults.processWeight);
  distance.locationWeight = numberOr(lookup, "KORVEL_DIST_PROCL", defaults.locationWeight);
  distance.processEdgeWeight = numberOr(lookup, "KORVEL_DIST_PROCE", defaults.processEdgeWeight);
  distance.clocks = lookup("KORVEL_DIST_CLOCKS") != nullptr;
  distance.cost = numberOr(lookup, "KORVEL_DIST_COST", defaults.cost);
  distance.costFactor = numberOr(lookup, "KORVEL_DIST_XCOST", defaults.costFactor);
  // An empty value still sets map, to an empty string, which differs from an absent variable.
  if (const char* path = lookup("KORVEL_DIST_MAP")) distance.map = path;
  return distance;
}

}  // namespace

Settings readSettings(const EnvironmentLookup& lookup) {
  const auto present = [&lookup](const char* name) { return lookup(name) != nullptr; };
  Settings read;
  read.oldSyntax = present("KORVEL_OLD_SYNTAX");
  read.dumpState = present("KORVEL_DUMP_STATE");
  read.disableSweepLine = present("KORVEL_DISABLE_SWEEPLINE");
  read.disableSymmetry = present("KORVEL_DISABLE_SYMMETRY");
  read.compileOnly = present("KORVEL_COMPILE_ONLY");
  read.debugVm = present("KORVEL_DEBUG_VM");
  read.forceFullPriorityOrder = present("KORVEL_FORCE_FULL_PRIORITY_ORDER");
  read.disableOptimiser = present("KORVEL_DISABLE_OPTIMISER");
  const char* term = lookup("TERM");
  read.dumbTerminal = term != nullptr && std::strcmp(term, "dumb") == 0;
  read.distance = readDistanceSettings(lookup);
  return read;
}

// The reference is to the live record: it shows later replacements, so a caller that wants to
// restore the old values must copy them.
const Settings& settings() { return current; }

void useSettings(const Settings& replacement) { current = replacement; }

}  // namespace base
