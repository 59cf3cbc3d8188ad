/*
 * Collects declarations by array cell and files them under scalarset elements once the array
 * closes. Two stacks, the open dimensions and their collected cells, grow in beginArray and shrink
 * in endArray, while the stack of current indices follows enterCell and leaveCell. A declaration
 * is recorded once for each dimension whose cell is entered, so nested arrays fill several
 * records. Calls must therefore nest: begin, then enter and leave for each cell, then end.
 */
#include "compiler/scalarset_info.h"

#include <algorithm>
#include <utility>

#include "language/kinds.h"
#include "model/exceptions.h"

namespace {

// Peels nested prefixes one by one, so a reference to a constant type ends at the type itself; an
// empty type comes back empty.
QELT::type_t throughPrefixes(QELT::type_t type) {
  while (!type.empty() && (type.getKind() == QELT::REF || type.getKind() == QELT::CONSTANT ||
                           type.getKind() == QELT::META)) {
    type = type[0];
  }
  return type;
}

template <class T>
void append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

ScalarsetInfo::ScalarsetInfo(BoundEvaluator boundEvaluator) : evaluate(std::move(boundEvaluator)) {}

// A type without a name label matches nothing, not even itself.
bool ScalarsetInfo::sameScalarsetType(const QELT::type_t& a, const QELT::type_t& b) {
  const QELT::type_t x = throughPrefixes(a);
  const QELT::type_t y = throughPrefixes(b);
  return !x.empty() && !y.empty() && x.getKind() == QELT::LABEL && y.getKind() == QELT::LABEL &&
         x.getLabel(0) == y.getLabel(0);
}

ScalarsetInfo::Scalarset& ScalarsetInfo::findOrAddScalarset(const QELT::type_t& type) {
  for (Scalarset& s : scalarsets) {
    if (sameScalarsetType(s.type, type)) return s;
  }
  const auto [lower, upper] = type.getRange();
  Scalarset s;
  // Widened to 64 bits before subtracting, so that extreme bounds cannot overflow. Bounds 0 and 2
  // give 2 - 0 + 1 = 3 elements, with ids 0 to 2.
  s.size = int64_t{evaluate(upper)} - evaluate(lower) + 1;
  s.type = type;
  for (int64_t i = 0; i < s.size; ++i) s.elements.push_back(Element{i, {}, {}, {}});
  scalarsets.push_back(std::move(s));
  return scalarsets.back();
}

void ScalarsetInfo::beginArray(const QELT::type_t& indexType) {
  // The null entry keeps this stack level with the cell stack for ordinary dimensions.
  openDimensions.push_back(indexType.is(QELT::SCALAR) ? &findOrAddScalarset(indexType) : nullptr);
  cellData.emplace_back();
}

void ScalarsetInfo::enterCell(int64_t index) { cellIndices.push_back(index); }

void ScalarsetInfo::leaveCell() { cellIndices.pop_back(); }

template <class Add>
void ScalarsetInfo::addToOpenCells(Add add) {
  // Declarations outside any cell of an open dimension (none in compiled models) belong nowhere.
  const size_t open = std::min(cellData.size(), cellIndices.size());
  // Inside cell [1][0] the indices are 1 and 0: the declaration goes to cell 1 of the outer
  // dimension and cell 0 of the inner one.
  for (size_t i = 0; i < open; ++i) {
    auto [it, fresh] = cellData[i].try_emplace(cellIndices[i]);
    if (fresh) it->second.id = cellIndices[i];
    add(it->second);
  }
}

void ScalarsetInfo::addVariable(const QELT::type_t& type, Variable* variable) {
  if (type.is(QELT::SCALAR)) findOrAddScalarset(type).dataVariables.push_back(variable);
  addToOpenCells([variable](Element& e) { e.variables.push_back(variable); });
}

void ScalarsetInfo::addClock(int32_t clock) {
  addToOpenCells([clock](Element& e) { e.clocks.push_back(clock); });
}

void ScalarsetInfo::addProcess(int32_t process) {
  addToOpenCells([process](Element& e) { e.processes.push_back(process); });
}

void ScalarsetInfo::endArray() {
  // The layout opens and closes every array it walks in pairs.
  if (openDimensions.empty()) throw Bug("ScalarsetInfo::endArray without an open array");
  if (Scalarset* s = openDimensions.back()) {
    // Appending keeps what earlier arrays filed, so each element lists its members in the order in
    // which the arrays closed. For an ordinary dimension the collected cells are simply dropped.
    for (const auto& [index, cell] : cellData.back()) {
      // The cells of an array over a scalar set are entered by its own indices.
      if (index < 0 || index >= s->size) throw Bug("Scalarset index out of range");
      Element& element = s->elements[static_cast<size_t>(index)];
      append(element.processes, cell.processes);
      append(element.clocks, cell.clocks);
      append(element.variables, cell.variables);
    }
  }
  openDimensions.pop_back();
  cellData.pop_back();
}
