#pragma once
// System: the root of the runtime model, the executable form of one network of timed automata.
//
// The expression compiler creates one empty System per compiled model and fills it in one pass:
// dynamic templates, variables, clocks and constants, the location reservation, the processes with
// their locations and edges, the update chains, priorities and the model-wide facts. The model
// checker then finalises it once (`finalizeProcesses`) and shares it by counted reference with the
// pipeline stages; states hold a plain pointer to it.
//
// Numbering, relied upon everywhere: a variable's index is its position in the ordinary list, or
// the ordinary count plus its position in the dynamic list; integer, meta and floating-point cells
// are numbered in registration order, dynamic cells after all ordinary ones; clock indices are
// zone indices (clock 0 is "t(0)", registered first), the clocks of dynamic processes after the
// ordinary ones; process numbers index the location vector of a state, ordinary processes first.
//
//   ObjectRef<System> system(new System);
//   system->addClock("t(0)", false, 0.0);              // clock 0
//   Variable* n = system->addVariable("n", 0, 10, 2, false);   // integer cell 0
//   system->reserveLocations(2);
//   ...                                                // locations, processes, edges
//   system->finalizeProcesses();

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "model/expression.h"
#include "model/location.h"
#include "model/owned_state.h"
#include "model/process.h"
#include "model/variable.h"
#include "zones/dbm_handle.h"
#include "zones/fed.h"

class ConcreteState;
class DiscreteState;
class PolyhedraState;
class PublicState;
class SymbolicState;

namespace QELT {
struct template_t;
}

// The stopped-clock and rate bit sets that System::computeClockRates fills for the System's
// ordinary clocks: words 0 .. W-1 the stopped clocks, W .. 2W-1 the clocks with a rate, W =
// (clocks + 31) / 32. Held inline for up to 512 clocks, so a delay allocates nothing.
class ClockRateBits {
 public:
  explicit ClockRateBits(uint64_t clocks);
  ClockRateBits(const ClockRateBits&) = delete;
  ClockRateBits& operator=(const ClockRateBits&) = delete;

  uint32_t* words() { return data; }
  const uint32_t* stopped() const { return data; }

 private:
  static constexpr uint64_t kInlineWords = 32;
  uint32_t inlineWords[kInlineWords] = {};
  std::vector<uint32_t> heapWords;
  uint32_t* data;
};

// What the runtime model needs of the expression compiler to create a process at run time: one
// new instance of a dynamic template compiled with the argument values, numbered after every
// existing process and registered in the System as dynamic (its locations, edges, variables and
// clocks too), already analysed. The compiler implements it; errors pass through as exceptions.
class DynamicTemplateCompiler {
 public:
  virtual ~DynamicTemplateCompiler();
  virtual ObjectRef<Process> compileDynamicTemplate(QELT::template_t& dynamicTemplate,
                                                    const std::vector<int32_t>& arguments) = 0;
};

// A progress measure of the model: a value that must not decrease along a run where the guard
// holds (no guard: always). A non-empty list enables the sweep-line lists.
struct ProgressMeasure {
  ObjectRef<Expression> guard;  // null for an unguarded measure
  ObjectRef<Expression> value;
};

// One row of a gantt chart: the value shown while the condition holds.
struct GanttMapping {
  ObjectRef<Expression> condition;
  ObjectRef<Expression> value;
};

struct GanttChart {
  std::string name;
  int32_t number;  // 0-based row number
  std::vector<GanttMapping> mappings;
};

class System : public base::Object, public ModelElement {
 public:
  using IndexList = std::vector<uint64_t>;
  using ClockSet = std::set<uint32_t>;

  System();
  ~System() override;

  // Each ordinary process in number order, then visitSystem.
  void accept(ModelVisitor& visitor) override;

  // Registration. Every operation returns the new variable, which the System keeps alive.
  Variable* addVariable(const std::string& name, int32_t lower, int32_t upper, int32_t initial,
                        bool dynamic);
  Variable* addMetaVariable(const std::string& name, int32_t lower, int32_t upper, int32_t initial);
  Variable* addSystemMetaVariable(const std::string& name, int32_t lower, int32_t upper,
                                  int32_t initial, bool dynamic);
  Variable* addFPVariable(const std::string& name, bool dynamic, double value);
  Variable* addClock(const std::string& name, bool dynamic, double initialValue);
  // The clock "#time" of statistical runs, as the next ordinary clock.
  Variable* addTimeClock();
  // Removes "#time" again (it must still be the last ordinary variable and clock); nothing when
  // there is none.
  void removeTimeClock();
  Variable* addConstant(int32_t value, bool dynamic);
  Variable* addConstantFP(bool dynamic, double value);
  Variable* addSystemMetaFPVariable(const std::string& name, bool dynamic, double value);
  Variable* addLocationVariable(int32_t processNumber, Location* location, bool dynamic);
  // Cost variables have no runtime form: always null.
  Variable* addCostVariable();
  // A boolean array, one variable per cell named "name[i]"; `bits` holds the initial values.
  // State cells are packed 32 to an integer cell, each array starting a new one.
  std::vector<Variable*> addBitArray(const std::string& name, int32_t firstIndex,
                                     const std::vector<bool>& bits);
  std::vector<Variable*> addSystemMetaArray(const std::string& name, int32_t firstIndex,
                                            const std::vector<bool>& bits);
  // "#depth" (with its increment appended to the after-update chain) and "#dist"; nothing when
  // the variable already exists.
  void addDepthVariable();
  void addDistVariable();
  // Erases the variable at that index from its list; no other index changes.
  void removeVariable(uint64_t index);

  // Gives the process its number, keeps it, and returns the constant variable of that number.
  Variable* addProcess(Process* process, bool dynamic);
  // Process::analyse on every ordinary process, in number order; with clock copies, then the
  // bounds that copies hand from process to process (shareCopiedBounds).
  void finalizeProcesses();
  // Raises in `info`, until nothing changes, the bounds of the clocks each edge reads to those of
  // the clocks it writes: a clock copied into another must be told apart as finely as the one it
  // is copied into, wherever that one is compared. Nothing without clock copies.
  void closeOverClockCopies(ExtrapolationInfo& info) const;
  // Throws RuntimeError "Cannot handle systems with more than 16777216 locations".
  void reserveLocations(uint64_t n);
  // The parsed model's dynamic templates, in the model's order (not owned); the position is the
  // dynamic template number.
  void setDynamicTemplates(std::vector<QELT::template_t*> templates);
  void addProgressMeasure(ObjectRef<Expression> guard, ObjectRef<Expression> value);
  void addGanttChart(GanttChart chart);

  // Update chains: a chain of one expression is the expression; appending makes a
  // CommaExpression with the chain on the left, so evaluation follows the order of appending.
  void appendBeforeUpdate(ObjectRef<Expression> expression);
  void appendAfterUpdate(ObjectRef<Expression> expression);
  const ObjectRef<Expression>& getBeforeUpdate() const { return beforeUpdate; }
  const ObjectRef<Expression>& getAfterUpdate() const { return afterUpdate; }
  // The optional expression evaluated on every initial state after the initial values are set and
  // before the invariants are tested (its result is ignored).
  void setInitialiser(ObjectRef<Expression> expression);
  const ObjectRef<Expression>& getInitialiser() const { return initialiser; }
  void runInitialiser(PublicState& state);

  // Clocks, rates and invariants (system_clocks.cpp).
  // Fills the bit sets (see ClockRateBits) from the clock rates of the current locations of the
  // ordinary processes; true when some clock is stopped. The words are cleared only when some
  // location has a rate. Throws RuntimeException for a rate other than 0 or 1 and for a clock
  // given both rates; the words must not be used then.
  bool computeClockRates(PublicState& state, uint32_t* bits);
  // The invariant of the current location of every selected ordinary process holds (on a symbolic
  // state the zone is narrowed by them). A null mask selects every process.
  bool checkInvariants(PublicState& state, const uint8_t* mask);
  // The same, reading the locations straight from the state's own vector.
  bool checkInvariants(DiscreteState& state, const uint8_t* mask);

  // States (system_states.cpp).
  // A symbolic state from the pool, or a new one. Its floating-point cells hold their initial
  // values (symbolic states do not carry them from one use to the next); the caller sets everything
  // else, which is stale.
  OwnedState allocateState();
  // Number of states waiting in the pool.
  uint64_t pooledStateCount() const { return statePool.size(); }
  // The initial symbolic state (from the pool); the mask limits the invariant check. Throws
  // InitialStateUndefinedException, after returning the state to the pool, when an invariant fails.
  OwnedState makeInitialState(const uint8_t* mask);
  // Every floating-point cell of the state at its initial value: the declared value of each
  // ordinary double variable, 0 in the cells of dynamic processes.
  void setInitialDoubles(DiscreteState& state);
  // Every system-wide value (the meta variables kept in the System, not in states) at its declared
  // value, as every initial state and every stochastic run starts.
  void restartSystemValues();
  // The initial concrete state, owned by the caller; InitialStateUndefinedException as above.
  std::unique_ptr<ConcreteState> makeInitialConcreteState();
  // The initial polyhedral state (clocks at 0), owned by the caller; InitialStateUndefinedException
  // as above.
  std::unique_ptr<PolyhedraState> makeInitialPolyhedraState();
  // Runs the before-update chain, the update of every edge of the transition in array order and the
  // after-update chain. With simultaneousAssignment the ordinary integer cells are written only
  // when all of them have run, so every update reads the values from before the transition.
  void applyUpdates(PublicState& state, const Edge* const* transition);
  // Creates (or revives) one instance of dynamic template `templateNumber` in a concrete state.
  // Throws Bug when the state is not concrete, the number names no dynamic template, or the state's
  // vectors cannot grow.
  void spawnProcess(int32_t templateNumber, const std::vector<int32_t>& arguments,
                    DynamicTemplateCompiler& compiler, PublicState& state);
  // Steps the zone back over the transition from the state: records the invariants of the
  // selected current locations, the extra expression (may be null) and the clock guards and resets
  // of the transition, then undoes the resets on the zone from the last to the first and constrains
  // it by every recorded constraint. A mask (may be null) or a group >= 0 selects the invariants.
  void recordInvariants(PublicState& state, Edge* const* transition, dbm::fed_t& zone,
                        Expression* extra, int32_t group, const uint8_t* mask);

  // Lookup. Absence is a null result.
  // The first ordinary variable of that name (dynamic variables are not searched).
  Variable* findVariable(const std::string& name) const;
  // Ordinary variable `index`, or dynamic variable index - ordinary count.
  Variable* getVariable(uint64_t index) const;
  // The clock variable of a clock index: ordinary clocks, then those of dynamic processes.
  Variable* clockVariable(uint32_t clock) const;
  // The clock indices of the clock variables among the given variable indices.
  ClockSet mapVariables(const Expression::VariableSet& indices) const;
  // Ordinary process p, or dynamic process p - ordinary count.
  Process* getProcess(uint64_t number) const;

  // Channel priorities (only for models that declare priorities). Channel numbers are channel ids,
  // 0 standing for the default level; the matrix has one more row and column than there are
  // channels and is made on first use. Bug for a number outside 0 .. channel count.
  // Every channel of `higher` gets priority over every channel of `lower`.
  void setPriorities(const std::vector<int32_t>& higher, const std::vector<int32_t>& lower);
  // Puts every channel not mentioned in a declaration (`listed`, one flag per number) where the
  // default level stands relative to each mentioned channel.
  void closePriorities(const std::vector<bool>& listed);
  // Closes the order transitively; false with "$Inconsistent_priorities_for_channels %1% $and %2%"
  // filled in when two channels are ordered both ways. Sets priorityOrderTotal when every two
  // numbers of different levels are ordered.
  bool checkChannelPriorities(std::string& message);
  // Channel a has priority over channel b; false without a matrix.
  bool hasPriorityOver(uint32_t a, uint32_t b) const;
  const std::vector<bool>& getPriorityMatrix() const { return priorityMatrix; }

  // Printing. A mask is an optional array of one byte per process; a zero byte leaves the process
  // out.
  // Variable::describe of every ordinary variable, one per line.
  void printVariableTable(std::ostream& out) const;
  // "( P.idle Q.busy )": every process that has a location in the state.
  void printLocations(PublicState& state, std::ostream& out, const uint8_t* mask) const;
  // "name=value " for every ordinary state variable in registration order.
  void printVariables(PublicState& state, std::ostream& out) const;
  void printStateLine(PublicState& state, std::ostream& out, const uint8_t* mask) const;
  // Entries and time spent per static location, visits per edge of the ordinary processes.
  void printStatistics(std::ostream& out) const;
  void resetStatistics();

  const std::vector<ObjectRef<Process>>& getProcesses() const { return processes; }
  const std::vector<ObjectRef<Process>>& getDynamicProcesses() const { return dynamicProcesses; }
  const std::vector<ObjectRef<Variable>>& getVariables() const { return variables; }
  const std::vector<ObjectRef<Variable>>& getDynamicVariables() const { return dynamicVariables; }
  const IndexList& getIntegerVariableIndices() const { return integerVariableIndices; }
  const IndexList& getDynamicIntegerVariableIndices() const {
    return dynamicIntegerVariableIndices;
  }
  const IndexList& getMetaVariableIndices() const { return metaVariableIndices; }
  const IndexList& getSystemMetaVariableIndices() const { return systemMetaVariableIndices; }
  const IndexList& getStateVariableIndices() const { return stateVariableIndices; }
  const IndexList& getDynamicStateVariableIndices() const { return dynamicStateVariableIndices; }
  const IndexList& getDynamicDoubleVariableIndices() const { return dynamicDoubleVariableIndices; }
  const IndexList& getDoubleVariableIndices() const { return doubleVariableIndices; }
  const IndexList& getClockVariableIndices() const { return clockVariableIndices; }
  const IndexList& getDynamicClockVariableIndices() const { return dynamicClockVariableIndices; }
  // Ordinary and dynamic clocks, the reference clock included: the zone dimension.
  uint64_t clockCount() const;
  int32_t getTimeClock() const { return timeClock; }
  uint64_t getIntegerCount() const { return integerCount; }
  uint64_t getDynamicIntegerCount() const { return dynamicIntegerCount; }
  uint64_t getMetaCount() const { return metaCount; }
  uint64_t getDoubleCount() const { return doubleCount; }
  uint64_t getDynamicDoubleCount() const { return dynamicDoubleCount; }
  LocationTable& getLocationTable() { return locationTable; }
  const LocationTable& getLocationTable() const { return locationTable; }
  const std::vector<QELT::template_t*>& getDynamicTemplates() const { return dynamicTemplates; }
  const std::vector<ProgressMeasure>& getProgressMeasures() const { return progressMeasures; }
  const std::vector<GanttChart>& getGanttCharts() const { return ganttCharts; }

  // Run-time setting: updates of one transition read the values from before the transition.
  bool simultaneousAssignment = false;

  // Model-wide facts, set by the compiler unless noted.
  bool hasPriorities = false;
  // The global declarations hold a clock other than "t(0)" or a variable stored in states.
  bool hasGlobalState = false;
  // 0 none, 1 input/output, 2 CSP, -1 mixed.
  int32_t synchronisationStyle = 0;
  bool hasStopWatches = false;
  bool hasUrgentClockGuards = false;
  // Compiled code assigns one clock to another.
  bool hasClockCopies = false;
  bool hasBroadcastReceiveClockGuards = false;
  bool hasStrictInvariants = false;
  bool hasStrictControllableLowerBounds = false;
  // Set by a symbolic delay that kept a stopped clock still.
  bool stopwatchUsed = false;
  // Set by checkChannelPriorities.
  bool priorityOrderTotal = false;
  // Set by the model checker: the current query calls floating-point functions.
  bool queryUsesFloatingPoint = false;
  bool hasFloatingPointInvariants = false;
  // Also set by the floating-point registrations.
  bool usesFloatingPoint = false;
  // Set when a floating-point function call is compiled; cleared by the model checker.
  bool expressionUsesFloatingPoint = false;

 private:
  friend class SymbolicState;

  // Numbers the variable, keeps it in the ordinary or dynamic list and returns it.
  Variable* registerVariable(Variable* variable, bool dynamic);
  uint64_t nextIndex(bool dynamic) const;
  // The bounds of the processes' own analysis are those of their own locations. A copy y = x in
  // one process must also give x the bounds y has in the others: each edge that reads clocks takes
  // at its source the bounds its written clocks have anywhere, and the processes propagate again,
  // until nothing changes (so chains of copies across processes are followed).
  void shareCopiedBounds();
  void ensurePriorityMatrix();
  uint64_t priorityBit(int32_t a, int32_t b) const;

  std::vector<ObjectRef<Process>> processes;
  std::vector<ObjectRef<Process>> dynamicProcesses;
  std::vector<ObjectRef<Variable>> variables;
  std::vector<ObjectRef<Variable>> dynamicVariables;
  IndexList integerVariableIndices;
  IndexList dynamicIntegerVariableIndices;
  IndexList metaVariableIndices;
  IndexList systemMetaVariableIndices;
  IndexList stateVariableIndices;
  IndexList dynamicStateVariableIndices;
  IndexList dynamicDoubleVariableIndices;
  IndexList doubleVariableIndices;
  IndexList clockVariableIndices;
  IndexList dynamicClockVariableIndices;
  int32_t timeClock = -1;
  uint64_t integerCount = 0;
  uint64_t dynamicIntegerCount = 0;
  uint64_t metaCount = 0;
  uint64_t doubleCount = 0;
  uint64_t dynamicDoubleCount = 0;
  // (channels + 1)^2 bits, row by row; empty unless priorities are declared.
  std::vector<bool> priorityMatrix;
  ObjectRef<Expression> beforeUpdate;
  ObjectRef<Expression> afterUpdate;
  ObjectRef<Expression> initialiser;
  // Scratch cells of simultaneous assignment, made by the first such update and kept.
  std::vector<int32_t> scratchIntegers;
  // Deletes a pooled state (whose destructor only the System may call).
  struct DeletePooledState {
    void operator()(SymbolicState* state) const;
  };
  // Free symbolic states, used as a stack: the last recycled is handed out first.
  std::vector<std::unique_ptr<SymbolicState, DeletePooledState>> statePool;
  LocationTable locationTable;
  std::vector<QELT::template_t*> dynamicTemplates;
  std::vector<ProgressMeasure> progressMeasures;
  std::vector<GanttChart> ganttCharts;
};

// Names the clocks of one System when zones are printed. Entry i of the clock table is the clock
// index of the i-th clock variable (ordinary clocks, then dynamic ones).
class SystemClockAccessor : public dbm::ClockAccessor {
 public:
  SystemClockAccessor(const System& clockOwner, PublicState& state);
  // The name of the clock variable at position clockTable[clock]; empty for an unknown clock.
  std::string getClockName(uint32_t clock) const override;

 private:
  const System* system;
  std::vector<int32_t> clockTable;
};
