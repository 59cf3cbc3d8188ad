/*
 * Gives each kind of variable its storage: an integer, meta or floating-point cell of the state,
 * one bit of a shared cell, a clock, a comparison with a process's current location, or a field of
 * the variable itself. The base class routes evaluate, increment and the initialise calls to
 * getValue, setValue and setDouble, so a subclass mostly overrides the accessors and describe.
 * State cells are fetched through helpers that throw Bug when the state has none. Bounded integers
 * test their range before they store, so a refused write changes nothing. Floating-point values
 * become integers through one saturating truncation.
 */
#include "model/variable.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <utility>

#include "model/exceptions.h"
#include "model/location.h"
#include "model/public_state.h"

namespace {

// Truncation toward zero. A value outside the int32 range saturates and NaN gives 0, where a plain
// conversion would be undefined.
int32_t truncateToInt32(double value) {
  // NaN compares false with both limits below, so without this test it would reach the cast.
  if (std::isnan(value)) return 0;
  // Both limits are exact as doubles, so whatever passes these two tests fits the cast: 1e12 gives
  // 2147483647, -1e300 gives -2147483648, and -2.7 passes both and becomes -2.
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Decorators that only collect clock constraints have no cells; a variable read through one is a
// fault of the caller, reported instead of dereferencing null.
template <class T>
T* requireCells(T* cells, const char* kind) {
  if (cells == nullptr) {
    throw Bug(std::string("Variable access to ") + kind + " cells of a state that has none");
  }
  return cells;
}

int32_t* integerCells(PublicState& state) { return requireCells(state.integers(), "integer"); }

// The const parameter selects the read-only cells. In a simultaneous assignment these can still
// hold the old values while writes go to the mutable cells, so the two accessors are not
// interchangeable.
const int32_t* readOnlyIntegerCells(const PublicState& state) {
  return requireCells(state.integers(), "integer");
}

// Meta variables use the mutable cells for reads as well as writes, unlike plain integers.
int32_t* metaCells(PublicState& state) { return requireCells(state.metas(), "meta"); }

double* doubleCells(PublicState& state) { return requireCells(state.doubles(), "floating-point"); }

const double* readOnlyDoubleCells(const PublicState& state) {
  return requireCells(state.doubles(), "floating-point");
}

// Doubles in the default notation with six significant digits, whatever the stream was set to.
void writeDouble(std::ostream& out, double value) {
  const std::ios_base::fmtflags flags = out.flags();
  // precision(6) returns the previous precision, so this call both saves and sets it.
  const std::streamsize precision = out.precision(6);
  // With no floatfield flag the default notation applies, so 1e6 prints as 1e+06 and 1.0 / 3 as
  // 0.333333 even on a stream set to std::fixed.
  out.unsetf(std::ios_base::floatfield);
  out << value;
  out.precision(precision);
  out.flags(flags);
}

// Adds as unsigned, where overflow wraps instead of being undefined: 2147483647 + 1 gives
// -2147483648, which a range such as 0..10 then refuses.
int32_t wrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

// --- Variable ------------------------------------------------------------------------------------

Variable::Variable(bool isConstant, int32_t startValue, int32_t lowerBound, int32_t upperBound,
                   std::string variableName)
    : constant(isConstant),
      initialValue(startValue),
      lower(lowerBound),
      upper(upperBound),
      name(std::move(variableName)) {}

Variable::~Variable() = default;

void Variable::accept(ExpressionVisitor&) {}

int32_t Variable::evaluate(PublicState& state) { return getValue(state); }

bool Variable::isConstant() { return constant; }

// Ignores the state, which is all an integer constant needs. A floating-point constant inherits it
// too and passes 0 as its initial value, so its integer reading is 0.
int32_t Variable::getValue(PublicState&) { return initialValue; }

// Every int32 is exact as a double, so the integer kinds need no version of their own.
double Variable::getDouble(PublicState& state) { return getValue(state); }

// The variables with a cell in the state override this; the type checker refuses an assignment to
// the others (constants, locations).
bool Variable::setValue(PublicState&, int32_t) {
  // Throws instead of answering false, because false is the answer for a value out of range.
  // setDouble, increment and the initialise calls end here too for a kind that overrides none of
  // them.
  throw Bug("Variable::setValue() should never be called.");
}

bool Variable::setDouble(PublicState& state, double value) {
  // The answer of setValue is dropped: in the range 0..10, 7.9 stores 7, while 12.5 becomes 12, is
  // refused and still yields true.
  setValue(state, truncateToInt32(value));
  return true;
}

bool Variable::increment(PublicState& state, int32_t delta) {
  return setValue(state, wrappingAdd(getValue(state), delta));
}

std::string Variable::getName() { return name; }

// The fallback ends its own line; the descriptions of the subclasses leave that to the caller.
void Variable::describe(std::ostream& out) { out << id << ":unknown" << std::endl; }

// A refused value leaves the storage as it was, and the caller gets no sign of it.
void Variable::initialise(PublicState& state, int32_t value) { setValue(state, value); }

// Goes through setDouble, so a floating-point kind keeps the fraction and an integer kind
// truncates it.
void Variable::initialiseDouble(PublicState& state, double value) { setDouble(state, value); }

void Variable::setDynamic() { dynamic = true; }

bool Variable::isDynamic() { return dynamic; }

void Variable::setId(uint64_t number) {
  // Until this runs the id is 0, and descriptions show that 0.
  id = number;
  addRead(static_cast<uint32_t>(number));
}

std::ostream& operator<<(std::ostream& out, Variable& variable) {
  variable.describe(out);
  return out;
}

// --- Constants -----------------------------------------------------------------------------------

ConstantVariable::ConstantVariable(int32_t value, bool inDynamicProcess)
    : Variable(!inDynamicProcess, value, value, value, "") {}

void ConstantVariable::describe(std::ostream& out) { out << id << ":const:" << initialValue; }

// Must not fall back to the base version, which would end in the throwing setValue. The bounds
// move with the value so that the range stays that single number.
void ConstantVariable::initialise(PublicState&, int32_t value) {
  initialValue = value;
  lower = value;
  upper = value;
}

ConstantFPVariable::ConstantFPVariable(double constantValue)
    : Variable(true, 0, 0, 0, ""), value(constantValue) {}

double ConstantFPVariable::getDouble(PublicState&) { return value; }

// Writes no id, unlike the other kinds: 2.5 gives "const:2.5".
void ConstantFPVariable::describe(std::ostream& out) {
  out << "const:";
  writeDouble(out, value);
}

// Stores directly, since the base version would end in the throwing setValue.
void ConstantFPVariable::initialiseDouble(PublicState&, double newValue) { value = newValue; }

// --- Clocks --------------------------------------------------------------------------------------

ClockVariable::ClockVariable(std::string variableName, uint32_t clockNumber, double startValue)
    : Variable(true, 0, 0, 1073741823, std::move(variableName)),
      clockIndex(clockNumber),
      initialClockValue(startValue) {}

int32_t ClockVariable::getValue(PublicState&) { return static_cast<int32_t>(clockIndex); }

double ClockVariable::getDouble(PublicState& state) {
  // The 0.0 is the result should getClock leave its output argument unwritten.
  double value = 0.0;
  state.getClock(clockIndex, value);
  return value;
}

bool ClockVariable::setValue(PublicState& state, int32_t value) {
  // A larger value would wrap in the zone's bounds and answer for a different clock value.
  if (value < 0 || value > kLargestValue) return false;
  state.resetClock(clockIndex, value);
  return true;
}

// Needed because the base version would truncate: 0.75 would reset the clock to 0.
bool ClockVariable::setDouble(PublicState& state, double value) {
  state.setClock(clockIndex, value);
  return true;
}

void ClockVariable::describe(std::ostream& out) {
  out << id << ":clock:" << clockIndex << ":" << name;
}

// --- Integer and meta cells ----------------------------------------------------------------------

StateVariable::StateVariable(int32_t startValue, int32_t lowerBound, int32_t upperBound,
                             std::string variableName, uint64_t cellIndex)
    : Variable(false, startValue, lowerBound, upperBound, std::move(variableName)),
      index(cellIndex) {
  // The interpreter uses this index to bypass getValue and setValue, so an effect added to either
  // of them would be missed there.
  directCell = static_cast<int64_t>(cellIndex);
}

int32_t StateVariable::getValue(PublicState& state) {
  return readOnlyIntegerCells(std::as_const(state))[index];
}

bool StateVariable::setValue(PublicState& state, int32_t value) {
  // Tested before the cells are fetched, so on a state without integer cells a value out of range
  // answers false, while one in range throws Bug.
  if (!inRange(value)) return false;
  integerCells(state)[index] = value;
  return true;
}

void StateVariable::describe(std::ostream& out) {
  out << id << ":var:" << lower << ":" << upper << ":" << initialValue << ":" << index << ":"
      << name;
}

StateMetaVariable::StateMetaVariable(int32_t startValue, int32_t lowerBound, int32_t upperBound,
                                     std::string variableName, uint64_t cellIndex)
    : Variable(false, startValue, lowerBound, upperBound, std::move(variableName)),
      index(cellIndex) {}

int32_t StateMetaVariable::getValue(PublicState& state) { return metaCells(state)[index]; }

bool StateMetaVariable::setValue(PublicState& state, int32_t value) {
  if (!inRange(value)) return false;
  metaCells(state)[index] = value;
  return true;
}

void StateMetaVariable::describe(std::ostream& out) {
  out << id << ":meta:" << lower << ":" << upper << ":" << initialValue << ":" << index << ":"
      << name;
}

// --- Packed booleans -----------------------------------------------------------------------------

namespace {

// Position 33 gives bit 1, so mask 2. The modulo also keeps the shift below 32, beyond which it
// would be undefined; the cell itself is chosen by the separate cell index.
uint32_t bitMask(uint32_t bitPosition) { return 1u << (bitPosition % 32); }

// Changes one bit and keeps the other 31, which may belong to other booleans. The work is done
// unsigned so that bit 31, the sign bit of the cell, behaves like the rest. With mask 2, a cell of
// 5 becomes 7 for a non-zero value, and 7 becomes 5 for 0.
void writeBit(int32_t& cell, uint32_t mask, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(cell);
  bits = value != 0 ? (bits | mask) : (bits & ~mask);
  cell = static_cast<int32_t>(bits);
}

}  // namespace

StateBitVariable::StateBitVariable(std::string variableName, uint32_t bitPosition,
                                   int32_t initialBit, uint64_t cellIndex)
    : Variable(false, initialBit, 0, 1, std::move(variableName)),
      mask(bitMask(bitPosition)),
      index(cellIndex) {}

int32_t StateBitVariable::getValue(PublicState& state) {
  // Tests the masked bit against 0 instead of returning it, so the result is 1 for every position,
  // bit 31 included.
  return (static_cast<uint32_t>(integerCells(state)[index]) & mask) != 0 ? 1 : 0;
}

// Makes no range check, although the declared range is 0..1: 7 or -3 simply sets the bit, and the
// answer is true.
bool StateBitVariable::setValue(PublicState& state, int32_t value) {
  writeBit(integerCells(state)[index], mask, value);
  return true;
}

void StateBitVariable::describe(std::ostream& out) {
  // The bit position is not written, so the text names only the cell that the boolean shares.
  out << id << ":var:0:1:" << initialValue << ":" << index << ":" << name;
}

StateMetaBitVariable::StateMetaBitVariable(std::string variableName, uint32_t bitPosition,
                                           int32_t initialBit, uint64_t cellIndex)
    : Variable(false, initialBit, 0, 1, std::move(variableName)),
      mask(bitMask(bitPosition)),
      index(cellIndex) {}

int32_t StateMetaBitVariable::getValue(PublicState& state) {
  return (static_cast<uint32_t>(metaCells(state)[index]) & mask) != 0 ? 1 : 0;
}

bool StateMetaBitVariable::setValue(PublicState& state, int32_t value) {
  writeBit(metaCells(state)[index], mask, value);
  return true;
}

void StateMetaBitVariable::describe(std::ostream& out) {
  out << id << ":meta:0:1:" << initialValue << ":" << index << ":" << name;
}

// --- Floating-point cells ------------------------------------------------------------------------

FPVariable::FPVariable(std::string variableName, uint64_t cellIndex, double startValue)
    : Variable(false, 0, 0, 0, std::move(variableName)),
      index(cellIndex),
      initialDouble(startValue) {}

int32_t FPVariable::getValue(PublicState& state) { return truncateToInt32(getDouble(state)); }

double FPVariable::getDouble(PublicState& state) {
  // Reads the read-only cells, as plain integers do, while both setters write the mutable ones.
  return readOnlyDoubleCells(std::as_const(state))[index];
}

// The 0..0 range handed to the base is never applied here; an int32 fits a double exactly, so
// there is nothing to refuse.
bool FPVariable::setValue(PublicState& state, int32_t value) {
  doubleCells(state)[index] = value;
  return true;
}

bool FPVariable::setDouble(PublicState& state, double value) {
  doubleCells(state)[index] = value;
  return true;
}

void FPVariable::describe(std::ostream& out) {
  out << id << ":fpvar:";
  // This is the declared start value, not the one in a state, since describe is given no state.
  writeDouble(out, initialDouble);
  out << ":" << index << ":" << name;
}

// --- Locations as conditions ---------------------------------------------------------------------

LocationVariable::LocationVariable(std::string variableName, uint64_t processIndex,
                                   Location* watchedLocation)
    : Variable(false, 0, 0, 1, std::move(variableName)),
      process(processIndex),
      location(watchedLocation) {}

int32_t LocationVariable::getValue(PublicState& state) {
  // Compares addresses, so the watched location must be the very object that the state refers to;
  // an equal copy would read as 0. There is no setValue here, so a write reaches the throwing base
  // version.
  return state.getLocation(static_cast<uint32_t>(process)) == location ? 1 : 0;
}

void LocationVariable::describe(std::ostream& out) {
  out << id << ":location:";
  // Urgent is tested first and wins if both hold. A location that is neither leaves the field
  // empty, as in "4:location::name".
  if (location->isUrgent()) {
    out << "urgent";
  } else if (location->isCommitted()) {
    out << "committed";
  }
  out << ":" << name;
}

// --- System-wide values --------------------------------------------------------------------------

SystemMetaVariable::SystemMetaVariable(int32_t startValue, int32_t lowerBound, int32_t upperBound,
                                       std::string variableName)
    : Variable(false, startValue, lowerBound, upperBound, std::move(variableName)),
      currentValue(lowerBound) {
  // Points into this object, so it is valid only while the variable lives. A write through it does
  // not pass setValue, and so skips the range check made there.
  directValue = &currentValue;
}

int32_t SystemMetaVariable::getValue(PublicState&) { return currentValue; }

bool SystemMetaVariable::setValue(PublicState&, int32_t value) {
  if (!inRange(value)) return false;
  currentValue = value;
  return true;
}

void SystemMetaVariable::describe(std::ostream& out) {
  // Has no cell index, because the value lives in no state.
  out << id << ":sys_meta:" << lower << ":" << upper << ":" << name;
}

SystemMetaFPVariable::SystemMetaFPVariable(std::string variableName, double startValue)
    : Variable(false, 0, 0, 0, std::move(variableName)),
      value(startValue),
      firstValue(startValue) {}

int32_t SystemMetaFPVariable::getValue(PublicState&) { return truncateToInt32(value); }

double SystemMetaFPVariable::getDouble(PublicState&) { return value; }

bool SystemMetaFPVariable::setValue(PublicState&, int32_t newValue) {
  value = newValue;
  return true;
}

bool SystemMetaFPVariable::setDouble(PublicState&, double newValue) {
  value = newValue;
  return true;
}

void SystemMetaFPVariable::describe(std::ostream& out) {
  out << id << ":sys_meta_fpvar:";
  // Writes the value held now, so the text follows later writes.
  writeDouble(out, value);
  out << ":" << name;
}
