#pragma once
// ExpressionAnalyser: integer range and cell analysis of model expressions over the compiler's
// storage layout. getRange bounds the values an expression can take by interval arithmetic over the
// declared ranges; collectPossibleIndex lists the storage an lvalue may designate (for an array
// access, every cell the index range can reach); collectReads and collectWrites give the variable
// numbers an expression may read and surely writes (the read and write sets of runtime
// expressions).
//
// Invariant: every range returned contains every value the expression can take on any state whose
// variables lie in their declared ranges (32-bit arithmetic as the interpreter does it).
//
//   ExpressionAnalyser analyser(&compiler);
//   analyser.setScope(compiler.getRoot());
//   QELT::range_t r = analyser.getRange(e);          // x + 1 with x in [0, 10]: [1, 11]
//   Expression::VariableSet reads;
//   analyser.collectReads(e, reads);

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/object.h"
#include "language/expression.h"
#include "language/range.h"
#include "language/statement_visitor.h"
#include "language/type.h"
#include "model/expression.h"

class Compiler;
class Symbol;

// No range can be given for the expression or type the message names.
class UndefinedRangeException : public std::logic_error {
 public:
  explicit UndefinedRangeException(const std::string& message) : std::logic_error(message) {}
};

class ExpressionAnalyser : public base::Object {
 public:
  // (layout node, absolute variable number of its first cell), ordered by node then number.
  using Location = std::pair<Symbol*, uint32_t>;
  using LocationSet = std::set<Location>;
  using CellSet = Expression::VariableSet;

  // The compiler (`owner`) is not owned and must outlive the analyser.
  explicit ExpressionAnalyser(Compiler* owner) : compiler(owner) {}

  void setScope(Symbol* node) { scope = node; }
  Symbol* getScope() const { return scope; }

  QELT::range_t getRange(const QELT::expression_t& e);
  QELT::range_t getRange(const QELT::type_t& type);
  QELT::range_t rangeOfBinary(const QELT::expression_t& left, QELT::kind_t kind,
                              const QELT::expression_t& right);
  QELT::range_t getDeclaredRange(const QELT::expression_t& e);
  Symbol* resolveNode(const QELT::expression_t& e);

  void collectPossibleIndex(const QELT::expression_t& e, LocationSet& out);
  // The only location of e, or (null, 0) when there is not exactly one.
  Location uniqueLocation(const QELT::expression_t& e);
  static void addCells(const LocationSet& locations, CellSet& cells);
  void collectReads(const QELT::expression_t& e, CellSet& cells);
  void collectWrites(const QELT::expression_t& e, CellSet& cells);

 private:
  // The range of a compound assignment: its operator's over the operands, within the target's.
  QELT::range_t rangeOfCompoundAssignment(const QELT::expression_t& e);
  QELT::range_t rangeOfSum(const QELT::expression_t& e);
  QELT::range_t rangeOfParameter(Symbol* n);
  // The values held by the cells e may designate, or nothing when one of them is not constant.
  std::optional<QELT::range_t> rangeOfConstantCells(const QELT::expression_t& e);
  void addCellsOf(const QELT::expression_t& e, CellSet& cells);
  void readsOfCall(const QELT::expression_t& e, CellSet& cells);
  void addReferenceParameter(Symbol* node, LocationSet& out);

  Symbol* scope = nullptr;
  Compiler* compiler;
};

// Hands every expression of a function body to ExpressionAnalyser::collectReads.
class FunctionAnalyserRead : public QELT::ExpressionVisitor {
 public:
  FunctionAnalyserRead(ExpressionAnalyser* cellAnalyser, ExpressionAnalyser::CellSet* readCells)
      : analyser(cellAnalyser), reads(readCells) {}
  void visitExpression(QELT::expression_t e) override { analyser->collectReads(e, *reads); }

 private:
  ExpressionAnalyser* analyser;
  ExpressionAnalyser::CellSet* reads;
};
