/*
 * Turns the parser's calls for templates, locations and edges into entries of the current
 * template. procBegin picks or creates that template and makes its frame the innermost scope; the
 * location and edge calls then act on it until procEnd. A label call takes an expression that was
 * pushed beforehand and attaches it to the edge that procEdgeBegin opened. Names are looked up
 * through the scopes, so a location must be added before it is marked, made initial or joined by
 * an edge.
 */
#include "language/parser/system_builder.h"

#include <algorithm>
#include <boost/format.hpp>

#include "language/exceptions.h"

namespace QELT {

namespace {

std::string duplicate(const char* name) {
  return (boost::format("$Duplicate_definition_of %1%") % name).str();
}

}  // namespace

SystemBuilder::SystemBuilder(TimedAutomataSystem* model) : StatementBuilder(model) {}

SystemBuilder::~SystemBuilder() = default;

void SystemBuilder::procBegin(const char* name, bool isTimedAutomaton, const std::string& chartType,
                              const std::string& chartMode) {
  if (currentTemplate != nullptr) {
    handleError("A process cannot be declared inside a template");
    // Saved before the next lookup overwrites currentTemplate; procEnd takes it back from here.
    enclosingTemplates.push_back(currentTemplate);
  }
  currentTemplate = system->getDynamicTemplate(name);
  if (currentTemplate != nullptr) {
    // The body of a declared dynamic template: its declared parameters stay in force.
    const frame_t declared = currentTemplate->parameters;
    // The sizes are compared first because the loop indexes both frames up to the declared size.
    if (declared.getSize() != params.getSize()) {
      handleError("Inconsistent parameters");
    } else {
      for (uint32_t i = 0; i < declared.getSize(); ++i) {
        const symbol_t& a = declared[int32_t(i)];
        const symbol_t& b = params[int32_t(i)];
        // Only name and kind count, and each differing position is reported: (int a, bool b)
        // against (int a, int b) gives one report.
        if (a.getName() != b.getName() || a.getType().getKind() != b.getType().getKind()) {
          handleError("Inconsistent parameters");
        }
      }
    }
    currentTemplate->isDefined = true;
  } else {
    // Only the innermost scope is searched. A clash is reported, yet the template is still added
    // so that its body has a place to go.
    if (innermost().getIndexOf(name) != -1) handleError(duplicate(name));
    const auto& charts = lscTemplateNames;
    const bool isChart = std::find(charts.begin(), charts.end(), name) != charts.end();
    // A name listed in lscTemplateNames becomes a chart even when the caller says it is a timed
    // automaton, so the list must be filled before this call.
    if (isTimedAutomaton && !isChart) {
      currentTemplate = system->addTemplate(name, params, true, "", "");
    } else {
      currentTemplate = system->addTemplate(name, params, false, chartType, chartMode);
    }
  }
  pushFrame(currentTemplate->frame);
  // A fresh frame keeps these parameters out of the next declaration.
  params = frame_t::createFrame();
}

void SystemBuilder::procEnd() {
  currentTemplate = nullptr;
  if (!enclosingTemplates.empty()) {
    currentTemplate = enclosingTemplates.back();
    enclosingTemplates.pop_back();
  }
  popFrame();
}

void SystemBuilder::procState(const char* name, bool hasInvariant, bool hasExponentialRate) {
  expression_t rate;
  expression_t invariant;
  // The rate lies above the invariant on the stack, so it must come off first; then at(1) is the
  // invariant. Whichever is absent stays an empty expression.
  if (hasExponentialRate) {
    rate = at(1);
    QELT::popExpressions(exprStack, 1);
  }
  if (hasInvariant) {
    invariant = at(1);
    QELT::popExpressions(exprStack, 1);
  }
  currentTemplate->addLocation(name, invariant, rate);
}

void SystemBuilder::procBranchpoint(const char* name) { currentTemplate->addBranchpoint(name); }

void SystemBuilder::procStateInit(const char* name) {
  symbol_t symbol;
  if (!resolve(name, symbol) || !symbol.getType().is(LOCATION)) {
    handleError("$Location_expected");
    return;
  }
  currentTemplate->init = symbol;
}

// The first mark wins: after commit s, urgent s is reported and s stays committed. The new type
// wraps the old one, so s still passes as a location afterwards.
void SystemBuilder::markLocation(const char* name, kind_t mark, kind_t other) {
  symbol_t symbol;
  if (!resolve(name, symbol) || !symbol.getType().is(LOCATION)) {
    handleError("$Location_expected");
  } else if (symbol.getType().is(other)) {
    handleError("$States_cannot_be_committed_and_urgent_at_the_same_time");
  } else {
    symbol.setType(type_t::createPrefix(symbol.getType(), mark, position));
  }
}

void SystemBuilder::procStateCommit(const char* name) { markLocation(name, COMMITTED, URGENT); }
void SystemBuilder::procStateUrgent(const char* name) { markLocation(name, URGENT, COMMITTED); }

void SystemBuilder::procEdgeBegin(const char* source, const char* target, bool controllable,
                                  const char* actionName) {
  const auto isNode = [](const symbol_t& s) {
    return s.getType().is(LOCATION) || s.getType().is(BRANCHPOINT);
  };
  symbol_t src;
  symbol_t dst;
  const char* fault = nullptr;
  // The target is checked only when the source is good, so an edge gives at most one report.
  if (!resolve(source, src) || !isNode(src)) {
    fault = "$No_such_location_or_branchpoint_(source)";
  } else if (!resolve(target, dst) || !isNode(dst)) {
    fault = "$No_such_location_or_branchpoint_(destination)";
  }
  if (fault != nullptr) {
    handleError(fault);
    // The labels that follow go nowhere: no other edge may receive them. The scope keeps
    // procEdgeEnd balanced and takes the select variables.
    currentEdge = nullptr;
    openScope();
    return;
  }
  currentEdge = currentTemplate->addEdge(src, dst, controllable, actionName);
  // Defaults for labels that may never come; sync gets none and stays empty.
  currentEdge->guard = makeConstant(1);
  currentEdge->assign = makeConstant(1);
  currentEdge->prob = makeConstant(1);
  // The edge keeps this scope as its select frame, and labels read later can name the variables in
  // it.
  currentEdge->select = openScope();
}

void SystemBuilder::procEdgeEnd(const char*, const char*) { popFrame(); }

void SystemBuilder::procSelect(const char* name) {
  checkSelectType(name, currentEdge != nullptr ? currentEdge->select : innermost());
}

void SystemBuilder::procGuard() {
  // The pop stands outside the test so that a refused edge's guard leaves the stack too; the other
  // labels do the same.
  if (currentEdge != nullptr) currentEdge->guard = at(1);
  QELT::popExpressions(exprStack, 1);
}

void SystemBuilder::procUpdate() {
  if (currentEdge != nullptr) currentEdge->assign = at(1);
  QELT::popExpressions(exprStack, 1);
}

void SystemBuilder::procProb() {
  if (currentEdge != nullptr) currentEdge->prob = at(1);
  QELT::popExpressions(exprStack, 1);
}

void SystemBuilder::procSync(int32_t direction) {
  if (currentEdge != nullptr)
    currentEdge->sync = expression_t::createSync(at(1), direction, position);
  QELT::popExpressions(exprStack, 1);
}

void SystemBuilder::checkSelectType(const char* name, frame_t frame) {
  // Popped before any check, so every return leaves the type stack balanced.
  type_t t = popType();
  // Select and gantt variables are constants.
  if (!t.is(CONSTANT)) t = type_t::createPrefix(t, CONSTANT);
  if (!t.is(SCALAR) && !t.is(INT)) {
    handleError("$Scalar_set_or_integer_expected");
    return;
  }
  if (!t.is(RANGE)) {
    handleError("$Range_expected");
    return;
  }
  symbol_t shadowed;
  // Looked up before the symbol is added, since afterwards the name would find itself.
  if (resolve(name, shadowed))
    handleWarning((boost::format("%1% $shadows_a_variable") % name).str());
  frame.addSymbol(name, t, nullptr);
}

}  // namespace QELT
