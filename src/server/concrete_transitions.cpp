#include "server/concrete_transitions.h"

#include <cfloat>
#include <iomanip>
#include <optional>
#include <vector>

#include "model/concrete_state.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "zones/valuation.h"

namespace {

// The concrete clock values as a point of the zone's dimension.
const double* pointOf(const ConcreteState& concrete, const dbm::fed_t& zone) {
  if (concrete.clockVector().values.size() < zone.getDimension()) {
    throw Bug("Concrete state has fewer clocks than the zone");
  }
  return concrete.clockValues();
}

void writeWindow(std::ostream& out, const DelayWindow& window) {
  writeBound(out, window.lower, window.lowerStrict);
  writeBound(out, window.upper, window.upperStrict);
}

struct GanttEntry {
  int32_t row;
  int32_t value;
  DelayWindow window;
};

// The entries of one mapping when time can pass: one per member zone of the condition that the
// clock values enter and stay in for a while.
void collectDelayedEntries(const GanttChart& chart, const GanttMapping& mapping,
                           SymbolicState& start, const ConcreteState& concrete,
                           const uint32_t* stopped, std::vector<GanttEntry>& entries) {
  const OwnedState clone = start.clone();
  if (mapping.condition->evaluate(*clone) != 0 && !clone->zone.isEmpty()) {
    const uint32_t n = clone->zone.getDimension();
    const double* point = pointOf(concrete, clone->zone);
    for (const dbm::MemberNode* m = clone->zone.first(); m != nullptr; m = m->next) {
      GanttEntry entry{chart.number, 0, {}};
      double delay = 0;
      if (!dbm_getMinDelay(m->dbm, point, n, &delay, &entry.window.lower, &entry.window.lowerStrict,
                           stopped) ||
          !dbm_getMaxDelay(m->dbm, point, n, &delay, &entry.window.upper, &entry.window.upperStrict,
                           stopped)) {
        continue;
      }
      entry.value = mapping.value->evaluate(*clone);
      entries.push_back(entry);
    }
  }
}

}  // namespace

void writeBound(std::ostream& out, double value, bool strict) {
  out << std::fixed << std::setprecision(6);
  if (value == DBL_MIN) {
    out << "-inf 1 ";
  } else if (value >= DBL_MAX) {
    out << "inf 1 ";
  } else {
    out << value << ' ' << (strict ? 1 : 0) << ' ';
  }
}

void writeTransitionLines(std::ostream& out, const std::vector<TransitionWindow>& windows,
                          bool canDelay) {
  for (const TransitionWindow& window : windows) {
    out << (allControllable(window.edges) ? "0 " : "1 ");
    writeWindow(out, window.guard);
    const std::optional<DelayWindow>& admissible = window.admissible;
    if (admissible && canDelay) {
      writeWindow(out, *admissible);
    } else if (admissible && admissible->lower == 0 && !admissible->lowerStrict) {
      writeWindow(out, DelayWindow{});  // no time may pass: [0, 0]
    } else {
      writeBound(out, 0, true);  // the empty window
      writeBound(out, -1, false);
    }
    out << "0 " << edgeVectorSize(window.edges) - 1 << ' ';
    for (Edge* const* e = window.edges; *e != nullptr; ++e) (*e)->writeIds(out);
    out << "\n.\n ";
  }
}

void writeGanttRows(std::ostream& out, System& system, ConcreteState& concrete) {
  const OwnedState start = system.allocateState();
  SymbolicState::copyDiscreteResetZone(concrete, *start);
  ClockRateBits rates(system.clockCount());
  const bool someStopped = system.computeClockRates(concrete, rates.words());
  const uint32_t* stopped = someStopped ? rates.stopped() : nullptr;
  const bool canDelay = concrete.canDelay(nullptr);

  std::vector<GanttEntry> entries;
  for (const GanttChart& chart : system.getGanttCharts()) {
    for (const GanttMapping& mapping : chart.mappings) {
      if (canDelay) {
        collectDelayedEntries(chart, mapping, *start, concrete, stopped, entries);
      } else if (mapping.condition->evaluate(concrete) != 0) {
        entries.push_back({chart.number, mapping.value->evaluate(concrete), DelayWindow{}});
      }
    }
  }
  out << entries.size() << ' ';
  for (const GanttEntry& entry : entries) {
    out << entry.row << ' ' << entry.value << ' ';
    writeWindow(out, entry.window);
  }
  out << "\n.\n";
  out.flush();
}
