// Compile-time evaluation: an expression is compiled speculatively at the end of the Program, run
// without a state, read from the interpreter's stacks and rolled back, together with every cell
// that compiling it added (call results, temporaries) and none that was there before.
#include "compiler/compiler.h"
#include "compiler/program_verifier.h"
#include "model/exceptions.h"

using QELT::expression_t;
using QELT::position_t;
using QELT::type_t;

// Gives the number the next added cell will take. Dynamic cells are numbered after the ordinary
// ones, so with 3 ordinary and 2 dynamic cells the answer is 3 for an ordinary cell and 5 for a
// dynamic one.
int32_t Compiler::cellCount(bool dynamic) const {
  const size_t count =
      system->getVariables().size() + (dynamic ? system->getDynamicVariables().size() : 0);
  return static_cast<int32_t>(count);
}

Compiler::CellCounts Compiler::countCells() const {
  return {system->getVariables().size(), system->getDynamicVariables().size()};
}

// Removes cells from the end of each list until it is back to its counted length, so cells that
// existed at the count keep their numbers.
void Compiler::restoreCells(const CellCounts& counts) {
  // The dynamic list first: its cells are numbered after the ordinary ones.
  while (system->getDynamicVariables().size() > counts.dynamic) {
    system->removeVariable(system->getVariables().size() + system->getDynamicVariables().size() -
                           1);
  }
  while (system->getVariables().size() > counts.ordinary) {
    system->removeVariable(system->getVariables().size() - 1);
  }
}

// The code is already rolled back when the result is read, but the value still lies on the
// interpreter's stack; it must be fetched before another run.
int32_t Compiler::evaluate(const expression_t& e) {
  return program->intResult(runWithoutState(e, false));
}

double Compiler::evaluateDouble(const expression_t& e) {
  runWithoutState(e, true);
  return program->doubleResult(0);
}

// The mark and the cell counts are taken before compiling, since both the code and the cells it
// adds are cut back to them after the run. Returns the depth of the integer stack, which
// `evaluate` uses as the index of its result.
int32_t Compiler::runWithoutState(const expression_t& e, bool asDouble) {
  const int32_t mark = program->mark();
  const CellCounts cells = countCells();
  if (asDouble) {
    compileDoubleValue(e, true);
  } else {
    compileIntValue(e);
  }
  emit(e.getPosition(), opHalt);
  const StackDepths left = asDouble ? StackDepths{0, 1} : StackDepths{1, 0};
  verifyCompiledCode(*program,
                     CodePiece::halting(static_cast<uint32_t>(mark), program->size(), left));
  // An expression may call a function whose loop never ends, so the run gets a limited number of
  // steps.
  const StepBudget budget{evaluationSteps(), e.getPosition()};
  const int32_t depth = program->execute(nullptr, mark, &budget);
  program->rollback(static_cast<uint32_t>(mark));
  restoreCells(cells);
  return depth;
}

// Appends to `ints` and `doubles` without clearing them, and returns whether `e` compiled to
// storage, in which case the integers locate cells instead of being values.
bool Compiler::evaluateInitialiser(const expression_t& e, std::vector<int32_t>& ints,
                                   std::vector<double>& doubles, bool asReference) {
  const int32_t mark = program->mark();
  const CellCounts cells = countCells();
  bool reference = false;
  if (asReference) {
    reference = compileExpression(e) != nullptr;
  } else if (isDoubleValued(e)) {
    compileDoubleValue(e, true);
  } else {
    compileIntValue(e);
  }
  emit(e.getPosition(), opHalt);
  // Every value the initialiser gives is read, of both kinds, however many there are.
  verifyCompiledCode(
      *program, CodePiece::halting(static_cast<uint32_t>(mark), program->size(), std::nullopt));
  const StepBudget budget{evaluationSteps(), e.getPosition()};
  const int32_t depth = program->execute(nullptr, mark, &budget);
  program->rollback(static_cast<uint32_t>(mark));
  // A reference may point at cells added just now, such as the result cells of a call, so these
  // have to outlive the evaluation.
  if (!reference) restoreCells(cells);
  // Integer results are indexed from 1 up to the depth, double results from 0.
  for (int32_t i = 1; i <= depth; ++i) ints.push_back(program->intResult(i));
  for (int32_t i = 0; i < program->doubleDepth(); ++i) doubles.push_back(program->doubleResult(i));
  return reference;
}

// Bounds come back as evaluated, even with upper below lower: an iteration then skips its body,
// while a declared variable is refused.
std::pair<int32_t, int32_t> Compiler::evaluateRange(const type_t& type) {
  const auto [lower, upper] = type.getRange();
  return {evaluate(lower), evaluate(upper)};
}

// Recurses through fields and elements; an array's `lower` and `upper` must already be set on its
// symbol.
expression_t Compiler::makeDefaultInitialiser(Symbol* node) {
  const type_t& type = node->type;
  if (type.is(QELT::RECORD)) {
    std::vector<expression_t> fields;
    for (Symbol* field = node->getFirstChild(); field != nullptr; field = field->getNext()) {
      fields.push_back(makeDefaultInitialiser(field));
    }
    return expression_t::createNary(QELT::LIST, fields);
  }
  if (type.is(QELT::ARRAY)) {
    const expression_t element = makeDefaultInitialiser(node->getFirstChild());
    std::vector<expression_t> cells;
    // The 64-bit counter lets the loop end when `upper` is INT32_MAX.
    for (int64_t i = node->lower; i <= node->upper; ++i) cells.push_back(element);
    return expression_t::createNary(QELT::LIST, cells);
  }
  if ((type.is(QELT::INT) || type.is(QELT::SCALAR)) && type.is(QELT::RANGE)) {
    const auto [lower, upper] = evaluateRange(type);
    // Zero is preferred when the range admits it: int[-1,4] starts at 0, int[2,5] at 2 and
    // int[-3,-1] at -3.
    return expression_t::createConstant(lower <= 0 && 0 <= upper ? 0 : lower);
  }
  if (type.is(QELT::DOUBLE) || type.is(QELT::CLOCK)) return expression_t::createDouble(0.0);
  return expression_t::createConstant(0);
}

// Searches the whole expression tree. A double source counts whatever its value, even 0.0, and
// copying another clock does not count by itself.
bool Compiler::assignsNonZeroClockValue(const expression_t& e) {
  if (e.empty()) return false;
  if (e.getKind() == QELT::ASSIGN && e[0].getType().is(QELT::CLOCK)) {
    const type_t source = e[1].getType();
    if (source.is(QELT::DOUBLE)) return true;
    if (!source.is(QELT::CLOCK)) {
      try {
        // An integer counts when its range reaches above zero: 0 to 3 does, 0 to 0 does not.
        if (analyser->getRange(e[1]).upper > 0) return true;
      } catch (const UndefinedRangeException&) {
        // A value without a range is no known non-zero clock value.
      }
    }
  }
  // Assignments may be nested, as in `x = 0, y = 3`, where only the second operand of the comma
  // decides.
  for (uint32_t i = 0; i < e.getSize(); ++i) {
    if (assignsNonZeroClockValue(e[i])) return true;
  }
  return false;
}
