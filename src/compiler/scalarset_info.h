#pragma once
// ScalarsetInfo: which processes, variables and clocks of a compiled model belong to which element
// of which scalarset, recorded while the compiler declares them, for symmetry reduction.
//
// The compiler reports every array dimension it opens (beginArray with the index type), every cell
// it enters (enterCell with the index value) and every variable, clock and process it declares;
// when a dimension indexed by a scalarset closes, what each cell declared is appended to the
// element of that index value. So for two elements of one scalarset the i-th process, variable and
// clock correspond to each other, and exchanging two elements exchanges them pairwise. Variables
// whose type is a scalarset are its data variables: their values are element ids.
//
//   ScalarsetInfo info(evaluate);              // evaluates the scalarset's range bounds
//   info.beginArray(s);                        // s: scalar[3]
//   for (int64_t i = 0; i < 3; ++i) {
//     info.enterCell(i); info.addClock(clock[i]); info.leaveCell();
//   }
//   info.endArray();                           // element i holds clock[i]

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <vector>

#include "language/type.h"

class Variable;

class ScalarsetInfo {
 public:
  struct Element {
    int64_t id = 0;
    std::vector<int32_t> processes;
    std::vector<Variable*> variables;  // not owned: the System's
    std::vector<int32_t> clocks;
  };

  struct Scalarset {
    int64_t size = 0;
    QELT::type_t type;
    std::vector<Variable*> dataVariables;  // not owned: the System's
    std::vector<Element> elements;
  };

  // The compiler's evaluation of a constant expression (a range bound).
  using BoundEvaluator = std::function<int32_t(const QELT::expression_t&)>;

  explicit ScalarsetInfo(BoundEvaluator boundEvaluator);

  // The record of the scalarset the type names, made (with `size` elements) when it is new.
  Scalarset& findOrAddScalarset(const QELT::type_t& type);
  void beginArray(const QELT::type_t& indexType);
  void enterCell(int64_t index);
  void leaveCell();
  // The variable joins the scalarset's data variables when its type is a scalarset, and the cell of
  // every open dimension.
  void addVariable(const QELT::type_t& type, Variable* variable);
  void addClock(int32_t clock);
  void addProcess(int32_t process);
  // Files the cells of the innermost dimension under the elements of its scalarset (index values
  // must lie in 0 .. size - 1), then closes it.
  void endArray();
  bool empty() const { return scalarsets.empty(); }
  const std::list<Scalarset>& getScalarsets() const { return scalarsets; }

  // Both types name one scalarset: type-name nodes with equal names below reference, constant and
  // meta prefixes.
  static bool sameScalarsetType(const QELT::type_t& a, const QELT::type_t& b);

 private:
  // The element record of every open dimension's current cell.
  template <class Add>
  void addToOpenCells(Add add);

  std::vector<int64_t> cellIndices;
  std::vector<Scalarset*> openDimensions;  // null where the index type is not a scalarset
  std::vector<std::map<int64_t, Element>> cellData;
  std::list<Scalarset> scalarsets;  // a list: open dimensions point into it
  BoundEvaluator evaluate;
};
