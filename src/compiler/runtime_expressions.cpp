// Runtime Expression objects over compiled code: every guard, invariant, update and query value
// outside the compiler is evaluated through one of these.
#include "compiler/compiler.h"
#include "compiler/no_state.h"
#include "compiler/program_expression.h"
#include "compiler/program_verifier.h"
#include "model/clock_query_expr.h"
#include "model/exceptions.h"
#include "model/trivial_expressions.h"

using QELT::expression_t;
using QELT::position_t;

// Appends the code of the expression to the shared program, ends it with a halt, verifies that
// stretch and wraps it with the variables it reads and writes. The flag picks which of the two
// value stacks the code works towards; a foreach over dynamic instances is instead built around a
// separately made body.
ObjectRef<Expression> Compiler::makeValueExpression(const expression_t& e, bool asDouble) {
  if (e.getKind() == QELT::FOREACH_DYNAMIC) {
    Variable* current = system->addVariable("FOREACH", -1, 2147483647, -1, false);
    QELT::template_t* templ = parsed->getDynamicTemplate(e[1].getSymbol().getName());
    if (templ == nullptr) throw Bug("$Cannot_build_expression");
    const std::string boundName = e[0].getSymbol().getName();
    // The bound name is entered before the body is compiled, so that the body can refer to it. A
    // later foreach with the same name replaces the entry.
    boundVariables[boundName] = current;
    boundTemplates[boundName] = templ;
    // The body is compiled as a double whatever the caller asked for, so the flag has no influence
    // on a foreach.
    ObjectRef<Expression> body = makeValueExpression(e[2], true);
    return ObjectRef<Expression>(new ForeachExpr(body, current, templ->dynindex, e[2].toString()));
  }
  // The shared constant object holds an integer, so a request for a double takes the long way even
  // for a literal. When code is to be shown, the literal is compiled too, so that it appears in
  // the output.
  if (!asDouble && !codeShown() && isIntegerConstant(e)) {
    return ObjectRef<Expression>(cachedIntConstant(e.getValue()));
  }
  // Taken before anything is emitted: the entry marks where execution starts and where the
  // verified stretch begins, which runs up to the program's size after the halt.
  const auto entry = static_cast<uint32_t>(program->label());
  if (asDouble) {
    compileDoubleValue(e, true);
    emit(e.getPosition(), opDoubleRet);
  } else {
    compileIntValue(e);
  }
  emit(e.getPosition(), opHalt);
  // Integer code leaves its value; double code hands it over through doubleRet.
  verifyCompiledCode(*program,
                     CodePiece::halting(entry, program->size(), StackDepths{asDouble ? 0 : 1, 0}));
  Expression::VariableSet reads;
  Expression::VariableSet writes;
  analyser->collectReads(e, reads);
  ExpressionAnalyser::LocationSet locations;
  // Cells that an index may select are added to the reads, besides what the read analysis finds
  // itself.
  analyser->collectPossibleIndex(e, locations);
  ExpressionAnalyser::addCells(locations, reads);
  analyser->collectWrites(e, writes);
  if (compileOnlyRequested()) compileOnlyTables.addExpression(entry, reads, writes, e.toString());
  return expressionOfCode(entry, reads, writes);
}

ObjectRef<Expression> Compiler::makeRuntimeExpression(const expression_t& e) {
  return makeValueExpression(e, false);
}

// Unlike makeValueExpression, the code may leave a reference instead of a value, and the reads
// come from collectReads alone, without the cells an index may select.
ObjectRef<Expression> Compiler::makeProgramExpression(const expression_t& e) {
  if (!codeShown() && isIntegerConstant(e)) {
    return ObjectRef<Expression>(cachedIntConstant(e.getValue()));
  }
  const auto entry = static_cast<uint32_t>(program->label());
  // A value or the cell of a reference (an update's target, a member of a dynamic instance). What
  // reads it reads an integer: a double, which only an update can leave, is dropped.
  const bool leftDouble = compileExpression(e) == nullptr && leavesDouble(e);
  // The pop leaves both stacks empty, so the expected depths are 0 and 0; in the other case one
  // entry stays on the integer stack and they are 1 and 0.
  if (leftDouble) emit(e.getPosition(), opDoublePop);
  emit(e.getPosition(), opHalt);
  verifyCompiledCode(*program,
                     CodePiece::halting(entry, program->size(), StackDepths{leftDouble ? 0 : 1, 0}));
  Expression::VariableSet reads;
  Expression::VariableSet writes;
  analyser->collectReads(e, reads);
  analyser->collectWrites(e, writes);
  if (compileOnlyRequested()) compileOnlyTables.addExpression(entry, reads, writes, e.toString());
  return expressionOfCode(entry, reads, writes);
}

// With code shown, the constant 5 becomes a push of 5 and a halt, leaving one integer; otherwise
// nothing is emitted.
ObjectRef<Expression> Compiler::makeConstant(int32_t c) {
  if (!codeShown()) return ObjectRef<Expression>(cachedIntConstant(c));
  const auto entry = static_cast<uint32_t>(program->label());
  emit(position_t(), opPush, c);
  emit(position_t(), opHalt);
  verifyCompiledCode(*program, CodePiece::halting(entry, program->size(), StackDepths{1, 0}));
  return expressionOfCode(entry, {}, {});
}

// The code from entry to the end of the program must belong to this one expression, since the
// truncation below cuts away everything from entry on. Call it before emitting anything else.
ObjectRef<Expression> Compiler::expressionOfCode(uint32_t entry,
                                                 const Expression::VariableSet& reads,
                                                 const Expression::VariableSet& writes) {
  ObjectRef<Expression> made(program->makeExpression(entry, reads, writes));
  // Code answered by a shared constant or by the variable it reads is never run: unless a dump or
  // listing is to show it, it goes again (a select over a million values makes millions of them).
  if (!codeShown() && dynamic_cast<ProgramExpression*>(made.get()) == nullptr) {
    program->truncate(entry);
  }
  return made;
}

bool Compiler::codeShown() { return compileOnlyRequested() || debugListingRequested(); }

bool Compiler::isIntegerConstant(const expression_t& e) {
  return e.getKind() == QELT::CONSTANT && !e.getType().is(QELT::DOUBLE);
}

// The body is compiled as an integer expression; beside it go the variables found by the index
// analysis, translated by the system's mapVariables.
ObjectRef<Expression> Compiler::buildClockSup(const expression_t& e) {
  ExpressionAnalyser::LocationSet locations;
  analyser->collectPossibleIndex(e, locations);
  Expression::VariableSet indices;
  for (const ExpressionAnalyser::Location& location : locations) indices.insert(location.second);
  ObjectRef<Expression> body = makeRuntimeExpression(e);
  return ObjectRef<Expression>(new ClockSupExpr(body, system->mapVariables(indices)));
}

ObjectRef<Expression> Compiler::buildClockInf(const expression_t& e) {
  ExpressionAnalyser::LocationSet locations;
  analyser->collectPossibleIndex(e, locations);
  Expression::VariableSet indices;
  for (const ExpressionAnalyser::Location& location : locations) indices.insert(location.second);
  ObjectRef<Expression> body = makeRuntimeExpression(e);
  return ObjectRef<Expression>(new ClockInfExpr(body, system->mapVariables(indices)));
}

// A measure without a guard passes a null reference on to the system. Guard and measure are
// compiled as separate integer expressions.
void Compiler::compileProgressMeasures(const std::list<QELT::progress_t>& measures) {
  for (const QELT::progress_t& measure : measures) {
    ObjectRef<Expression> guard;
    if (!measure.guard.empty()) guard = makeRuntimeExpression(measure.guard);
    system->addProgressMeasure(guard, makeRuntimeExpression(measure.measure));
  }
}

// Adds to the given set without clearing it, so results of several calls accumulate and equal
// values merge: cells holding 2, 2 and 5 add 2 and 5. Locations without a variable are skipped,
// and values are read without a model state.
void Compiler::collectCellValues(const ExpressionAnalyser::LocationSet& locations,
                                 std::set<int32_t>& out) {
  NoState none;
  for (const ExpressionAnalyser::Location& location : locations) {
    Variable* variable = system->getVariable(location.second);
    if (variable != nullptr) out.insert(variable->getValue(none));
  }
}
