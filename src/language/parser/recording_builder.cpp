/*
 * Turns builder operations into texts such as declVar(x,1) and keeps them in call order, so that a
 * test can compare a whole parse with one string. The operations format their arguments and hand
 * them to record, which stores the text with the current range and then throws if the test asked
 * for that call. Errors and line starts bypass record and have lists of their own. No type or
 * expression stack is kept and no call is checked against another, so a wrong order or count shows
 * only when a test compares the trace.
 */
#include "language/parser/recording_builder.h"

#include <sstream>

#include "language/exceptions.h"
#include "language/kinds.h"

namespace {

// Uses "|" because the comma already separates the arguments of a call: the names A and B give
// A|B, and an empty list gives an empty text.
std::string join(const std::vector<std::string>& names) {
  std::string result;
  for (const std::string& name : names) result += (result.empty() ? "" : "|") + name;
  return result;
}

// The default stream format keeps six significant digits and drops trailing zeros: 0.5 stays 0.5,
// where std::to_string would give 0.500000, and 0.1234567 becomes 0.123457. Values that differ
// only beyond the sixth digit look the same in a trace.
std::string number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

std::string kindName(QELT::kind_t kind) {
  const char* name = QELT::kindInfo(kind).name;
  // The test for null is needed because a std::string must not be built from a null pointer. A
  // kind without a name is written as its number, so it can still be told apart in a trace.
  return name != nullptr ? name : std::to_string(static_cast<int>(kind));
}

// Puts one space between calls and none at the ends, so an empty parse gives an empty text. Errors
// are left out and have to be checked through the errors list; warnings remain, since they are
// stored like operations.
std::string RecordingBuilder::trace() const {
  std::string result;
  for (const std::string& call : calls) {
    // Searching backwards from index 0 can match only at the very start, which makes this a prefix
    // test. The parenthesis belongs to the prefix so that a longer name beginning with "error"
    // would not be dropped.
    if (call.rfind("error(", 0) == 0) continue;
    result += (result.empty() ? "" : " ") + call;
  }
  return result;
}

// Looks for the whole text including arguments, and the first match wins: when exprId(a) was made
// twice, the range of the second cannot be had this way. A call that was not made gives the range
// -1 to -1 instead of a failure. The lookup relies on calls and callPositions having the same
// length, so whatever adds to one must add to the other.
QELT::position_t RecordingBuilder::positionOf(const std::string& call) const {
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == call) return callPositions[i];
  }
  return QELT::position_t(-1, -1);
}

// Builds the text without spaces, which expected traces must match exactly: the name "declVar" and
// the arguments "x,1" give declVar(x,1). An operation without arguments passes an empty text and
// keeps its parentheses.
void RecordingBuilder::record(const std::string& name, const std::string& arguments) {
  std::string call = name + "(" + arguments + ")";
  calls.push_back(call);
  callPositions.push_back(position);
  // The throw comes after both lists have grown, so a refused call still appears in the trace with
  // its range. The whole text is compared: with exprId(bad) in throwOn, exprId(a) passes.
  if (throwOn.count(call) != 0) throw QELT::TypeException("$test_failure");
}

// Line starts stay out of calls, so line ends in a text do not change its trace. The range kept in
// position is left as it is, as the interface of the position tracking requires.
void RecordingBuilder::addPosition(uint32_t lineStart, uint32_t offset, uint32_t line,
                                   const std::string& path) {
  lines.push_back({lineStart, offset, line, path});
}

// Does not use record, because reportErrorText is called from the catch block of ParserAction: an
// exception thrown here would not be caught there and would end the parse. The error is stored
// twice, in calls to keep its place among the operations and in errors for checks of its message
// and range.
void RecordingBuilder::handleError(const std::string& message) {
  calls.push_back("error(" + message + ")");
  callPositions.push_back(position);
  errors.push_back({message, position});
}

// Goes through record, unlike an error, so a warning appears in trace() and can be made to throw
// by listing its text in throwOn.
void RecordingBuilder::handleWarning(const std::string& message) { record("warning", message); }

// This is a question and not an operation, so it leaves no entry. The answer depends only on the
// names the test put into typeNames; a type definition met during the parse does not add to them,
// because declTypeDef merely records.
bool RecordingBuilder::isType(const char* name) { return typeNames.count(name) != 0; }

void RecordingBuilder::typeDuplicate() { record("typeDuplicate", ""); }
void RecordingBuilder::typePop() { record("typePop", ""); }
// Prefixes are written as their numbers, here and in the other type operations: "const bool" gives
// typeBool(1), and a channel that is both urgent and broadcast gives typeChannel(6).
void RecordingBuilder::typeBool(TypePrefix prefix) { record("typeBool", std::to_string(prefix)); }
void RecordingBuilder::typeInt(TypePrefix prefix) { record("typeInt", std::to_string(prefix)); }
void RecordingBuilder::typeDouble(TypePrefix prefix) {
  record("typeDouble", std::to_string(prefix));
}
void RecordingBuilder::typeBoundedInt(TypePrefix prefix) {
  record("typeBoundedInt", std::to_string(prefix));
}
void RecordingBuilder::typeChannel(TypePrefix prefix) {
  record("typeChannel", std::to_string(prefix));
}
void RecordingBuilder::typeClock() { record("typeClock", ""); }
void RecordingBuilder::typeVoid() { record("typeVoid", ""); }
void RecordingBuilder::typeArrayOfSize(uint64_t n) { record("typeArrayOfSize", std::to_string(n)); }
void RecordingBuilder::typeArrayOfType(uint32_t n) { record("typeArrayOfType", std::to_string(n)); }
void RecordingBuilder::typeScalar(TypePrefix prefix) {
  record("typeScalar", std::to_string(prefix));
}
// The prefix comes before the name, so a plain T gives typeName(0,T). Names are copied into the
// stored text because the caller's pointer is valid only during the call. As in the other
// operations that take a char pointer, it must not be null, since std::string cannot be built from
// null.
void RecordingBuilder::typeName(TypePrefix prefix, const char* name) {
  record("typeName", std::to_string(prefix) + "," + std::string(name));
}
// The second number is the field count as the caller gave it: no prefix and two fields give
// typeStruct(0,2), whatever structField calls were made.
void RecordingBuilder::typeStruct(TypePrefix prefix, uint32_t fields) {
  record("typeStruct", std::to_string(prefix) + "," + std::to_string(fields));
}
void RecordingBuilder::structField(const char* name) { record("structField", std::string(name)); }
void RecordingBuilder::declTypeDef(const char* name) { record("declTypeDef", std::string(name)); }
// Flags are written as 1 or 0 throughout: "int y;" gives declVar(y,0), and a variable with an
// initialiser ends in 1.
void RecordingBuilder::declVar(const char* name, bool hasInitialiser) {
  record("declVar", std::string(name) + "," + std::string(hasInitialiser ? "1" : "0"));
}
// The recorded name keeps the spelling of the interface, and an expected trace has to repeat it
// letter for letter.
void RecordingBuilder::declInitialieserList(uint32_t n) {
  record("declInitialieserList", std::to_string(n));
}
void RecordingBuilder::declFieldInit(const char* name) {
  record("declFieldInit", std::string(name));
}
void RecordingBuilder::declProgress(bool hasGuard) {
  record("declProgress", std::string(hasGuard ? "1" : "0"));
}
void RecordingBuilder::ganttDeclStart(const char* name) {
  record("ganttDeclStart", std::string(name));
}
void RecordingBuilder::ganttDeclSelect(const char* name) {
  record("ganttDeclSelect", std::string(name));
}
void RecordingBuilder::ganttDeclEnd() { record("ganttDeclEnd", ""); }
void RecordingBuilder::ganttStart() { record("ganttStart", ""); }
void RecordingBuilder::ganttEntrySelect(const char* name) {
  record("ganttEntrySelect", std::string(name));
}
void RecordingBuilder::ganttEntryEnd() { record("ganttEntryEnd", ""); }
// The flag concerns the reference only; a const is found in the type call before it. For "const
// bool &b" the trace reads typeBool(1) declParameter(b,1).
void RecordingBuilder::declParameter(const char* name, bool isReference) {
  record("declParameter", std::string(name) + "," + std::string(isReference ? "1" : "0"));
}
void RecordingBuilder::declFuncBegin(const char* name) {
  record("declFuncBegin", std::string(name));
}
void RecordingBuilder::declFuncEnd() { record("declFuncEnd", ""); }
// Empty chart texts still leave their commas, so an expected text has to contain them: the name P,
// a true flag and two empty texts give procBegin(P,1,,).
void RecordingBuilder::procBegin(const char* name, bool isTimedAutomaton,
                                 const std::string& chartType, const std::string& chartMode) {
  record("procBegin", std::string(name) + "," + std::string(isTimedAutomaton ? "1" : "0") + "," +
                          std::string(chartType) + "," + std::string(chartMode));
}
void RecordingBuilder::procEnd() { record("procEnd", ""); }
// The invariant flag comes first: a location L with an invariant but no rate gives
// procState(L,1,0). The expressions themselves are not part of the entry.
void RecordingBuilder::procState(const char* name, bool hasInvariant, bool hasExponentialRate) {
  record("procState", std::string(name) + "," + std::string(hasInvariant ? "1" : "0") + "," +
                          std::string(hasExponentialRate ? "1" : "0"));
}
void RecordingBuilder::procStateCommit(const char* name) {
  record("procStateCommit", std::string(name));
}
void RecordingBuilder::procStateUrgent(const char* name) {
  record("procStateUrgent", std::string(name));
}
void RecordingBuilder::procStateInit(const char* name) {
  record("procStateInit", std::string(name));
}
// An edge from A to B that is controllable and has an empty action name gives
// procEdgeBegin(A,B,1,) with a trailing comma.
void RecordingBuilder::procEdgeBegin(const char* source, const char* target, bool controllable,
                                     const char* actionName) {
  record("procEdgeBegin", std::string(source) + "," + std::string(target) + "," +
                              std::string(controllable ? "1" : "0") + "," +
                              std::string(actionName));
}
void RecordingBuilder::procEdgeEnd(const char* source, const char* target) {
  record("procEdgeEnd", std::string(source) + "," + std::string(target));
}
void RecordingBuilder::procSelect(const char* name) { record("procSelect", std::string(name)); }
void RecordingBuilder::procGuard() { record("procGuard", ""); }
// Holds the direction alone. The channel is found in the expression calls before it, as in
// exprId(c) procSync(1) for "c!".
void RecordingBuilder::procSync(int32_t direction) {
  record("procSync", std::to_string(direction));
}
void RecordingBuilder::procUpdate() { record("procUpdate", ""); }
void RecordingBuilder::procProb() { record("procProb", ""); }
void RecordingBuilder::procBranchpoint(const char* name) {
  record("procBranchpoint", std::string(name));
}
void RecordingBuilder::procInstanceLine() { record("procInstanceLine", ""); }
void RecordingBuilder::instanceName(const char* name, bool hasArguments) {
  record("instanceName", std::string(name) + "," + std::string(hasArguments ? "1" : "0"));
}
// Used with instancNameEnd when an instance has arguments, whose expressions are recorded between
// the two: P(1, 2) gives instanceNameBegin(P) exprNar(1) exprNar(2) instancNameEnd(P,2). A bare P
// gives the single call instanceName(P,0).
void RecordingBuilder::instanceNameBegin(const char* name) {
  record("instanceNameBegin", std::string(name));
}
void RecordingBuilder::instancNameEnd(const char* name, uint64_t arguments) {
  record("instancNameEnd", std::string(name) + "," + std::to_string(arguments));
}
// Both forms are recorded under one name and differ only in their arguments, for example
// procMessage(A,B,3,1) against procMessage(0). An entry in throwOn therefore selects a form by the
// arguments written in it.
void RecordingBuilder::procMessage(const char* source, const char* target, int32_t location,
                                   bool inPrechart) {
  record("procMessage", std::string(source) + "," + std::string(target) + "," +
                            std::to_string(location) + "," + std::string(inPrechart ? "1" : "0"));
}
void RecordingBuilder::procMessage(int32_t direction) {
  record("procMessage", std::to_string(direction));
}
// The anchors count as one argument thanks to join: A and B at location 2, outside the prechart
// and hot, give procCondition(A|B,2,0,1). The list arrives as a non-const reference because the
// interface says so; it is only read here.
void RecordingBuilder::procCondition(std::vector<std::string>& anchors, int32_t location,
                                     bool inPrechart, bool hot) {
  record("procCondition", join(anchors) + "," + std::to_string(location) + "," +
                              std::string(inPrechart ? "1" : "0") + "," +
                              std::string(hot ? "1" : "0"));
}
void RecordingBuilder::procCondition() { record("procCondition", ""); }
// An update at anchor A and location 2 inside the prechart gives procLscUpdate(A,2,1), while the
// label form below has empty parentheses.
void RecordingBuilder::procLscUpdate(const char* anchor, int32_t location, bool inPrechart) {
  record("procLscUpdate", std::string(anchor) + "," + std::to_string(location) + "," +
                              std::string(inPrechart ? "1" : "0"));
}
void RecordingBuilder::procLscUpdate() { record("procLscUpdate", ""); }
void RecordingBuilder::hasPrechart(bool flag) {
  record("hasPrechart", std::string(flag ? "1" : "0"));
}
// Begin and end calls are not matched with each other here or in the loops, branches and cases
// that follow. A missing end goes unnoticed unless the test compares the trace.
void RecordingBuilder::blockBegin() { record("blockBegin", ""); }
void RecordingBuilder::blockEnd() { record("blockEnd", ""); }
void RecordingBuilder::emptyStatement() { record("emptyStatement", ""); }
void RecordingBuilder::forBegin() { record("forBegin", ""); }
void RecordingBuilder::forEnd() { record("forEnd", ""); }
// The loop variable is repeated by iterationEnd, so the ends of nested loops over i and j can be
// told apart in the trace.
void RecordingBuilder::iterationBegin(const char* name) {
  record("iterationBegin", std::string(name));
}
void RecordingBuilder::iterationEnd(const char* name) { record("iterationEnd", std::string(name)); }
void RecordingBuilder::whileBegin() { record("whileBegin", ""); }
void RecordingBuilder::whileEnd() { record("whileEnd", ""); }
void RecordingBuilder::doWhileBegin() { record("doWhileBegin", ""); }
void RecordingBuilder::doWhileEnd() { record("doWhileEnd", ""); }
void RecordingBuilder::ifBegin() { record("ifBegin", ""); }
void RecordingBuilder::ifElse() { record("ifElse", ""); }
void RecordingBuilder::ifEnd(bool hasElse) { record("ifEnd", std::string(hasElse ? "1" : "0")); }
void RecordingBuilder::breakStatement() { record("breakStatement", ""); }
void RecordingBuilder::continueStatement() { record("continueStatement", ""); }
void RecordingBuilder::switchStatement() { record("switchStatement", ""); }
void RecordingBuilder::switchEnd() { record("switchEnd", ""); }
void RecordingBuilder::caseBegin() { record("caseBegin", ""); }
void RecordingBuilder::caseEnd() { record("caseEnd", ""); }
void RecordingBuilder::defaultBegin() { record("defaultBegin", ""); }
void RecordingBuilder::defaultEnd() { record("defaultEnd", ""); }
void RecordingBuilder::exprStatement() { record("exprStatement", ""); }
// Tells only whether there is a value; the expression calls that make up the value are entries of
// their own.
void RecordingBuilder::returnStatement(bool hasValue) {
  record("returnStatement", std::string(hasValue ? "1" : "0"));
}
void RecordingBuilder::assertStatement() { record("assertStatement", ""); }
void RecordingBuilder::exprFalse() { record("exprFalse", ""); }
void RecordingBuilder::exprTrue() { record("exprTrue", ""); }
// The value is formatted by number, so 1.50 and 1.5 in a source text lead to the same entry,
// exprDouble(1.5).
void RecordingBuilder::exprDouble(double value) { record("exprDouble", number(value)); }
void RecordingBuilder::exprId(const char* name) { record("exprId", std::string(name)); }
void RecordingBuilder::exprNar(int32_t value) { record("exprNar", std::to_string(value)); }
void RecordingBuilder::exprCallBegin() { record("exprCallBegin", ""); }
void RecordingBuilder::exprCallEnd(uint32_t n) { record("exprCallEnd", std::to_string(n)); }
void RecordingBuilder::exprArray() { record("exprArray", ""); }
void RecordingBuilder::exprPostIncrement() { record("exprPostIncrement", ""); }
void RecordingBuilder::exprPreIncrement() { record("exprPreIncrement", ""); }
void RecordingBuilder::exprPostDecrement() { record("exprPostDecrement", ""); }
void RecordingBuilder::exprPreDecrement() { record("exprPreDecrement", ""); }
// Kinds are written by name, so a trace does not depend on their numeric values: "x = 1" ends in
// exprAssignment(ASSIGN) and "x > 1" in exprBinary(GT).
void RecordingBuilder::exprAssignment(kind_t kind) { record("exprAssignment", kindName(kind)); }
void RecordingBuilder::exprUnary(kind_t kind) { record("exprUnary", kindName(kind)); }
void RecordingBuilder::exprBinary(kind_t kind) { record("exprBinary", kindName(kind)); }
// The kind comes before the count, and n is recorded as passed without a look at how many operands
// went before.
void RecordingBuilder::exprNary(kind_t kind, uint32_t n) {
  record("exprNary", kindName(kind) + "," + std::to_string(n));
}
void RecordingBuilder::exprScenario(const char* name) { record("exprScenario", std::string(name)); }
void RecordingBuilder::exprTernary(kind_t kind, bool twoOperands) {
  record("exprTernary", kindName(kind) + "," + std::string(twoOperands ? "1" : "0"));
}
void RecordingBuilder::exprInlineIf() { record("exprInlineIf", ""); }
void RecordingBuilder::exprComma() { record("exprComma", ""); }
void RecordingBuilder::exprDot(const char* name) { record("exprDot", std::string(name)); }
void RecordingBuilder::exprDeadlock() { record("exprDeadlock", ""); }
// The variable's name appears in both the begin and the end entry, as it does for the exists and
// sum forms below, so nested quantifiers over different names stay distinguishable.
void RecordingBuilder::exprForAllBegin(const char* name) {
  record("exprForAllBegin", std::string(name));
}
void RecordingBuilder::exprForAllEnd(const char* name) {
  record("exprForAllEnd", std::string(name));
}
void RecordingBuilder::exprExistsBegin(const char* name) {
  record("exprExistsBegin", std::string(name));
}
void RecordingBuilder::exprExistsEnd(const char* name) {
  record("exprExistsEnd", std::string(name));
}
void RecordingBuilder::exprSumBegin(const char* name) { record("exprSumBegin", std::string(name)); }
void RecordingBuilder::exprSumEnd(const char* name) { record("exprSumEnd", std::string(name)); }
void RecordingBuilder::exprSync(int32_t direction) {
  record("exprSync", std::to_string(direction));
}
// The two counts are taken from the caller and not compared with the exprSync calls made earlier.
// Two arguments and one synchronisation for c give declIO(c,2,1).
void RecordingBuilder::declIO(const char* name, uint32_t arguments, uint32_t synchronisations) {
  record("declIO", std::string(name) + "," + std::to_string(arguments) + "," +
                       std::to_string(synchronisations));
}
// Mixes three formats: the bound and path kinds as plain numbers, the comparison by its name and
// the probability through number. The values 0, 1, LE and 0.5 give
// exprProbaQualitative(0,1,LE,0.5).
void RecordingBuilder::exprProbaQualitative(int32_t boundKind, int32_t pathKind, kind_t comparison,
                                            double probability) {
  record("exprProbaQualitative", std::to_string(boundKind) + "," + std::to_string(pathKind) + "," +
                                     kindName(comparison) + "," + number(probability));
}
void RecordingBuilder::exprProbaQuantitative(int32_t boundKind, int32_t pathKind, bool isUntil) {
  record("exprProbaQuantitative", std::to_string(boundKind) + "," + std::to_string(pathKind) + "," +
                                      std::string(isUntil ? "1" : "0"));
}
// The arguments stay in pairs, bound kind before path kind, first the left side and then the
// right: exprProbaCompare(0,1,0,2) differs from its mirror image exprProbaCompare(0,2,0,1).
void RecordingBuilder::exprProbaCompare(int32_t boundKind1, int32_t pathKind1, int32_t boundKind2,
                                        int32_t pathKind2) {
  record("exprProbaCompare", std::to_string(boundKind1) + "," + std::to_string(pathKind1) + "," +
                                 std::to_string(boundKind2) + "," + std::to_string(pathKind2));
}
void RecordingBuilder::exprProbaExpected(int32_t boundKind, const char* aggregate) {
  record("exprProbaExpected", std::to_string(boundKind) + "," + std::string(aggregate));
}
void RecordingBuilder::exprBuiltinFunction1(kind_t kind) {
  record("exprBuiltinFunction1", kindName(kind));
}
void RecordingBuilder::exprBuiltinFunction2(kind_t kind) {
  record("exprBuiltinFunction2", kindName(kind));
}
void RecordingBuilder::exprMitlFormula() { record("exprMitlFormula", ""); }
// The lower bound comes first, as in the release, diamond and box forms. The bounds are not
// compared, so an interval with low above high is recorded as it stands.
void RecordingBuilder::exprMitlUntil(int32_t low, int32_t high) {
  record("exprMitlUntil", std::to_string(low) + "," + std::to_string(high));
}
void RecordingBuilder::exprMitlRelease(int32_t low, int32_t high) {
  record("exprMitlRelease", std::to_string(low) + "," + std::to_string(high));
}
void RecordingBuilder::exprMitlDisj() { record("exprMitlDisj", ""); }
void RecordingBuilder::exprMitlConj() { record("exprMitlConj", ""); }
void RecordingBuilder::exprMitlNext() { record("exprMitlNext", ""); }
void RecordingBuilder::exprMitlAtom() { record("exprMitlAtom", ""); }
void RecordingBuilder::exprMitlDiamond(int32_t low, int32_t high) {
  record("exprMitlDiamond", std::to_string(low) + "," + std::to_string(high));
}
void RecordingBuilder::exprMitlBox(int32_t low, int32_t high) {
  record("exprMitlBox", std::to_string(low) + "," + std::to_string(high));
}
// The filter number is written even when there is no filter, so an expected text must include
// whatever value the caller passes then. Ten runs, bound kind 0, two expressions, no filter and
// number 0 give exprSimulate(10,0,2,0,0).
void RecordingBuilder::exprSimulate(int32_t runs, int32_t boundKind, int32_t expressions,
                                    bool hasFilter, int32_t filterNumber) {
  record("exprSimulate", std::to_string(runs) + "," + std::to_string(boundKind) + "," +
                             std::to_string(expressions) + "," +
                             std::string(hasFilter ? "1" : "0") + "," +
                             std::to_string(filterNumber));
}
void RecordingBuilder::instantiationBegin(const char* name, uint64_t parameters,
                                          const char* templateName) {
  record("instantiationBegin",
         std::string(name) + "," + std::to_string(parameters) + "," + std::string(templateName));
}
// Repeats the three values of instantiationBegin and adds the argument count, so "P1 = P();" gives
// instantiationBegin(P1,0,P) instantiationEnd(P1,0,P,0). Expressions for arguments would be
// recorded between the two.
void RecordingBuilder::instantiationEnd(const char* name, uint64_t parameters,
                                        const char* templateName, uint64_t arguments) {
  record("instantiationEnd", std::string(name) + "," + std::to_string(parameters) + "," +
                                 std::string(templateName) + "," + std::to_string(arguments));
}
void RecordingBuilder::process(const char* name) { record("process", std::string(name)); }
void RecordingBuilder::done() { record("done", ""); }
void RecordingBuilder::property() { record("property", ""); }
void RecordingBuilder::scenario(const char* name) { record("scenario", std::string(name)); }
void RecordingBuilder::parse(const char* text) { record("parse", std::string(text)); }
void RecordingBuilder::beforeUpdate() { record("beforeUpdate", ""); }
void RecordingBuilder::afterUpdate() { record("afterUpdate", ""); }
void RecordingBuilder::beginChanPriority() { record("beginChanPriority", ""); }
void RecordingBuilder::addChanPriority(char separator) {
  // Builds a text of one character. std::to_string would take the char as an integer and write its
  // code, so a "," would appear as 44 instead of addChanPriority(,).
  record("addChanPriority", std::string(1, separator));
}
void RecordingBuilder::defaultChanPriority() { record("defaultChanPriority", ""); }
void RecordingBuilder::incProcPriority() { record("incProcPriority", ""); }
void RecordingBuilder::procPriority(const char* name) { record("procPriority", std::string(name)); }
void RecordingBuilder::declDynamicTemplate(const std::string& name) {
  record("declDynamicTemplate", std::string(name));
}
void RecordingBuilder::exprSpawn(int32_t n) { record("exprSpawn", std::to_string(n)); }
void RecordingBuilder::exprExit() { record("exprExit", ""); }
void RecordingBuilder::exprNumOf() { record("exprNumOf", ""); }
// Records the variable and then its template, for example exprForAllDynamicBegin(p,P). The
// matching end has no arguments, unlike exprForAllEnd, so the ends of nested quantifiers of one
// form have the same text and positionOf finds only the first.
void RecordingBuilder::exprForAllDynamicBegin(const char* name, const char* templateName) {
  record("exprForAllDynamicBegin", std::string(name) + "," + std::string(templateName));
}
void RecordingBuilder::exprForAllDynamicEnd() { record("exprForAllDynamicEnd", ""); }
void RecordingBuilder::exprExistsAllDynamicBegin(const char* name, const char* templateName) {
  record("exprExistsAllDynamicBegin", std::string(name) + "," + std::string(templateName));
}
void RecordingBuilder::exprExistsAllDynamicEnd() { record("exprExistsAllDynamicEnd", ""); }
void RecordingBuilder::exprSumDynamicBegin(const char* name, const char* templateName) {
  record("exprSumDynamicBegin", std::string(name) + "," + std::string(templateName));
}
void RecordingBuilder::exprSumDynamicEnd() { record("exprSumDynamicEnd", ""); }
void RecordingBuilder::exprForeachDynamicBegin(const char* name, const char* templateName) {
  record("exprForeachDynamicBegin", std::string(name) + "," + std::string(templateName));
}
void RecordingBuilder::exprForeachDynamicEnd() { record("exprForeachDynamicEnd", ""); }
// The MITL forms take the same arguments as the plain dynamic ones, so the name of the operation
// is the only thing that separates them in a trace.
void RecordingBuilder::exprMITLDynamicForAllBegin(const char* name, const char* templateName) {
  record("exprMITLDynamicForAllBegin", std::string(name) + "," + std::string(templateName));
}
void RecordingBuilder::exprMITLDynamicForAllEnd() { record("exprMITLDynamicForAllEnd", ""); }
void RecordingBuilder::exprMITLDynamicExistsBegin(const char* name, const char* templateName) {
  record("exprMITLDynamicExistsBegin", std::string(name) + "," + std::string(templateName));
}
void RecordingBuilder::exprMITLDynamicExistsEnd() { record("exprMITLDynamicExistsEnd", ""); }
void RecordingBuilder::exprDynamicProcessExpr() { record("exprDynamicProcessExpr", ""); }
