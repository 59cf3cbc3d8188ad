// The operations of a System that need the whole network's clocks: the time clock of statistical
// runs, the clock rates of the current locations (stopwatches) and the test of all invariants.
#include "model/system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "model/discrete_state.h"
#include "model/exceptions.h"
#include "model/public_state.h"

ClockRateBits::ClockRateBits(uint64_t clocks) : data(inlineWords) {
  const uint64_t words = 2 * ((clocks + 31) / 32);
  if (words > kInlineWords) {
    heapWords.assign(words, 0);
    data = heapWords.data();
  }
}

DynamicTemplateCompiler::~DynamicTemplateCompiler() = default;

void System::removeTimeClock() {
  if (timeClock == -1) return;
  variables.pop_back();
  clockVariableIndices.pop_back();
  timeClock = -1;
}

namespace {

// The rate in the message, truncated toward zero; values no int holds (NaN included) give 0 or
// the nearest end instead of being undefined.
int truncatedRate(double rate) {
  if (std::isnan(rate)) return 0;
  if (rate >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (rate <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(rate);
}

}  // namespace

bool System::computeClockRates(PublicState& state, uint32_t* bits) {
  const uint64_t clocks = clockVariableIndices.size();
  const uint64_t words = (clocks + 31) / 32;
  uint32_t* stopped = bits;
  uint32_t* rated = bits + words;
  bool cleared = false;
  bool anyStopped = false;
  for (uint64_t p = 0; p < processes.size(); ++p) {
    Location* location = state.getLocation(static_cast<uint32_t>(p));
    if (location == nullptr) continue;
    for (const ClockRate& record : location->getClockRates()) {
      const int32_t c = record.clock->evaluate(state);
      record.rate->evaluate(state);
      const double r = state.doubleResult;
      if (!cleared) {
        for (uint64_t k = 0; k < 2 * words; ++k) bits[k] = 0;
        cleared = true;
      }
      // The clock comes from evaluating a clock expression, whose indices are checked there.
      if (c < 0 || static_cast<uint64_t>(c) >= clocks) {
        throw Bug("System::computeClockRates: clock " + std::to_string(c) +
                  " is not an ordinary clock");
      }
      const auto clock = static_cast<uint32_t>(c);
      // Names are looked up only for a message: the test runs at every delay.
      auto names = [&] {
        Variable* clockVar = clockVariable(clock);
        return std::array<std::string, 3>{processes[p]->getName(), location->getName(),
                                          clockVar != nullptr ? clockVar->getName() : ""};
      };
      if (r != 1.0 && r != 0.0) {
        const auto n = names();
        throw RuntimeException("[%s.%s:%s] Clock rate(%d) must be 0 or 1.", n[0].c_str(),
                               n[1].c_str(), n[2].c_str(), truncatedRate(r));
      }
      if (r == 0.0) {
        if (dbm_testBit(rated, clock) && !dbm_testBit(stopped, clock)) {
          const auto n = names();
          throw RuntimeException("[%s.%s] Conflicting %s'==0", n[0].c_str(), n[1].c_str(),
                                 n[2].c_str());
        }
        dbm_setBit(stopped, clock);
        dbm_setBit(rated, clock);
        anyStopped = true;
      } else {
        if (dbm_testBit(stopped, clock)) {
          const auto n = names();
          throw RuntimeException("[%s.%s] Conflicting %s'==1", n[0].c_str(), n[1].c_str(),
                                 n[2].c_str());
        }
        dbm_setBit(rated, clock);
      }
    }
  }
  return anyStopped;
}

bool System::checkInvariants(PublicState& state, const uint8_t* mask) {
  for (uint64_t p = 0; p < processes.size(); ++p) {
    if (mask != nullptr && mask[p] == 0) continue;
    Location* location = state.getLocation(static_cast<uint32_t>(p));
    if (location == nullptr || !location->getInvariant()) continue;
    if (location->getInvariant()->evaluate(state) == 0) return false;
  }
  return true;
}

bool System::checkInvariants(DiscreteState& state, const uint8_t* mask) {
  // A process beyond the state's slots has no location, as getLocation answers.
  const uint64_t slots =
      std::min<uint64_t>(processes.size(), state.getProcessCount() + state.getDynamicCount());
  Location* const* locations = state.locationVector();
  for (uint64_t p = 0; p < slots; ++p) {
    if (mask != nullptr && mask[p] == 0) continue;
    Location* location = locations[p];
    if (location == nullptr || !location->getInvariant()) continue;
    if (location->getInvariant()->evaluate(state) == 0) return false;
  }
  return true;
}
