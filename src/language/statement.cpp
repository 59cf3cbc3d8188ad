/*
 * Builds, prints and analyses the statement tree of a function body. Construction hands each
 * sub-statement to its parent, and from then on toString and returns work from the root down
 * through the owned parts. With accept, a node only routes the visitor to the operation for its
 * own class; going further down is left to the visitor. Printing passes a longer prefix to each
 * nested level, and the block that holds a statement adds the line break after it.
 */
#include "language/statement.h"

namespace QELT {

namespace {

const char* const kIndent = "    ";

// A null body or branch gives empty text, so a loop without a body still prints its pair of
// braces.
std::string textOf(const std::unique_ptr<Statement>& statement, const std::string& prefix) {
  return statement ? statement->toString(prefix) : std::string();
}

// The type an iteration ranges over, as written: the builders make the variable constant, so its
// type is const above the written one, which is a label for a type name.
std::string iterationTypeText(const symbol_t& symbol) {
  if (symbol.empty()) return std::string();
  const type_t type = symbol.getType();
  // Index 0 is read only after the size check, so a type with no child gives empty text.
  if (type.empty() || type.size() == 0 || type[0].empty()) return std::string();
  // Child 0 is what lies under the const prefix: const over the label id_t prints id_t, and const
  // over int[0,3] prints int[0,3].
  return type[0].toDeclarationString();
}

// Entries are called unchecked, so the list must hold no null. Each text is followed by one line
// break, which turns an empty statement into a blank line.
std::string blockText(const BlockStatement& block, const std::string& prefix) {
  std::string out;
  for (const auto& statement : block.statements) out += statement->toString(prefix) + "\n";
  return out;
}

}  // namespace

ForStatement::ForStatement(const expression_t& i, const expression_t& c, const expression_t& s,
                           std::unique_ptr<Statement> body)
    : init(i), cond(c), step(s), stat(std::move(body)) {}

IterationStatement::IterationStatement(const symbol_t& s, const frame_t& f,
                                       std::unique_ptr<Statement> body)
    : symbol(s), frame(f), stat(std::move(body)) {}

WhileStatement::WhileStatement(const expression_t& c, std::unique_ptr<Statement> body)
    : cond(c), stat(std::move(body)) {}

// The parameters follow source order, body before condition, and so do the members, whose
// declaration order decides the order of initialisation.
DoWhileStatement::DoWhileStatement(std::unique_ptr<Statement> body, const expression_t& c)
    : stat(std::move(body)), cond(c) {}

IfStatement::IfStatement(const expression_t& c, std::unique_ptr<Statement> t,
                         std::unique_ptr<Statement> f)
    : cond(c), trueCase(std::move(t)), falseCase(std::move(f)) {}

// std::vector leaves the order in which it destroys its elements open, so the list is emptied by
// hand from the back.
BlockStatement::~BlockStatement() {
  // The last statement goes first.
  while (!statements.empty()) statements.pop_back();
}

void BlockStatement::push(std::unique_ptr<Statement> statement) {
  statements.push_back(std::move(statement));
}

std::unique_ptr<Statement> BlockStatement::pop() {
  // Moved out before pop_back, which destroys the element and would delete the statement with it.
  std::unique_ptr<Statement> last = std::move(statements.back());
  statements.pop_back();
  return last;
}

// Each class needs its own accept, because the visit operation is chosen by name. Switch, case and
// default override the one they inherit from the block, or they would arrive at the visitor as
// plain blocks.
int32_t EmptyStatement::accept(StatementVisitor* v) { return v->visitEmptyStatement(this); }
int32_t ExprStatement::accept(StatementVisitor* v) { return v->visitExprStatement(this); }
int32_t AssertStatement::accept(StatementVisitor* v) { return v->visitAssertStatement(this); }
int32_t ForStatement::accept(StatementVisitor* v) { return v->visitForStatement(this); }
int32_t IterationStatement::accept(StatementVisitor* v) { return v->visitIterationStatement(this); }
int32_t WhileStatement::accept(StatementVisitor* v) { return v->visitWhileStatement(this); }
int32_t DoWhileStatement::accept(StatementVisitor* v) { return v->visitDoWhileStatement(this); }
int32_t BlockStatement::accept(StatementVisitor* v) { return v->visitBlockStatement(this); }
int32_t SwitchStatement::accept(StatementVisitor* v) { return v->visitSwitchStatement(this); }
int32_t CaseStatement::accept(StatementVisitor* v) { return v->visitCaseStatement(this); }
int32_t DefaultStatement::accept(StatementVisitor* v) { return v->visitDefaultStatement(this); }
int32_t IfStatement::accept(StatementVisitor* v) { return v->visitIfStatement(this); }
int32_t BreakStatement::accept(StatementVisitor* v) { return v->visitBreakStatement(this); }
int32_t ContinueStatement::accept(StatementVisitor* v) { return v->visitContinueStatement(this); }
int32_t ReturnStatement::accept(StatementVisitor* v) { return v->visitReturnStatement(this); }

// The body runs at least once before the condition is tested, so a body that returns settles the
// result. A null body counts as not returning.
bool DoWhileStatement::returns() { return stat && stat->returns(); }

// Only the last statement is asked: a return followed by an empty statement gives false, as does
// an empty block.
bool BlockStatement::returns() { return !statements.empty() && statements.back()->returns(); }

// Both branches must return; without an else part, a false condition falls through, so the result
// is false.
bool IfStatement::returns() {
  return trueCase && trueCase->returns() && falseCase && falseCase->returns();
}

std::string EmptyStatement::toString(const std::string&) const { return std::string(); }

// No line break at the end: the enclosing block adds it, and adding one here would double it.
std::string ExprStatement::toString(const std::string& prefix) const {
  return prefix + expr.toString() + ";";
}

std::string AssertStatement::toString(const std::string& prefix) const {
  return prefix + "assert(" + expr.toString() + ");";
}

std::string ForStatement::toString(const std::string& prefix) const {
  return prefix + "for (" + init.toString() + "; " + cond.toString() + "; " + step.toString() +
         ")\n{\n" + textOf(stat, prefix + kIndent) + "}";
}

std::string IterationStatement::toString(const std::string& prefix) const {
  return prefix + "for (" + (symbol.empty() ? std::string() : symbol.getName()) + " : " +
         iterationTypeText(symbol) + ")\n{\n" + textOf(stat, prefix + kIndent) + "}";
}

// The body goes one level deeper than the braces. With a prefix of four blanks, the braces stand
// at four and the body at eight.
std::string WhileStatement::toString(const std::string& prefix) const {
  return prefix + "while(" + cond.toString() + ")\n" + prefix + "{\n" +
         textOf(stat, prefix + kIndent) + prefix + "}";
}

std::string DoWhileStatement::toString(const std::string& prefix) const {
  return prefix + "do {\n" + textOf(stat, prefix + kIndent) + prefix + "}" + "while(" +
         cond.toString() + ");";
}

// Writes no braces of its own, since the loop or if that owns the block prints them around this
// text.
std::string BlockStatement::toString(const std::string& prefix) const {
  return blockText(*this, prefix);
}

std::string SwitchStatement::toString(const std::string& prefix) const {
  return prefix + "switch(" + cond.toString() + ")\n" + prefix + "{\n" +
         blockText(*this, prefix + kIndent) + prefix + "}";
}

// The text already ends in a line break, so the enclosing switch, adding its own, leaves a blank
// line after the case.
std::string CaseStatement::toString(const std::string& prefix) const {
  return prefix + "case " + cond.toString() + ":\n" + blockText(*this, prefix + kIndent);
}

std::string DefaultStatement::toString(const std::string& prefix) const {
  return blockText(*this, prefix);
}

std::string IfStatement::toString(const std::string& prefix) const {
  std::string out = prefix + "if (" + cond.toString() + ")\n" + prefix + "{\n" +
                    textOf(trueCase, prefix + kIndent) + prefix + "}";
  // Continues on the line of the closing brace, giving "}else {", and is left out when there is no
  // else part.
  if (falseCase) out += "else {\n" + falseCase->toString(prefix + kIndent) + prefix + "}";
  return out;
}

std::string BreakStatement::toString(const std::string& prefix) const { return prefix + "break;"; }

std::string ContinueStatement::toString(const std::string& prefix) const {
  return prefix + "continue;";
}

// With an empty value this prints "return ;", the blank staying in place.
std::string ReturnStatement::toString(const std::string& prefix) const {
  return prefix + "return " + value.toString() + ";";
}

}  // namespace QELT
