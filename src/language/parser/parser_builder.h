#pragma once
// The callback interface between the model-language front ends (the textual grammar and the XML
// model reader) and whatever is built from what they read.
//
// A front end calls one operation per construct, in source order: operands before the operation
// that combines them, begin/end pairs around constructs that open a scope or gather a variable
// number of parts, and setPosition before every operation so that what it builds carries the
// construct's range. Builders keep their own expression and type stacks, so operations receive only
// names, kinds, counts and flags. For a + b * c the calls are:
//
//   exprId("a"); exprId("b"); exprId("c"); exprBinary(MULT); exprBinary(PLUS);
//
// An operation reports a meaningless construct by throwing QELT::TypeException (the front end
// records it and goes on); a builder that does not offer an operation throws
// QELT::NotSupportedException, which ends the parse. Names are zero-terminated texts owned by the
// caller, valid only during the call.
//
// The label forms of procMessage, procCondition and procLscUpdate are overloads: a derived class
// that overrides one form should bring the others into scope with a using-declaration.

#include <cstdint>
#include <string>
#include <vector>

#include "language/kinds.h"

namespace QELT {

// The prefix written before a type.
enum TypePrefix : int32_t {
  PREFIX_NONE = 0,
  PREFIX_CONST = 1,
  PREFIX_URGENT = 2,
  PREFIX_BROADCAST = 4,
  PREFIX_URGENT_BROADCAST = 6,
  PREFIX_META = 8,
};

class ParserBuilder {
 public:
  virtual ~ParserBuilder() = default;

  // Positions and diagnostics.
  virtual void addPosition(uint32_t position, uint32_t offset, uint32_t line,
                           const std::string& path) = 0;
  virtual void setPosition(uint32_t start, uint32_t end) = 0;
  virtual void handleError(const std::string& message) = 0;
  virtual void handleWarning(const std::string& message) = 0;
  virtual bool isType(const char* name) = 0;

  // Types.
  virtual void typeDuplicate() = 0;
  virtual void typePop() = 0;
  virtual void typeBool(TypePrefix prefix) = 0;
  virtual void typeInt(TypePrefix prefix) = 0;
  virtual void typeDouble(TypePrefix prefix) = 0;
  virtual void typeBoundedInt(TypePrefix prefix) = 0;
  virtual void typeChannel(TypePrefix prefix) = 0;
  virtual void typeClock() = 0;
  virtual void typeVoid() = 0;
  virtual void typeArrayOfSize(uint64_t n) = 0;
  virtual void typeArrayOfType(uint32_t n) = 0;
  virtual void typeScalar(TypePrefix prefix) = 0;
  virtual void typeName(TypePrefix prefix, const char* name) = 0;
  virtual void typeStruct(TypePrefix prefix, uint32_t fields) = 0;
  virtual void structField(const char* name) = 0;

  // Declarations, progress measures and gantt charts.
  virtual void declTypeDef(const char* name) = 0;
  virtual void declVar(const char* name, bool hasInitialiser) = 0;
  virtual void declInitialieserList(uint32_t n) = 0;
  virtual void declFieldInit(const char* name) = 0;
  virtual void declProgress(bool hasGuard) = 0;
  virtual void ganttDeclStart(const char* name) = 0;
  virtual void ganttDeclSelect(const char* name) = 0;
  virtual void ganttDeclEnd() = 0;
  virtual void ganttStart() = 0;
  virtual void ganttEntrySelect(const char* name) = 0;
  virtual void ganttEntryEnd() = 0;

  // Functions.
  virtual void declParameter(const char* name, bool isReference) = 0;
  virtual void declFuncBegin(const char* name) = 0;
  virtual void declFuncEnd() = 0;

  // Templates, locations and edges.
  virtual void procBegin(const char* name, bool isTimedAutomaton, const std::string& chartType,
                         const std::string& chartMode) = 0;
  virtual void procEnd() = 0;
  virtual void procState(const char* name, bool hasInvariant, bool hasExponentialRate) = 0;
  virtual void procStateCommit(const char* name) = 0;
  virtual void procStateUrgent(const char* name) = 0;
  virtual void procStateInit(const char* name) = 0;
  virtual void procEdgeBegin(const char* source, const char* target, bool controllable,
                             const char* actionName) = 0;
  virtual void procEdgeEnd(const char* source, const char* target) = 0;
  virtual void procSelect(const char* name) = 0;
  virtual void procGuard() = 0;
  virtual void procSync(int32_t direction) = 0;
  virtual void procUpdate() = 0;
  virtual void procProb() = 0;
  virtual void procBranchpoint(const char* name) = 0;

  // Scenario charts.
  virtual void procInstanceLine() = 0;
  virtual void instanceName(const char* name, bool hasArguments) = 0;
  virtual void instanceNameBegin(const char* name) = 0;
  virtual void instancNameEnd(const char* name, uint64_t arguments) = 0;
  virtual void procMessage(const char* source, const char* target, int32_t location,
                           bool inPrechart) = 0;
  virtual void procMessage(int32_t direction) = 0;
  virtual void procCondition(std::vector<std::string>& anchors, int32_t location, bool inPrechart,
                             bool hot) = 0;
  virtual void procCondition() = 0;
  virtual void procLscUpdate(const char* anchor, int32_t location, bool inPrechart) = 0;
  virtual void procLscUpdate() = 0;
  virtual void hasPrechart(bool flag) = 0;

  // Statements.
  virtual void blockBegin() = 0;
  virtual void blockEnd() = 0;
  virtual void emptyStatement() = 0;
  virtual void forBegin() = 0;
  virtual void forEnd() = 0;
  virtual void iterationBegin(const char* name) = 0;
  virtual void iterationEnd(const char* name) = 0;
  virtual void whileBegin() = 0;
  virtual void whileEnd() = 0;
  virtual void doWhileBegin() = 0;
  virtual void doWhileEnd() = 0;
  virtual void ifBegin() = 0;
  virtual void ifElse() = 0;
  virtual void ifEnd(bool hasElse) = 0;
  virtual void breakStatement() = 0;
  virtual void continueStatement() = 0;
  virtual void switchStatement() = 0;
  virtual void switchEnd() = 0;
  virtual void caseBegin() = 0;
  virtual void caseEnd() = 0;
  virtual void defaultBegin() = 0;
  virtual void defaultEnd() = 0;
  virtual void exprStatement() = 0;
  virtual void returnStatement(bool hasValue) = 0;
  virtual void assertStatement() = 0;

  // Expressions.
  virtual void exprFalse() = 0;
  virtual void exprTrue() = 0;
  virtual void exprDouble(double value) = 0;
  virtual void exprId(const char* name) = 0;
  virtual void exprNar(int32_t value) = 0;
  virtual void exprCallBegin() = 0;
  virtual void exprCallEnd(uint32_t n) = 0;
  virtual void exprArray() = 0;
  virtual void exprPostIncrement() = 0;
  virtual void exprPreIncrement() = 0;
  virtual void exprPostDecrement() = 0;
  virtual void exprPreDecrement() = 0;
  virtual void exprAssignment(kind_t kind) = 0;
  virtual void exprUnary(kind_t kind) = 0;
  virtual void exprBinary(kind_t kind) = 0;
  virtual void exprNary(kind_t kind, uint32_t n) = 0;
  virtual void exprScenario(const char* name) = 0;
  virtual void exprTernary(kind_t kind, bool twoOperands) = 0;
  virtual void exprInlineIf() = 0;
  virtual void exprComma() = 0;
  virtual void exprDot(const char* name) = 0;
  virtual void exprDeadlock() = 0;
  virtual void exprForAllBegin(const char* name) = 0;
  virtual void exprForAllEnd(const char* name) = 0;
  virtual void exprExistsBegin(const char* name) = 0;
  virtual void exprExistsEnd(const char* name) = 0;
  virtual void exprSumBegin(const char* name) = 0;
  virtual void exprSumEnd(const char* name) = 0;

  // Synchronisations of input/output declarations, queries and built-in functions.
  virtual void exprSync(int32_t direction) = 0;
  virtual void declIO(const char* name, uint32_t arguments, uint32_t synchronisations) = 0;
  virtual void exprProbaQualitative(int32_t boundKind, int32_t pathKind, kind_t comparison,
                                    double probability) = 0;
  virtual void exprProbaQuantitative(int32_t boundKind, int32_t pathKind, bool isUntil) = 0;
  virtual void exprProbaCompare(int32_t boundKind1, int32_t pathKind1, int32_t boundKind2,
                                int32_t pathKind2) = 0;
  virtual void exprProbaExpected(int32_t boundKind, const char* aggregate) = 0;
  virtual void exprBuiltinFunction1(kind_t kind) = 0;
  virtual void exprBuiltinFunction2(kind_t kind) = 0;

  // Metric interval temporal logic and simulation.
  virtual void exprMitlFormula() = 0;
  virtual void exprMitlUntil(int32_t low, int32_t high) = 0;
  virtual void exprMitlRelease(int32_t low, int32_t high) = 0;
  virtual void exprMitlDisj() = 0;
  virtual void exprMitlConj() = 0;
  virtual void exprMitlNext() = 0;
  virtual void exprMitlAtom() = 0;
  virtual void exprMitlDiamond(int32_t low, int32_t high) = 0;
  virtual void exprMitlBox(int32_t low, int32_t high) = 0;
  virtual void exprSimulate(int32_t runs, int32_t boundKind, int32_t expressions, bool hasFilter,
                            int32_t filterNumber) = 0;

  // Instantiations, system line, end of model.
  virtual void instantiationBegin(const char* name, uint64_t parameters,
                                  const char* templateName) = 0;
  virtual void instantiationEnd(const char* name, uint64_t parameters, const char* templateName,
                                uint64_t arguments) = 0;
  virtual void process(const char* name) = 0;
  virtual void done() = 0;

  // Queries.
  virtual void property() = 0;
  virtual void scenario(const char* name) = 0;
  virtual void parse(const char* text) = 0;

  // Before and after updates, priorities.
  virtual void beforeUpdate() = 0;
  virtual void afterUpdate() = 0;
  virtual void beginChanPriority() = 0;
  virtual void addChanPriority(char separator) = 0;
  virtual void defaultChanPriority() = 0;
  virtual void incProcPriority() = 0;
  virtual void procPriority(const char* name) = 0;

  // Dynamic templates.
  virtual void declDynamicTemplate(const std::string& name) = 0;
  virtual void exprSpawn(int32_t n) = 0;
  virtual void exprExit() = 0;
  virtual void exprNumOf() = 0;
  virtual void exprForAllDynamicBegin(const char* name, const char* templateName) = 0;
  virtual void exprForAllDynamicEnd() = 0;
  virtual void exprExistsAllDynamicBegin(const char* name, const char* templateName) = 0;
  virtual void exprExistsAllDynamicEnd() = 0;
  virtual void exprSumDynamicBegin(const char* name, const char* templateName) = 0;
  virtual void exprSumDynamicEnd() = 0;
  virtual void exprForeachDynamicBegin(const char* name, const char* templateName) = 0;
  virtual void exprForeachDynamicEnd() = 0;
  virtual void exprMITLDynamicForAllBegin(const char* name, const char* templateName) = 0;
  virtual void exprMITLDynamicForAllEnd() = 0;
  virtual void exprMITLDynamicExistsBegin(const char* name, const char* templateName) = 0;
  virtual void exprMITLDynamicExistsEnd() = 0;
  virtual void exprDynamicProcessExpr() = 0;

  // Names of the scenario chart templates announced so far; only grows.
  std::vector<std::string> lscTemplateNames;
};

}  // namespace QELT
