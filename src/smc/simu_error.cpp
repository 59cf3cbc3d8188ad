/*
 * Turns a failed sanity check of a stochastic run into a raised flag and, when text is wanted, a
 * readable report. The public reporters differ only in their closing words, which they hand to
 * report() to be joined after the head, clock valuation and variables. The pointers must be set
 * first: report() writes through the flag on every call and uses the system whenever there is a
 * feedback string.
 */
#include "smc/simu_error.h"

#include <sstream>

#include "base/wire_number.h"
#include "model/concrete_state.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/process.h"
#include "model/system.h"
#include "model/transition.h"

namespace {

void writeHead(System& system, ConcreteState& state, int64_t process, std::ostream& out) {
  if (process < 0) {
    out << "State\n";
    system.printLocations(state, out, nullptr);
    return;
  }
  const Process* owner = system.getProcess(static_cast<uint64_t>(process));
  const Location* location = state.getLocation(static_cast<uint32_t>(process));
  // Checked before either name is read. The Bug leaves report() with the flag already raised and
  // the old feedback text still in place.
  if (owner == nullptr || location == nullptr) {
    throw Bug("Model-sanity report for a process without a location");
  }
  out << "Location " << owner->getName() << "." << location->getName();
}

// "[ x=1.5 y=0 ]": every clock but the reference clock, 32 significant digits.
void writeValuation(System& system, ConcreteState& state, std::ostream& out) {
  const SystemClockAccessor names(system, state);
  const std::size_t clocks = state.clockVector().values.size();
  out.precision(32);
  out << "[ ";
  for (std::size_t k = 1; k < clocks; ++k) {
    out << names.getClockName(static_cast<uint32_t>(k)) << "=" << wireNumber(state.clockValues()[k])
        << " ";
  }
  out << "]";
}

}  // namespace

void SimuError::report(ConcreteState& state, int64_t process, const std::string& closing) {
  *violation = true;
  if (feedback == nullptr) return;
  std::ostringstream out;
  writeHead(*system, state, process, out);
  out << "\n";
  writeValuation(*system, state, out);
  out << "\n";
  system->printVariables(state, out);
  // Each closing begins with the line break that parts it from the variables.
  out << closing;
  *feedback = out.str();
}

void SimuError::reportTransitionViolation(ConcreteState& state, const Edge* const* transition,
                                          int64_t process) {
  std::ostringstream closing;
  closing << "\nviolates model sanity with transition\n";
  // The edges are printed even when no text is wanted, because report() tests feedback only later.
  printEdgeVector(closing, transition);
  report(state, process, closing.str());
}

void SimuError::reportHybridGuardWithoutUrgentChannel(ConcreteState& state, int64_t process) {
  report(state, process, "\nhas a general hybrid guard enabled without urgent channel.");
}

void SimuError::reportTimeLock(ConcreteState& state, int64_t process) {
  report(state, process, "\nis time-locked.\n");
}

void SimuError::reportInputNondeterminism(ConcreteState& state, int64_t process) {
  report(state, process, "\nviolates input determinism.");
}
