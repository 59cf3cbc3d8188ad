/*
 * Keeps the discrete half of a model state, one Location pointer per process slot plus arrays of
 * integer, meta and double cells, and answers the queries that decide whether time may pass. Slots
 * and cells sit in realloc blocks with the ordinary part first and the dynamically added part
 * behind it, so growth at the end leaves existing indices unchanged. The System supplies the sizes
 * at construction and copying, and fitToSystem adjusts a state to the counts the System has now.
 * The queries for committed and urgent locations consult the location table before they scan
 * slots. canDelay joins such a scan with the search for an enabled urgent synchronisation, which
 * evaluates guards on this very state.
 */
#include "model/discrete_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "model/channel_table.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/process.h"
#include "model/system.h"

namespace {

// realloc to `count` elements; the new elements after `oldCount` are zeroed. Null on failure (the
// old block stays valid). A zero count keeps a one-element block so that null means failure only.
template <typename T>
T* growCells(T* cells, uint64_t oldCount, uint64_t count) {
  // With a null `cells`, realloc allocates afresh, so first allocations take this path too. Blocks
  // may move bytewise, hence T must be trivially copyable.
  void* grown = std::realloc(cells, (count == 0 ? 1 : count) * sizeof(T));
  if (grown == nullptr) return nullptr;
  T* result = static_cast<T*>(grown);
  // Growing int32_t cells from 3 to 5 clears the 8 bytes from offset 12 on. Shrinking clears
  // nothing. For the location array the zeroed slots read as null, which the queries treat as "no
  // location".
  if (count > oldCount) std::memset(result + oldCount, 0, (count - oldCount) * sizeof(T));
  return result;
}

// Discards the old contents and leaves ordinary + added zeroed cells. `cells` must already be null
// or an owned block, because release() hands it to free.
template <typename Vector>
void initCells(Vector& v, uint32_t ordinary, uint32_t added) {
  v.release();
  v.count = ordinary;
  v.extra = added;
  v.cells = growCells<std::remove_pointer_t<decltype(v.cells)>>(nullptr, 0, v.size());
  if (v.cells == nullptr) throw std::bad_alloc();
}

// Sizes the vector like `other` first, so the whole of `other` fits without a bounds check.
template <typename Vector>
void copyVector(Vector& v, const Vector& other) {
  initCells(v, other.count, other.extra);
  std::memcpy(v.cells, other.cells, other.size() * sizeof(*v.cells));
}

// Copies values while keeping the larger dynamic part. A vector of 4 + 1 cells assigned from 4 + 3
// grows from 5 to 7 cells and takes 7 values; one of 4 + 3 assigned from 4 + 1 takes 5 values and
// its last two cells keep what they held.
template <typename Vector>
void assignVector(Vector& v, const Vector& other) {
  if (v.extra < other.extra) {
    // Widening to 64 bits before adding keeps the sum of the two 32-bit counts from wrapping.
    auto* grown = growCells(v.cells, v.size(), uint64_t{v.count} + other.extra);
    if (grown == nullptr) throw std::bad_alloc();
    // `cells` is replaced only once realloc has succeeded; on failure the old block is still owned
    // and the counts still describe it.
    v.cells = grown;
    v.extra = other.extra;
  }
  // Both belong to one System, so the ordinary counts agree; never copy past either vector.
  const uint64_t n = std::min<uint64_t>(v.size(), uint64_t{other.count} + other.extra);
  std::memcpy(v.cells, other.cells, n * sizeof(*v.cells));
}

// Appends n zeroed cells to the dynamic part; the ordinary count stays. Unlike initCells and
// assignVector it reports failed allocation by returning false, with the vector unchanged.
template <typename Vector>
bool growVector(Vector& v, uint32_t n) {
  if (n == 0) return true;
  auto* grown = growCells(v.cells, v.size(), uint64_t{v.size()} + n);
  if (grown == nullptr) return false;
  v.cells = grown;
  v.extra += n;
  return true;
}

}  // namespace

// --- IntVector and DoubleVector ------------------------------------------------------------------

IntVector::IntVector(const IntVector& other) { copyVector(*this, other); }
void IntVector::init(uint32_t ordinary, uint32_t added) { initCells(*this, ordinary, added); }
void IntVector::assign(const IntVector& other) { assignVector(*this, other); }
// A prefix comparison, so it is not symmetric: 3 cells can equal the first 3 of a vector of 5,
// while the 5 never equal the 3. Cells that `other` has beyond this size are ignored.
bool IntVector::equals(const IntVector& other) const {
  if (other.size() < size()) return false;
  return size() == 0 || std::memcmp(cells, other.cells, size() * sizeof(int32_t)) == 0;
}
bool IntVector::growSecond(uint32_t n) { return growVector(*this, n); }
// Nulling the pointer makes a second release harmless. The counts are left alone, so init must run
// before cells are read again.
void IntVector::release() {
  std::free(cells);
  cells = nullptr;
}

DoubleVector::DoubleVector(const DoubleVector& other) { copyVector(*this, other); }
void DoubleVector::init(uint32_t ordinary, uint32_t added) { initCells(*this, ordinary, added); }
void DoubleVector::assign(const DoubleVector& other) { assignVector(*this, other); }
// The same prefix rule as for integers, but compared by value instead of by bytes: 0.0 equals
// -0.0, and a NaN cell makes the vectors differ, even from themselves.
bool DoubleVector::equals(const DoubleVector& other) const {
  if (other.size() < size()) return false;
  for (uint32_t k = 0; k < size(); ++k) {
    if (!(cells[k] == other.cells[k])) return false;
  }
  return true;
}
bool DoubleVector::growSecond(uint32_t n) { return growVector(*this, n); }
void DoubleVector::release() {
  std::free(cells);
  cells = nullptr;
}

// --- Construction --------------------------------------------------------------------------------

DiscreteState::DiscreteState(System& owner)
    : system(&owner),
      processCount(owner.getProcesses().size()),
      dynamicCount(owner.getDynamicProcesses().size()) {
  // Ordinary processes take slots 0 to processCount - 1 and dynamic ones follow. Each slot starts
  // as null until a location is set.
  locations = growCells<Location*>(nullptr, 0, processCount + dynamicCount);
  if (locations == nullptr) throw std::bad_alloc();
  integerValues.init(static_cast<uint32_t>(owner.getIntegerCount()),
                     static_cast<uint32_t>(owner.getDynamicIntegerCount()));
  // Meta cells have no dynamic part, so their extra count is 0 here, in the copy constructor and
  // in fitToSystem.
  metaValues.init(static_cast<uint32_t>(owner.getMetaCount()), 0);
  doubleValues.init(static_cast<uint32_t>(owner.getDoubleCount()),
                    static_cast<uint32_t>(owner.getDynamicDoubleCount()));
}

DiscreteState::DiscreteState(const DiscreteState& other)
    : PublicState(other),
      system(other.system),
      processCount(other.processCount),
      dynamicCount(other.dynamicCount) {
  const uint64_t slots = processCount + dynamicCount;
  locations = growCells<Location*>(nullptr, 0, slots);
  if (locations == nullptr) throw std::bad_alloc();
  if (slots != 0) std::memcpy(locations, other.locations, slots * sizeof(Location*));
  // Sized by the System's present counts instead of those of `other`, since the two may differ
  // when processes have been added in between. The assign calls below then copy the common part
  // and grow the dynamic part if `other` has more.
  integerValues.init(static_cast<uint32_t>(system->getIntegerCount()),
                     static_cast<uint32_t>(system->getDynamicIntegerCount()));
  metaValues.init(static_cast<uint32_t>(system->getMetaCount()), 0);
  doubleValues.init(static_cast<uint32_t>(system->getDoubleCount()),
                    static_cast<uint32_t>(system->getDynamicDoubleCount()));
  integerValues.assign(other.integerValues);
  doubleValues.assign(other.doubleValues);
  metaValues.assign(other.metaValues);
}

// Frees the array of pointers, not the Locations, which copies of a state share.
DiscreteState::~DiscreteState() { std::free(locations); }

void DiscreteState::copyDiscreteFrom(const DiscreteState& other) {
  // Copies the ordinary slots alone; dynamic slots of this state keep their locations.
  const uint64_t n = std::min(processCount, other.processCount);
  if (n != 0) std::memcpy(locations, other.locations, n * sizeof(Location*));
  integerValues.assign(other.integerValues);
  metaValues.assign(other.metaValues);
  // Most models have no floating-point cells: nothing to copy.
  if (other.doubleValues.size() != 0) doubleValues.assign(other.doubleValues);
}

// Resizes to the System's counts. Locations survive at their old indices, but a cell vector that
// does not fit is initialised anew, so its values are lost and read 0.
void DiscreteState::fitToSystem() {
  const uint64_t ordinary = system->getProcesses().size();
  const uint64_t dynamic = system->getDynamicProcesses().size();
  if (ordinary != processCount || dynamic != dynamicCount) {
    Location** grown = growCells(locations, processCount + dynamicCount, ordinary + dynamic);
    if (grown == nullptr) throw std::bad_alloc();
    locations = grown;
    processCount = ordinary;
    dynamicCount = dynamic;
  }
  const auto integerCount = static_cast<uint32_t>(system->getIntegerCount());
  const auto dynamicIntegers = static_cast<uint32_t>(system->getDynamicIntegerCount());
  // The ordinary count must match exactly because it fixes where the dynamic cells begin, whereas
  // a surplus of dynamic cells is tolerated. With 4 + 3 cells, a System asking for 4 + 2 changes
  // nothing, and one asking for 5 + 2 causes a fresh vector.
  if (integerValues.count != integerCount || integerValues.extra < dynamicIntegers) {
    integerValues.init(integerCount, dynamicIntegers);
  }
  const auto metaCount = static_cast<uint32_t>(system->getMetaCount());
  if (metaValues.count != metaCount) metaValues.init(metaCount, 0);
  const auto doubleCount = static_cast<uint32_t>(system->getDoubleCount());
  const auto dynamicDoubles = static_cast<uint32_t>(system->getDynamicDoubleCount());
  if (doubleValues.count != doubleCount || doubleValues.extra < dynamicDoubles) {
    doubleValues.init(doubleCount, dynamicDoubles);
  }
}

// --- Accessors and printing ----------------------------------------------------------------------

Location* DiscreteState::getLocation(uint32_t process) {
  // An index past the slots yields null here, while setLocation throws Bug for it.
  return process < processCount + dynamicCount ? locations[process] : nullptr;
}

void DiscreteState::setLocation(uint32_t process, Location* location) {
  if (process >= processCount + dynamicCount) {
    throw Bug("DiscreteState::setLocation: no slot for process " + std::to_string(process));
  }
  locations[process] = location;
}

void DiscreteState::print(std::ostream& out, const uint8_t* mask) {
  system->printStateLine(*this, out, mask);
}

void DiscreteState::printLocations(std::ostream& out, const uint8_t* mask) {
  system->printLocations(*this, out, mask);
}

void DiscreteState::printVariables(std::ostream& out) { system->printVariables(*this, out); }

// --- Queries -------------------------------------------------------------------------------------

bool DiscreteState::mayBeCommitted(bool urgentToo) const {
  // Answers from the location table, not from the locations this state is in: false makes a scan
  // pointless, true only means that one is needed.
  const LocationTable& table = system->getLocationTable();
  return urgentToo ? table.anyCommittedOrUrgent() : table.anyCommitted();
}

bool DiscreteState::committedOrUrgentIn(int32_t group, bool urgentToo) const {
  if (!mayBeCommitted(urgentToo)) return false;
  const std::vector<ObjectRef<Process>>& processes = system->getProcesses();
  for (uint64_t p = 0; p < processCount; ++p) {
    // A negative group selects all ordinary processes. With a group given, a slot beyond the
    // System's process list has no group to compare and is skipped.
    if (group >= 0 && (p >= processes.size() || processes[p]->getGroup() != group)) continue;
    const Location* location = locations[p];
    if (location == nullptr) continue;
    if (location->isCommitted() || (urgentToo && location->isUrgent())) return true;
  }
  return false;
}

bool DiscreteState::isCommittedOrUrgent(int32_t group) const {
  return committedOrUrgentIn(group, true);
}

bool DiscreteState::isCommitted(int32_t group) const { return committedOrUrgentIn(group, false); }

bool DiscreteState::isCommittedOrUrgentMasked(const uint8_t* mask) const {
  if (!mayBeCommitted(true)) return false;
  // The mask is read for ordinary slots alone, so dynamic slots are scanned only without one.
  const uint64_t slots = mask != nullptr ? processCount : processCount + dynamicCount;
  for (uint64_t p = 0; p < slots; ++p) {
    if (mask != nullptr && mask[p] == 0) continue;
    const Location* location = locations[p];
    if (location != nullptr && (location->isCommitted() || location->isUrgent())) return true;
  }
  return false;
}

bool DiscreteState::anyCommitted() const {
  if (!mayBeCommitted(false)) return false;
  // Covers dynamic slots as well, which isCommitted does not.
  for (uint64_t p = 0; p < processCount + dynamicCount; ++p) {
    if (locations[p] != nullptr && locations[p]->isCommitted()) return true;
  }
  return false;
}

namespace {

// Some edge of the list synchronises with value c2 = -c1 and its integer guard holds.
bool partnerFound(PublicState& state, const std::vector<ObjectRef<Edge>>& edges, int32_t c1) {
  for (const ObjectRef<Edge>& e2 : edges) {
    const int32_t c2 = e2->getSync()->evaluate(state);
    // Adding in 64 bits matters at the edge: two values of -2147483648 would wrap to 0 in 32 bits
    // and pass as a match, while here they give -4294967296.
    if (static_cast<int64_t>(c1) + c2 == 0 && e2->evaluateGuard(state)) return true;
  }
  return false;
}

// Tries each urgent edge of `a` whose guard holds against those of `b`. Both guards are evaluated
// on the same state, before either edge has changed it.
bool pairEnabled(PublicState& state, const Location& a, const Location& b) {
  for (const ObjectRef<Edge>& e1 : a.getUrgentEdges()) {
    const int32_t c1 = e1->getSync()->evaluate(state);
    if (!e1->evaluateGuard(state)) continue;
    if (partnerFound(state, b.getUrgentEdges(), c1)) return true;
  }
  return false;
}

// Some urgent channel is received on (sent on): two signatures can only be complementary when one
// sends and the other receives.
[[gnu::always_inline]] inline bool anyBit(const std::vector<uint32_t>& words) {
  for (uint32_t word : words) {
    if (word != 0) return true;
  }
  return false;
}

}  // namespace

// Candidates are the selected processes before `a` whose location can send or receive on an
// urgent binary channel; they are collected once (up to kCandidates of them, then found again by a
// scan), with the ends their location can take, so that only pairs of a sender and a receiver are
// compared. Pairs and edges are tried in the same order either way.
bool DiscreteState::urgentSyncAmong(int32_t group, const uint8_t* mask) {
  if (urgentChannelCount() == 0) return false;
  const std::vector<ObjectRef<Process>>& processes = system->getProcesses();
  // A mask overrides the group. Without a mask, a negative group selects every ordinary process.
  auto selected = [&](uint64_t p) {
    if (mask != nullptr) return mask[p] != 0;
    return group < 0 || (p < processes.size() && processes[p]->getGroup() == group);
  };
  struct Candidate {
    uint32_t process;
    bool sends;
    bool receives;
  };
  auto endsMeet = [](const Candidate& b, const Candidate& a) {
    return (b.sends && a.receives) || (b.receives && a.sends);
  };
  // Tests run from cheap to costly: the ends, then the signatures, then the edges with their
  // guards. Both slots must hold a location, as they are dereferenced unchecked.
  auto pairWith = [&](const Candidate& b, const Candidate& a) {
    const Location& lb = *locations[b.process];
    const Location& la = *locations[a.process];
    return endsMeet(b, a) && lb.urgentSignature.complementary(la.urgentSignature) &&
           pairEnabled(*this, lb, la);
  };
  constexpr uint64_t kCandidates = 64;
  // Left uninitialised on the stack; entries are read only below `found`, and only while `found`
  // has not passed the capacity.
  Candidate candidates[kCandidates];
  uint64_t found = 0;
  bool anySends = false;
  bool anyReceives = false;
  for (uint64_t a = 0; a < processCount; ++a) {
    if (!selected(a)) continue;
    Location* la = locations[a];
    if (la == nullptr) continue;
    // A broadcast needs no receiver, so one enabled urgent broadcast edge settles the answer
    // without a partner.
    for (const ObjectRef<Edge>& edge : la->getUrgentBroadcastEdges()) {
      if (edge->evaluateGuard(*this)) return true;
    }
    const Candidate current{static_cast<uint32_t>(a), anyBit(la->urgentSignature.sending),
                            anyBit(la->urgentSignature.receiving)};
    if (!current.sends && !current.receives) continue;
    // Skips the pairing until an earlier process offers the opposite end; a run of senders alone
    // costs no comparisons.
    if ((current.sends && anyReceives) || (current.receives && anySends)) {
      // `found` also counts candidates that were not stored. At 64 the array still holds them all;
      // at 65 one is missing, so the earlier slots are scanned again.
      if (found <= kCandidates) {
        for (uint64_t k = 0; k < found; ++k) {
          if (pairWith(candidates[k], current)) return true;
        }
      } else {
        for (uint64_t b = 0; b < a; ++b) {
          if (!selected(b) || locations[b] == nullptr) continue;
          const ChannelSignature& signature = locations[b]->urgentSignature;
          const Candidate earlier{static_cast<uint32_t>(b), anyBit(signature.sending),
                                  anyBit(signature.receiving)};
          if (pairWith(earlier, current)) return true;
        }
      }
    }
    // Recording comes after pairing, so a process whose location can both send and receive is not
    // matched with itself.
    if (found < kCandidates) candidates[found] = current;
    ++found;
    anySends = anySends || current.sends;
    anyReceives = anyReceives || current.receives;
  }
  return false;
}

bool DiscreteState::hasUrgentSync(int32_t group, const uint8_t* mask) {
  return urgentSyncAmong(mask != nullptr ? -1 : group, mask);
}

bool DiscreteState::hasUrgentSyncMasked(const uint8_t* mask) { return urgentSyncAmong(-1, mask); }

bool DiscreteState::canDelay(const uint8_t* mask) {
  // When the table knows no committed or urgent location the loop runs zero times, and the urgent
  // synchronisations alone decide.
  const uint64_t slots = mayBeCommitted(true) ? processCount : 0;
  for (uint64_t p = 0; p < slots; ++p) {
    if (mask != nullptr && mask[p] == 0) continue;
    const Location* location = locations[p];
    if (location != nullptr && (location->isCommitted() || location->isUrgent())) return false;
  }
  return !hasUrgentSyncMasked(mask);
}

// `transition` is an array of edges ended by null; a null or empty one gives false. The test uses
// the location this state now holds for each edge's process, not the ends of the edge. Edges
// without a process, slot or location are passed over, so if that applies to all of them the
// result is true.
bool DiscreteState::noneAtLoopEntry(const Edge* const* transition) const {
  if (transition == nullptr || transition[0] == nullptr) return false;
  for (const Edge* const* e = transition; *e != nullptr; ++e) {
    const Process* process = (*e)->getProcess();
    if (process == nullptr) continue;
    const auto number = static_cast<uint64_t>(process->getNumber());
    if (number >= processCount + dynamicCount) continue;
    const Location* location = locations[number];
    if (location != nullptr && location->isLoopEntry()) return false;
  }
  return true;
}

// Compares ordinary locations by pointer and then the integer cells under the prefix rule of
// equals; dynamic slots, meta cells and double cells take no part. `other` needs at least as many
// slots as this state has ordinary processes.
bool DiscreteState::equalDiscrete(const DiscreteState& other) const {
  for (uint64_t p = 0; p < processCount; ++p) {
    if (locations[p] != other.locations[p]) return false;
  }
  return integerValues.equals(other.integerValues);
}

// --- Changes -------------------------------------------------------------------------------------

void DiscreteState::countEntries() {
  // The counters live in the shared Location objects, not in the state: two processes in one
  // location add 2 to it, and calling this again for the same state counts again.
  const uint64_t n = std::min<uint64_t>(processCount, system->getProcesses().size());
  for (uint64_t p = 0; p < n; ++p) {
    if (locations[p] != nullptr) ++locations[p]->entries;
  }
}

// Appends n null slots for dynamic processes. Failure throws Bug instead of returning false, and
// the old array stays in place.
bool DiscreteState::growLocations(uint64_t n) {
  if (n == 0) return true;
  const uint64_t slots = processCount + dynamicCount;
  Location** grown = growCells(locations, slots, slots + n);
  if (grown == nullptr) throw Bug("Unable to reallocate Location Vector");
  locations = grown;
  dynamicCount += n;
  return true;
}
