#pragma once
// ProgramExpression: a runtime expression whose evaluation runs the shared Program from its entry
// index; and the process-wide caches of the constants that Program::makeExpression hands out for
// code that only pushes a constant.
//
// A ProgramExpression keeps its Program (and through it the System) alive. Its value is the int
// top the code leaves, 0 when the code leaves nothing; floating-point code leaves its value in the
// state's doubleResult instead. The caches map a value to one shared Constant or DoubleConstant
// for the whole process, across models, and are never pruned.
//
//   uint32_t entry = program->label();
//   program->emit(pos, opLid, 3); program->emit(pos, opPush, 1); program->emit(pos, opPlus);
//   program->emit(pos, opHalt);
//   ObjectRef<Expression> e(program->makeExpression(entry, reads, writes));
//   e->evaluate(state);   // value(3) + 1

#include <cstdint>

#include "compiler/program.h"
#include "model/expression.h"
#include "model/trivial_expressions.h"

class ProgramExpression : public TrivialExpression {
 public:
  ProgramExpression(ObjectRef<Program> program, int32_t entry, const VariableSet& reads,
                    const VariableSet& writes);
  // The code of `code`, with its variable sets, reporting a run past the budget at the position of
  // the code at `budgetEntry` instead of its own first instruction: an operand compiled apart from
  // the expression it was written in reports where that expression would have.
  ProgramExpression(const ProgramExpression& code, int32_t budgetEntry);

  // Nothing to visit: the code has no operand expressions.
  void accept(ExpressionVisitor& visitor) override;
  // Runs the code under a step budget; see Program::execute for the errors.
  int32_t evaluate(PublicState& state) override;

  Program& getProgram() const { return *program; }
  int32_t getEntry() const { return entry; }

 private:
  ObjectRef<Program> program;
  int32_t entry;
  int32_t budgetEntry;
};

// The shared constant of that value, created on first use.
Constant* cachedIntConstant(int32_t value);
// The shared double constant of that value (0.0 and -0.0 share one). A NaN is never cached: each
// call gives a new constant, since NaN has no place in an order.
DoubleConstant* cachedDoubleConstant(double value);
