// Storage for layout nodes: sizing, initial values computed at compile time, and the runtime
// variables that give each declared symbol its cells in the System.
#include <cstdio>
#include <new>

#include "compiler/compiler.h"
#include "language/instance.h"
#include "model/channel_table.h"
#include "model/exceptions.h"

using QELT::expression_t;
using QELT::position_t;
using QELT::type_t;

namespace {

// Element names nest by repeated use: "m" gives "m[1]", which in turn gives "m[1][2]". Lookups by
// name depend on this exact spelling.
std::string formatCellName(const std::string& name, int32_t i) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s[%d]", name.c_str(), i);
  return buffer;
}

// Equal bounds pass and describe one value; an upper bound below the lower is reported at the
// type's position in the model text.
void checkBounds(int32_t lower, int32_t upper, const type_t& type) {
  if (upper < lower) {
    throw CompileError("$Upper_bound_must_be_larger_than_lower_bound", type.getPosition());
  }
}

// What one process of a set costs at least once compiled (measured well above).
constexpr uint64_t kBytesPerProcess = 2048;

// The cells of an array of `count` elements of `elementSize` cells; refused with std::bad_alloc
// when they outgrow the 32-bit size of a layout node (memory could never hold them).
uint32_t arrayCells(int64_t count, uint32_t elementSize) {
  const auto cells = static_cast<uint64_t>(count) * elementSize;  // both below 2^32: no overflow
  // For example, 70000 elements of 70000 cells are 4900000000 cells, more than 4294967295, so the
  // product is refused here instead of being cut down by the cast below.
  if (cells > UINT32_MAX) throw std::bad_alloc();
  return static_cast<uint32_t>(cells);
}

}  // namespace

// The recursion is in computeLayoutSizes, so the cells are charged once, for the outermost node,
// and not again for every nested field or element.
void Compiler::layOut(Symbol* node) {
  computeLayoutSizes(node);
  memoryBudget.charge(node->size, kBytesPerCell);
}

// Works from the leaves up: a record adds its fields, an array multiplies its one element node,
// and a leaf is one cell. A node of another type that has children keeps its size here;
// declareVariables sets it later from the cells really added.
void Compiler::computeLayoutSizes(Symbol* node) {
  const type_t& type = node->type;
  if (node->isReference) {
    // A reference is one cell however large its target is, but the target's node still gets its
    // own sizes and offsets.
    if (node->getFirstChild() != nullptr) computeLayoutSizes(node->getFirstChild());
    node->size = 1;
  } else if (type.is(QELT::RECORD)) {
    node->size = 0;
    for (Symbol* field = node->getFirstChild(); field != nullptr; field = field->getNext()) {
      computeLayoutSizes(field);
      // Offsets count from the start of the record. With an int followed by an int[3], the fields
      // lie at 0 and 1 and the record has size 4.
      field->offset = static_cast<int32_t>(node->size);
      node->size += field->size;
    }
  } else if (type.is(QELT::ARRAY)) {
    Symbol* element = node->getFirstChild();
    computeLayoutSizes(element);
    std::tie(node->lower, node->upper) = evaluateRange(type.getArraySize());
    checkBounds(node->lower, node->upper, type);
    node->offset = 0;
    // Both bounds are inclusive. The subtraction is done in 64 bits because the span of a wide
    // range, such as -2147483648 to 2147483647, does not fit in 32.
    node->size = arrayCells(int64_t(node->upper) - node->lower + 1, element->size);
  } else if (type.is(QELT::PROCESS_SET)) {
    auto* instance = static_cast<QELT::instance_t*>(node->record);
    Symbol* level = node;
    uint64_t processes = 1;
    // Each unbound parameter has its own level in the tree, one child below the last. Ranges [0,3]
    // and [1,2] give 4 * 2 = 8 processes.
    for (size_t i = 0; instance != nullptr && i < instance->unbound && level != nullptr; ++i) {
      const type_t parameter = instance->parameters[static_cast<int32_t>(i)].getType();
      std::tie(level->lower, level->upper) = evaluateRange(parameter);
      checkBounds(level->lower, level->upper, parameter);
      processes = saturatingProduct(processes, uint64_t(int64_t(level->upper) - level->lower + 1));
      level = level->getFirstChild();
    }
    // Charged while the set is being sized: 8 processes count as 8 * 2048 = 16384 bytes.
    memoryBudget.charge(processes, kBytesPerProcess);
  } else if (node->getFirstChild() == nullptr) {
    node->size = 1;
  }
}

// Fills the queues that declareVariables then empties for the same node, so the two calls belong
// together and in this order. Integers and doubles are flattened into separate queues, each in
// layout order.
void Compiler::prepareInitialValues(Symbol* node) {
  intValues.clear();
  doubleValues.clear();
  // Put back at the end, so that whatever evaluating the initialiser does to the flag does not
  // outlast this call.
  const bool savedFloatingPoint = system->usesFloatingPoint;
  const expression_t init =
      node->expression.empty() ? makeDefaultInitialiser(node) : node->expression;
  std::vector<int32_t> ints;
  std::vector<double> doubles;
  const bool lvalue = evaluateInitialiser(init, ints, doubles, node->isReference);
  // Every value carries the position of the whole initialiser, which is where a range error will
  // point.
  for (int32_t v : ints) intValues.push_back({v, init.getPosition()});
  for (double v : doubles) doubleValues.push_back({v, init.getPosition()});
  if (node->isReference && !lvalue) {
    // A reference needs a cell to refer to, and a plain value has none. The value is stored in new
    // constants, and the queue is reduced to the index of the first one. That index is read before
    // the constants are added: with 7 cells present it is 7.
    const int32_t first = cellCount(false);
    for (int32_t v : ints) system->addConstant(v, false);
    for (double v : doubles) system->addConstantFP(false, v);
    intValues.assign(1, {first, init.getPosition()});
    doubleValues.clear();
  }
  nextInt = 0;
  nextDouble = 0;
  system->usesFloatingPoint = savedFloatingPoint;
}

// Keeps a list of members for dynamic processes alone; global and static variables pass through
// without effect.
void Compiler::recordInProcess(Process* process, Variable* variable, Symbol* node, bool dynamic) {
  if (process != nullptr && dynamic) process->addVariable(variable, node->isParameter);
}

// Adds the cells of a node in layout order and takes one queued value for each, so any change to
// the order here must match prepareInitialValues. Returns true when a global declaration created
// state; inside a process the result is false.
bool Compiler::declareVariables(Process* process, const std::string& prefix, Symbol* node,
                                bool dynamic) {
  const std::string name = prefix + node->name;
  // Taken before any cell is added, because the size at the end is the distance from here. An
  // array declares its single element node once per element, so that node ends with the last
  // offset: for int m[2][3] at 5, the inner array's node is left at 8.
  node->setAbsoluteOffset(cellCount(dynamic));
  const type_t type = node->type;
  const bool dynamicMember = process != nullptr && dynamic;
  // prepareInitialValues queued one value for every cell of this same layout.
  const auto takeInt = [&]() -> IntValue {
    if (nextInt >= intValues.size()) throw Bug("Missing initial value for " + name);
    return intValues[nextInt++];
  };
  const auto takeDouble = [&]() -> double {
    if (nextDouble >= doubleValues.size()) throw Bug("Missing initial value for " + name);
    return doubleValues[nextDouble++].value;
  };
  bool state = false;
  if (node->isReference) {
    // The cell of a reference is a constant whose value is the index of the cell it refers to.
    recordInProcess(process, system->addConstant(takeInt().value, dynamic), node, dynamic);
  } else if (type.is(QELT::CLOCK)) {
    const double value = takeDouble();
    Variable* clock = system->addClock(name, dynamic, value);
    if (value != 0.0) system->usesFloatingPoint = true;
    if (process != nullptr) process->clocks.push_back(clock);
    // The clock just added is the last one, hence the count less one.
    scalarsets.addClock(static_cast<int32_t>(system->clockCount() - 1));
    // The clock "t(0)" does not count as state, so a model with no other variable has no global
    // state.
    state = name != "t(0)";
  } else if (type.is(QELT::CHANNEL)) {
    // The channel itself is kept under an id; its cell is a constant holding that id, so arrays of
    // channels are indexed like arrays of integers.
    const int32_t id = addChannel(type.is(QELT::URGENT), type.is(QELT::BROADCAST), name);
    system->addConstant(id, dynamic);
  } else if (type.is(QELT::DOUBLE)) {
    const double value = takeDouble();
    Variable* variable;
    if (type.is(QELT::CONSTANT)) {
      variable = system->addConstantFP(dynamic, value);
    } else if (type.is(QELT::META)) {
      variable = system->addSystemMetaFPVariable(name, dynamic, value);
    } else {
      variable = system->addFPVariable(name, dynamic, value);
      state = true;
    }
    if (dynamicMember) process->doubleVariables.push_back(variable);
  } else if (type.is(QELT::INT) || type.is(QELT::SCALAR)) {
    declareInteger(process, name, node, dynamic, state);
  } else if (type.is(QELT::BOOL)) {
    // Reduced to 0 or 1, since the variable below is declared with the range 0 to 1.
    const int32_t value = takeInt().value != 0 ? 1 : 0;
    if (type.is(QELT::CONSTANT)) {
      recordInProcess(process, system->addConstant(value, dynamic), node, dynamic);
    } else {
      Variable* variable = system->addVariable(name, 0, 1, value, dynamic);
      scalarsets.addVariable(type, variable);
      recordInProcess(process, variable, node, dynamic);
      state = true;
    }
  } else if (type.is(QELT::RECORD)) {
    for (Symbol* field = node->getFirstChild(); field != nullptr; field = field->getNext()) {
      // The operator |= calls declareVariables for every field. A short-circuiting || would stop
      // adding cells after the first field with state.
      state |= declareVariables(process, name + ".", field, dynamic);
    }
  } else if (type.is(QELT::ARRAY) && type.getSub().is(QELT::BOOL) && !type.is(QELT::CONSTANT) &&
             !type.getSub().is(QELT::CONSTANT)) {
    // An array of non-constant Booleans is added in one call instead of cell by cell. For more
    // dimensions this applies to the innermost one, reached through the general array case below.
    checkBounds(node->lower, node->upper, type);
    std::vector<bool> bits;
    // The 64-bit counter lets the loop end even when the upper bound is the largest 32-bit
    // integer.
    for (int64_t i = node->lower; i <= node->upper; ++i) bits.push_back(takeInt().value != 0);
    const bool meta = type.is(QELT::META) || type.getSub().is(QELT::META);
    const std::vector<Variable*> cells = meta ? system->addSystemMetaArray(name, node->lower, bits)
                                              : system->addBitArray(name, node->lower, bits);
    if (dynamicMember) {
      for (Variable* cell : cells) process->addVariable(cell, false);
    }
    // Meta cells are left out of the scalar set records, as they are for single integers.
    if (!meta) recordBitArrayCells(type, node->lower, cells);
    state = true;
  } else if (type.is(QELT::ARRAY)) {
    checkBounds(node->lower, node->upper, type);
    scalarsets.beginArray(type.getArraySize());
    for (int64_t i = node->lower; i <= node->upper; ++i) {
      // Every enterCell needs its leaveCell, and beginArray its endArray, so that variables
      // declared in between are recorded under the right indices.
      scalarsets.enterCell(i);
      state |= declareVariables(process, formatCellName(name, static_cast<int32_t>(i)),
                                node->getFirstChild(), dynamic);
      scalarsets.leaveCell();
    }
    scalarsets.endArray();
  } else if (type.is(QELT::LOCATION)) {
    compileLocation(node, dynamic, process);
    // Its invariant and rates may add the variables of quantifiers over dynamic instances before
    // the location's own cell, which comes last: the location is that one cell.
    node->setAbsoluteOffset(cellCount(dynamic) - 1);
  } else if (type.is(QELT::FUNCTION)) {
    compileFunction(node, dynamic);
  } else if (type.is(QELT::COST)) {
    system->addCostVariable();
  }
  // Replaces the computed size by the number of cells really added, which for functions and
  // locations includes what compiling them created.
  node->size = static_cast<uint32_t>(cellCount(dynamic) - node->getAbsoluteOffset());
  return process == nullptr && state;
}

// Sets state to true for an ordinary variable and leaves it alone for constants and meta
// variables, so a value found by the caller is kept.
void Compiler::declareInteger(Process* process, const std::string& name, Symbol* node, bool dynamic,
                              bool& state) {
  const type_t& type = node->type;
  // prepareInitialValues queued one value for every cell of this same layout.
  const IntValue value = nextInt < intValues.size()
                             ? intValues[nextInt++]
                             : throw Bug("Missing initial value for " + name);
  // An integer without a declared range may hold any 32-bit value.
  int32_t lower = INT32_MIN;
  int32_t upper = INT32_MAX;
  if (type.is(QELT::RANGE)) {
    std::tie(lower, upper) = evaluateRange(type);
    checkBounds(lower, upper, type);
    // This applies to constants too: int[0,3] with the initial value 5 is refused, and the error
    // points at the 5.
    if (value.value < lower || value.value > upper) {
      throw CompileError("$Initial_value_out_of_range", value.position);
    }
  }
  Variable* variable;
  if (type.is(QELT::CONSTANT)) {
    variable = system->addConstant(value.value, dynamic);
  } else if (type.is(QELT::META)) {
    variable = system->addSystemMetaVariable(name, lower, upper, value.value, dynamic);
  } else {
    variable = system->addVariable(name, lower, upper, value.value, dynamic);
    scalarsets.addVariable(type, variable);
    state = true;
  }
  recordInProcess(process, variable, node, dynamic);
}

// Gives the scalar set records the same sequence of calls that the cell-by-cell array case makes,
// since the whole array was added at once.
void Compiler::recordBitArrayCells(const type_t& type, int32_t lower,
                                   const std::vector<Variable*>& cells) {
  scalarsets.beginArray(type.getArraySize());
  for (size_t i = 0; i < cells.size(); ++i) {
    // Cells are recorded by model index, not by position: with lower bound 2, the first cell is
    // entered as 2.
    scalarsets.enterCell(int64_t{lower} + static_cast<int64_t>(i));
    scalarsets.addVariable(type.getSub(), cells[i]);
    scalarsets.leaveCell();
  }
  scalarsets.endArray();
}
