#include "server/concrete_transitions.h"

#include <cfloat>
#include <iomanip>
#include <vector>

#include "model/concrete_state.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "server/protocol_error.h"
#include "zones/valuation.h"

namespace {

// One delay window: the least and the greatest delay with their strictness.
struct DelayWindow {
  double lower = 0;
  double upper = 0;
  bool lowerStrict = false;
  bool upperStrict = false;
};

// The concrete clock values as a point of the zone's dimension.
const double* pointOf(const ConcreteState& concrete, const dbm::fed_t& zone) {
  if (concrete.clockVector().values.size() < zone.getDimension()) {
    throw Bug("Concrete state has fewer clocks than the zone");
  }
  return concrete.clockValues();
}

bool delaysInto(const ConcreteState& concrete, const dbm::fed_t& zone, DelayWindow& window) {
  double least = 0;
  double greatest = 0;
  return zone.getDelays(pointOf(concrete, zone), zone.getDimension(), &least, &greatest,
                        &window.lower, &window.lowerStrict, &window.upper, &window.upperStrict);
}

void writeWindow(std::ostream& out, const DelayWindow& window) {
  writeBound(out, window.lower, window.lowerStrict);
  writeBound(out, window.upper, window.upperStrict);
}

bool clockGuardsHold(Successor& item) {
  for (Edge* const* e = item.edges; *e != nullptr; ++e) {
    if (!(*e)->evaluateClockGuard(*item.state)) return false;
  }
  return true;
}

// The admissible window of the transition after the successor stage accepted it: the delays
// from the concrete clock values into the part of the guard zone (`source`) whose successor
// satisfies the target invariants.
void writeAdmissibleWindow(std::ostream& out, const ConcreteState& concrete, Successor& item,
                           SymbolicState& source, bool accepted) {
  DelayWindow window;
  bool found = false;
  if (accepted) {
    dbm::fed_t& zone = item.state->zone;
    source.getSystem()->recordInvariants(source, item.edges, zone, nullptr, -1, nullptr);
    zone.intersectFed(source.zone);
    found = delaysInto(concrete, zone, window);
  }
  if (found && source.canDelay(nullptr)) {
    writeWindow(out, window);
  } else if (found && window.lower == 0 && !window.lowerStrict) {
    writeWindow(out, DelayWindow{});  // no time may pass: [0, 0]
  } else {
    writeBound(out, 0, true);  // the empty window
    writeBound(out, -1, false);
  }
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

OwnedState makeSymbolicView(System& system, ConcreteState& concrete) {
  OwnedState view = system.allocateState();
  SymbolicState::copyDiscreteResetZone(concrete, *view);
  const bool holds =
      system.checkInvariants(*view, nullptr) &&
      view->zone.containsRealPoint(pointOf(concrete, view->zone), view->zone.getDimension());
  if (!holds) throw ProtocolError("$State_violates_invariant");
  return view;
}

bool PrintConcreteTransitionFilter::put(Successor* item) {
  if (item == nullptr) return true;
  OwnedState state(item->state);
  DelayWindow guardWindow;
  if (!clockGuardsHold(*item) || !delaysInto(concrete, state->zone, guardWindow)) return false;
  out << (allControllable(item->edges) ? "0 " : "1 ");
  writeWindow(out, guardWindow);

  const OwnedState source = state->clone();
  // Lent to the successor stage, which gives it back on a throw and returns it otherwise.
  SymbolicState* lent = state.release();
  const bool accepted = next->put(item);
  state.reset(lent);
  writeAdmissibleWindow(out, concrete, *item, *source, accepted);

  out << "0 " << edgeVectorSize(item->edges) - 1 << ' ';
  for (Edge* const* e = item->edges; *e != nullptr; ++e) (*e)->writeIds(out);
  out << "\n.\n ";
  return true;
}

bool SuccessorSink::put(Successor* item) {
  if (item == nullptr) return true;
  SymbolicState& state = *item->state;
  if (state.canDelay(nullptr)) state.applyClockRates();
  return state.getSystem()->checkInvariants(state, nullptr);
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
