/*
 * Holds the setters of a location, the bit arrays for its urgent channels, and the table that owns
 * the locations and numbers them. The table is used in a fixed order: `reserve` first, then the
 * static locations, then the dynamic ones. Static locations are stored by value, so `add` and
 * `reserve` throw rather than let the array move and leave callers with dangling pointers.
 */
#include "model/location.h"

#include <utility>

#include "model/exceptions.h"

namespace {

// `bit` counts from 0 and must lie within the size given to `reset`, as nothing checks it here.
// Bit 32, for channel 33, is the lowest bit of word 1.
void setBit(std::vector<uint32_t>& words, uint32_t bit) { words[bit / 32] |= 1u << (bit % 32); }

}  // namespace

void ChannelSignature::reset(uint64_t channelCount) {
  // Rounds up to whole words: 32 channels need one word, 33 need two and 0 need none.
  receiving.assign((channelCount + 31) / 32, 0);
  sending.assign((channelCount + 31) / 32, 0);
}

void ChannelSignature::addReceive(uint32_t bit) { setBit(receiving, bit); }

void ChannelSignature::addSend(uint32_t bit) { setBit(sending, bit); }

Location::Location(int32_t locationId, int32_t ownerProcess, int32_t locationNumber,
                   std::string locationName, bool markedCommitted, bool markedUrgent)
    : id(locationId),
      number(locationNumber),
      committed(markedCommitted),
      urgent(markedUrgent),
      name(std::move(locationName)),
      processIndex(ownerProcess) {}

Location::~Location() = default;

void Location::setInvariant(ObjectRef<Expression> expression, std::string text) {
  invariant = std::move(expression);
  invariantText = std::move(text);
}

void Location::setExponentialRate(ObjectRef<Expression> expression, std::string text) {
  exitRate = std::move(expression);
  exitRateText = std::move(text);
}

void Location::setExtraExpression(ObjectRef<Expression> expression) {
  extraExpression = std::move(expression);
}

void Location::addClockRate(ObjectRef<Expression> clock, ObjectRef<Expression> rate,
                            bool variable) {
  clockRates.push_back({std::move(clock), std::move(rate), variable});
}

void Location::addUrgentEdge(ObjectRef<Edge> edge) { urgentEdges.push_back(std::move(edge)); }

void Location::addUrgentBroadcastEdge(ObjectRef<Edge> edge) {
  urgentBroadcastEdges.push_back(std::move(edge));
}

void Location::accept(ModelVisitor& visitor) { visitor.visitLocation(*this); }

LocationTable::~LocationTable() { clear(); }

void LocationTable::clear() {
  // Clearing a vector keeps its capacity, so static locations can be added again without a new
  // `reserve`.
  dynamicLocations.clear();
  staticLocations.clear();
  committedCount = 0;
  committedOrUrgentCount = 0;
}

void LocationTable::reserve(uint64_t n) {
  if (n > kMaxLocations) {
    throw RuntimeError("Cannot handle systems with more than 16777216 locations");
  }
  // The compiler reserves once, before it adds the first location.
  if (!staticLocations.empty() && n > staticLocations.capacity()) {
    throw Bug("Location table: cannot grow after locations were added");
  }
  staticLocations.reserve(n);
  // Room for the pointers saves reallocations and is no limit: each dynamic location has its own
  // allocation, so its address survives when this vector grows.
  dynamicLocations.reserve(10 * n);
}

Location* LocationTable::add(int32_t processIndex, int32_t number, const std::string& name,
                             bool committed, bool urgent, bool dynamic) {
  // The compiler reserved a place for every location of every process of the system line.
  if (!dynamic && staticLocations.size() == staticLocations.capacity()) {
    throw Bug("Location table: more static locations than reserved");
  }
  // Counted after the check above, so a rejected location leaves the counts alone. One that is
  // both committed and urgent adds 1 to each count.
  if (committed) ++committedCount;
  if (committed || urgent) ++committedOrUrgentCount;
  if (dynamic) {
    // Ids stay unique, and match `at`, if no static location follows a dynamic one: after two
    // static and one dynamic location the ids are 0, 1 and 2, and another static one would get 2
    // again.
    const auto id = static_cast<int32_t>(staticLocations.size() + dynamicLocations.size());
    dynamicLocations.push_back(
        std::make_unique<Location>(id, processIndex, number, name, committed, urgent));
    return dynamicLocations.back().get();
  }
  const auto id = static_cast<int32_t>(staticLocations.size());
  return &staticLocations.emplace_back(id, processIndex, number, name, committed, urgent);
}

Location& LocationTable::at(uint64_t i) {
  // `i` must be below size() + dynamicSize(); neither index is checked. With two static locations,
  // 2 is the first dynamic one.
  return i < staticLocations.size() ? staticLocations[i] : *dynamicLocations[i - size()];
}

const Location& LocationTable::at(uint64_t i) const {
  return i < staticLocations.size() ? staticLocations[i] : *dynamicLocations[i - size()];
}
