// The edges of a model edge with select parameters: one per combination of values, in the order
// of the unfolding. The first is compiled in full; the others start as siblings of it, sharing its
// texts and every label that does not mention a select parameter, and only the labels that do are
// compiled again for their values. A guard that compares a select parameter with an expression
// free of them is not compiled again at all: the edges share the compiled expression and each
// keeps its value (SelectComparison). Texts that show the values are written when asked for.
//
// Whatever is shared, each edge behaves as the edge compiled from its own unfolded copy would:
// the same results, errors and read sets. The compile-only dump and the debug listing show the
// code of every edge, so with either requested each edge is compiled in full.
#include <set>

#include "compiler/compiler.h"
#include "compiler/program_expression.h"
#include "compiler/select_comparison.h"
#include "model/edge.h"

using QELT::expression_t;
using QELT::symbol_t;

namespace {

constexpr EdgeLabels::Label kLabels[] = {EdgeLabels::kGuard, EdgeLabels::kSync, EdgeLabels::kUpdate,
                                         EdgeLabels::kProbability};

const expression_t& labelOf(const QELT::edge_t& edge, EdgeLabels::Label label) {
  switch (label) {
    case EdgeLabels::kGuard: return edge.guard;
    case EdgeLabels::kSync: return edge.sync;
    case EdgeLabels::kUpdate: return edge.assign;
    default: return edge.prob;
  }
}

// What the unfolded edges of one model edge can share.
struct SelectPlan {
  std::vector<symbol_t> symbols;
  std::set<symbol_t> symbolSet;
  bool depends[EdgeLabels::kLabelCount] = {};
  // A guard that draws a random number is compiled for each edge even where it does not mention a
  // parameter: the transition scan evaluates a guard that edges share once for all of them, and
  // each edge must draw its own number.
  bool ownGuard = false;
  // A guard "operand relation parameter" (or the reverse) with an operand free of parameters.
  bool comparison = false;
  expression_t operand;
  QELT::kind_t relation = QELT::EQ;
  bool selectOnLeft = false;
  size_t selectIndex = 0;
};

bool isSelectParameter(const expression_t& e, const SelectPlan& plan) {
  return e.getKind() == QELT::IDENTIFIER && plan.symbolSet.count(e.getSymbol()) > 0 &&
         !e.getSymbol().getType().is(QELT::SCALAR);
}

// An integer expression without side effects or random draws that does not mention a select
// parameter and is not a constant: comparing it with a value gives the same result whether the
// value was substituted before compiling or is compared with afterwards, and the edges looked at
// in one state may share one evaluation of it.
bool isSharedOperand(const expression_t& e, const SelectPlan& plan) {
  const QELT::type_t type = e.getType();
  return e.getKind() != QELT::CONSTANT && !e.dependsOn(plan.symbolSet) && !e.usesFP() &&
         type.isIntegral() && !type.is(QELT::BOOL) && !type.is(QELT::SCALAR) &&
         !e.hasSideEffects() && !e.drawsRandom();
}

void planComparison(const expression_t& guard, SelectPlan& plan) {
  if (guard.empty() || !QELT::isRelational(guard.getKind()) || guard.usesFP()) return;
  for (bool selectOnLeft : {true, false}) {
    const expression_t& parameter = guard[selectOnLeft ? 0 : 1];
    const expression_t& other = guard[selectOnLeft ? 1 : 0];
    if (!isSelectParameter(parameter, plan) || !isSharedOperand(other, plan)) continue;
    plan.comparison = true;
    plan.operand = other;
    plan.relation = guard.getKind();
    plan.selectOnLeft = selectOnLeft;
    for (size_t k = 0; k < plan.symbols.size(); ++k) {
      if (plan.symbols[k] == parameter.getSymbol()) plan.selectIndex = k;
    }
    return;
  }
}

SelectPlan planSelect(const QELT::edge_t& edge) {
  SelectPlan plan;
  for (uint32_t k = 0; k < edge.select.getSize(); ++k) {
    plan.symbols.push_back(edge.select[static_cast<int32_t>(k)]);
  }
  plan.symbolSet.insert(plan.symbols.begin(), plan.symbols.end());
  for (EdgeLabels::Label label : kLabels) {
    const expression_t& e = labelOf(edge, label);
    plan.depends[label] = !e.empty() && e.dependsOn(plan.symbolSet);
  }
  plan.ownGuard =
      plan.depends[EdgeLabels::kGuard] || (!edge.guard.empty() && edge.guard.drawsRandom());
  planComparison(edge.guard, plan);
  return plan;
}

}  // namespace

void Compiler::compileSelectEdges(Process& process, const QELT::edge_t& edge,
                                  Process::EdgeList& edges) {
  const auto number = static_cast<uint32_t>(edge.nr);
  if (edge.select.empty() || edge.select.getSize() == 0 || codeShown()) {
    forEachSelectUnfolding(edge, [&](const QELT::edge_t& concrete) {
      ObjectRef<Edge> compiled = compileEdge(process, concrete);
      compiled->addId(number, concrete.selectValues);
      compiled->branchGroup = 0;
      edges.push_back(compiled);
    });
    return;
  }
  const SelectPlan plan = planSelect(edge);
  // The label with the select parameters replaced by the values of this combination.
  const auto concrete = [&](EdgeLabels::Label label, const std::vector<int32_t>& values) {
    expression_t e = labelOf(edge, label);
    const size_t offset = values.size() - plan.symbols.size();
    for (size_t k = 0; k < plan.symbols.size(); ++k) {
      e = substituteSymbol(e, plan.symbols[k], values[offset + k]);
    }
    return e;
  };
  // The operand compiled apart. A run past the step budget is reported at the guard's first
  // instruction, which with the value on the left is the value's, not the operand's.
  const auto sharedOperand = [&](const ProgramExpression& guard) {
    ObjectRef<Expression> operand = makeRuntimeExpression(plan.operand);
    const auto* code = dynamic_cast<const ProgramExpression*>(operand.get());
    if (!plan.selectOnLeft || code == nullptr) return operand;
    return ObjectRef<Expression>(new ProgramExpression(*code, guard.getEntry()));
  };
  ObjectRef<Edge> first;
  ObjectRef<SelectComparison::Shape> shape;
  forEachSelectCombination(edge, [&](const std::vector<int32_t>& values) {
    ObjectRef<Edge> compiled;
    if (first.isNull()) {
      QELT::edge_t unfolded = edge;
      unfolded.guard = concrete(EdgeLabels::kGuard, values);
      unfolded.sync = concrete(EdgeLabels::kSync, values);
      unfolded.assign = concrete(EdgeLabels::kUpdate, values);
      unfolded.prob = concrete(EdgeLabels::kProbability, values);
      compiled = compileEdge(process, unfolded);
      for (EdgeLabels::Label label : kLabels) {
        if (plan.depends[label])
          compiled->showSelectValues(label, labelOf(edge, label), plan.symbols);
      }
      // Only a guard that stayed compiled code is shared: one folded to a constant or a variable
      // for this value might not be for the next.
      if (const auto* code = dynamic_cast<ProgramExpression*>(compiled->getGuard().get());
          code != nullptr && plan.comparison) {
        shape = new SelectComparison::Shape(sharedOperand(*code), plan.relation, plan.selectOnLeft,
                                            compiled->getGuard());
      }
      first = compiled;
    } else {
      // The labels again in the order compileEdge compiles them, so that the first to fail is
      // the one that would have.
      compiled = first->sibling();
      if (plan.depends[EdgeLabels::kProbability]) {
        compileEdgeProbability(*compiled, concrete(EdgeLabels::kProbability, values), false);
      }
      if (plan.depends[EdgeLabels::kGuard] && shape) {
        const size_t offset = values.size() - plan.symbols.size();
        compiled->replaceGuard(
            ObjectRef<Expression>(new SelectComparison(shape, values[offset + plan.selectIndex])),
            first->getClockGuard());
      } else if (plan.ownGuard) {
        compileEdgeGuard(*compiled, concrete(EdgeLabels::kGuard, values), false);
      }
      if (plan.depends[EdgeLabels::kUpdate]) {
        compileEdgeUpdate(*compiled, concrete(EdgeLabels::kUpdate, values), false);
      }
      if (plan.depends[EdgeLabels::kSync]) {
        compileEdgeSync(*compiled, concrete(EdgeLabels::kSync, values), false);
      }
    }
    compiled->addId(number, values);
    compiled->branchGroup = 0;
    edges.push_back(compiled);
  });
}
