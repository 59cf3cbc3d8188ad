#pragma once
// DiscreteState: the part every state of the network shares (the owning System, the current
// location of every process and the integer, meta and floating-point cells), and the discrete
// questions the successor stages ask of a state (committed and urgent locations, enabled urgent
// synchronisations, whether time may pass).
//
// The discrete part lives in four flat arrays, allocated with realloc in mind because concrete
// simulation grows them in place when it creates processes: copying is a block copy, equality a
// word comparison, and the state stores hash the arrays directly. All states of one System have the
// same number of ordinary processes and ordinary cells; the slots and cells of dynamic processes
// (the `extra` part of a vector) may differ between states and only grow.
//
// DiscreteState is never made alone: the concrete, symbolic and polyhedral states derive from it
// and supply the clock operations of PublicState.
//
//   ConcreteState s(system);                   // counts from the System
//   s.setLocation(0, idle);
//   s.integers()[2] = 7;
//   s.canDelay(nullptr);                       // no committed/urgent location, no urgent sync
//   s.growLocations(1);                        // one null slot for a new dynamic process

#include <cstdint>
#include <iosfwd>

#include "model/public_state.h"

class Edge;

// Cells of integer (or meta) variables: `count` ordinary cells, then `extra` cells of dynamic
// processes. Owns its cells (malloc/realloc); copying copies them.
struct IntVector {
  IntVector() = default;
  IntVector(const IntVector& other);
  IntVector& operator=(const IntVector&) = delete;
  ~IntVector() { release(); }

  // Sets both counts and allocates count + extra zeroed cells (the previous cells are freed).
  void init(uint32_t ordinary, uint32_t added);
  // Copies other's count + other.extra cells; `extra` grows to other's when smaller (never
  // shrinks). Both vectors belong to states of one System, so their `count` is equal. Throws
  // std::bad_alloc when the cells cannot grow; nothing is written then.
  void assign(const IntVector& other);
  // All count + extra cells equal to the same number of other's cells.
  bool equals(const IntVector& other) const;
  // n more extra cells (zeroed); false when the cells cannot grow (they stay as they were).
  bool growSecond(uint32_t n);
  void release();
  uint32_t size() const { return count + extra; }

  uint32_t count = 0;
  uint32_t extra = 0;
  int32_t* cells = nullptr;
};

// The floating-point cells, with the rules of IntVector; equality is exact (NaN is unequal).
struct DoubleVector {
  DoubleVector() = default;
  DoubleVector(const DoubleVector& other);
  DoubleVector& operator=(const DoubleVector&) = delete;
  ~DoubleVector() { release(); }

  void init(uint32_t ordinary, uint32_t added);
  void assign(const DoubleVector& other);
  bool equals(const DoubleVector& other) const;
  bool growSecond(uint32_t n);
  void release();
  uint32_t size() const { return count + extra; }

  uint32_t count = 0;
  uint32_t extra = 0;
  double* cells = nullptr;
};

class DiscreteState : public PublicState {
 public:
  ~DiscreteState() override;
  DiscreteState& operator=(const DiscreteState&) = delete;

  // PublicState: the cells, locations and system of the state.
  int32_t* integers() override { return integerValues.cells; }
  const int32_t* integers() const override { return integerValues.cells; }
  double* doubles() override { return doubleValues.cells; }
  const double* doubles() const override { return doubleValues.cells; }
  int32_t* metas() override { return metaValues.cells; }
  // Null for a process number beyond the location vector.
  Location* getLocation(uint32_t process) override;
  System* getSystem() override { return system; }
  const System* getSystem() const { return system; }

  // Null is allowed: a removed dynamic process. Bug for a number beyond the location vector.
  void setLocation(uint32_t process, Location* location);
  Location* const* locationVector() const { return locations; }
  uint64_t getProcessCount() const { return processCount; }
  uint64_t getDynamicCount() const { return dynamicCount; }

  IntVector& integerVectorMutable() { return integerValues; }
  const IntVector& integerVector() const { return integerValues; }
  IntVector& metaVectorMutable() { return metaValues; }
  const IntVector& metaVector() const { return metaValues; }
  DoubleVector& doubleVectorMutable() { return doubleValues; }
  const DoubleVector& doubleVector() const { return doubleValues; }

  // One line with the locations and the variables (System::printStateLine). A mask is an
  // optional array of one byte per process; a zero byte leaves the process out.
  void print(std::ostream& out, const uint8_t* mask = nullptr);
  void printLocations(std::ostream& out, const uint8_t* mask = nullptr);
  void printVariables(std::ostream& out);

  // A group is a process group number; a negative group selects every ordinary process.
  bool isCommittedOrUrgent(int32_t group) const;
  bool isCommitted(int32_t group) const;
  // With a mask: a selected ordinary process; without: any slot, dynamic ones included.
  bool isCommittedOrUrgentMasked(const uint8_t* mask) const;
  // Any slot, dynamic ones included (null slots skipped), is committed.
  bool anyCommitted() const;
  // An urgent synchronisation is enabled among the selected ordinary processes (integer guards
  // only). Without a mask a group >= 0 selects the processes of that group.
  bool hasUrgentSync(int32_t group, const uint8_t* mask);
  bool hasUrgentSyncMasked(const uint8_t* mask);
  // No selected process is committed or urgent and no urgent synchronisation is enabled.
  bool canDelay(const uint8_t* mask);
  // False for a null or empty transition; otherwise no participating process is now at a loop
  // entry.
  bool noneAtLoopEntry(const Edge* const* transition) const;
  // Same ordinary locations and equal integer vectors (meta, floating-point and dynamic slots are
  // not compared).
  bool equalDiscrete(const DiscreteState& other) const;

  // One more entry for the current location of every ordinary process.
  void countEntries();
  // n more location slots, all null. Throws Bug "Unable to reallocate Location Vector" when the
  // vector cannot grow (the old one stays valid).
  bool growLocations(uint64_t n);

 protected:
  // Counts and cells from the System: ordinary integer and meta cells zeroed, every location slot
  // null, dynamic and floating-point cells zeroed too.
  explicit DiscreteState(System& system);
  // Locations and cells of other, vectors sized from the System and grown to other's.
  DiscreteState(const DiscreteState& other);

  // The location entries of the ordinary processes, the integer, meta and floating-point vectors of
  // other.
  void copyDiscreteFrom(const DiscreteState& other);
  // Gives the location vector and the cells the System's current sizes when processes or variables
  // were added since the state was made (the contents are stale then: a pooled state).
  void fitToSystem();

 private:
  // Some location of the System is committed (or urgent, with urgentToo); when none is, no state
  // of it can be in one, and the questions are answered without a look at the locations.
  bool mayBeCommitted(bool urgentToo) const;
  bool committedOrUrgentIn(int32_t group, bool urgentToo) const;
  bool urgentSyncAmong(int32_t group, const uint8_t* mask);

  System* system;  // not owned
  Location** locations = nullptr;
  uint64_t processCount = 0;
  uint64_t dynamicCount = 0;
  IntVector integerValues;
  IntVector metaValues;
  DoubleVector doubleValues;
};
