/*
 * Stores stack-machine code as 64-bit words, where an instruction is the address of its handler
 * followed by its operands, and turns such words back into opcodes for listings. The handler
 * tables have to be filled before anything is emitted or read. emit appends an instruction,
 * enlarges the two run-time stacks by a worst-case count, and lets the optimiser work on the
 * recent instructions listed in window. label, reserve and mark empty that window so that no
 * rewrite crosses their position. positions runs parallel to code, one entry per word, and both
 * must be cut together.
 */
#include "compiler/program.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

#include "base/settings.h"
#include "model/exceptions.h"
#include "model/system.h"

namespace {

// Starting sizes for the stacks and the code; the stacks are enlarged by growStacks and
// ensureRunRoom.
constexpr uint64_t kInitialIntStack = 1024;
constexpr uint64_t kInitialDoubleStack = 512;
constexpr uint64_t kInitialCode = 4000;

// Going through int64_t keeps negative operands negative when the word is read as a signed 64-bit
// value: -1 becomes a word with all bits set.
uint64_t signExtended(int32_t value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

// One limit for the whole process. Program::evaluate reads it at each call, so a new value applies
// to programs that already exist.
int64_t processEvaluationSteps = kEvaluationSteps;

}  // namespace

int64_t evaluationSteps() { return processEvaluationSteps; }

void setEvaluationSteps(int64_t steps) { processEvaluationSteps = steps; }

Program::Program(System& owner)
    : system(&owner),
      intStack(kInitialIntStack),
      doubleStack(kInitialDoubleStack),
      intCapacity(kInitialIntStack),
      doubleCapacity(kInitialDoubleStack),
      random(RandomGenerator::create()) {
  execute(nullptr, -1);
  code.reserve(kInitialCode);
  positions.reserve(kInitialCode);
}

Program::~Program() { random.destroy(); }

// Keeps the opcode-to-handler table and builds two ways back: a map from address to opcode, and a
// dense array indexed by the distance from the lowest address. If two opcodes shared an address,
// the map would keep the lower one.
void Program::buildHandlerTables(const Handler* table) {
  std::copy(table, table + kOpcodeCount, handlers);
  opcodeOf.clear();
  for (int32_t k = 0; k < kOpcodeCount; ++k) {
    opcodeOf.emplace(reinterpret_cast<uint64_t>(handlers[k]), k);
  }
  // Handlers are labels of one function, usually a few kilobytes apart; where the compiler spread
  // them wider, the map alone answers.
  const auto [lowest, highest] = std::minmax_element(opcodeOf.begin(), opcodeOf.end());
  handlerBase = lowest->first;
  const uint64_t span = highest->first - handlerBase + 1;
  // With handlers at 1000, 1040 and 1100 the span is 101, and slots 0, 40 and 100 hold opcodes
  // while the others stay -1. Beyond the limit the array is empty and the test in the loop below
  // rejects each entry. Slots are one signed byte, so opcodes must not exceed 127.
  handlerOpcodes.assign(span <= kDenseHandlerSpan ? span : 0, -1);
  for (const auto& [word, opcode] : opcodeOf) {
    if (word - handlerBase < handlerOpcodes.size()) {
      handlerOpcodes[word - handlerBase] = static_cast<int8_t>(opcode);
    }
  }
}

// Arranges another handler table by the same offsets, so that a code word minus handlerBase finds
// its entry directly. Gaps hold null, and the result is empty when the handlers are too far apart
// for the dense array.
std::vector<Program::Handler> Program::alongTable(const Handler* table) const {
  std::vector<Handler> placed(handlerOpcodes.size(), nullptr);
  for (uint64_t offset = 0; offset < handlerOpcodes.size(); ++offset) {
    if (handlerOpcodes[offset] >= 0) placed[offset] = table[handlerOpcodes[offset]];
  }
  return placed;
}

int32_t Program::opcodeOfSparseHandler(uint64_t word) const {
  const auto found = opcodeOf.find(word);
  if (found == opcodeOf.end()) {
    throw Bug("Program: code word " + std::to_string(word) + " is no instruction");
  }
  return found->second;
}

Program::Handler Program::handlerOf(int32_t opcode) const {
  operandCountOf(opcode);  // rejects unknown opcodes
  return handlers[opcode];
}

// --- Emitting ------------------------------------------------------------------------------------

void Program::emit(QELT::position_t position, int32_t opcode, int32_t a, int32_t b, int32_t c) {
  const int32_t operands = operandCountOf(opcode);
  const int32_t values[3] = {a, b, c};
  // The start is noted before the words are appended. An instruction with one operand emitted at
  // size 10 fills words 10 and 11, and the window receives 10.
  window.push_back(size());
  positions.push_back(position);
  code.push_back(reinterpret_cast<uint64_t>(handlers[opcode]));
  for (int32_t k = 0; k < operands; ++k) {
    positions.push_back(position);
    code.push_back(signExtended(values[k]));
  }
  // Counted before optimising, so the total stays an upper bound even if the optimiser then
  // shortens the code.
  countPushes(opcode, a);
  growStacks();
  if (opcode == opHalt || opcode == opReturn) {
    window.clear();
    return;
  }
  // With the optimiser switched off, code is kept exactly as emitted.
  if (!base::settings().disableOptimiser) optimise();
}

// The counters sum the pushes of every instruction ever emitted; no run can go deeper.
void Program::countPushes(int32_t opcode, int32_t operand) {
  // A negative count pushes nothing at run time.
  const uint64_t n = operand > 0 ? static_cast<uint64_t>(operand) : 0;
  // Pops are not subtracted, which makes the sum independent of the path a run takes.
  switch (opcode) {
    case opPush:
    case opLid:
    case opStoreI:
    case opCopy:
    case opCexpri:
    case opCall: intPushes += 1; break;
    case opLoadN: intPushes += n; break;
    case opClockLoad:
    case opDoublePush:
    case opDoubleLoad:
    case opInt2Double: doublePushes += 1; break;
    case opClockLoadN:
    case opDoubleLoadN: doublePushes += n; break;
    default: break;
  }
}

// Doubling keeps resizes rare: 1025 pushes against a capacity of 1024 raise it to 2050.
void Program::growStacks() {
  if (intPushes > intCapacity) {
    intCapacity = 2 * intPushes;
    intStack.resize(intCapacity);
  }
  if (doublePushes > doubleCapacity) {
    doubleCapacity = 2 * doublePushes;
    doubleStack.resize(doubleCapacity);
  }
}

// A run that leaves no integer result gives 0.
int32_t Program::evaluate(PublicState& state, int32_t start, int32_t budgetEntry) {
  const int32_t n = run(&state, start, processEvaluationSteps, nullptr, budgetEntry);
  return n > 0 ? intResult(n) : 0;
}

// Makes room for a run that starts above entries already in use. With 100 in use and 1000 counted
// pushes, 1102 entries are needed; a capacity of 1024 then becomes 2204.
void Program::ensureRunRoom(uint64_t intFrom, uint64_t doubleFrom) {
  const uint64_t ints = intFrom + intPushes + 2;
  const uint64_t doubles = doubleFrom + doublePushes + 1;
  if (ints > intCapacity) {
    intCapacity = 2 * ints;
    intStack.resize(intCapacity);
  }
  if (doubles > doubleCapacity) {
    doubleCapacity = 2 * doubles;
    doubleStack.resize(doubleCapacity);
  }
}

// Returns the index of the next instruction. Code may jump there, so instructions before it must
// not be merged with later ones.
int32_t Program::label() {
  window.clear();
  return static_cast<int32_t>(size());
}

void Program::patch(uint32_t index, int32_t value) { code.at(index) = signExtended(value); }

// Replaces the handler word alone. The operands stay, so the new opcode must take as many as the
// old one.
void Program::patchOpcode(uint32_t index, int32_t opcode) {
  code.at(index) = reinterpret_cast<uint64_t>(handlerOf(opcode));
}

// The window is cleared before and after, so that the optimiser joins the placeholders neither
// with earlier code nor with what follows.
int32_t Program::reserve(QELT::position_t position, int32_t n) {
  window.clear();
  const int32_t first = static_cast<int32_t>(size());
  for (int32_t k = 0; k < n; ++k) emit(position, opNop);
  window.clear();
  return first;
}

// Marks nest: each saves the current window, and rollback restores the latest one. The push
// counters are not lowered by a rollback, so the stacks keep their size.
int32_t Program::mark() {
  marks.push_back(window);
  window.clear();
  return static_cast<int32_t>(size());
}

void Program::rollback(uint32_t size) {
  // The compiler rolls back only the code it marked before.
  if (marks.empty()) throw Bug("Program::rollback without a matching mark");
  truncate(size);
  window = std::move(marks.back());
  marks.pop_back();
}

void Program::truncate(uint32_t newSize) {
  if (newSize >= code.size()) return;
  code.resize(newSize);
  positions.resize(newSize);
  // Window entries ascend, so a binary search finds the cut: with 4, 6 and 9 and a new size of 6,
  // only 4 is kept. The new size should fall between two instructions.
  window.erase(std::lower_bound(window.begin(), window.end(), newSize), window.end());
}

// --- Reading and listing -------------------------------------------------------------------------

int32_t Program::opcodeAt(uint32_t index) const {
  const auto found = opcodeOf.find(code.at(index));
  // Listings and the verifier walk the code from one instruction to the next.
  if (found == opcodeOf.end())
    throw Bug("No instruction starts at code index " + std::to_string(index));
  return found->second;
}

double Program::doubleOperand(uint32_t index) const {
  // The casts drop the sign extension, which would otherwise fill the upper half when the low half
  // is negative. For 1.0 the halves are 0 and 1072693248.
  const uint64_t low = static_cast<uint32_t>(code[index + 1]);
  const uint64_t high = static_cast<uint32_t>(code[index + 2]);
  return std::bit_cast<double>(low | (high << 32));
}

void Program::printInstruction(std::ostream& out, uint32_t index) const {
  const int32_t opcode = opcodeAt(index);
  const int32_t operands = operandCountOf(opcode);
  std::ostringstream prefix;
  prefix << index << ": " << opcode << " ";
  for (int32_t k = 0; k < operands; ++k)
    prefix << operandAt(index, static_cast<uint32_t>(k)) << " ";
  const std::string text = prefix.str();
  out << text;
  if (text.size() > 23) {
    out << "\n\t\t\t";
  } else {
    // Brings the mnemonic to column 24 with tab stops of 8: a text of 6 characters gets 17 / 8 + 1
    // = 3 tabs, one of 10 gets 2. Longer texts reach the same column on a new line.
    out << std::string((23 - text.size()) / 8 + 1, '\t');
  }
  out << mnemonic(opcode);
  if (opcode == opDoublePush) {
    out << " " << doubleOperand(index);
  } else if (operands == 1) {
    if (opcode != opClockCopyN) out << " ";
    out << operandAt(index, 0);
  } else {
    for (int32_t k = 0; k < operands; ++k) out << " " << operandAt(index, static_cast<uint32_t>(k));
  }
  out << "\n";
}

std::ostream& operator<<(std::ostream& out, const Program& program) {
  // The step is one word for the handler plus its operands, so the walk lands on instruction
  // starts as long as it begins at 0.
  for (uint32_t index = 0; index < program.size();
       index += 1 + static_cast<uint32_t>(Program::operandCount(program.opcodeAt(index)))) {
    program.printInstruction(out, index);
  }
  return out;
}
