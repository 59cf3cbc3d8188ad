#pragma once
// Program: the bytecode of one runtime model, shared by every guard, invariant, update, user
// function, initialiser and query expression of its System, together with the interpreter's two
// stacks and the peephole window over the newest instructions.
//
// The code is direct-threaded: the first word of every instruction is the address of the
// interpreter code that executes it (see opcode.h for the instruction set), followed by 0 to 3
// operand words. Every code word carries the source position it was compiled from. Invariant: the
// stacks hold at least twice as many entries as the code emitted so far can push, so a run that
// starts at the bottom never outgrows them; emit grows them (keeping their contents) as code grows.
// The window lists the start of every instruction emitted since it was last closed (by label,
// reserve, mark, halt or return); the optimiser rewrites only inside it.
//
//   ObjectRef<Program> program(new Program(*system));
//   program->emit(pos, opPush, 3);
//   program->emit(pos, opPush, 4);
//   program->emit(pos, opPlus);          // folded: push 7
//   program->emit(pos, opHalt);
//   program->execute(&state, 0);         // 1; program->intResult(1) == 7

#include <cstdint>
#include <iosfwd>
#include <unordered_map>
#include <vector>

#include "base/object.h"
#include "base/random_generator.h"
#include "compiler/no_state.h"
#include "compiler/opcode.h"
#include "language/position.h"
#include "model/expression.h"
#include "model/moving_value.h"
#include "model/public_state.h"
#include "model/system.h"

// A bound on the loop iterations and function calls of one run (each backward jump and each call
// is a step) and the position a run that goes past it is reported at. Compile-time evaluation
// runs under one, so that a model whose constant never finishes computing is refused, and so does
// every evaluation of a ProgramExpression, so that a guard or update that never finishes is an
// error of the model rather than a server that no longer answers.
struct StepBudget {
  int64_t steps;
  QELT::position_t position;
};

// The steps one evaluation may take, at compile time or during a search or run: far beyond any
// table a model computes at start and any guard, update or function it evaluates for one state,
// and well under a second of work.
constexpr int64_t kEvaluationSteps = 10'000'000;

// The steps every evaluation starts with: kEvaluationSteps, unless a harness that serves thousands
// of inputs a second lowers it for the whole process (the cheap mode of the command-loop fuzz
// target), so that an input with an endless loop costs it milliseconds. Read at every evaluation.
int64_t evaluationSteps();
void setEvaluationSteps(int64_t steps);

class Program : public base::Object {
 public:
  // A handler reference: the address of the interpreter code of one opcode.
  using Handler = const void*;

  // The program refers to its System without a count: the System owns the program through the
  // expressions it holds, so a counted link back would keep both alive for ever.
  explicit Program(System& system);
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // --- Emitting code -----------------------------------------------------------------------------
  // Appends one instruction with as many of the operands as the opcode takes, then (unless the
  // optimiser is disabled, and except after halt and return) runs the peephole optimiser, which may
  // raise CannotEvaluateExpression for a constant fold that cannot be computed. Throws Bug
  // "Unsupported operation" for an opcode outside 0..88.
  void emit(QELT::position_t position, int32_t opcode, int32_t a = 0, int32_t b = 0, int32_t c = 0);
  // Closes the window; the index the next instruction will get (a jump target).
  int32_t label();
  // Overwrites code word `index` with `value`, sign-extended.
  void patch(uint32_t index, int32_t value);
  // Overwrites code word `index` with the handler of `opcode`.
  void patchOpcode(uint32_t index, int32_t opcode);
  // Closes the window and emits n nops at `position`; the index of the first.
  int32_t reserve(QELT::position_t position, int32_t n);
  // Saves the window, empties it and returns the code size; rollback(size) undoes everything
  // emitted since. Every mark is matched by one rollback.
  int32_t mark();
  void rollback(uint32_t size);
  // Cuts the code and positions back to `size` words; window entries at or beyond it go too. The
  // push counters and the stacks are not changed.
  void truncate(uint32_t size);

  // --- Reading code ------------------------------------------------------------------------------
  // The opcode of the instruction starting at `index`; Bug when the word is no handler.
  int32_t opcodeAt(uint32_t index) const;
  // Operand word `k` (0-based) of the instruction at `index`.
  int32_t operandAt(uint32_t index, uint32_t k) const {
    return static_cast<int32_t>(code[index + 1 + k]);
  }
  static int32_t operandCount(int32_t opcode) { return operandCountOf(opcode); }
  uint32_t size() const { return static_cast<uint32_t>(code.size()); }
  const std::vector<uint64_t>& getCode() const { return code; }
  const std::vector<QELT::position_t>& getPositions() const { return positions; }
  const std::vector<uint32_t>& getWindow() const { return window; }

  // One listing line (with its line end) for the instruction at `index`.
  void printInstruction(std::ostream& out, uint32_t index) const;

  // --- Running code ------------------------------------------------------------------------------
  // Runs from code index `start` until a halt and returns the number n of int stack cells the code
  // left; the top one is intResult(n), the doubles left are doubleResult(0 .. doubleDepth()-1). On
  // a state that follows values along a delay (PublicState::valueLines), the run carries with
  // every floating-point value how it moves with the delay and asks the state about clocks,
  // floating-point variables and every decision taken on a moving value (model/moving_value.h).
  // `state` may be null for code that touches no state (a state access then throws Bug). A negative
  // `start` only hands the interpreter's handler table to buildHandlerTables and returns 0. Throws
  // CannotEvaluateExpression with the failing instruction's position for run-time errors;
  // exceptions of the state and of process creation pass through. With a budget, a run that takes
  // more steps throws CannotEvaluateExpression at the budget's position.
  int32_t execute(PublicState* state, int32_t start, const StepBudget* budget = nullptr);
  // The value of the code at `start` on the state: the int top it left, 0 when it left nothing. It
  // runs under the process-wide budget (evaluationSteps()), and a run past it is reported at the
  // position of the code at `budgetEntry`. Errors as for execute.
  int32_t evaluate(PublicState& state, int32_t start, int32_t budgetEntry);
  // Copies the 89 handler references and builds the reverse map (the first opcode wins).
  void buildHandlerTables(const Handler* table);
  // Cell i (1-based, push order) of the integers the last finished run left.
  int32_t intResult(int32_t i) const { return intStack[static_cast<uint64_t>(intBase + i)]; }
  // The floating-point values the last finished run left: how many, and value i (0 deepest).
  int32_t doubleDepth() const { return doubleTop - doubleBase; }
  double doubleResult(int32_t i) const {
    return doubleStack[static_cast<uint64_t>(doubleBase + i)];
  }

  // --- The rest ----------------------------------------------------------------------------------
  // One peephole pass over the window (see optimiser.cpp).
  void optimise();
  // The runtime expression for the code at `index`: a shared constant, the variable itself, or a
  // new ProgramExpression. The result carries no reference; the caller takes one.
  Expression* makeExpression(uint32_t index, const Expression::VariableSet& reads,
                             const Expression::VariableSet& writes);

  System& getSystem() const { return *system; }
  // The compiler that creates dynamic processes for opSpawn; not owned.
  void setCompiler(DynamicTemplateCompiler* value) { compiler = value; }
  RandomGenerator& getRandom() { return random; }
  uint64_t getIntCapacity() const { return intCapacity; }
  uint64_t getDoubleCapacity() const { return doubleCapacity; }
  uint64_t getIntPushes() const { return intPushes; }
  uint64_t getDoublePushes() const { return doublePushes; }
  // Entry i of the integer stack (tests and dumps).
  int32_t intStackAt(uint64_t i) const { return intStack[i]; }

 private:
  Handler handlerOf(int32_t opcode) const;
  void countPushes(int32_t opcode, int32_t operand);
  void growStacks();
  // The stacks have room for a run whose integer stack starts at `intFrom` and double stack at
  // `doubleFrom` (one spare cell above the last push: halt writes the top there).
  bool roomForRunFrom(uint64_t intFrom, uint64_t doubleFrom) const {
    return intFrom + intPushes + 2 <= intCapacity &&
           doubleFrom + doublePushes + 1 <= doubleCapacity;
  }
  // Makes that room.
  void ensureRunRoom(uint64_t intFrom, uint64_t doubleFrom);
  // The interpreter: execute with the budget taken apart; a null `stepPosition` reports a run past
  // `steps` at the position of the code at `budgetEntry`. `run` follows moving values where the
  // state asks for it, through the instance of `runIn` that does.
  int32_t run(PublicState* state, int32_t start, int64_t steps,
              const QELT::position_t* stepPosition, int32_t budgetEntry);
  template <bool kAlong>
  int32_t runIn(PublicState* state, int32_t start, int64_t steps,
                const QELT::position_t* stepPosition, int32_t budgetEntry);
  // The opcode whose handler the code word holds; Bug for a word that is none.
  int32_t opcodeOfHandler(uint64_t word) const {
    const uint64_t offset = word - handlerBase;
    if (offset < handlerOpcodes.size() && handlerOpcodes[offset] >= 0)
      return handlerOpcodes[offset];
    return opcodeOfSparseHandler(word);
  }
  int32_t opcodeOfSparseHandler(uint64_t word) const;
  // The handlers of another instance of the interpreter (`table`, by opcode) placed where the
  // first instance's lie, by their distance from the lowest; empty where they lie too far apart.
  std::vector<Handler> alongTable(const Handler* table) const;

  // The rules of the optimiser, by window size (optimiser.cpp).
  bool optimiseFour();
  bool optimiseThree();
  bool optimiseThreeDouble();
  bool optimiseTwo();
  bool optimiseTwoFolds();
  bool optimiseTwoMoves();
  bool optimiseDoubleFunction();
  bool optimiseOne();
  // The instruction `k` places back from the newest in the window (0 the newest).
  uint32_t windowAt(uint32_t k) const { return window[window.size() - 1 - k]; }
  void emitDouble(QELT::position_t position, double value);
  double doubleOperand(uint32_t index) const;

  Handler handlers[kOpcodeCount] = {};
  // Handler address to opcode, looked up for every instruction the optimiser inspects.
  std::unordered_map<uint64_t, int32_t> opcodeOf;
  // The same, dense from the lowest handler address, for the run that follows moving values and
  // dispatches through handlers of its own (-1 where no handler starts); empty when the handlers
  // lie farther apart than kDenseHandlerSpan bytes.
  static constexpr uint64_t kDenseHandlerSpan = uint64_t{1} << 20;
  std::vector<int8_t> handlerOpcodes;
  uint64_t handlerBase = 0;
  System* system;
  std::vector<uint64_t> code;
  std::vector<QELT::position_t> positions;
  std::vector<int32_t> intStack;
  std::vector<double> doubleStack;
  // How each cell of the double stack moves, in a run that follows moving values.
  struct Motion {
    ClockLine line;
    bool straight = true;
  };
  std::vector<Motion> motions;
  int32_t doubleTop = 0;
  uint64_t intCapacity;
  uint64_t doubleCapacity;
  uint64_t intPushes = 1;
  uint64_t doublePushes = 1;
  std::vector<uint32_t> window;
  std::vector<std::vector<uint32_t>> marks;
  RandomGenerator random;
  DynamicTemplateCompiler* compiler = nullptr;
  // The state of runs given none.
  NoState noState;

  // Runs started from inside a run (opSpawn compiling code, opDynamicEval) work above the cells of
  // the run that started them; these record where the current and the last finished run began.
  int32_t runDepth = 0;
  int32_t nestedIntBase = 0;
  int32_t nestedDoubleBase = 0;
  int32_t intBase = 0;
  int32_t doubleBase = 0;
};

inline int32_t Program::run(PublicState* state, int32_t start, int64_t steps,
                            const QELT::position_t* stepPosition, int32_t budgetEntry) {
  if (state != nullptr && state->valueLines() != nullptr) {
    return runIn<true>(state, start, steps, stepPosition, budgetEntry);
  }
  return runIn<false>(state, start, steps, stepPosition, budgetEntry);
}

// The listing of every instruction from index 0.
std::ostream& operator<<(std::ostream& out, const Program& program);
