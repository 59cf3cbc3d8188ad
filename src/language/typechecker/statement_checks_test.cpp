// Function bodies: the statement visits, assignments used for their effect, conditions, returns,
// and the change and dependency sets the function check leaves behind.
#include <gtest/gtest.h>

#include <memory>

#include "language/typechecker/model_test_support.h"

namespace typing_test {
namespace {

// Statements own their expressions' nodes through a unique_ptr, so each helper hands ownership on
// to the body or block that takes the result.
std::unique_ptr<Statement> expr(const X& e) { return std::make_unique<ExprStatement>(e.e); }

// The frame starts out empty, so visitBlockStatement finds no locals to check here and goes
// straight to the statements.
std::unique_ptr<BlockStatement> block(std::vector<std::unique_ptr<Statement>> statements) {
  auto b = std::make_unique<BlockStatement>(frame_t::createFrame());
  for (auto& s : statements) b->push(std::move(s));
  return b;
}

// A unique_ptr cannot be copied out of an initializer list, so the pack is moved in one by one;
// the comma fold keeps the order of the arguments.
template <typename... S>
std::vector<std::unique_ptr<Statement>> statements(S... s) {
  std::vector<std::unique_ptr<Statement>> v;
  (v.push_back(std::move(s)), ...);
  return v;
}

class StatementChecks : public ModelTest {
 protected:
  // Two void functions that differ only in effect: both calls type as valid updates, but only the
  // one that writes i escapes the warning.
  StatementChecks() {
    // void touch() { i = 1; }   void idle() { }
    touch = addFunction("touch", prim(VOID_TYPE));
    body(touch).push(expr(set(var("i"), 1)));
    idle = addFunction("idle", prim(VOID_TYPE));
  }

  function_t* touch;
  function_t* idle;
};

TEST_F(StatementChecks, ExpressionsEvaluatedForTheirEffect) {
  walk();  // fills the change sets of touch and idle
  struct Case {
    const char* text;
    X expr;
    // True in every row: a value that is merely ignored earns a warning, not a refusal. The
    // refused expressions follow the loop.
    bool accepted;
    // Path below the expression of the node warned at; none when no warning is expected.
    std::vector<Path> warnings;
  };
  // An empty path means the expression itself and {1} the second operand of the comma, so in "i =
  // 1, j" only j is warned at. The constants 1 and true return before the ignored-value check,
  // while 2 reaches it.
  const Case cases[] = {
      {"i = 5", set(var("i"), 5), true, {}},
      {"i == 5", var("i") == 5, true, {{}}},
      {"i = 1, j", comma(set(var("i"), 1), var("j")), true, {{1}}},
      {"1", X(1), true, {}},
      {"true", boolean(true), true, {}},
      {"2", X(2), true, {{}}},
      {"touch()", call(touch->uid), true, {}},
      {"idle()", call(idle->uid), true, {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(checker().checkAssignment(c.expr), c.accepted);
    std::vector<ExpectedRecord> expected;
    for (const Path& path : c.warnings)
      expected.push_back({path, "$Expression_does_not_have_any_effect"});
    TypingTest::expectWarnings(c.expr, expected);
    TypingTest::expectErrors(c.expr, {});
    // Records pile up in the system, so without this the next row would also see the warnings of
    // this one.
    system.clearWarnings();
  }

  // A channel has a type but is neither assignable nor void, so checkAssignment fails before it
  // looks for an ignored value.
  X channel = var("ch");
  EXPECT_FALSE(checker().checkAssignment(channel));
  expectErrors({{"$Invalid_assignment_expression", at(channel.e)}});
  system.clearErrors();
  // Unlike i == 5 above, which is accepted with a warning, comparing a clock gives a type that is
  // no valid update.
  X clockGuard = var("x") == 5;
  EXPECT_FALSE(checker().checkAssignment(clockGuard));
  expectErrors({{"$Invalid_assignment_expression", at(clockGuard.e)}});
  system.clearErrors();

  // Conditions: int counts as Boolean, a clock comparison does not.
  EXPECT_TRUE(checker().checkBoolean(var("i")));
  // checkBoolean only looks at the type and never computes it, so the comparison has to go through
  // check() first.
  X clockCondition = var("x") > 1;
  ASSERT_TRUE(check(clockCondition));
  EXPECT_FALSE(checker().checkBoolean(clockCondition));
  expectErrors({{"$Boolean_expected", at(clockCondition.e)}});
}

TEST_F(StatementChecks, BodyChecksGoOnAfterEachFault) {
  // The call has a proper int type, so as an initialiser it can be refused only for its write to
  // i.
  function_t* bump = addFunction("bump", plainInt());
  body(bump).push(expr(op(POST_INCREMENT, var("i"))));
  body(bump).push(std::make_unique<ReturnStatement>(var("i").e));

  // int f(int p) { ... } with every statement form.
  function_t* f = addFunction("f", plainInt(), {{"p", plainInt()}});
  const symbol_t p = parameter(f, 0);
  // p + 1 is unknown at compile time, yet a local may start with it because it is evaluated at the
  // call.
  addLocal(f, "ok", plainInt(), id(p) + 1);
  X badInit = call(bump->uid);
  addLocal(f, "bad", plainInt(), badInit);
  const type_t pair = recordOf({plainInt(), prim(BOOL)}, {"n", "flag"});
  // Empty names mean the values go by position: 1 to n, true to flag.
  X positional = list({{"", 1}, {"", boolean(true)}});
  const symbol_t rec = addLocal(f, "rec", pair, positional);

  X clockLoop = var("x") > 1;
  // Its warning is the evidence that the loop body is still walked after the condition was
  // refused.
  X inLoop = var("i") == 1;
  body(f).push(std::make_unique<WhileStatement>(clockLoop.e, block(statements(expr(inLoop)))));
  // This condition passes typing but is not integral, so the error comes from checkBoolean.
  X doCondition = var("d");
  body(f).push(
      std::make_unique<DoWhileStatement>(block(statements(expr(set(var("j"), 2)))), doCondition.e));
  body(f).push(
      std::make_unique<IfStatement>(var("i").e, expr(set(var("j"), 1)), expr(set(var("j"), 2))));
  X forCondition = var("j") < 3;
  body(f).push(std::make_unique<ForStatement>(set(var("j"), 0).e, forCondition.e,
                                              op(POST_INCREMENT, var("j")).e,
                                              expr(op(ASSPLUS, var("i"), var("j")))));
  X assertion = op(POST_INCREMENT, var("j")) > 0;
  body(f).push(std::make_unique<AssertStatement>(assertion.e));
  // An assertion over a plain int is accepted: it need not be Boolean, only free of writes.
  body(f).push(std::make_unique<AssertStatement>(var("i").e));

  // Loops over a type: a const int has no range, a bool is not a set; a scalar set is fine.
  frame_t loops = frame_t::createFrame();
  // It is an INT without RANGE, which selects "$Range_expected"; the bool below is neither INT nor
  // SCALAR and gets the other message.
  const type_t noRange = wrap(CONSTANT, node(INT));
  const type_t boolType = node(BOOL);
  body(f).push(std::make_unique<IterationStatement>(loops.addSymbol("k1", noRange), loops,
                                                    expr(set(var("j"), 1))));
  body(f).push(std::make_unique<IterationStatement>(loops.addSymbol("k2", boolType), loops,
                                                    std::make_unique<EmptyStatement>()));
  body(f).push(std::make_unique<IterationStatement>(loops.addSymbol("k3", scalarSet("S")), loops,
                                                    std::make_unique<EmptyStatement>()));

  // A switch is checked as a block; its own expression is not typed.
  auto sw = std::make_unique<SwitchStatement>(frame_t::createFrame(), (var("x") + var("ch")).e);
  // The warning expected here shows that statements inside a case are reached, although neither
  // sum of a clock and a channel yields an error.
  X inCase = var("j") == 2;
  auto kase = std::make_unique<CaseStatement>(frame_t::createFrame(), (var("x") + var("ch")).e);
  kase->push(expr(inCase));
  kase->push(std::make_unique<BreakStatement>());
  sw->push(std::move(kase));
  body(f).push(std::move(sw));

  X badReturn = dbl(1.5);
  body(f).push(std::make_unique<ReturnStatement>(badReturn.e));
  // A return without a value is skipped even though f returns int, so no record is expected for
  // it.
  body(f).push(std::make_unique<ReturnStatement>());

  // void g() { return 1; }
  function_t* g = addFunction("g", prim(VOID_TYPE));
  // The value is compared with the return type whatever that is, and 1 does not fit void.
  X voidReturn = 1;
  body(g).push(std::make_unique<ReturnStatement>(voidReturn.e));

  walk();
  // Listed in visiting order: the locals of f come first, then its statements from top to bottom,
  // then g.
  expectErrors({
      {"$Initialiser_must_be_side-effect_free", at(badInit.e)},
      {"$Boolean_expected", at(clockLoop.e)},
      {"$Boolean_expected", at(doCondition.e)},
      {"$Assertion_must_be_side-effect_free", at(assertion.e)},
      {"$Range_expected", at(noRange)},
      {"$Scalar_set_or_integer_expected", at(boolType)},
      {"$Incompatible_argument", at(badReturn.e)},
      {"$Incompatible_argument", at(voidReturn.e)},
  });
  expectWarnings({
      {"$Expression_does_not_have_any_effect", at(inLoop.e)},
      {"$Expression_does_not_have_any_effect", at(inCase.e)},
  });
  // The local record's positional initialiser is stored in field order, typed with the record.
  const expression_t stored = static_cast<const variable_t*>(rec.getData())->init;
  // The walk replaces the variable's init with what checkInitialiser returns, so it must be read
  // after walk(). The list is a new expression, but its first element is still the one given.
  EXPECT_FALSE(stored == positional.e);
  EXPECT_TRUE(stored.getType() == pair);
  EXPECT_TRUE(stored[0] == positional.e[0]);
}

TEST_F(StatementChecks, ChangeAndDependencySetsNameOnlyOuterVariables) {
  // void upd(int p, int& q) { int loc = j; i = p + N + loc; q = 1; }
  function_t* upd =
      addFunction("upd", prim(VOID_TYPE), {{"p", plainInt()}, {"q", wrap(REF, plainInt())}});
  const symbol_t p = parameter(upd, 0), q = parameter(upd, 1);
  // j is read nowhere else in the function, so finding it in the dependencies proves that local
  // initialisers are counted.
  const symbol_t loc = addLocal(upd, "loc", plainInt(), var("j"));
  body(upd).push(expr(set(var("i"), id(p) + var("N") + id(loc))));
  // A write through the reference parameter names q, a symbol of the function itself, so it must
  // not show up among the changes.
  body(upd).push(expr(set(id(q), 1)));
  walk();
  expectErrors({});

  const symbol_t i = var("i").e.getSymbol(), j = var("j").e.getSymbol(), n = var("N").e.getSymbol();
  // The changes are compared as a whole set, while the dependencies are only probed for j and N,
  // leaving other outer members open.
  EXPECT_EQ(upd->changes, (std::set<symbol_t>{i}));
  EXPECT_EQ(upd->depends.count(j), 1u);
  EXPECT_EQ(upd->depends.count(n), 1u);
  for (const symbol_t& inside : {p, q, loc}) {
    EXPECT_EQ(upd->changes.count(inside), 0u) << inside.getName();
    EXPECT_EQ(upd->depends.count(inside), 0u) << inside.getName();
  }
}

// The bodies stay empty, so the errors can come only from the return types: a clock and a constant
// int are refused, a record and a scalar set are accepted.
TEST_F(StatementChecks, ReturnTypes) {
  const type_t clock = node(CLOCK);
  addFunction("clk", clock);
  const type_t constInt = wrap(CONSTANT, plainInt());
  addFunction("cst", constInt);
  addFunction("rec", recordOf({plainInt()}, {"v"}));
  addFunction("scalar", scalarSet("S"));
  walk();
  expectErrors({{"$Invalid_return_type", at(clock)}, {"$Invalid_return_type", at(constInt)}});
}

}  // namespace
}  // namespace typing_test
