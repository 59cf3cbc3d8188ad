#pragma once
// Variables: every name of a compiled model that a runtime expression or the compiled program can
// read or write (state integers and meta variables, booleans packed into bits, floating-point
// variables, clocks, constants and system-wide values kept outside states).
//
// A `Variable` is a trivial runtime expression: evaluating it reads its value from a `PublicState`.
// It also offers typed reads and writes, the range check of its declaration and a one-line
// description for the system description sent to the client. Writes outside the declared range are
// refused with false and store nothing; writes to constants are internal errors (`Bug`). The System
// numbers every variable when it registers it (`setId`); the number is also the variable's read
// set.
//
//   ObjectRef<StateVariable> n(new StateVariable(2, 0, 10, "n", 3));   // cell 3, range 0..10
//   n->setValue(state, 11);        // false, cell unchanged
//   n->increment(state, 1);        // cell 3 := 3
//   n->describe(out);              // "0:var:0:10:2:3:n" before registration

#include <cstdint>
#include <iosfwd>
#include <string>

#include "model/expression.h"
#include "zones/bound.h"

class Variable : public TrivialExpression {
 public:
  Variable(bool isConstant, int32_t startValue, int32_t lowerBound, int32_t upperBound,
           std::string variableName);
  ~Variable() override;

  // Variables are not visited.
  void accept(ExpressionVisitor& visitor) override;
  // getValue.
  int32_t evaluate(PublicState& state) override;
  bool isConstant() override;

  virtual int32_t getValue(PublicState& state);
  virtual double getDouble(PublicState& state);
  // Throws Bug "Variable::setValue() should never be called." unless a subclass stores values.
  virtual bool setValue(PublicState& state, int32_t value);
  // setValue of the value truncated toward zero; true whatever setValue answered.
  virtual bool setDouble(PublicState& state, double value);
  // setValue of getValue + delta (32-bit wrapping), with setValue's answer.
  virtual bool increment(PublicState& state, int32_t delta);
  virtual std::string getName();
  virtual void describe(std::ostream& out);
  virtual void initialise(PublicState& state, int32_t value);
  virtual void initialiseDouble(PublicState& state, double value);
  // A value the variable keeps in itself, not in states (a system-wide one), back at its declared
  // value; nothing for the others.
  virtual void restart() {}
  virtual void setDynamic();
  virtual bool isDynamic();

  // Registration by the System: the variable's number, which also becomes its read set.
  void setId(uint64_t number);
  uint64_t getId() const { return id; }
  int32_t getInitialValue() const { return initialValue; }
  int32_t getLower() const { return lower; }
  int32_t getUpper() const { return upper; }
  // The interpreter reaches the two most used kinds without their virtual calls: the integer cell
  // a plain state integer reads and writes with no other effect (-1 for every other kind), and the
  // value a system-wide integer keeps in itself (null for every other kind).
  int64_t directIntegerCell() const { return directCell; }
  int32_t* directOwnValue() const { return directValue; }

 protected:
  bool inRange(int32_t value) const { return value >= lower && value <= upper; }

  uint64_t id = 0;
  bool constant;
  int32_t initialValue;
  int32_t lower;
  int32_t upper;
  std::string name;
  bool dynamic = false;
  int64_t directCell = -1;
  int32_t* directValue = nullptr;
};

// Writes the variable's description.
std::ostream& operator<<(std::ostream& out, Variable& variable);

// An integer constant. Made for a dynamic process it does not count as constant.
class ConstantVariable : public Variable {
 public:
  ConstantVariable(int32_t value, bool inDynamicProcess);
  void describe(std::ostream& out) override;
  // Sets the value and the range to `value`.
  void initialise(PublicState& state, int32_t value) override;
};

class ConstantFPVariable : public Variable {
 public:
  explicit ConstantFPVariable(double constantValue);
  double getDouble(PublicState& state) override;
  void describe(std::ostream& out) override;
  void initialiseDouble(PublicState& state, double value) override;

 private:
  double value;
};

// A clock. As an integer expression it yields its zone index (how compiled code names a clock);
// its real value is read and written through the state's clock operations.
class ClockVariable : public Variable {
 public:
  // The largest value a clock can be given: the largest finite bound of a zone, the limit of the
  // constants of clock constraints too.
  static constexpr int32_t kLargestValue = VALUE_INFINITY - 1;

  ClockVariable(std::string variableName, uint32_t clockNumber, double startValue);
  int32_t getValue(PublicState& state) override;
  double getDouble(PublicState& state) override;
  // A negative value, or one above kLargestValue, is refused; otherwise the clock is reset to it.
  bool setValue(PublicState& state, int32_t value) override;
  bool setDouble(PublicState& state, double value) override;
  void describe(std::ostream& out) override;

  uint32_t getClockIndex() const { return clockIndex; }
  double getInitialClockValue() const { return initialClockValue; }

 private:
  uint32_t clockIndex;
  double initialClockValue;
};

// A bounded integer in the state's integer cell `index`; read through the read-only cells, written
// through the mutable ones.
class StateVariable : public Variable {
 public:
  StateVariable(int32_t startValue, int32_t lowerBound, int32_t upperBound,
                std::string variableName, uint64_t cellIndex);
  int32_t getValue(PublicState& state) override;
  bool setValue(PublicState& state, int32_t value) override;
  void describe(std::ostream& out) override;
  uint64_t getIndex() const { return index; }

 private:
  uint64_t index;
};

// A bounded integer in the state's meta cell `index`.
class StateMetaVariable : public Variable {
 public:
  StateMetaVariable(int32_t startValue, int32_t lowerBound, int32_t upperBound,
                    std::string variableName, uint64_t cellIndex);
  int32_t getValue(PublicState& state) override;
  bool setValue(PublicState& state, int32_t value) override;
  void describe(std::ostream& out) override;
  uint64_t getIndex() const { return index; }

 private:
  uint64_t index;
};

// A boolean packed as bit (position mod 32) of integer cell `index`. Reads and writes both go
// through the mutable cells, so within a simultaneous assignment it reads its new value.
class StateBitVariable : public Variable {
 public:
  StateBitVariable(std::string variableName, uint32_t bitPosition, int32_t initialBit,
                   uint64_t cellIndex);
  int32_t getValue(PublicState& state) override;
  // Any non-zero value sets the bit, 0 clears it.
  bool setValue(PublicState& state, int32_t value) override;
  void describe(std::ostream& out) override;
  uint64_t getIndex() const { return index; }

 private:
  uint32_t mask;
  uint64_t index;
};

// A boolean packed as one bit of meta cell `index`.
class StateMetaBitVariable : public Variable {
 public:
  StateMetaBitVariable(std::string variableName, uint32_t bitPosition, int32_t initialBit,
                       uint64_t cellIndex);
  int32_t getValue(PublicState& state) override;
  bool setValue(PublicState& state, int32_t value) override;
  void describe(std::ostream& out) override;
  uint64_t getIndex() const { return index; }

 private:
  uint32_t mask;
  uint64_t index;
};

// A floating-point variable in the state's floating-point cell `index`; as an integer it reads
// truncated toward zero.
class FPVariable : public Variable {
 public:
  FPVariable(std::string variableName, uint64_t cellIndex, double startValue);
  int32_t getValue(PublicState& state) override;
  double getDouble(PublicState& state) override;
  bool setValue(PublicState& state, int32_t value) override;
  bool setDouble(PublicState& state, double value) override;
  void describe(std::ostream& out) override;
  uint64_t getIndex() const { return index; }
  double getInitialDouble() const { return initialDouble; }

 private:
  uint64_t index;
  double initialDouble;
};

class Location;

// True in a state where process `process` is in `location`: a location used as a condition.
class LocationVariable : public Variable {
 public:
  LocationVariable(std::string variableName, uint64_t processIndex, Location* watchedLocation);
  int32_t getValue(PublicState& state) override;
  void describe(std::ostream& out) override;
  uint64_t getProcess() const { return process; }
  Location* getLocation() const { return location; }

 private:
  uint64_t process;
  Location* location;  // not owned: the System's location table holds it
};

// A system-wide integer whose value lives in the variable, not in states. It starts at its lower
// bound, and each initial state and each run moves it to its declared value (restart).
class SystemMetaVariable : public Variable {
 public:
  SystemMetaVariable(int32_t startValue, int32_t lowerBound, int32_t upperBound,
                     std::string variableName);
  int32_t getValue(PublicState& state) override;
  bool setValue(PublicState& state, int32_t value) override;
  void describe(std::ostream& out) override;
  // At its declared value, or its lower bound where that value is out of range.
  void restart() override { currentValue = inRange(initialValue) ? initialValue : lower; }

 private:
  int32_t currentValue;
};

// A system-wide floating-point value kept in the variable.
class SystemMetaFPVariable : public Variable {
 public:
  SystemMetaFPVariable(std::string variableName, double startValue);
  int32_t getValue(PublicState& state) override;
  double getDouble(PublicState& state) override;
  bool setValue(PublicState& state, int32_t value) override;
  bool setDouble(PublicState& state, double value) override;
  void describe(std::ostream& out) override;
  // Back to the value it started with.
  void restart() override { value = firstValue; }

 private:
  double value;
  double firstValue;
};
