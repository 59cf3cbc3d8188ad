#pragma once
// Test support for the bytecode tests: a small System (clocks x and y, bounded integers, an
// integer array, a constant, a floating-point variable) with a Program over it, a concrete state
// of that System, and helpers that assemble a list of instructions, run it and read what it left.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/settings_test_support.h"
#include "compiler/program.h"
#include "model/concrete_state.h"
#include "model/exceptions.h"
#include "model/system.h"

namespace compiler_test {

// The opcodes of the program from the instruction at `from` on, each once.
inline std::vector<int32_t> opcodesFrom(Program& program, uint32_t from) {
  std::vector<int32_t> opcodes;
  for (uint32_t i = from; i < program.size(); i += 1 + Program::operandCount(program.opcodeAt(i))) {
    opcodes.push_back(program.opcodeAt(i));
  }
  return opcodes;
}

struct Instruction {
  int32_t opcode;
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
};

// Pushes the double, its bit pattern split into the two operand words.
inline Instruction doublePush(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  return {opDoublePush, static_cast<int32_t>(static_cast<uint32_t>(bits)),
          static_cast<int32_t>(static_cast<uint32_t>(bits >> 32))};
}

// Switches the optimiser off (or on) for one scope, whatever the settings said before.
class OptimiserSetting {
 public:
  explicit OptimiserSetting(bool enabled) : scope(withOptimiser(enabled)) {}

 private:
  static base::Settings withOptimiser(bool enabled) {
    base::Settings chosen = base::settings();
    chosen.disableOptimiser = !enabled;
    return chosen;
  }

  base::ScopedSettings scope;
};

struct Machine {
  Machine() : system(new System) {
    system->addClock("t(0)", false, 0.0);
    x = system->addClock("x", false, 0.0);
    y = system->addClock("y", false, 0.0);
    a = system->addVariable("a", 0, 10, 2, false);
    b = system->addVariable("b", -100, 100, 0, false);
    for (int i = 0; i < 4; ++i) {
      cells.push_back(system->addVariable("c[" + std::to_string(i) + "]", -1000, 1000, 0, false));
    }
    k = system->addConstant(42, false);
    f = system->addFPVariable("f", false, 0.0);
    program = new Program(*system);
    state = std::make_unique<ConcreteState>(*system);
    state->integers()[0] = 2;  // a
  }

  static int32_t number(const Variable* v) { return static_cast<int32_t>(v->getId()); }

  // Appends the instructions and a halt; the index of the first.
  uint32_t assemble(std::initializer_list<Instruction> code) { return assemble(std::vector(code)); }
  uint32_t assemble(const std::vector<Instruction>& code) {
    const uint32_t entry = static_cast<uint32_t>(program->label());
    for (const Instruction& i : code) program->emit(QELT::position_t(), i.opcode, i.a, i.b, i.c);
    program->emit(QELT::position_t(), opHalt);
    return entry;
  }
  // Assembles and runs on the concrete state; the int cells left, deepest first.
  std::vector<int32_t> run(std::initializer_list<Instruction> code) {
    return runAt(assemble(code));
  }
  std::vector<int32_t> runAt(uint32_t entry, PublicState* on = nullptr) {
    const int32_t n =
        program->execute(on != nullptr ? on : state.get(), static_cast<int32_t>(entry));
    std::vector<int32_t> left;
    for (int32_t i = 1; i <= n; ++i) left.push_back(program->intResult(i));
    return left;
  }
  std::vector<double> doublesLeft() const {
    std::vector<double> left;
    for (int32_t i = 0; i < program->doubleDepth(); ++i) left.push_back(program->doubleResult(i));
    return left;
  }
  int32_t value(const Variable* v) { return const_cast<Variable*>(v)->getValue(*state); }

  ObjectRef<System> system;
  Variable* x;
  Variable* y;
  Variable* a;
  Variable* b;
  std::vector<Variable*> cells;
  Variable* k;
  Variable* f;
  ObjectRef<Program> program;
  std::unique_ptr<ConcreteState> state;
};

// The message of the CannotEvaluateExpression that `body` raises, or "" when it raises none.
template <class F>
std::string evaluationError(F body, QELT::position_t* position = nullptr) {
  try {
    body();
  } catch (const CannotEvaluateExpression& e) {
    if (position != nullptr) *position = e.getPosition();
    return e.what();
  }
  return "";
}

}  // namespace compiler_test
