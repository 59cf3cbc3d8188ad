/*
 * Turns a stretch of a Program's bytecode into a runtime expression and evaluates it later. Code
 * that merely pushes a constant yields a constant from the process-wide maps, and code that merely
 * reads one variable yields that variable. Other code gets a ProgramExpression, which hands its
 * entry index back to the Program at every evaluation.
 */
#include "compiler/program_expression.h"

#include <cmath>
#include <map>
#include <utility>

#include "model/public_state.h"
#include "model/system.h"

namespace {

// Created empty at start-up, destroyed at exit.
std::map<int32_t, ObjectRef<Constant>> intConstantCache;
std::map<double, ObjectRef<DoubleConstant>> doubleConstantCache;

}  // namespace

Constant* cachedIntConstant(int32_t value) {
  ObjectRef<Constant>& entry = intConstantCache[value];
  if (!entry) entry = new Constant(value);
  return entry.get();
}

DoubleConstant* cachedDoubleConstant(double value) {
  // A NaN compares neither less nor greater than any key, so the map would take it for an entry
  // already there and answer with another number's constant.
  if (std::isnan(value)) return new DoubleConstant(value);
  ObjectRef<DoubleConstant>& entry = doubleConstantCache[value];
  if (!entry) entry = new DoubleConstant(value);
  return entry.get();
}

ProgramExpression::ProgramExpression(ObjectRef<Program> code, int32_t start,
                                     const VariableSet& readSet, const VariableSet& writeSet)
    : program(std::move(code)), entry(start), budgetEntry(start) {
  setVariables(readSet, writeSet);
}

ProgramExpression::ProgramExpression(const ProgramExpression& code, int32_t reportAt)
    : program(code.program), entry(code.entry), budgetEntry(reportAt) {
  shareVariables(code);
}

void ProgramExpression::accept(ExpressionVisitor&) {}

int32_t ProgramExpression::evaluate(PublicState& state) {
  return program->evaluate(state, entry, budgetEntry);
}

Expression* Program::makeExpression(uint32_t index, const Expression::VariableSet& reads,
                                    const Expression::VariableSet& writes) {
  const int32_t opcode = opcodeAt(index);
  auto followedBy = [&](uint32_t next, int32_t expected) {
    return next < size() && opcodeAt(next) == expected;
  };
  // A push fills two words, handler and operand, so its halt must stand at index + 2; a double
  // push fills three.
  if (opcode == opPush && followedBy(index + 2, opHalt)) {
    return cachedIntConstant(operandAt(index, 0));
  }
  if (opcode == opDoublePush && followedBy(index + 3, opDoubleRet)) {
    return cachedDoubleConstant(doubleOperand(index));
  }
  if (opcode == opLid && followedBy(index + 2, opHalt)) {
    Variable* variable =
        system->getVariable(static_cast<uint64_t>(static_cast<int64_t>(operandAt(index, 0))));
    // A null variable falls through to the general case, which runs the code instead.
    if (variable != nullptr) return variable;
  }
  return new ProgramExpression(this, static_cast<int32_t>(index), reads, writes);
}
