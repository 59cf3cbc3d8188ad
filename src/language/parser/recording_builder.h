/*
 * Replaces the model-building side of the parser with a flat log, so that a test can check what
 * the grammar reports, and in which order, without a system behind it. A parse drives the
 * overrides; afterwards the test reads the public containers directly or through trace() and
 * positionOf(). Two containers run the other way: typeNames and throwOn are inputs and must be
 * filled before the parse, because they steer it while it runs. No reset is declared, so a fresh
 * builder per parse keeps traces apart.
 */
#pragma once
// A test-only builder that records every call the front end makes, with its arguments, as text:
// "exprId(x)", "exprBinary(PLUS)", "declVar(y,1)". Errors are recorded as "error(<message>)"
// together with the position range current when they were reported. Names listed in `typeNames`
// answer true to isType; a call whose text is listed in `throwOn` throws
// QELT::TypeException("$test_failure") after being recorded.
//
//   RecordingBuilder b;
//   QELT::parseSystemText("a + 1", &b, true, QELT::PART_EXPRESSION, "");
//   b.trace() == "exprId(a) exprNar(1) exprBinary(PLUS)"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "language/parser/abstract_builder.h"

// Keeps the range beside the text, since two equal messages reported at different places could not
// be told apart by the text alone.
struct RecordedError {
  std::string message;
  QELT::position_t position;
};

// The fields match the parameters of addPosition in type and order; the parameter lineStart is
// called position here.
struct RecordedLine {
  uint32_t position;
  uint32_t offset;
  uint32_t line;
  std::string path;
};

// The class has no type or expression stack of its own, so a trace shows what the grammar asked
// for, not whether a model would accept it. The override markers matter: if a signature changes in
// the base class, compilation fails here instead of the call silently going unrecorded.
class RecordingBuilder : public QELT::AbstractBuilder {
 public:
  using kind_t = QELT::kind_t;
  using TypePrefix = QELT::TypePrefix;

  // Runs parallel to callPositions: entry i of both belongs to the same call, so code that adds to
  // one must add to the other.
  std::vector<std::string> calls;
  std::vector<QELT::position_t> callPositions;  // position range current at each call
  std::vector<RecordedError> errors;
  std::vector<RecordedLine> lines;
  // Stands in for a symbol table: a name that the parsed text uses as a type has to be listed here
  // beforehand.
  std::set<std::string> typeNames;
  // The whole text is compared, arguments included: "exprId(x)" makes that call throw, while
  // "exprId(y)" still passes. The throwing call is already in the log by then, so a test can find
  // it in the trace.
  std::set<std::string> throwOn;

  // The calls joined by blanks, without the error records.
  std::string trace() const;
  // The position range current when the first call with this text was made.
  QELT::position_t positionOf(const std::string& call) const;

  void addPosition(uint32_t lineStart, uint32_t offset, uint32_t line,
                   const std::string& path) override;
  void handleError(const std::string& message) override;
  void handleWarning(const std::string& message) override;
  // The only override that returns a value: its answer flows back into the parse, so it can change
  // which calls follow.
  bool isType(const char* name) override;

  void typeDuplicate() override;
  void typePop() override;
  void typeBool(TypePrefix prefix) override;
  void typeInt(TypePrefix prefix) override;
  void typeDouble(TypePrefix prefix) override;
  void typeBoundedInt(TypePrefix prefix) override;
  void typeChannel(TypePrefix prefix) override;
  void typeClock() override;
  void typeVoid() override;
  void typeArrayOfSize(uint64_t n) override;
  void typeArrayOfType(uint32_t n) override;
  void typeScalar(TypePrefix prefix) override;
  void typeName(TypePrefix prefix, const char* name) override;
  // Carries just the number of fields; their names arrive separately through structField.
  void typeStruct(TypePrefix prefix, uint32_t fields) override;
  void structField(const char* name) override;
  void declTypeDef(const char* name) override;
  // The flag tells only that an initialiser exists: "declVar(y,1)" is y with one, and the value
  // itself is not part of this text.
  void declVar(const char* name, bool hasInitialiser) override;
  void declInitialieserList(uint32_t n) override;
  void declFieldInit(const char* name) override;
  void declProgress(bool hasGuard) override;
  void ganttDeclStart(const char* name) override;
  void ganttDeclSelect(const char* name) override;
  void ganttDeclEnd() override;
  void ganttStart() override;
  void ganttEntrySelect(const char* name) override;
  void ganttEntryEnd() override;
  void declParameter(const char* name, bool isReference) override;
  void declFuncBegin(const char* name) override;
  void declFuncEnd() override;
  void procBegin(const char* name, bool isTimedAutomaton, const std::string& chartType,
                 const std::string& chartMode) override;
  void procEnd() override;
  void procState(const char* name, bool hasInvariant, bool hasExponentialRate) override;
  void procStateCommit(const char* name) override;
  void procStateUrgent(const char* name) override;
  void procStateInit(const char* name) override;
  // Guard, synchronisation and update are not arguments here; they have their own calls procGuard,
  // procSync and procUpdate.
  void procEdgeBegin(const char* source, const char* target, bool controllable,
                     const char* actionName) override;
  void procEdgeEnd(const char* source, const char* target) override;
  void procSelect(const char* name) override;
  void procGuard() override;
  void procSync(int32_t direction) override;
  void procUpdate() override;
  void procProb() override;
  void procBranchpoint(const char* name) override;
  void procInstanceLine() override;
  void instanceName(const char* name, bool hasArguments) override;
  void instanceNameBegin(const char* name) override;
  // The spelling has to match the virtual method of the base class; renaming only this one would
  // not compile because of override.
  void instancNameEnd(const char* name, uint64_t arguments) override;
  // Shares its name with the one-argument form below, so in the log the two differ by their
  // arguments alone. A text for throwOn or positionOf must therefore spell out the arguments.
  void procMessage(const char* source, const char* target, int32_t location,
                   bool inPrechart) override;
  void procMessage(int32_t direction) override;
  // The vector is taken by non-const reference because the base signature does so; adding const
  // would declare a different method that overrides nothing.
  void procCondition(std::vector<std::string>& anchors, int32_t location, bool inPrechart,
                     bool hot) override;
  void procCondition() override;
  void procLscUpdate(const char* anchor, int32_t location, bool inPrechart) override;
  void procLscUpdate() override;
  void hasPrechart(bool flag) override;
  void blockBegin() override;
  void blockEnd() override;
  void emptyStatement() override;
  void forBegin() override;
  void forEnd() override;
  void iterationBegin(const char* name) override;
  void iterationEnd(const char* name) override;
  void whileBegin() override;
  void whileEnd() override;
  void doWhileBegin() override;
  void doWhileEnd() override;
  void ifBegin() override;
  void ifElse() override;
  // StatementBuilder uses the same flag to decide whether to take one or two statements for the
  // branches.
  void ifEnd(bool hasElse) override;
  void breakStatement() override;
  void continueStatement() override;
  void switchStatement() override;
  void switchEnd() override;
  void caseBegin() override;
  void caseEnd() override;
  void defaultBegin() override;
  void defaultEnd() override;
  void exprStatement() override;
  void returnStatement(bool hasValue) override;
  void assertStatement() override;
  void exprFalse() override;
  void exprTrue() override;
  void exprDouble(double value) override;
  void exprId(const char* name) override;
  void exprNar(int32_t value) override;
  void exprCallBegin() override;
  void exprCallEnd(uint32_t n) override;
  void exprArray() override;
  void exprPostIncrement() override;
  void exprPreIncrement() override;
  void exprPostDecrement() override;
  void exprPreDecrement() override;
  // The kind is written by name, as in "exprBinary(PLUS)", so expected traces do not depend on the
  // numbering of the enumeration.
  void exprAssignment(kind_t kind) override;
  void exprUnary(kind_t kind) override;
  void exprBinary(kind_t kind) override;
  void exprNary(kind_t kind, uint32_t n) override;
  void exprScenario(const char* name) override;
  void exprTernary(kind_t kind, bool twoOperands) override;
  void exprInlineIf() override;
  void exprComma() override;
  void exprDot(const char* name) override;
  void exprDeadlock() override;
  void exprForAllBegin(const char* name) override;
  void exprForAllEnd(const char* name) override;
  void exprExistsBegin(const char* name) override;
  void exprExistsEnd(const char* name) override;
  void exprSumBegin(const char* name) override;
  void exprSumEnd(const char* name) override;
  void exprSync(int32_t direction) override;
  void declIO(const char* name, uint32_t arguments, uint32_t synchronisations) override;
  void exprProbaQualitative(int32_t boundKind, int32_t pathKind, kind_t comparison,
                            double probability) override;
  void exprProbaQuantitative(int32_t boundKind, int32_t pathKind, bool isUntil) override;
  void exprProbaCompare(int32_t boundKind1, int32_t pathKind1, int32_t boundKind2,
                        int32_t pathKind2) override;
  void exprProbaExpected(int32_t boundKind, const char* aggregate) override;
  void exprBuiltinFunction1(kind_t kind) override;
  void exprBuiltinFunction2(kind_t kind) override;
  void exprMitlFormula() override;
  // The bounds come as plain numbers in the call, so they can be read from this one entry of the
  // log.
  void exprMitlUntil(int32_t low, int32_t high) override;
  void exprMitlRelease(int32_t low, int32_t high) override;
  void exprMitlDisj() override;
  void exprMitlConj() override;
  void exprMitlNext() override;
  void exprMitlAtom() override;
  void exprMitlDiamond(int32_t low, int32_t high) override;
  void exprMitlBox(int32_t low, int32_t high) override;
  void exprSimulate(int32_t runs, int32_t boundKind, int32_t expressions, bool hasFilter,
                    int32_t filterNumber) override;
  void instantiationBegin(const char* name, uint64_t parameters, const char* templateName) override;
  void instantiationEnd(const char* name, uint64_t parameters, const char* templateName,
                        uint64_t arguments) override;
  void process(const char* name) override;
  void done() override;
  void property() override;
  void scenario(const char* name) override;
  void parse(const char* text) override;
  void beforeUpdate() override;
  void afterUpdate() override;
  void beginChanPriority() override;
  void addChanPriority(char separator) override;
  void defaultChanPriority() override;
  void incProcPriority() override;
  void procPriority(const char* name) override;
  void declDynamicTemplate(const std::string& name) override;
  void exprSpawn(int32_t n) override;
  void exprExit() override;
  void exprNumOf() override;
  // The matching end call has no name, unlike exprForAllEnd. Nested uses therefore log equal end
  // texts, and positionOf finds only the first of them.
  void exprForAllDynamicBegin(const char* name, const char* templateName) override;
  void exprForAllDynamicEnd() override;
  void exprExistsAllDynamicBegin(const char* name, const char* templateName) override;
  void exprExistsAllDynamicEnd() override;
  void exprSumDynamicBegin(const char* name, const char* templateName) override;
  void exprSumDynamicEnd() override;
  void exprForeachDynamicBegin(const char* name, const char* templateName) override;
  void exprForeachDynamicEnd() override;
  void exprMITLDynamicForAllBegin(const char* name, const char* templateName) override;
  void exprMITLDynamicForAllEnd() override;
  void exprMITLDynamicExistsBegin(const char* name, const char* templateName) override;
  void exprMITLDynamicExistsEnd() override;
  void exprDynamicProcessExpr() override;

 private:
  // Storing comes before the throwOn test, otherwise a call that throws would be missing from the
  // log. An override that wrote to calls by itself would have to keep callPositions in step and
  // make that test too.
  void record(const std::string& name, const std::string& arguments);
};

// The name of a kind ("PLUS", "AG"); a number outside the numbering prints as itself.
std::string kindName(QELT::kind_t kind);
