#pragma once
// ExpressionAnalyser: integer range and cell analysis of model expressions over the compiler's
// storage layout. getRange bounds the values an expression can take by interval arithmetic over the
// declared ranges; collectPossibleIndex lists the storage an lvalue may designate (for an array
// access, every cell the index range can reach); collectReads and collectWrites give the variable
// numbers an expression may read and surely writes (the read and write sets of runtime
// expressions). The reads of a call include everything the called function's body reads, and the
// bodies it calls in turn: each body is analysed once per analyser, and the call graph is followed
// with a work list, so that neither deep nor doubling call graphs cost more than their size.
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
#include <unordered_map>
#include <utility>
#include <vector>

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
  // What one function's body reads by itself, and the layout nodes of the functions it calls.
  struct FunctionReads {
    CellSet cells;
    std::vector<Symbol*> callees;
  };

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
  // Forgets what was analysed of function bodies. Their cells move when the layout does: every
  // member of a process set is laid out again over the same layout nodes.
  void forgetFunctionReads() { functionReads.clear(); }
  // The reads of e itself: a call adds the reads and cells of its arguments and lists the layout
  // node of the function it calls in `callees` instead of analysing that function's body.
  void collectOwnReads(const QELT::expression_t& e, CellSet& cells, std::vector<Symbol*>& callees);

 private:
  // The range of a compound assignment: its operator's over the operands, within the target's.
  QELT::range_t rangeOfCompoundAssignment(const QELT::expression_t& e);
  QELT::range_t rangeOfSum(const QELT::expression_t& e);
  QELT::range_t rangeOfParameter(Symbol* n);
  // The values held by the cells e may designate, or nothing when one of them is not constant.
  std::optional<QELT::range_t> rangeOfConstantCells(const QELT::expression_t& e);
  void addCellsOf(const QELT::expression_t& e, CellSet& cells);
  void ownReadsOfCall(const QELT::expression_t& e, CellSet& cells, std::vector<Symbol*>& callees);
  // Adds the reads of the bodies of `callees` and of every function they call, each body once.
  void addReadsOfCallees(std::vector<Symbol*> callees, CellSet& cells);
  void addReferenceParameter(Symbol* node, LocationSet& out);

  // The own reads of a function's body, analysed in its scope on first use.
  const FunctionReads& readsOfFunction(Symbol* function);

  Symbol* scope = nullptr;
  Compiler* compiler;
  // By the function's layout node: each instance of a template's function has cells of its own.
  std::unordered_map<Symbol*, FunctionReads> functionReads;
};

// Hands every expression of a function body to ExpressionAnalyser::collectOwnReads, which fills
// the function's own reads and lists the functions it calls.
class FunctionAnalyserRead : public QELT::ExpressionVisitor {
 public:
  FunctionAnalyserRead(ExpressionAnalyser* cellAnalyser,
                       ExpressionAnalyser::FunctionReads* functionReads)
      : analyser(cellAnalyser), reads(functionReads) {}
  void visitExpression(QELT::expression_t e) override {
    analyser->collectOwnReads(e, reads->cells, reads->callees);
  }

 private:
  ExpressionAnalyser* analyser;
  ExpressionAnalyser::FunctionReads* reads;
};
