#pragma once
// Location: one location of one runtime process, and the System's table that holds them all.
//
// Locations are not shared objects: the static ones (those of the compiled processes) live by
// value in one contiguous array reserved before the first is added, so their addresses never
// change and a pointer difference against the first one is a table id; locations of dynamically
// created processes are held one by one. Everything else (state location vectors, edges, processes)
// refers to a location by a plain pointer or by its `id`.
//
// The compiler fills flags, invariant, exit rate, clock rates and the extra expression;
// `Process::analyse` fills the urgent-synchronisation data, the loop-entry mark and the
// extrapolation bounds.
//
//   LocationTable table;
//   table.reserve(2);
//   Location* idle = table.add(0, 0, "idle", false, false, false);   // id 0
//   idle->setInvariant(xAtMost5, "x <= 5");
//   table.add(1, 0, "q", false, false, true)->getId();               // 2: after the static ones

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/edge.h"
#include "model/expression.h"
#include "model/extrapolation_info.h"

// The urgent channels on which the outgoing edges of a location receive or send. Channel id c is
// bit (c - 1) mod 32 of word (c - 1) / 32; both arrays have the same length.
struct ChannelSignature {
  // Both arrays become (channelCount + 31) / 32 zero words.
  void reset(uint64_t channelCount);
  void addReceive(uint32_t bit);
  void addSend(uint32_t bit);
  // This location can receive what the other sends, or send what the other receives. Inline, as
  // the two are asked for pairs of processes in every state.
  bool complementary(const ChannelSignature& other) const {
    for (size_t w = 0; w < receiving.size() && w < other.sending.size(); ++w) {
      if ((receiving[w] & other.sending[w]) != 0) return true;
    }
    for (size_t w = 0; w < sending.size() && w < other.receiving.size(); ++w) {
      if ((sending[w] & other.receiving[w]) != 0) return true;
    }
    return false;
  }
  bool nonEmpty() const {
    for (uint32_t word : receiving) {
      if (word != 0) return true;
    }
    for (uint32_t word : sending) {
      if (word != 0) return true;
    }
    return false;
  }

  std::vector<uint32_t> receiving;
  std::vector<uint32_t> sending;
};

// The rate of one clock while a process stays in a location.
struct ClockRate {
  ObjectRef<Expression> clock;  // evaluates to a clock index
  ObjectRef<Expression> rate;   // a floating-point value
  // The rate is a floating-point expression that is not constant.
  bool variable;
};

class Location : public ModelElement {
 public:
  Location(int32_t locationId, int32_t ownerProcess, int32_t locationNumber,
           std::string locationName, bool markedCommitted, bool markedUrgent);
  Location(Location&&) = default;
  ~Location() override;

  void setInvariant(ObjectRef<Expression> expression, std::string text);
  void setExponentialRate(ObjectRef<Expression> expression, std::string text);
  void setExtraExpression(ObjectRef<Expression> expression);
  void addClockRate(ObjectRef<Expression> clock, ObjectRef<Expression> rate, bool variable);
  void setLoopEntry(bool flag) { loopEntry = flag; }
  void addUrgentEdge(ObjectRef<Edge> edge);
  void addUrgentBroadcastEdge(ObjectRef<Edge> edge);

  void accept(ModelVisitor& visitor) override;

  int32_t getId() const { return id; }
  int32_t getNumber() const { return number; }
  int32_t getProcessIndex() const { return processIndex; }
  const std::string& getName() const { return name; }
  bool isCommitted() const { return committed; }
  bool isUrgent() const { return urgent; }
  bool isLoopEntry() const { return loopEntry; }
  // Null when the location has none.
  const ObjectRef<Expression>& getInvariant() const { return invariant; }
  const ObjectRef<Expression>& getExitRate() const { return exitRate; }
  const ObjectRef<Expression>& getExtraExpression() const { return extraExpression; }
  const std::string& getInvariantText() const { return invariantText; }
  const std::string& getExitRateText() const { return exitRateText; }
  const std::vector<ClockRate>& getClockRates() const { return clockRates; }
  const std::vector<ObjectRef<Edge>>& getUrgentEdges() const { return urgentEdges; }
  const std::vector<ObjectRef<Edge>>& getUrgentBroadcastEdges() const {
    return urgentBroadcastEdges;
  }

  // Filled by `Process::analyse`; read by the urgent-synchronisation test of the states.
  ChannelSignature urgentSignature;
  // Bounds that matter from this location on; filled by `Process::analyse`.
  ExtrapolationInfo extrapolation;

  // Written directly: by the compiler (an outgoing edge has a floating-point guard), the
  // distance-guided search and the simulation statistics.
  bool floatingGuard = false;
  int32_t distance = -1;
  bool distanceMark = false;
  uint64_t entries = 0;
  double timeSpent = 0.0;

 private:
  int32_t id;
  int32_t number;
  bool committed;
  bool urgent;
  bool loopEntry = false;
  std::string name;
  std::vector<ObjectRef<Edge>> urgentEdges;
  std::vector<ObjectRef<Edge>> urgentBroadcastEdges;
  ObjectRef<Expression> extraExpression;
  std::vector<ClockRate> clockRates;
  ObjectRef<Expression> invariant;
  ObjectRef<Expression> exitRate;
  std::string invariantText;
  std::string exitRateText;
  int32_t processIndex;
};

class LocationTable {
 public:
  static constexpr uint64_t kMaxLocations = 16777216;

  LocationTable() = default;
  LocationTable(const LocationTable&) = delete;
  LocationTable& operator=(const LocationTable&) = delete;
  ~LocationTable();
  // Destroys every location, the dynamic ones first.
  void clear();

  // Makes room for n static locations (and 10 n dynamic pointers). Throws RuntimeError above
  // kMaxLocations and Bug when growing would move locations already added; nothing changes then.
  void reserve(uint64_t n);
  // A static location gets the next static id; a dynamic one the number of static locations plus
  // the number of dynamic ones before it. Throws Bug when a static location does not fit in the
  // reserved room, since moving the others would invalidate the pointers held to them.
  Location* add(int32_t processIndex, int32_t number, const std::string& name, bool committed,
                bool urgent, bool dynamic);
  // Number of static locations.
  uint64_t size() const { return staticLocations.size(); }
  uint64_t dynamicSize() const { return dynamicLocations.size(); }
  // Static location i below size(), dynamic location i - size() otherwise.
  Location& at(uint64_t i);
  const Location& at(uint64_t i) const;
  // Some location added, static or dynamic, is committed (committed or urgent). The states of a
  // System only ever hold its own locations, so without one the state questions about committed
  // and urgent locations are answered without looking at the locations.
  bool anyCommitted() const { return committedCount != 0; }
  bool anyCommittedOrUrgent() const { return committedOrUrgentCount != 0; }

 private:
  std::vector<Location> staticLocations;
  std::vector<std::unique_ptr<Location>> dynamicLocations;
  uint64_t committedCount = 0;
  uint64_t committedOrUrgentCount = 0;
};
