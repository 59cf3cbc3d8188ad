// Scenario charts: instance lines and their names, messages, conditions and updates with their
// labels. A label form that follows a refused begin operation finds no record and drops its label.

#include "language/parser/system_builder.h"

namespace QELT {

namespace {

bool isInstanceLine(const symbol_t& s) { return s.getType().is(INSTANCE_LINE); }

}  // namespace

void SystemBuilder::hasPrechart(bool flag) {
  if (currentTemplate != nullptr) currentTemplate->hasPrechart = flag;
}

// The new line has no name yet; it stays current so that instanceName can give it one.
void SystemBuilder::procInstanceLine() {
  if (currentTemplate != nullptr) currentInstanceLine = currentTemplate->addInstanceLine();
}

// Names the current line. With arguments, the part before the bracket must be a template; without
// them, an unknown name is accepted, and only a template that has parameters is reported.
void SystemBuilder::instanceName(const char* name, bool hasArguments) {
  symbol_t symbol;
  if (hasArguments) {
    const std::string text = name;
    // "P(1,2)" gives "P"; a text with no bracket is kept whole.
    const std::string base = text.substr(0, text.find('('));
    if (!resolve(base, symbol) || symbol.getType().getKind() != INSTANCE)
      handleError("$Not_a_template");
  } else if (resolve(name, symbol) && symbol.getType().getKind() == INSTANCE) {
    const auto* instance = static_cast<const instance_t*>(symbol.getData());
    if (instance->parameters.getSize() != 0)
      handleError("$Wrong_number_of_arguments_in_instance_line_name");
  }
  if (currentTemplate == nullptr || currentInstanceLine == nullptr) return;
  // A reported name is added all the same, so later messages and conditions can find the line.
  currentInstanceLine->uid = currentTemplate->frame.addSymbol(
      name, type_t::createPrimitive(INSTANCE_LINE), currentInstanceLine);
}

void SystemBuilder::instanceNameBegin(const char*) { openParameterScope(); }

void SystemBuilder::instancNameEnd(const char* name, uint64_t arguments) {
  // This is the scope that instanceNameBegin opened. It is read before the pop, and the pop comes
  // before any return so that the scopes stay balanced.
  const frame_t freeParameters = innermost();
  popFrame();
  symbol_t symbol;
  if (!resolve(name, symbol) || symbol.getType().getKind() != INSTANCE) {
    // These arguments were pushed for this name, so they must go even though nothing is bound.
    QELT::popExpressions(exprStack, arguments);
    return;
  }
  const auto* instance = static_cast<const instance_t*>(symbol.getData());
  // The size of the instance type is the number of arguments it takes: 2 for P(int a, int b).
  const size_t expected = symbol.getType().size();
  if (arguments != expected) {
    handleError(arguments < expected ? "$Too_few_arguments" : "$Too_many_arguments");
    QELT::popExpressions(exprStack, arguments);
    return;
  }
  const std::vector<expression_t> args = takeArguments(arguments);
  // Builds the name from the printed arguments with no spaces, as in "P(1,2)". Messages and
  // anchors must use exactly this text to find the line.
  std::string lineName = std::string(name) + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) lineName += ",";
    lineName += args[i].toString(false);
  }
  lineName += ")";
  instanceName(lineName.c_str(), true);
  if (currentInstanceLine == nullptr) return;
  currentInstanceLine->bindArguments(*instance, freeParameters, args);
  restrictArguments(*instance, args, currentInstanceLine->restricted);
}

void SystemBuilder::procMessage(const char* source, const char* target, int32_t location,
                                bool inPrechart) {
  symbol_t src;
  symbol_t dst;
  // Cleared before the checks, so that the label of a refused message cannot overwrite that of the
  // message before it.
  currentMessage = nullptr;
  if (!resolve(source, src) || !isInstanceLine(src)) {
    handleError("$No_such_instance_line_(source)");
  } else if (!resolve(target, dst) || !isInstanceLine(dst)) {
    handleError("$No_such_instance_line_(destination)");
  } else if (currentTemplate != nullptr) {
    currentMessage = currentTemplate->addMessage(src, dst, location, inPrechart);
  }
}

void SystemBuilder::procMessage(int32_t direction) {
  if (currentMessage != nullptr)
    currentMessage->label = expression_t::createSync(at(1), direction, position);
  QELT::popExpressions(exprStack, 1);
}

void SystemBuilder::procCondition(std::vector<std::string>& anchors, int32_t location,
                                  bool inPrechart, bool hot) {
  std::vector<symbol_t> lines;
  // The loop runs on after a bad anchor so that each one is reported: ghost, Q, phantom gives two
  // reports and no condition.
  bool allFound = true;
  for (const std::string& anchor : anchors) {
    symbol_t line;
    if (!resolve(anchor, line) || !isInstanceLine(line)) {
      handleError("$No_such_instance_line_(anchor)");
      allFound = false;
    } else if (allFound) {
      lines.push_back(line);
    }
  }
  // Settled before the condition is added, so a hot condition in the prechart is stored as cold,
  // with a warning.
  if (hot && inPrechart) {
    handleWarning("$In_the_prechart_all_conditions_are_cold");
    hot = false;
  }
  currentCondition = nullptr;
  if (!allFound || currentTemplate == nullptr) return;
  currentCondition = currentTemplate->addCondition(lines, location, inPrechart, hot);
  // The label stays 1 unless the label form of procCondition follows.
  currentCondition->label = makeConstant(1);
}

void SystemBuilder::procCondition() {
  if (currentCondition != nullptr) currentCondition->label = at(1);
  QELT::popExpressions(exprStack, 1);
}

void SystemBuilder::procLscUpdate(const char* anchor, int32_t location, bool inPrechart) {
  symbol_t line;
  // Cleared first for the same reason as in procMessage: every early return below must leave no
  // record for the label to land on.
  currentUpdate = nullptr;
  if (!resolve(anchor, line) || !isInstanceLine(line)) {
    handleError("$No_such_instance_line_(anchor)");
    return;
  }
  if (currentTemplate == nullptr) return;
  currentUpdate = currentTemplate->addUpdate(line, location, inPrechart);
  currentUpdate->label = makeConstant(1);
}

void SystemBuilder::procLscUpdate() {
  // Replaces the default 1; the pop below runs either way.
  if (currentUpdate != nullptr) currentUpdate->label = at(1);
  QELT::popExpressions(exprStack, 1);
}

}  // namespace QELT
