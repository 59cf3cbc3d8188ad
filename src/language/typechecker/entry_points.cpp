/*
 * Turns text, a stream or an XML document into a checked model or expression. Each entry lets a
 * builder fill the caller's system, and that system's error list then decides whether a
 * TypeChecker runs. The model entries share one check that walks the whole system, while the
 * expression entry checks only the expression it returns.
 */
#include "language/typechecker/entry_points.h"

#include <vector>

#include "language/parser/expression_builder.h"
#include "language/parser/parser.h"
#include "language/parser/system_builder.h"
#include "language/parser/xml_reader.h"
#include "language/typechecker/type_checker.h"

namespace QELT {

namespace {

// The whole-model check, run only over a model that was built without errors.
void checkBuiltSystem(TimedAutomataSystem* system) {
  if (system->hasErrors()) return;
  TypeChecker checker(system);
  system->accept(checker);
}

}  // namespace

expression_t parseExpression(const char* text, TimedAutomataSystem* system, bool newSyntax) {
  ExpressionBuilder builder(system);
  parseSystemText(text, &builder, newSyntax, PART_EXPRESSION, "");
  const std::vector<expression_t>& built = builder.getExpressions();
  // A text the grammar could not read may leave nothing; there is then nothing to type either.
  if (built.empty()) return expression_t();
  expression_t result = built.back();
  // Errors recorded before this call count too, so the expression stays untyped until the caller
  // clears them.
  if (!system->hasErrors()) {
    TypeChecker checker(system);
    checker.checkExpression(result);
  }
  return result;
}

bool parseXTABuffer(const char* text, TimedAutomataSystem* system, bool newSyntax) {
  {
    // The block ends the builder's lifetime before the checker walks the system.
    SystemBuilder builder(system);
    parseSystemBuffer(text, &builder, newSyntax);
  }
  checkBuiltSystem(system);
  return !system->hasErrors();
}

bool parseXTAFile(FILE* stream, TimedAutomataSystem* system, bool newSyntax) {
  {
    SystemBuilder builder(system);
    parseSystemFile(stream, &builder, newSyntax);
  }
  checkBuiltSystem(system);
  return !system->hasErrors();
}

int parseXMLBuffer(const char* document, TimedAutomataSystem* system, bool newSyntax) {
  int result = 0;
  {
    SystemBuilder builder(system);
    result = readXMLBuffer(document, &builder, newSyntax);
  }
  // A nonzero result means there is no model to walk. Errors found by the check do not change the
  // result.
  if (result == 0) checkBuiltSystem(system);
  return result;
}

int parseXMLFile(const char* path, TimedAutomataSystem* system, bool newSyntax) {
  int result = 0;
  {
    SystemBuilder builder(system);
    result = readXMLFile(path, &builder, newSyntax);
  }
  if (result == 0) checkBuiltSystem(system);
  return result;
}

}  // namespace QELT
