#pragma once
// Settings: the switches the process environment gives the server, read once at start-up into one
// process-wide record. The server's entry fills it from the environment before anything else runs;
// library code reads it through settings() and never looks at the environment itself, so tests and
// fuzz entries choose a switch by setting the record instead of an environment variable.
//
// A switch is on when its variable is present, whatever its value (the empty one included). Numbers
// are read as decimal (strtol, base 10) and truncated to 32 bits; an absent number keeps its
// default.
//
//   base::useSettings(base::readSettings([](const char* name) { return std::getenv(name); }));
//   if (base::settings().disableSymmetry) ...
//
//   base::Settings changed = base::settings();     // in a test
//   changed.compileOnly = true;
//   base::ScopedSettings scope(changed);           // settings_test_support.h

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace base {

// The weights of the distance analysis and the costs of the distance-guided search order.
struct DistanceSettings {
  int32_t edgeWeight = 3;          // "KORVEL_DIST_EDGE"
  int32_t processWeight = 1;       // "KORVEL_DIST_PROC"
  int32_t locationWeight = 0;      // "KORVEL_DIST_PROCL"
  int32_t processEdgeWeight = 0;   // "KORVEL_DIST_PROCE"
  bool clocks = false;             // "KORVEL_DIST_CLOCKS"
  int32_t cost = 0;                // "KORVEL_DIST_COST"
  int32_t costFactor = 1;          // "KORVEL_DIST_XCOST"
  std::optional<std::string> map;  // "KORVEL_DIST_MAP": the file of the dependency graph
};

struct Settings {
  bool oldSyntax = false;               // "KORVEL_OLD_SYNTAX": model documents in the old syntax
  bool dumpState = false;               // "KORVEL_DUMP_STATE": state and run dumps, the tail log
  bool disableSweepLine = false;        // "KORVEL_DISABLE_SWEEPLINE"
  bool disableSymmetry = false;         // "KORVEL_DISABLE_SYMMETRY"
  bool compileOnly = false;             // "KORVEL_COMPILE_ONLY": the compile-only dump, then exit
  bool debugVm = false;                 // "KORVEL_DEBUG_VM": the debug listing of each compilation
  bool forceFullPriorityOrder = false;  // "KORVEL_FORCE_FULL_PRIORITY_ORDER"
  bool disableOptimiser = false;        // "KORVEL_DISABLE_OPTIMISER"
  bool dumbTerminal = false;            // "TERM" is exactly "dumb": no progress spinner
  // No variable: the test binaries and the sanitizer build's server turn it on, so that the
  // compiler checks the stack discipline of every piece of code it makes
  // (compiler/program_verifier.h).
  bool verifyBytecode = false;
  DistanceSettings distance;
};

// Gives the value of an environment variable, or null when it is absent (as getenv does).
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The settings that the variables `lookup` gives describe.
Settings readSettings(const EnvironmentLookup& lookup);

// The process-wide record: every switch off and every number at its default until useSettings.
const Settings& settings();
void useSettings(const Settings& replacement);

}  // namespace base
