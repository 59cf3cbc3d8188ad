/*
 * Tests each incoming successor against the search path before pushing it, so a state is never
 * compared with itself. Candidates come from a hash lookup, pass cheap comparisons, and are
 * settled by walking the cycle's zones backwards until one needs no narrowing or one empties. The
 * vector owns the entries while the hash index holds raw pointers to them, so pushing and popping
 * must keep the two in step.
 */
#include "checker/dfs_stack.h"

#include <algorithm>

#include "base/hash.h"
#include "checker/liveness_stages.h"
#include "model/symbolic_state.h"
#include "model/transition.h"
#include "pipeline/property_keys.h"

DFSStack::~DFSStack() {
  popAll(false);
  releaseLoopClosers();
}

void DFSStack::setProperty(const char* key, const void* value) {
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = ObjectRef<System>(*givenSystem);
  }
}

// The location hash seeds the integer hash, so both parts count. The zone stays out, so states
// differing only in their clocks share a bucket, as findLoop needs.
uint32_t DFSStack::hashDiscrete(const SymbolicState& state) {
  const uint64_t locations =
      hashBytes(state.locationVector(), sizeof(Location*) * state.getProcessCount(), 0);
  const IntVector& integers = state.integerVector();
  return static_cast<uint32_t>(hashBytes(integers.cells, sizeof(int32_t) * integers.count,
                                         static_cast<uint32_t>(locations)));
}

bool DFSStack::put(Successor* item) {
  OwnedState state(item->state);
  const uint32_t hash = hashDiscrete(*state);
  if (const Entry* earlier = findLoop(hash, *item)) {
    // The trace numbers are read before the state is moved away, and the closer is stored before
    // the pair goes out, so isLoopCloser already holds for it during that call.
    std::pair<int, int> loop{earlier->state->traceNumber, state->traceNumber};
    closers.push_back(std::move(state));
    next->put(&loop);
    return true;
  }
  auto entry = std::make_unique<Entry>();
  entry->hash = hash;
  entry->state = std::move(state);
  entry->transition = internEdgeVector(item->edges);
  entry->constraint = item->constraint;
  entry->depth = entries.size();
  index.insert(entry.get());
  entries.push_back(std::move(entry));
  return true;
}

bool DFSStack::isLoopCloser(const SymbolicState* state) const {
  return std::any_of(closers.begin(), closers.end(),
                     [state](const OwnedState& closer) { return closer.get() == state; });
}

void DFSStack::pop(bool finished) {
  std::unique_ptr<Entry> top = std::move(entries.back());
  entries.pop_back();
  // Must come before `top` goes out of scope, or the index would keep a dangling pointer.
  index.remove(top.get());
  if (finished) passed->add(top->state.get());
}

void DFSStack::popAll(bool finished) {
  while (!entries.empty()) pop(finished);
}

const DFSStack::Entry* DFSStack::findLoop(uint32_t hash, const Successor& item) {
  const SymbolicState& state = *item.state;
  for (IntrusiveHashTable::Element* e = index.bucket(index.bucketOf(hash)); e != nullptr;
       e = e->next) {
    if (e->hash != hash) continue;
    const auto* entry = static_cast<const Entry*>(e);
    if (!state.equalDiscrete(*entry->state)) continue;
    if (!state.zone.intersects(entry->state->zone)) continue;
    if (closesLoopThrough(*entry, item)) return entry;
  }
  return nullptr;
}

bool DFSStack::closesLoopThrough(const Entry& earlier, const Successor& item) const {
  std::vector<PathStep> steps;
  steps.reserve(entries.size() - earlier.depth);
  // The transition into `earlier` lies outside the cycle, so it is skipped: with `earlier` at
  // depth 2 of 5 entries, the steps are entries 3 and 4, then the item.
  for (uint64_t i = earlier.depth + 1; i < entries.size(); ++i) {
    const Entry& step = *entries[i];
    steps.push_back(PathStep{step.state.get(), step.transition, step.constraint.get()});
  }
  steps.push_back(PathStep{item.state, item.edges, item.constraint.get()});
  return closesLoop(*earlier.state, steps);
}

namespace {

// One step of the path walked backwards, with the zone the refinement narrows.
struct Record {
  Transition transition;
  Expression* constraint;
  SymbolicState* state;
  dbm::fed_t zone;
};

// Valuations of `record`'s zone stepped back (past, then over its transition) into `source`.
dbm::fed_t stepBack(const Record& record, SymbolicState& source) {
  dbm::fed_t zone = record.zone;
  pastIn(*record.state, zone);
  source.getSystem()->recordInvariants(source, record.transition, zone, record.constraint, -1,
                                       nullptr);
  return zone;
}

}  // namespace

bool closesLoop(const SymbolicState& earlier, const std::vector<PathStep>& steps) {
  const PathStep& last = steps.back();
  if (earlier.zone.isSubsetOf(last.state->zone)) return true;
  dbm::fed_t common = last.state->zone;
  common.intersectFed(earlier.zone);
  if (common.isEmpty()) return false;

  // Newest first: steps A, B, C give records C, B, A, each zone derived from the record before it.
  std::vector<Record> records;
  records.reserve(steps.size());
  records.push_back(Record{last.transition, last.constraint, last.state, common});
  for (uint64_t i = steps.size() - 1; i-- > 0;) {
    const PathStep& step = steps[i];
    dbm::fed_t zone = stepBack(records.back(), *step.state);
    zone.intersectFed(step.state->zone);
    records.push_back(Record{step.transition, step.constraint, step.state, zone});
  }

  // Record 0 is checked against the oldest record, which closes the cycle. With three records,
  // (target, from) runs (0,2), (1,0), (2,1), (0,2). One zone that needs no narrowing ends the
  // loop, since the others already agree with the zones they lead to.
  uint64_t target = 0;
  uint64_t from = records.size() - 1;
  for (;;) {
    Record& head = records[target];
    const dbm::fed_t reachable = stepBack(records[from], *head.state);
    if (head.zone.isSubsetOf(reachable)) return true;
    head.zone.intersectFed(reachable);
    if (head.zone.isEmpty()) return false;
    from = target;
    target = target + 1 == records.size() ? 0 : target + 1;
  }
}
