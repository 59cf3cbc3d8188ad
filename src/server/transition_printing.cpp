#include "server/transition_printing.h"

#include "model/symbolic_state.h"
#include "model/system.h"
#include "server/symbolic_wire.h"

SourceFilter::SourceFilter(System& system, std::ostream& output, int32_t zoneFormat)
    : recorded(system.allocateState()), out(output), format(zoneFormat) {
  recorded->zone.setEmpty();
}

bool SourceFilter::put(Successor* item) {
  if (item == nullptr) return next->put(nullptr);
  const OwnedState incoming(item->state);
  const OwnedState copy = incoming->cloneDiscrete();
  // Held while walked: the stages downstream replace the zones of the states they receive.
  const dbm::fed_t zone = incoming->zone;
  bool accepted = false;
  for (const dbm::MemberNode* m = zone.first(); m != nullptr; m = m->next) {
    copy->zone = dbm::fed_t(m->dbm);
    item->state = copy->clone().release();
    recorded->zone.setEmpty();
    accepted = next->put(item) || accepted;
  }
  return accepted;
}

bool DroppedTransitionFilter::put(Successor* item) {
  if (item == nullptr) return next->put(nullptr);
  // The item's state belongs downstream from here; the transition stays the item's.
  Edge* const* edges = item->edges;
  System& system = *item->state->getSystem();
  const bool accepted = next->put(item);
  // The system-wide values the transition's updates changed are no part of the source: the
  // guards and updates of the next transition read them as the source has them.
  system.restartSystemValues();
  if (accepted) return true;
  const SymbolicState& recorded = *source.recordedSource();
  if (!recorded.zone.isEmpty()) {
    std::ostream& out = source.output();
    out << "2\n";
    writeSymbolicState(out, recorded, source.zoneFormat());
    writeTransitionLine(out, edges);
  }
  return false;
}

bool PrintTransitionSink::put(Successor* item) {
  if (item == nullptr) return true;
  const OwnedState state(item->state);
  std::ostream& out = source.output();
  const dbm::fed_t zone = state->zone;
  for (const dbm::MemberNode* m = zone.first(); m != nullptr; m = m->next) {
    state->zone = dbm::fed_t(m->dbm);
    out << "0\n";
    writeSymbolicState(out, *source.recordedSource(), source.zoneFormat());
    writeTransitionLine(out, item->edges);
    writeSymbolicState(out, *state, source.zoneFormat());
  }
  return true;
}
