/*
 * Checks the statement tree and its visitors with GoogleTest: printed text, return analysis, block
 * operations, dispatch and traversal order. A shared fixture supplies a root frame with three int
 * variables and short builders for expressions and blocks, from which each fixture test assembles
 * a small tree. Printed text is compared character by character, so any change to blanks or line
 * breaks in toString shows up here. The visitor tests use small recording visitors and compare
 * what was seen, in order, with an expected list.
 */
#include "language/statement.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "language/statement_visitor.h"

namespace QELT {
namespace {

using E = expression_t;

// Sets up fresh symbols for each test, as GoogleTest builds a new fixture object every time, so no
// test sees names added by another.
class Statements : public ::testing::Test {
 protected:
  Statements() : frame(frame_t::createFrame()) {
    for (const char* name : {"x", "y", "b"}) {
      // The identifier expression is kept rather than the symbol, because id() needs the
      // expression and sym() can get the symbol back from it.
      ids[name] = E::createIdentifier(frame.addSymbol(name, type_t::createPrimitive(INT)));
    }
  }
  // A name other than x, y or b makes at() throw std::out_of_range, so a misspelt name fails at
  // once instead of adding an empty expression to the map.
  E id(const std::string& n) { return ids.at(n); }
  symbol_t sym(const std::string& n) { return ids.at(n).getSymbol(); }
  static E num(int v) { return E::createConstant(v); }
  E increment() { return E::createBinary(ASSIGN, id("x"), E::createBinary(PLUS, id("x"), num(1))); }
  E below3() { return E::createBinary(LT, id("x"), num(3)); }
  // The new block gets its own frame below the fixture's, so it declares nothing itself. The
  // statement is moved in and belongs to the block.
  std::unique_ptr<BlockStatement> block(std::unique_ptr<Statement> s) {
    auto b = std::make_unique<BlockStatement>(frame_t::createFrame(frame));
    b->push(std::move(s));
    return b;
  }
  std::unique_ptr<Statement> expr(E e) { return std::make_unique<ExprStatement>(e); }

  frame_t frame;
  std::map<std::string, E> ids;
};

TEST_F(Statements, TextIndentsByFourBlanks) {
  const std::string p = "    ";
  EXPECT_EQ(WhileStatement(below3(), block(expr(increment()))).toString(p),
            "    while(x < 3)\n    {\n        x = x + 1;\n    }");
  // A bare statement as body brings no line break, unlike the block in the check above. The
  // closing brace therefore follows on the same line, after the four blanks of the prefix.
  EXPECT_EQ(WhileStatement(below3(), expr(increment())).toString(p),
            "    while(x < 3)\n    {\n        x = x + 1;    }");
  // The prefix of four reaches the header line, and the body stands at eight; the braces of a for
  // loop are expected at column zero.
  EXPECT_EQ(ForStatement(E::createBinary(ASSIGN, id("x"), num(0)), below3(),
                         E::createUnary(POST_INCREMENT, id("x")), block(expr(increment())))
                .toString(p),
            "    for (x = 0; x < 3; x++)\n{\n        x = x + 1;\n}");
  // The prefix is empty here, so the only blanks at the start of a line are the four that nesting
  // adds.
  EXPECT_EQ(DoWhileStatement(block(expr(increment())), below3()).toString(""),
            "do {\n    x = x + 1;\n}while(x < 3);");
  // The else branch holds a return without value, whose empty expression prints as nothing between
  // "return " and the semicolon.
  EXPECT_EQ(IfStatement(below3(), block(std::make_unique<ReturnStatement>(num(1))),
                        block(std::make_unique<ReturnStatement>()))
                .toString(""),
            "if (x < 3)\n{\n    return 1;\n}else {\n    return ;\n}");
  EXPECT_EQ(AssertStatement(below3()).toString(p), "    assert(x < 3);");
  EXPECT_EQ(BreakStatement().toString(p), "    break;");
  EXPECT_EQ(ContinueStatement().toString(p), "    continue;");
  // An empty statement drops the prefix as well, so it leaves no trailing blanks on its line.
  EXPECT_EQ(EmptyStatement().toString(p), "");

  BlockStatement b(frame);
  b.push(expr(increment()));
  b.push(std::make_unique<EmptyStatement>());
  b.push(std::make_unique<ReturnStatement>(id("x")));
  // The middle statement contributes only the line break added by the block, hence two breaks in a
  // row.
  EXPECT_EQ(b.toString(p), "    x = x + 1;\n\n    return x;\n");
}

TEST_F(Statements, SwitchCaseAndIterationText) {
  auto sw = std::make_unique<SwitchStatement>(frame, id("x"));
  auto c = std::make_unique<CaseStatement>(frame, num(1));
  c->push(std::make_unique<BreakStatement>());
  sw->push(std::move(c));
  auto d = std::make_unique<DefaultStatement>(frame);
  d->push(expr(increment()));
  sw->push(std::move(d));
  // The break stands at eight blanks: four from the switch and four from the case. The blank line
  // after it comes from two line breaks, one ending the case's own list and one added by the
  // switch after each entry.
  EXPECT_EQ(sw->toString(""), "switch(x)\n{\n    case 1:\n        break;\n\n    x = x + 1;\n\n}");

  frame_t loop = frame_t::createFrame(frame);
  const type_t named = type_t::createLabel(type_t::createPrimitive(INT), "id_t");
  // The const prefix mirrors how iteration variables are typed; printing steps through it to the
  // label and stops there, so the result is id_t and not int.
  const symbol_t i = loop.addSymbol("i", type_t::createPrefix(named, CONSTANT));
  IterationStatement it(i, loop, block(expr(increment())));
  EXPECT_EQ(it.toString(""), "for (i : id_t)\n{\n    x = x + 1;\n}");
  // A type written in place prints as written, so that the loop reads back.
  const type_t inPlace = type_t::createRange(type_t::createPrimitive(INT), num(0), num(3));
  const symbol_t j = loop.addSymbol("j", type_t::createPrefix(inPlace, CONSTANT));
  IterationStatement over(j, loop, block(expr(increment())));
  EXPECT_EQ(over.toString(""), "for (j : int[0,3])\n{\n    x = x + 1;\n}");
}

// Covers the rule for each kind of statement that looks at its parts, and two loops that ignore
// theirs.
TEST_F(Statements, ReturnAnalysis) {
  EXPECT_FALSE(BlockStatement(frame).returns());
  BlockStatement ends(frame);
  ends.push(expr(increment()));
  ends.push(std::make_unique<ReturnStatement>(num(1)));
  EXPECT_TRUE(ends.returns());
  // Adding a statement after the return flips the result, because a block asks only its last
  // entry.
  ends.push(std::make_unique<EmptyStatement>());
  EXPECT_FALSE(ends.returns());

  // No else part is given, so the path where the condition is false runs on past the statement.
  EXPECT_FALSE(IfStatement(below3(), std::make_unique<ReturnStatement>()).returns());
  EXPECT_TRUE(IfStatement(below3(), std::make_unique<ReturnStatement>(),
                          std::make_unique<ReturnStatement>())
                  .returns());
  // An else part alone is not enough; it has to return as well.
  EXPECT_FALSE(
      IfStatement(below3(), std::make_unique<ReturnStatement>(), expr(increment())).returns());
  // The same body gives true under do-while, which runs it at least once, and false under while
  // and for, which may not run it at all.
  EXPECT_TRUE(DoWhileStatement(std::make_unique<ReturnStatement>(), below3()).returns());
  EXPECT_FALSE(WhileStatement(below3(), std::make_unique<ReturnStatement>()).returns());
  // The empty expressions do no harm here, since returns() never reads them.
  EXPECT_FALSE(ForStatement(E(), E(), E(), std::make_unique<ReturnStatement>()).returns());
}

TEST_F(Statements, BlockPushPopBack) {
  BlockStatement b(frame);
  b.push(expr(increment()));
  // The raw pointer only serves to compare addresses. The unique_ptr on the next line takes
  // ownership, which then passes to the block and, through pop(), to popped.
  auto* last = new ReturnStatement();
  b.push(std::unique_ptr<Statement>(last));
  EXPECT_EQ(b.back(), last);
  std::unique_ptr<Statement> popped = b.pop();
  EXPECT_EQ(popped.get(), last);
  // Two were pushed and one popped, so exactly the first statement is left.
  EXPECT_EQ(std::distance(b.begin(), b.end()), 1);
}

// Records which visit operation ran for each statement, and the result of each.
class Recorder : public AbstractStatementVisitor {
 public:
  std::vector<std::string> seen;
  // Returns 7 because the default is 0: a 7 coming out of accept proves that a leaf's result was
  // passed up.
  int32_t visitStatement(Statement*) override {
    seen.push_back("leaf");
    return 7;
  }
  // Hands on to the base after recording; without that call the statements inside the switch would
  // not be visited.
  int32_t visitSwitchStatement(SwitchStatement* s) override {
    seen.push_back("switch");
    return AbstractStatementVisitor::visitSwitchStatement(s);
  }
};

TEST_F(Statements, EveryClassDispatchesToItsVisit) {
  // Derives from the bare interface, not from the abstract visitor, so no default can stand in for
  // an operation and hide a wrong route.
  struct Probe : StatementVisitor {
    std::string last;
    int32_t visitEmptyStatement(EmptyStatement*) override { return note("empty"); }
    int32_t visitExprStatement(ExprStatement*) override { return note("expr"); }
    int32_t visitAssertStatement(AssertStatement*) override { return note("assert"); }
    int32_t visitForStatement(ForStatement*) override { return note("for"); }
    int32_t visitIterationStatement(IterationStatement*) override { return note("iteration"); }
    int32_t visitWhileStatement(WhileStatement*) override { return note("while"); }
    int32_t visitDoWhileStatement(DoWhileStatement*) override { return note("dowhile"); }
    int32_t visitBlockStatement(BlockStatement*) override { return note("block"); }
    int32_t visitSwitchStatement(SwitchStatement*) override { return note("switch"); }
    int32_t visitCaseStatement(CaseStatement*) override { return note("case"); }
    int32_t visitDefaultStatement(DefaultStatement*) override { return note("default"); }
    int32_t visitIfStatement(IfStatement*) override { return note("if"); }
    int32_t visitBreakStatement(BreakStatement*) override { return note("break"); }
    int32_t visitContinueStatement(ContinueStatement*) override { return note("continue"); }
    int32_t visitReturnStatement(ReturnStatement*) override { return note("return"); }
    int32_t note(const char* name) {
      last = name;
      return 1;
    }
  };
  // Pairs each statement with the name its visit operation should note.
  std::vector<std::pair<std::string, std::unique_ptr<Statement>>> all;
  all.emplace_back("empty", std::make_unique<EmptyStatement>());
  all.emplace_back("expr", expr(increment()));
  all.emplace_back("assert", std::make_unique<AssertStatement>(below3()));
  // Null bodies and empty expressions are enough here, because the probe never looks inside the
  // statement it is given.
  all.emplace_back("for", std::make_unique<ForStatement>(E(), E(), E(), nullptr));
  all.emplace_back("iteration", std::make_unique<IterationStatement>(symbol_t(), frame, nullptr));
  all.emplace_back("while", std::make_unique<WhileStatement>(below3(), nullptr));
  all.emplace_back("dowhile", std::make_unique<DoWhileStatement>(nullptr, below3()));
  all.emplace_back("block", std::make_unique<BlockStatement>(frame));
  all.emplace_back("switch", std::make_unique<SwitchStatement>(frame, id("x")));
  all.emplace_back("case", std::make_unique<CaseStatement>(frame, num(1)));
  all.emplace_back("default", std::make_unique<DefaultStatement>(frame));
  all.emplace_back("if", std::make_unique<IfStatement>(below3(), nullptr));
  all.emplace_back("break", std::make_unique<BreakStatement>());
  all.emplace_back("continue", std::make_unique<ContinueStatement>());
  all.emplace_back("return", std::make_unique<ReturnStatement>());
  Probe probe;
  for (auto& [name, statement] : all) {
    // Adds the name to a failure message, which would otherwise not tell which round of the loop
    // failed.
    SCOPED_TRACE(name);
    EXPECT_EQ(statement->accept(&probe), 1);
    // The names all differ, so a class that dispatched to another's operation would leave the
    // wrong one in last.
    EXPECT_EQ(probe.last, name);
  }
}

TEST_F(Statements, AbstractVisitorDefaults) {
  Recorder r;
  BlockStatement empty(frame);
  // With nothing to visit, the block's starting result of 0 comes back and no entry is recorded.
  EXPECT_EQ(empty.accept(&r), 0);
  IfStatement noElse(below3(), expr(increment()));
  // Without an else part the result of the then part stands, here 7 from the leaf.
  EXPECT_EQ(noElse.accept(&r), 7);
  SwitchStatement sw(frame, id("x"));
  sw.push(std::make_unique<BreakStatement>());
  EXPECT_EQ(sw.accept(&r), 7);
  // The first leaf comes from the if statement; the switch is recorded before the break inside it.
  EXPECT_EQ(r.seen, (std::vector<std::string>{"leaf", "switch", "leaf"}));
}

// Records the text of every expression in the order visited.
class ExpressionRecorder : public ExpressionVisitor {
 public:
  std::vector<std::string> seen;
  void visitExpression(expression_t e) override { seen.push_back(e.toString()); }
};

TEST_F(Statements, ExpressionVisitorOrder) {
  frame_t local = frame_t::createFrame(frame);
  variable_t v;
  v.init = num(42);
  // The third argument attaches the variable record to the symbol. The visitor reads the
  // initialiser through that pointer, so v has to stay alive until the walk is done.
  v.uid = local.addSymbol("v", type_t::createPrimitive(INT), &v);
  local.addSymbol("T", type_t::createPrimitive(INT));  // a local type name: no record
  BlockStatement body(local);
  body.push(std::make_unique<DoWhileStatement>(expr(increment()), below3()));
  body.push(std::make_unique<IfStatement>(id("b"), expr(id("y")), expr(id("x"))));
  body.push(std::make_unique<ReturnStatement>());
  ExpressionRecorder r;
  EXPECT_EQ(body.accept(&r), 0);
  // 42 comes first because the block's frame is read before its statements, and T adds nothing.
  // The do-while condition precedes its body, and the if gives condition, then part, else part.
  // The final empty text is the return without value, which is visited all the same.
  EXPECT_EQ(r.seen, (std::vector<std::string>{"42", "x < 3", "x = x + 1", "b", "y", "x", ""}));
}

TEST_F(Statements, CollectorsFillChangeAndDependencySets) {
  BlockStatement body(frame_t::createFrame(frame));
  // Stands for while (y < 3) x = b, so each variable plays one part: y is tested, x is written and
  // b is read.
  body.push(std::make_unique<WhileStatement>(E::createBinary(LT, id("y"), num(3)),
                                             expr(E::createBinary(ASSIGN, id("x"), id("b")))));
  std::set<symbol_t> changes, depends;
  CollectChangesVisitor changesVisitor(changes);
  CollectDependenciesVisitor dependsVisitor(depends);
  body.accept(&changesVisitor);
  body.accept(&dependsVisitor);
  EXPECT_EQ(changes, (std::set<symbol_t>{sym("x")}));
  // x occurs only as the target of the assignment, yet it is expected among the dependencies.
  EXPECT_EQ(depends, (std::set<symbol_t>{sym("x"), sym("y"), sym("b")}));
}

TEST(FunctionRecords, BodyIsOwnedAndOptional) {
  declarations_t decls(frame_t::createFrame());
  EXPECT_TRUE(decls.variables.empty());
  EXPECT_TRUE(decls.functions.empty());
  EXPECT_TRUE(decls.progress.empty());
  EXPECT_TRUE(decls.iodecl.empty());
  EXPECT_TRUE(decls.ganttChart.empty());
  function_t& withoutBody = decls.functions.emplace_back();
  // Checked before the second record is appended, so the test does not rely on this reference
  // surviving growth of the container.
  EXPECT_EQ(withoutBody.body, nullptr);
  function_t& withBody = decls.functions.emplace_back();
  withBody.body = std::make_unique<BlockStatement>(decls.frame);
  withBody.body->push(std::make_unique<ReturnStatement>());
  // The answer comes from the return statement pushed last into the body that the record owns.
  EXPECT_TRUE(withBody.body->returns());
}

}  // namespace
}  // namespace QELT
