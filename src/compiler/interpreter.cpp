// Program::execute: the direct-threaded interpreter. Each handler reads its operands, does its
// work and jumps straight to the handler of the next instruction (GCC's labels as values), so there
// is no central dispatch; the int top lives in a local, the rest of both stacks in the Program's
// preallocated arrays.
//
// A second instance of the same handlers runs code on a state that follows values along a delay
// (model/moving_value.h): beside each double it keeps how the value moves, asks the state about
// clocks, floating-point variables and every decision taken on a moving value (a comparison, a
// failure check, a value read as an integer), and finds each next handler of its own through the
// opcode of the word, since the code holds the addresses of the first instance's handlers.
#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "compiler/program.h"
#include "language/system.h"
#include "model/concrete_state.h"
#include "model/exceptions.h"
#include "model/public_state.h"
#include "model/system.h"

namespace {

constexpr double kDoubleEpsilon = 2.220446049250313e-16;
constexpr double kLn10 = 2.302585092994046;

// The code names only the variables the compiler registered for it.
[[noreturn]] void throwNoVariable(int32_t number) {
  throw Bug("Program: no variable " + std::to_string(number));
}

// Inlined into the interpreter, since every load and store of a run goes through it.
[[gnu::always_inline]] inline Variable& variableOf(const System& system, int32_t number) {
  // A negative number becomes a huge index, which names no variable.
  uint64_t index = static_cast<uint64_t>(static_cast<int64_t>(number));
  const std::vector<ObjectRef<Variable>>& ordinary = system.getVariables();
  Variable* variable = nullptr;
  if (index < ordinary.size()) {
    variable = ordinary[index].get();
  } else {
    index -= ordinary.size();
    const std::vector<ObjectRef<Variable>>& dynamic = system.getDynamicVariables();
    if (index < dynamic.size()) variable = dynamic[index].get();
  }
  if (variable == nullptr) throwNoVariable(number);
  return *variable;
}

// A plain state integer is read from its cell; the cells are asked for at every access, since a
// decorated state may hand out other cells once it has been written.
[[gnu::always_inline]] inline int32_t readValue(const System& system, PublicState& state,
                                                int32_t number) {
  Variable& variable = variableOf(system, number);
  const int64_t cell = variable.directIntegerCell();
  if (cell >= 0) {
    const int32_t* cells = std::as_const(state).integers();
    if (cells != nullptr) return cells[cell];
  } else if (const int32_t* own = variable.directOwnValue()) {
    return *own;
  }
  return variable.evaluate(state);
}

// Variable::setValue's answer: false for a value outside the declared range.
[[gnu::always_inline]] inline bool writeValue(const System& system, PublicState& state,
                                              int32_t number, int32_t value) {
  Variable& variable = variableOf(system, number);
  const int64_t cell = variable.directIntegerCell();
  int32_t* own = variable.directOwnValue();
  if (cell < 0 && own == nullptr) return variable.setValue(state, value);
  if (value < variable.getLower() || value > variable.getUpper()) return false;
  if (own != nullptr) {
    *own = value;
    return true;
  }
  int32_t* cells = state.integers();
  if (cells == nullptr) return variable.setValue(state, value);
  cells[cell] = value;
  return true;
}

QELT::template_t& dynamicTemplate(System& system, int32_t number) {
  const auto& templates = system.getDynamicTemplates();
  if (number < 0 || static_cast<uint64_t>(number) >= templates.size() ||
      templates[static_cast<uint64_t>(number)] == nullptr) {
    // The compiler emits the number of a dynamic template it found in the model.
    throw Bug("Program: no dynamic template " + std::to_string(number));
  }
  return *templates[static_cast<uint64_t>(number)];
}

// The instance record of template t in the state, or null when none has been created yet.
const TemplateInstances* instancesOf(System& system, ConcreteState& state, int32_t t) {
  dynamicTemplate(system, t);
  const InstanceTable* table = state.instances();
  if (table == nullptr || static_cast<uint64_t>(t) >= table->size()) return nullptr;
  return &(*table)[static_cast<uint64_t>(t)];
}

Expression& dynamicEvaluation(System& system, int32_t process, int32_t entry) {
  Process* owner = system.getProcess(static_cast<uint64_t>(static_cast<int64_t>(process)));
  // Only a quantifier over live instances reads a member, with the number of one of them.
  if (owner == nullptr) throw Bug("Program: no process " + std::to_string(process));
  if (entry < 0 || static_cast<uint64_t>(entry) >= owner->dynamicEvaluations.size() ||
      !owner->dynamicEvaluations[static_cast<uint64_t>(entry)]) {
    throw Bug("Program: process " + std::to_string(process) + " has no expression " +
              std::to_string(entry));
  }
  return *owner->dynamicEvaluations[static_cast<uint64_t>(entry)];
}

int32_t wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// x^n by repeated squaring; |n| is taken unsigned so that n = -2^31 terminates.
double integerPower(double x, int32_t n) {
  double result = 1.0;
  double base = x;
  uint32_t e = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  while (e != 0) {
    if ((e & 1u) != 0) result *= base;
    e /= 2;
    if (e != 0) base *= base;
  }
  return n < 0 ? 1.0 / result : result;
}

// The quotient and remainder of -2^31 by -1 wrap like the other operations: -2^31 and 0.
int32_t divide(int32_t a, int32_t b) { return b == -1 ? wrap(-static_cast<int64_t>(a)) : a / b; }
int32_t modulo(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }

// A variable read as an integer along a delay: the state hears of a read of a moving value.
[[gnu::always_inline]] inline int32_t readValueAlong(const System& system, PublicState& state,
                                                     ValueLines& lines, int32_t number) {
  Variable& variable = variableOf(system, number);
  if (variable.directIntegerCell() < 0 && variable.directOwnValue() == nullptr) {
    lines.readAsInteger(variable);
  }
  return readValue(system, state, number);
}

// A variable written as an integer along a delay: from now on its value does not move.
[[gnu::always_inline]] inline bool writeValueAlong(const System& system, PublicState& state,
                                                   ValueLines& lines, int32_t number,
                                                   int32_t value) {
  Variable& variable = variableOf(system, number);
  if (variable.directIntegerCell() < 0 && variable.directOwnValue() == nullptr) {
    lines.writtenAsInteger(variable);
  }
  return writeValue(system, state, number, value);
}

// a - b < 0 (strict) or <= 0 along a delay: asked of the state where either moves.
bool belowAlong(ValueLines& lines, const MovingValue& a, const MovingValue& b, bool strict) {
  if (!a.moves() && !b.moves()) return strict ? a.value < b.value : a.value <= b.value;
  return lines.below(a, b, strict);
}

bool equalAlong(ValueLines& lines, const MovingValue& a, const MovingValue& b) {
  if (!a.moves() && !b.moves()) return a.value == b.value;
  return lines.below(a, b, false) && lines.below(b, a, false);
}

// Keeps the count of runs in progress right when a run ends by an exception.
class RunCount {
 public:
  explicit RunCount(int32_t& runDepth) : depth(runDepth) { ++runDepth; }
  ~RunCount() { --depth; }
  RunCount(const RunCount&) = delete;
  RunCount& operator=(const RunCount&) = delete;

 private:
  int32_t& depth;
};

}  // namespace

int32_t Program::execute(PublicState* state, int32_t start, const StepBudget* budget) {
  // Without a budget the count starts where no run can bring it to zero.
  if (budget == nullptr) return run(state, start, INT64_MAX, nullptr, start);
  return run(state, start, budget->steps, &budget->position, start);
}

template <bool kAlong>
int32_t Program::runIn(PublicState* statePointer, int32_t start, int64_t steps,
                       const QELT::position_t* stepPosition, int32_t budgetEntry) {
  static const Handler kTable[kOpcodeCount] = {
      &&lPush,
      &&lLoad,
      &&lLoadN,
      &&lLid,
      &&lPlus,
      &&lMinus,
      &&lMult,
      &&lDiv,
      &&lMod,
      &&lBand,
      &&lBor,
      &&lBxor,
      &&lBlsh,
      &&lBrsh,
      &&lAnd,
      &&lXor,
      &&lLt,
      &&lLe,
      &&lEq,
      &&lMin,
      &&lMax,
      &&lStore,
      &&lStoreN,
      &&lStoreI,
      &&lStoreIPop,
      &&lAssignN,
      &&lIncrement,
      &&lCompareN,
      &&lUminus,
      &&lNot,
      &&lCopy,
      &&lPop,
      &&lSwap,
      &&lClockLoad,
      &&lClockStore,
      &&lClockLoadN,
      &&lClockStoreN,
      &&lClockCopy,
      &&lClockCopyN,
      &&lCexpr,
      &&lCexpri,
      &&lArray,
      &&lJmp,
      &&lJmpz,
      &&lHalt,
      &&lCall,
      &&lReturn,
      &&lAssert,
      &&lDoublePush,
      &&lDoubleStore,
      &&lDoublePlus,
      &&lDoubleMinus,
      &&lDoubleMul,
      &&lDoubleDiv,
      &&lDoubleNeg,
      &&lDoubleLoad,
      &&lInt2Double,
      &&lDoubleRet,
      &&lRational2Double,
      &&lDoubleCos,
      &&lDoubleSin,
      &&lDoubleExp,
      &&lDoubleLn,
      &&lDoubleLog,
      &&lDoubleSqrt,
      &&lDoubleRandom,
      &&lSpawn,
      &&lExit,
      &&lNumOf,
      &&lDynamicEval,
      &&lDynProcessIndex,
      &&lDoublePow,
      &&lDoubleInt,
      &&lDoubleFAbs,
      &&lDoubleCeil,
      &&lDoubleFloor,
      &&lDoubleEQ,
      &&lDoubleLT,
      &&lDoubleLE,
      &&lDoubleMin,
      &&lDoubleMax,
      &&lDoubleLoadN,
      &&lDoubleStoreN,
      &&lDoubleAssignN,
      &&lNop,
      &&lCexprd,
      &&lDoublePop,
      &&lDoubleCompareN,
      &&lClockCompare,
  };
  if (start < 0) {
    if constexpr (!kAlong) buildHandlerTables(kTable);
    return 0;
  }
  // Every runtime expression starts at the entry the compiler recorded for it.
  if (static_cast<uint64_t>(start) >= code.size()) {
    throw Bug("Program::execute: start " + std::to_string(start) + " is beyond the code");
  }

  PublicState& state = statePointer != nullptr ? *statePointer : noState;
  ValueLines* const lines = kAlong ? state.valueLines() : nullptr;
  // The handlers of this instance, by the distance of the first instance's handler from the lowest
  // one: the code holds the first instance's (empty where they lie too far apart).
  [[maybe_unused]] const Handler* alongHandlers = nullptr;
  if constexpr (kAlong) {
    static const std::vector<Handler> table = alongTable(kTable);
    if (!table.empty()) alongHandlers = table.data();
  }
  System& sys = *system;
  // A run started from inside a run works above the cells of the run that started it.
  const int64_t iBase = runDepth > 0 ? nestedIntBase : 0;
  const int64_t dBase = runDepth > 0 ? nestedDoubleBase : 0;
  if (!roomForRunFrom(static_cast<uint64_t>(iBase), static_cast<uint64_t>(dBase))) {
    ensureRunRoom(static_cast<uint64_t>(iBase), static_cast<uint64_t>(dBase));
  }
  RunCount running(runDepth);

  // Cells [bottom, sp) are the int stack below the top; cell 0 is the bottom, holding 0 at first.
  // The double stack's cells are [dbottom, dsp). Operands are read at pc[k] while pc still points
  // just past the handler word, so pc - 1 is the start of the instruction being executed.
  const uint64_t* codeBase = code.data();
  const uint64_t* pc = codeBase + start;
  int32_t* bottom = intStack.data() + iBase;
  int32_t* sp = bottom;
  int32_t top = 0;
  double* dbottom = doubleStack.data() + dBase;
  double* dsp = dbottom;
  int64_t frame = -1;
  int64_t stepsLeft = steps;

  // One motion per cell of the double stack, in a run that follows moving values.
  auto fitMotions = [&] {
    if (kAlong && motions.size() < doubleStack.size()) motions.resize(doubleStack.size());
  };
  fitMotions();
  // Re-reads the arrays after a call that may have compiled code or grown the stacks.
  auto reload = [&](int64_t pcIndex, int64_t spIndex, int64_t dspIndex) {
    codeBase = code.data();
    pc = codeBase + pcIndex;
    bottom = intStack.data() + iBase;
    sp = intStack.data() + spIndex;
    dbottom = doubleStack.data() + dBase;
    dsp = doubleStack.data() + dspIndex;
    fitMotions();
  };
  // The double at `cell` with how it moves, and the same written back.
  [[maybe_unused]] auto movingAt = [&](const double* cell) -> MovingValue {
    const Motion& motion = motions[static_cast<uint64_t>(cell - doubleStack.data())];
    return {*cell, motion.line, motion.straight};
  };
  [[maybe_unused]] auto setMoving = [&](double* cell, const MovingValue& value) {
    *cell = value.value;
    motions[static_cast<uint64_t>(cell - doubleStack.data())] = {value.line, value.straight};
  };
  auto enterNested = [&]() {
    nestedIntBase = static_cast<int32_t>(sp - intStack.data()) + 1;
    nestedDoubleBase = static_cast<int32_t>(dsp - doubleStack.data());
  };

#define NEXT                                                             \
  do {                                                                   \
    if constexpr (kAlong) {                                              \
      const uint64_t word = *pc++;                                       \
      goto*(alongHandlers != nullptr ? alongHandlers[word - handlerBase] \
                                     : kTable[opcodeOfHandler(word)]);   \
    } else {                                                             \
      goto* reinterpret_cast<Handler>(*pc++);                            \
    }                                                                    \
  } while (false)
#define OPERAND(k) static_cast<int32_t>(pc[k])
#define PUSH(x)  \
  do {           \
    *sp++ = top; \
    top = (x);   \
  } while (false)
#define DROP() (top = *--sp)
#define STEP()                                                                             \
  do {                                                                                     \
    if (--stepsLeft < 0) {                                                                 \
      throw CannotEvaluateExpression("Evaluation stopped after too many steps",            \
                                     stepPosition != nullptr                               \
                                         ? *stepPosition                                   \
                                         : positions[static_cast<uint64_t>(budgetEntry)]); \
    }                                                                                      \
  } while (false)
#define FAIL(message) \
  throw CannotEvaluateExpression(message, positions[static_cast<uint64_t>(pc - 1 - codeBase)])
// Spawn, exit and the instance queries need the instance table of a concrete run; a query or model
// that uses them in a symbolic search gets a run-time error, not an internal one.
#define CONCRETE()                                     \
  (state.asConcrete() != nullptr ? *state.asConcrete() \
                                 : FAIL("Dynamic processes need a concrete state"))
#define VALUE(v) (kAlong ? readValueAlong(sys, state, *lines, (v)) : readValue(sys, state, (v)))
#define SET(v, x)                                              \
  if (!(kAlong ? writeValueAlong(sys, state, *lines, (v), (x)) \
               : writeValue(sys, state, (v), (x))))            \
  FAIL("Assignment is out of range")
#define BINARY(expression)   \
  {                          \
    const int32_t b = top;   \
    const int32_t a = *--sp; \
    top = (expression);      \
    NEXT;                    \
  }
// `motion` tells how the result moves, from how the operands move (model/moving_value.h).
#define DOUBLE_BINARY(expression, motion)                                         \
  {                                                                               \
    const double y = *--dsp;                                                      \
    const double x = dsp[-1];                                                     \
    if constexpr (kAlong) {                                                       \
      setMoving(dsp - 1, motion(movingAt(dsp - 1), movingAt(dsp), (expression))); \
    } else {                                                                      \
      dsp[-1] = (expression);                                                     \
    }                                                                             \
    NEXT;                                                                         \
  }
#define DOUBLE_UNARY(expression, motion)                           \
  {                                                                \
    const double x = dsp[-1];                                      \
    if constexpr (kAlong) {                                        \
      setMoving(dsp - 1, motion(movingAt(dsp - 1), (expression))); \
    } else {                                                       \
      dsp[-1] = (expression);                                      \
    }                                                              \
    NEXT;                                                          \
  }
// A clock constraint x_i - x_j against the bound on top of the double stack (already popped):
// where the bound moves, the state answers it along its line, and the instruction ends here.
#define MOVING_BOUND(i, j)                                                                         \
  if constexpr (kAlong) {                                                                          \
    if (movingAt(dsp).moves()) {                                                                   \
      top = lines->clockBelow(static_cast<uint32_t>(i), static_cast<uint32_t>(j), OPERAND(0) != 0, \
                              movingAt(dsp));                                                      \
      pc += 1;                                                                                     \
      NEXT;                                                                                        \
    }                                                                                              \
  }
// A failure check on the double at `cell`: `along` asks it of the state where the double moves.
#define FAILS(cell, plain, along) (kAlong && movingAt(cell).moves() ? (along) : (plain))

  NEXT;

lPush:
  PUSH(OPERAND(0));
  pc += 1;
  NEXT;
lLoad:
  top = VALUE(top);
  NEXT;
lLoadN : {
  const int32_t n = OPERAND(0);
  const int32_t v = top;
  DROP();
  for (int32_t i = 0; i < n; ++i) PUSH(VALUE(wrapAdd(v, i)));
  pc += 1;
  NEXT;
}
lLid:
  PUSH(VALUE(OPERAND(0)));
  pc += 1;
  NEXT;
lPlus:
  BINARY(wrapAdd(a, b));
lMinus:
  BINARY(wrapSub(a, b));
lMult:
  BINARY(wrapMul(a, b));
lDiv:
  if (top == 0) FAIL("Division by zero");
  BINARY(divide(a, b));
lMod:
  if (top == 0) FAIL("Division by zero");
  BINARY(modulo(a, b));
lBand:
  BINARY(a & b);
lBor:
  BINARY(a | b);
lBxor:
  BINARY(a ^ b);
lBlsh:
  if (top < 0) FAIL("Left shift count is negative");
  BINARY(static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)));
lBrsh:
  if (top < 0) FAIL("Right shift count is negative");
  BINARY(a >> (b & 31));
lAnd:
  BINARY(a != 0 && b != 0);
lXor:
  BINARY((a != 0) != (b != 0));
lLt:
  BINARY(a < b);
lLe:
  BINARY(a <= b);
lEq:
  BINARY(a == b);
lMin:
  BINARY(a < b ? a : b);
lMax:
  BINARY(a > b ? a : b);
lStore : {
  const int32_t x = top;
  DROP();
  SET(top, x);
  NEXT;
}
lStoreN : {
  const int32_t n = OPERAND(0);
  *sp = top;  // every value in the array: v at sp[-n], x0 .. xn-1 above it
  int32_t* v = sp - n;
  for (int32_t i = 0; i < n; ++i) SET(wrapAdd(*v, i), v[i + 1]);
  sp = v;
  top = *sp;
  pc += 1;
  NEXT;
}
lStoreI:
  SET(OPERAND(0), OPERAND(1));
  PUSH(OPERAND(0));
  pc += 2;
  NEXT;
lStoreIPop:
  SET(OPERAND(0), OPERAND(1));
  pc += 2;
  NEXT;
lAssignN : {
  const int32_t n = OPERAND(0);
  const int32_t s = top;
  DROP();
  for (int32_t i = 0; i < n; ++i) SET(wrapAdd(top, i), VALUE(wrapAdd(s, i)));
  pc += 1;
  NEXT;
}
lIncrement : {
  const int32_t k = top;
  DROP();
  if constexpr (kAlong) lines->writtenAsInteger(variableOf(sys, top));
  if (!variableOf(sys, top).increment(state, k)) FAIL("Assignment is out of range");
  NEXT;
}
lCompareN : {
  const int32_t n = OPERAND(0);
  const int32_t a = top;
  DROP();
  int32_t equal = 1;
  for (int32_t i = 0; i < n && equal != 0; ++i) {
    equal = VALUE(wrapAdd(a, i)) == VALUE(wrapAdd(top, i));
  }
  top = equal;
  pc += 1;
  NEXT;
}
lUminus:
  top = wrapSub(0, top);
  NEXT;
lNot:
  top = top == 0;
  NEXT;
lCopy:
  PUSH(top);
  NEXT;
lPop:
  DROP();
  NEXT;
lSwap:
  std::swap(top, sp[-1]);
  NEXT;
lClockLoad : {
  const int32_t c = top;
  DROP();
  if constexpr (kAlong) {
    setMoving(dsp++, lines->clockValue(static_cast<uint32_t>(c)));
  } else {
    state.getClock(static_cast<uint32_t>(c), *dsp++);
  }
  NEXT;
}
lClockStore:
  --dsp;
  if constexpr (kAlong) {
    lines->writeClock(static_cast<uint32_t>(VALUE(top)), movingAt(dsp));
  } else {
    state.setClock(static_cast<uint32_t>(VALUE(top)), *dsp);
  }
  NEXT;
lClockLoadN : {
  const int32_t n = OPERAND(0);
  const int32_t c = top;
  DROP();
  for (int32_t i = 0; i < n; ++i) {
    const auto clock = static_cast<uint32_t>(wrapAdd(c, i));
    if constexpr (kAlong) {
      setMoving(dsp++, lines->clockValue(clock));
    } else {
      state.getClock(clock, *dsp++);
    }
  }
  pc += 1;
  NEXT;
}
lClockStoreN : {
  const int32_t n = OPERAND(0);
  dsp -= n;
  for (int32_t i = 0; i < n; ++i) {
    const auto clock = static_cast<uint32_t>(VALUE(wrapAdd(top, i)));
    if constexpr (kAlong) {
      lines->writeClock(clock, movingAt(dsp + i));
    } else {
      state.setClock(clock, dsp[i]);
    }
  }
  pc += 1;
  NEXT;
}
lClockCopy : {
  const int32_t c = top;
  DROP();
  state.copyClock(static_cast<uint32_t>(VALUE(top)), static_cast<uint32_t>(c));
  NEXT;
}
lClockCopyN : {
  const int32_t n = OPERAND(0);
  const int32_t s = top;
  DROP();
  for (int32_t i = 0; i < n; ++i) {
    state.copyClock(static_cast<uint32_t>(VALUE(wrapAdd(top, i))),
                    static_cast<uint32_t>(VALUE(wrapAdd(s, i))));
  }
  pc += 1;
  NEXT;
}
lCexpr : {
  const uint32_t b = static_cast<uint32_t>(top);
  const int32_t j = *--sp;
  const int32_t i = *--sp;
  const uint32_t raw = OPERAND(0) == 0 ? 2 * b + 1 : 2 * b;
  top = state.constrain(static_cast<uint32_t>(i), static_cast<uint32_t>(j),
                        static_cast<dbm::raw_bound_t>(raw));
  pc += 1;
  NEXT;
}
lCexprd : {
  const double b = *--dsp;
  const int32_t j = top;
  const int32_t i = *--sp;
  MOVING_BOUND(i, j);
  top =
      state.constrainDouble(static_cast<uint32_t>(i), static_cast<uint32_t>(j), OPERAND(0) != 0, b);
  pc += 1;
  NEXT;
}
lCexpri:
  PUSH(state.constrain(static_cast<uint32_t>(OPERAND(0)), static_cast<uint32_t>(OPERAND(1)),
                       OPERAND(2)));
  pc += 3;
  NEXT;
lArray : {
  const int32_t k = top;
  if (k < 0 || k >= OPERAND(0)) FAIL("Index out of range");
  DROP();
  top = wrapAdd(top, wrapMul(k, OPERAND(1)));
  pc += 2;
  NEXT;
}
lJmp : {
  const uint64_t* target = codeBase + OPERAND(0);
  if (target < pc) STEP();
  pc = target;
  NEXT;
}
lJmpz : {
  const int32_t c = top;
  DROP();
  const uint64_t* target = codeBase + OPERAND(0);
  if (c != 0) {
    pc += 1;
  } else {
    if (target < pc) STEP();
    pc = target;
  }
  NEXT;
}
lHalt:
  *sp = top;
  intBase = static_cast<int32_t>(iBase);
  doubleBase = static_cast<int32_t>(dBase);
  doubleTop = static_cast<int32_t>(dsp - doubleStack.data());
  return static_cast<int32_t>(sp - bottom);
lCall : {
  // Only recursion can outgrow the stack that emit sized; it fails instead of overrunning it.
  if (static_cast<uint64_t>(sp - intStack.data()) + 3 > intCapacity) FAIL("Stack overflow");
  STEP();
  const int32_t target = VALUE(top);
  top = static_cast<int32_t>(pc - codeBase);
  PUSH(static_cast<int32_t>(frame));
  frame = sp - bottom;
  pc = codeBase + target;
  NEXT;
}
lReturn : {
  // The compiler emits a return only in a function body, entered by a call.
  if (frame < 2) throw Bug("Program: return outside a function");
  const int64_t depth = sp - bottom;
  const int32_t outer = frame == depth ? top : bottom[frame];
  const int32_t resume = bottom[frame - 1];
  sp = bottom + frame - 2;
  top = *sp;
  frame = outer;
  pc = codeBase + resume;
  NEXT;
}
lAssert : {
  const int32_t c = top;
  DROP();
  if (c == 0) FAIL("Assertion failure");
  NEXT;
}
lDoublePush : {
  const uint64_t low = static_cast<uint32_t>(pc[0]);
  const uint64_t high = static_cast<uint32_t>(pc[1]);
  const double value = std::bit_cast<double>(low | (high << 32));
  if constexpr (kAlong) {
    setMoving(dsp++, MovingValue::fixed(value));
  } else {
    *dsp++ = value;
  }
  pc += 2;
  NEXT;
}
lDoubleStore:
  --dsp;
  if constexpr (kAlong) {
    lines->store(variableOf(sys, top), movingAt(dsp));
  } else {
    variableOf(sys, top).setDouble(state, *dsp);
  }
  NEXT;
lDoublePlus:
  DOUBLE_BINARY(x + y, movingSum);
lDoubleMinus:
  DOUBLE_BINARY(x - y, movingDifference);
lDoubleMul:
  DOUBLE_BINARY(x * y, movingProduct);
lDoubleDiv:
  if (FAILS(
          dsp - 1, dsp[-1] >= -kDoubleEpsilon && dsp[-1] <= kDoubleEpsilon,
          belowAlong(*lines, movingAt(dsp - 1), MovingValue::fixed(kDoubleEpsilon), false) &&
              belowAlong(*lines, MovingValue::fixed(-kDoubleEpsilon), movingAt(dsp - 1), false))) {
    FAIL("Division by zero");
  }
  DOUBLE_BINARY(x / y, movingQuotient);
lDoubleNeg:
  DOUBLE_UNARY(-x, movingNegation);
lDoubleLoad : {
  const int32_t v = top;
  DROP();
  if constexpr (kAlong) {
    setMoving(dsp++, lines->load(variableOf(sys, v)));
  } else {
    *dsp++ = variableOf(sys, v).getDouble(state);
  }
  NEXT;
}
lInt2Double : {
  const int32_t a = top;
  DROP();
  if constexpr (kAlong) {
    setMoving(dsp++, MovingValue::fixed(a));
  } else {
    *dsp++ = a;
  }
  NEXT;
}
lDoubleRet:
  --dsp;
  // Whoever reads the result takes it as it is at this delay.
  if constexpr (kAlong) {
    if (movingAt(dsp).moves()) lines->noteCrookedRead();
  }
  state.doubleResult = *dsp;
  NEXT;
lRational2Double : {
  const int32_t b = top;
  const int32_t a = *--sp;
  if (b == 0) FAIL("Division by zero");
  top = *--sp;
  const double value = static_cast<double>(a) / static_cast<double>(b);
  if constexpr (kAlong) {
    setMoving(dsp++, MovingValue::fixed(value));
  } else {
    *dsp++ = value;
  }
  NEXT;
}
lDoubleCos:
  DOUBLE_UNARY(std::cos(x), movingFunction);
lDoubleSin:
  DOUBLE_UNARY(std::sin(x), movingFunction);
lDoubleExp:
  DOUBLE_UNARY(std::exp(x), movingFunction);
lDoubleLn:
  if (FAILS(dsp - 1, dsp[-1] <= 0,
            belowAlong(*lines, movingAt(dsp - 1), MovingValue::fixed(0), false))) {
    FAIL("Log of non-positive number");
  }
  DOUBLE_UNARY(std::log(x), movingFunction);
lDoubleLog:
  if (FAILS(dsp - 1, dsp[-1] <= 0,
            belowAlong(*lines, movingAt(dsp - 1), MovingValue::fixed(0), false))) {
    FAIL("Log of non-positive number");
  }
  DOUBLE_UNARY(std::log(x) / kLn10, movingFunction);
lDoubleSqrt:
  if (FAILS(dsp - 1, dsp[-1] < 0,
            belowAlong(*lines, movingAt(dsp - 1), MovingValue::fixed(0), true))) {
    FAIL("Sqrt of negative number");
  }
  DOUBLE_UNARY(std::sqrt(x), movingFunction);
lDoubleRandom:
  DOUBLE_UNARY(x * random.uniform01(), movingFunction);
lSpawn : {
  const int32_t t = top;
  const QELT::frame_t& parameters = dynamicTemplate(sys, t).parameters;
  const int64_t n = parameters.empty() ? 0 : parameters.getSize();
  // The compiler pushes one argument per parameter (the type checker refuses another count),
  // and every Program is made by a Compiler.
  if (n > sp - bottom - 1) throw Bug("Program: opSpawn without its arguments");
  if (compiler == nullptr) throw Bug("Program: no compiler to create dynamic processes");
  CONCRETE();
  const int64_t pcIndex = pc - codeBase;
  const int64_t spIndex = sp - intStack.data();
  const int64_t dspIndex = dsp - doubleStack.data();
  {
    // A block of its own: the computed jump of NEXT leaves a block without running destructors,
    // which would leak the arguments on every spawn.
    const std::vector<int32_t> arguments(sp - n, sp);
    enterNested();
    sys.spawnProcess(t, arguments, *compiler, state);
  }
  reload(pcIndex, spIndex, dspIndex);
  NEXT;
}
lExit:
  CONCRETE().removeInstance(top);
  top = 0;
  NEXT;
lNumOf : {
  const TemplateInstances* instances = instancesOf(sys, CONCRETE(), top);
  top = instances == nullptr ? 0 : static_cast<int32_t>(instances->liveCount);
  NEXT;
}
lDynamicEval : {
  const int32_t p = top;
  DROP();
  Expression& expression = dynamicEvaluation(sys, p, top);
  const int64_t pcIndex = pc - codeBase;
  const int64_t spIndex = sp - intStack.data();
  const int64_t dspIndex = dsp - doubleStack.data();
  enterNested();
  const int32_t value = expression.evaluate(state);
  reload(pcIndex, spIndex, dspIndex);
  top = value;
  NEXT;
}
lDynProcessIndex : {
  const TemplateInstances* instances = instancesOf(sys, CONCRETE(), top);
  DROP();
  const int32_t k = top;
  top = instances == nullptr || k < 0 || static_cast<uint64_t>(k) >= instances->numbers.size()
            ? -1
            : instances->numbers[static_cast<uint64_t>(k)];
  NEXT;
}
lDoublePow : {
  // Whether a moving exponent is whole, no line tells.
  if constexpr (kAlong) {
    if (movingAt(dsp - 1).moves()) lines->noteCrookedRead();
  }
  const bool whole = dsp[-1] == std::trunc(dsp[-1]);
  if (!whole && FAILS(dsp - 2, dsp[-2] < 0,
                      belowAlong(*lines, movingAt(dsp - 2), MovingValue::fixed(0), true))) {
    FAIL("Bad values for pow");
  }
  DOUBLE_BINARY(std::pow(x, y), movingFunction);
}
lDoubleInt : {
  const int32_t n = top;
  DROP();
  DOUBLE_UNARY(integerPower(x, n), movingFunction);
}
lDoubleFAbs:
  if (kAlong && movingAt(dsp - 1).moves()) {
    const MovingValue x = movingAt(dsp - 1);
    if (belowAlong(*lines, x, MovingValue::fixed(0), true)) {
      setMoving(dsp - 1, movingNegation(x, -x.value));
    }
    NEXT;
  }
  DOUBLE_UNARY(std::fabs(x), movingFunction);
lDoubleCeil:
  DOUBLE_UNARY(std::ceil(x), movingFunction);
lDoubleFloor:
  DOUBLE_UNARY(std::floor(x), movingFunction);
lDoubleEQ : {
  const double y = *--dsp;
  const double x = *--dsp;
  if constexpr (kAlong) {
    PUSH(equalAlong(*lines, movingAt(dsp), movingAt(dsp + 1)));
  } else {
    PUSH(x == y);
  }
  NEXT;
}
lDoubleLT : {
  const double y = *--dsp;
  const double x = *--dsp;
  if constexpr (kAlong) {
    PUSH(belowAlong(*lines, movingAt(dsp), movingAt(dsp + 1), true));
  } else {
    PUSH(x < y);
  }
  NEXT;
}
lDoubleLE : {
  const double y = *--dsp;
  const double x = *--dsp;
  if constexpr (kAlong) {
    PUSH(belowAlong(*lines, movingAt(dsp), movingAt(dsp + 1), false));
  } else {
    PUSH(x <= y);
  }
  NEXT;
}
lDoubleMin:
  if (kAlong && (movingAt(dsp - 2).moves() || movingAt(dsp - 1).moves())) {
    const MovingValue y = movingAt(--dsp);
    if (belowAlong(*lines, y, movingAt(dsp - 1), true)) setMoving(dsp - 1, y);
    NEXT;
  }
  DOUBLE_BINARY(x > y ? y : x, movingFunction);
lDoubleMax:
  if (kAlong && (movingAt(dsp - 2).moves() || movingAt(dsp - 1).moves())) {
    const MovingValue y = movingAt(--dsp);
    if (belowAlong(*lines, movingAt(dsp - 1), y, true)) setMoving(dsp - 1, y);
    NEXT;
  }
  DOUBLE_BINARY(x < y ? y : x, movingFunction);
lDoubleLoadN : {
  const int32_t n = OPERAND(0);
  const int32_t v = top;
  DROP();
  for (int32_t i = 0; i < n; ++i) {
    Variable& variable = variableOf(sys, wrapAdd(v, i));
    if constexpr (kAlong) {
      setMoving(dsp++, lines->load(variable));
    } else {
      *dsp++ = variable.getDouble(state);
    }
  }
  pc += 1;
  NEXT;
}
lDoubleStoreN : {
  const int32_t n = OPERAND(0);
  dsp -= n;
  for (int32_t i = 0; i < n; ++i) {
    Variable& variable = variableOf(sys, wrapAdd(top, i));
    if constexpr (kAlong) {
      lines->store(variable, movingAt(dsp + i));
    } else {
      variable.setDouble(state, dsp[i]);
    }
  }
  pc += 1;
  NEXT;
}
lDoubleAssignN : {
  const int32_t n = OPERAND(0);
  const int32_t s = top;
  DROP();
  for (int32_t i = 0; i < n; ++i) {
    Variable& target = variableOf(sys, wrapAdd(top, i));
    Variable& source = variableOf(sys, wrapAdd(s, i));
    if constexpr (kAlong) {
      lines->store(target, lines->load(source));
    } else {
      target.setDouble(state, source.getDouble(state));
    }
  }
  pc += 1;
  NEXT;
}
lNop:
  NEXT;
lDoublePop:
  --dsp;
  NEXT;
lDoubleCompareN : {
  const int32_t n = OPERAND(0);
  const int32_t a = top;
  DROP();
  int32_t equal = 1;
  for (int32_t i = 0; i < n && equal != 0; ++i) {
    Variable& left = variableOf(sys, wrapAdd(a, i));
    Variable& right = variableOf(sys, wrapAdd(top, i));
    if constexpr (kAlong) {
      equal = equalAlong(*lines, lines->load(left), lines->load(right));
    } else {
      equal = left.getDouble(state) == right.getDouble(state);
    }
  }
  top = equal;
  pc += 1;
  NEXT;
}
lClockCompare : {
  const double b = *--dsp;
  const int32_t j = top;
  const int32_t i = *--sp;
  MOVING_BOUND(i, j);
  top = state.compareClocks(static_cast<uint32_t>(i), static_cast<uint32_t>(j), OPERAND(0) != 0, b);
  pc += 1;
  NEXT;
}

#undef NEXT
#undef OPERAND
#undef PUSH
#undef DROP
#undef STEP
#undef FAIL
#undef VALUE
#undef SET
#undef BINARY
#undef DOUBLE_BINARY
#undef DOUBLE_UNARY
#undef FAILS
#undef MOVING_BOUND
}

template int32_t Program::runIn<false>(PublicState*, int32_t, int64_t, const QELT::position_t*,
                                       int32_t);
template int32_t Program::runIn<true>(PublicState*, int32_t, int64_t, const QELT::position_t*,
                                      int32_t);
