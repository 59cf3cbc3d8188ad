// User functions: their static cells, the code of their statements and the call sequence.
// Parameters, locals, the return cell and the result cells of every call site are system meta
// variables outside the states, so all activations of a function share them.
#include <boost/format.hpp>
#include <cstdio>

#include "compiler/compiler.h"
#include "compiler/program_verifier.h"
#include "language/declarations.h"
#include "language/statement.h"
#include "model/exceptions.h"

using QELT::expression_t;
using QELT::position_t;
using QELT::type_t;

namespace {

std::string cellName(const std::string& name, int32_t i) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s[%d]", name.c_str(), i);
  return buffer;
}

// A Boolean holds 0 or 1, so a number given to one is turned into 0 or 1. A conditional takes the
// type of its first branch: `c ? b : 5` is typed Boolean and may be 5 all the same.
bool mayBeOtherThanBoolean(const expression_t& e) {
  if (!e.getType().is(QELT::BOOL)) return true;
  if (e.getKind() == QELT::INLINE_IF) {
    return mayBeOtherThanBoolean(e[1]) || mayBeOtherThanBoolean(e[2]);
  }
  return e.getKind() == QELT::COMMA && mayBeOtherThanBoolean(e[1]);
}

}  // namespace

void Compiler::compileFunction(Symbol* node, bool dynamic) {
  const int32_t entry = program->label();
  system->addConstant(entry, dynamic);
  node->returnCell = cellCount(dynamic);
  system->addSystemMetaVariable("return", INT32_MIN, INT32_MAX, 0, dynamic);
  Symbol* result = node->getFirstChild();
  for (Symbol* child = result == nullptr ? nullptr : result->getNext(); child != nullptr;
       child = child->getNext()) {
    declareFrameCells(child->name, child, dynamic);
  }
  auto* function = static_cast<QELT::function_t*>(node->record);
  Symbol* saved = scope;
  setScope(node);
  if (function != nullptr && function->body != nullptr) function->body->accept(this);
  setScope(saved);
  if (node->type[0].is(QELT::VOID_TYPE)) emit(position_t(), opReturn);
  verifyCompiledCode(*program, CodePiece::function(static_cast<uint32_t>(entry), program->size()));
}

void Compiler::declareFrameCells(const std::string& prefix, Symbol* node, bool dynamic) {
  const std::string name = prefix + node->name;
  const int32_t start = cellCount(dynamic);
  node->setAbsoluteOffset(start);
  const type_t& type = node->type;
  if (node->isReference) {
    system->addSystemMetaVariable(name, 0, INT32_MAX, 0, dynamic);
    if (node->getFirstChild() != nullptr) computeLayoutSizes(node->getFirstChild());
  } else if (type.is(QELT::ARRAY)) {
    const auto [lower, upper] = evaluateRange(type.getArraySize());
    node->lower = lower;
    node->upper = upper;
    for (int32_t i = lower; i <= upper; ++i) {
      declareFrameCells(cellName(name, i), node->getFirstChild(), dynamic);
      if (i == upper) break;
    }
  } else if (type.is(QELT::RECORD)) {
    for (Symbol* field = node->getFirstChild(); field != nullptr; field = field->getNext()) {
      declareFrameCells(name + ".", field, dynamic);
    }
  } else if (type.is(QELT::INT) || type.is(QELT::SCALAR)) {
    int32_t lower = INT32_MIN;
    int32_t upper = INT32_MAX;
    if (type.is(QELT::RANGE)) {
      std::tie(lower, upper) = evaluateRange(type);
      if (upper < lower) {
        // An iteration over an empty range runs its body never and compiles nothing: its
        // variable is never read, so an empty range is no fault there.
        if (!node->isLoopVariable) {
          throw CompileError("$Upper_bound_must_be_larger_than_lower_bound", type.getPosition());
        }
        upper = lower;
      }
    }
    system->addSystemMetaVariable(name, lower, upper, lower, dynamic);
  } else if (type.is(QELT::BOOL)) {
    system->addSystemMetaVariable(name, 0, 1, 0, dynamic);
  } else if (type.is(QELT::CLOCK)) {
    throw CompileError("$Clock_type_not_allowed,_please_use_a_reference", type.getPosition());
  } else if (type.is(QELT::CHANNEL)) {
    throw CompileError("$Channel_type_not_allowed,_please_use_a_reference", type.getPosition());
  } else if (type.is(QELT::DOUBLE)) {
    system->addSystemMetaFPVariable(name, dynamic, 0.0);
  } else {
    // The type checker lets no other type be declared in a function.
    throw Bug("Cannot add variable");
  }
  node->size = static_cast<uint32_t>(cellCount(dynamic) - node->getAbsoluteOffset());
}

void Compiler::compileLocalInitialiser(Symbol* node, const expression_t& e) {
  const position_t pos = e.getPosition();
  const auto size = static_cast<int32_t>(node->size);
  emit(pos, opPush, node->getAbsoluteOffset());
  if (node->type.is(QELT::DOUBLE)) {
    compileDoubleValue(e, true);
    emit(pos, opDoubleStoreN, size);
  } else if (holdsDoubles(node->type)) {
    // An array of doubles: a list leaves its elements on the double stack, and the values of
    // storage are read from its cells.
    if (compileExpression(e) != nullptr) emit(pos, opDoubleLoadN, size);
    emit(pos, opDoubleStoreN, size);
  } else {
    compileIntValue(e);
    if (node->type.is(QELT::BOOL) && mayBeOtherThanBoolean(e)) {
      emit(pos, opNot);
      emit(pos, opNot);
    }
    emit(pos, opStoreN, size);
  }
  emit(pos, opPop);
}

void Compiler::compileCondition(const expression_t& e) {
  Symbol* node = compileExpression(e);
  if (node != nullptr) emit(e.getPosition(), opLoadN, static_cast<int32_t>(node->size));
}

int32_t Compiler::visitEmptyStatement(QELT::EmptyStatement*) { return 0; }

int32_t Compiler::visitExprStatement(QELT::ExprStatement* statement) {
  compileForEffect(statement->expr);
  return 0;
}

int32_t Compiler::visitAssertStatement(QELT::AssertStatement* statement) {
  compileCondition(statement->expr);
  emit(statement->expr.getPosition(), opAssert);
  return 0;
}

int32_t Compiler::visitForStatement(QELT::ForStatement* statement) {
  compileForEffect(statement->init);
  const int32_t loop = program->label();
  compileCondition(statement->cond);
  const int32_t end = emitForwardJump(statement->cond.getPosition(), opJmpz);
  statement->stat->accept(this);
  compileForEffect(statement->step);
  emit(statement->step.getPosition(), opJmp, loop);
  patchHere(end);
  return 0;
}

int32_t Compiler::visitIterationStatement(QELT::IterationStatement* statement) {
  const auto [lo, hi] = evaluateRange(statement->symbol.getType());
  if (hi < lo) return 0;
  Symbol* variable = scope->find(statement->symbol);
  // The frame of the function is laid out, loop variables included, before its body compiles.
  if (variable == nullptr) throw Bug("$Cannot_build_expression");
  const position_t none;
  emit(none, opPush, variable->getAbsoluteOffset());
  emit(none, opPush, lo);
  emit(none, opStore);
  const int32_t loop = program->label();
  statement->stat->accept(this);
  emit(none, opLoad);
  emit(none, opPush, -hi);
  emit(none, opPlus);
  const int32_t end = emitForwardJump(none, opJmpz);
  emit(none, opPush, variable->getAbsoluteOffset());
  emit(none, opPush, 1);
  emit(none, opIncrement);
  emit(none, opJmp, loop);
  patchHere(end);
  return 0;
}

int32_t Compiler::visitWhileStatement(QELT::WhileStatement* statement) {
  const position_t pos = statement->cond.getPosition();
  const int32_t loop = program->label();
  compileCondition(statement->cond);
  const int32_t end = emitForwardJump(pos, opJmpz);
  statement->stat->accept(this);
  emit(pos, opJmp, loop);
  patchHere(end);
  return 0;
}

int32_t Compiler::visitDoWhileStatement(QELT::DoWhileStatement* statement) {
  const position_t pos = statement->cond.getPosition();
  const int32_t loop = program->label();
  statement->stat->accept(this);
  compileCondition(statement->cond);
  emit(pos, opNot);
  emit(pos, opJmpz, loop);
  return 0;
}

int32_t Compiler::visitBlockStatement(QELT::BlockStatement* statement) {
  const QELT::frame_t& frame = statement->frame;
  for (uint32_t i = 0; i < frame.getSize(); ++i) {
    Symbol* node = scope->find(frame[static_cast<int32_t>(i)]);
    if (node == nullptr || !node->hasExpression) continue;
    compileLocalInitialiser(
        node, node->expression.empty() ? makeDefaultInitialiser(node) : node->expression);
  }
  for (auto& inner : *statement) inner->accept(this);
  return 0;
}

// The grammar has no switch, case, break or continue: these statements are never built.
int32_t Compiler::visitSwitchStatement(QELT::SwitchStatement*) { throw Bug("Not implemented"); }
int32_t Compiler::visitCaseStatement(QELT::CaseStatement*) { throw Bug("Not implemented"); }
int32_t Compiler::visitDefaultStatement(QELT::DefaultStatement*) { throw Bug("Not implemented"); }
int32_t Compiler::visitBreakStatement(QELT::BreakStatement*) { throw Bug("Not implemented"); }
int32_t Compiler::visitContinueStatement(QELT::ContinueStatement*) { throw Bug("Not implemented"); }

int32_t Compiler::visitIfStatement(QELT::IfStatement* statement) {
  const position_t pos = statement->cond.getPosition();
  compileCondition(statement->cond);
  const int32_t toElse = emitForwardJump(pos, opJmpz);
  statement->trueCase->accept(this);
  if (statement->falseCase == nullptr) {
    patchHere(toElse);
    return 0;
  }
  const int32_t end = emitForwardJump(pos, opJmp);
  patchHere(toElse);
  statement->falseCase->accept(this);
  patchHere(end);
  return 0;
}

int32_t Compiler::visitReturnStatement(QELT::ReturnStatement* statement) {
  const expression_t& value = statement->value;
  if (value.empty()) {
    emit(position_t(), opReturn);
    return 0;
  }
  compileResult(value);
  emit(value.getPosition(), opReturn);
  return 0;
}

void Compiler::compileResult(const expression_t& value) {
  const position_t pos = value.getPosition();
  const type_t result = scope->type[0];
  emit(pos, opLid, scope->returnCell);
  if (result.is(QELT::BOOL) && mayBeOtherThanBoolean(value)) {
    // A Boolean result holds 0 or 1, as a Boolean variable or parameter given a number does.
    compileIntValue(value);
    emit(pos, opNot);
    emit(pos, opNot);
    emit(pos, opStore);
    return;
  }
  // Storage is copied as the result's cells hold values: a double result takes a clock's value,
  // not its number.
  if (Symbol* node = compileExpression(value)) {
    emit(pos, holdsDoubles(result) ? opDoubleAssignN : opAssignN, static_cast<int32_t>(node->size));
  } else {
    emit(pos, leavesDouble(value) ? opDoubleStore : opStore);
  }
}

Symbol* Compiler::compileCall(const expression_t& e) {
  const position_t pos = e.getPosition();
  Symbol* function = compileReference(e[0]);
  Symbol* result = function->getFirstChild();
  const int32_t resultCells = cellCount(compilingDynamic);
  const bool returnsValue = !result->type.is(QELT::VOID_TYPE);
  const auto setReturnCell = [&]() {
    emit(pos, opPush, 1);
    emit(pos, opPlus);
    emit(pos, opPush, resultCells);
    emit(pos, opStore);
    emit(pos, opPop);
  };
  if (returnsValue) {
    declareFrameCells("return ", result, compilingDynamic);
    emit(pos, opCopy);
    setReturnCell();
  }
  std::vector<Symbol*> parameters;
  std::vector<Symbol*> arguments;
  Symbol* parameter = result->getNext();
  for (uint32_t i = 1; i < e.getSize(); ++i, parameter = parameter->getNext()) {
    // The type checker refuses a call with more arguments than parameters.
    if (parameter == nullptr) throw Bug("$Cannot_build_expression");
    compileReference(e[0]);
    emit(pos, opPush, parameter->offset);
    emit(pos, opPlus);
    Symbol* argument = compileExpression(e[i]);
    if (returnsValue) {
      compileReference(e[0]);
      setReturnCell();
    }
    // A Boolean parameter holds 0 or 1 whatever number it is given, from storage too; a reference
    // parameter given storage takes the storage itself.
    const bool givenStorage = argument != nullptr;
    if (parameter->type.is(QELT::BOOL) && mayBeOtherThanBoolean(e[i]) &&
        !(givenStorage && parameter->isReference)) {
      if (givenStorage) {
        emit(pos, opLoadN, static_cast<int32_t>(argument->size));
        argument = nullptr;
      }
      emit(pos, opNot);
      emit(pos, opNot);
    }
    parameters.push_back(parameter);
    arguments.push_back(argument);
  }
  for (size_t i = parameters.size(); i-- > 0;) {
    Symbol* p = parameters[i];
    const bool dbl = holdsDoubles(p->isReference ? p->getFirstChild()->type : p->type);
    if (p->isReference && arguments[i] == nullptr) {
      Variable* temporary =
          dbl ? system->addSystemMetaFPVariable("", compilingDynamic, 0.0)
              : system->addSystemMetaVariable("", INT32_MIN, INT32_MAX, 0, compilingDynamic);
      const auto cell = static_cast<int32_t>(temporary->getId());
      emit(pos, opPush, cell);
      if (dbl) {
        emit(pos, opDoubleStore);
      } else {
        emit(pos, opSwap);
        emit(pos, opStore);
      }
      emit(pos, opStore);
    } else if (p->isReference) {
      emit(pos, opStore);
    } else if (arguments[i] != nullptr) {
      emit(pos, dbl ? opDoubleAssignN : opAssignN, static_cast<int32_t>(p->size));
    } else {
      emit(pos, dbl ? opDoubleStore : opStore);
    }
    emit(pos, opPop);
  }
  emit(pos, opCall);
  if (!returnsValue) {
    emit(pos, opPush, 0);
    return nullptr;
  }
  emit(pos, opPush, resultCells);
  return result;
}
