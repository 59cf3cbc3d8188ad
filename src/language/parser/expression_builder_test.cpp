// The expression builder driven by explicit call sequences, as a front end drives it.
#include "language/parser/expression_builder.h"

#include <gtest/gtest.h>

#include <climits>

#include "language/exceptions.h"
#include "language/parser/system_builder_test_support.h"

namespace {

using builder_test::errorsOf;
using builder_test::Model;
using builder_test::parseModel;
using Messages = std::vector<std::string>;

// Each test gets a new system and a builder on it. The system is declared before the builder
// because members are constructed in that order and the builder is given its address.
class ExpressionBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A text has to be registered before the builder can report anything; without it handleError
    // throws. The range 3 to 7 is what the position checks expect to find on new nodes.
    b.addPosition(0, 0, 1, "/test");
    b.setPosition(3, 7);
  }
  // Puts a symbol straight into the global frame without any record behind it, which is enough for
  // name and type lookups.
  QELT::symbol_t declare(const std::string& name, const QELT::type_t& type) {
    return system.getGlobalFrame().addSymbol(name, type, nullptr);
  }
  // Needs a non-empty stack, since back() on an empty vector is undefined.
  QELT::expression_t top() { return b.getExpressions().back(); }
  size_t depth() { return b.getExpressions().size(); }

  QELT::TimedAutomataSystem system;
  QELT::ExpressionBuilder b{&system};
  const QELT::type_t intType = QELT::type_t::createPrimitive(QELT::INT);
};

TEST_F(ExpressionBuilderTest, StartsWithTheGlobalScopeAndEmptyStacks) {
  QELT::symbol_t clock;
  // No model is parsed here, so the clock t(0) comes with the system itself.
  ASSERT_TRUE(b.resolve("t(0)", clock));
  EXPECT_TRUE(clock.getType().is(QELT::CLOCK));
  EXPECT_TRUE(b.getExpressions().empty());
  EXPECT_FALSE(b.isPropertyBuilder());
}

TEST(ExpressionBuilder, ReportsCarryTheCurrentRangeAndNeedARegisteredText) {
  QELT::TimedAutomataSystem system;
  QELT::ExpressionBuilder b(&system);
  // This call must come before addPosition, as it checks the state without any registered text.
  EXPECT_THROW(b.handleError("$x"), std::logic_error);
  b.addPosition(0, 0, 1, "/test");
  b.handleError("$first");
  b.setPosition(4, 9);
  b.handleWarning("$second");
  ASSERT_EQ(system.getErrors().size(), 1u);
  // Registering a text without setting a range leaves a range from 0 to INT_MAX. The warning below
  // is reported after setPosition and gets 4 to 9.
  EXPECT_EQ(system.getErrors()[0].position, QELT::position_t(0, INT_MAX));
  ASSERT_EQ(system.getWarnings().size(), 1u);
  EXPECT_EQ(system.getWarnings()[0].position, QELT::position_t(4, 9));
}

TEST_F(ExpressionBuilderTest, TypeNamesAndScopes) {
  declare("T", QELT::type_t::createTypeDef("T", intType));
  const QELT::symbol_t v = declare("v", intType);
  EXPECT_TRUE(b.isType("T"));
  EXPECT_FALSE(b.isType("v"));
  EXPECT_FALSE(b.isType("nope"));
  QELT::frame_t inner = QELT::frame_t::createFrame(system.getGlobalFrame());
  // An ordinary symbol in an inner frame hides the type name of the same name: the nearest T
  // decides, and it is not a type. Popping the frame makes the outer T visible again.
  inner.addSymbol("T", intType, nullptr);
  b.pushFrame(inner);
  EXPECT_FALSE(b.isType("T"));
  b.popFrame();
  EXPECT_TRUE(b.isType("T"));
  // A frame without parent hides every outer name.
  b.pushFrame(QELT::frame_t::createFrame());
  QELT::symbol_t found;
  EXPECT_FALSE(b.resolve("v", found));
  b.popFrame();
  ASSERT_TRUE(b.resolve("v", found));
  EXPECT_EQ(found, v);
}

// Follows one stack through a chain of operators. The depth checks show how many operands each
// operation takes, so a call added or removed in the middle changes the later counts.
TEST_F(ExpressionBuilderTest, LiteralsAndOperators) {
  b.exprFalse();
  EXPECT_TRUE(top().getType().is(QELT::BOOL));
  EXPECT_EQ(top().getPosition(), QELT::position_t(3, 7));
  // A literal stands where it is written, so that a diagnostic at it names its place.
  b.exprDouble(0.5);
  EXPECT_EQ(top().getPosition(), QELT::position_t(3, 7));
  EXPECT_TRUE(top().getType().is(QELT::DOUBLE));
  b.exprNar(5);
  // Unary plus leaves its operand as it is, so the top is still the constant 5; minus and not each
  // wrap it in a node.
  b.exprUnary(QELT::PLUS);
  EXPECT_EQ(top().getKind(), QELT::CONSTANT);
  b.exprUnary(QELT::MINUS);
  EXPECT_EQ(top().getKind(), QELT::UNARY_MINUS);
  b.exprUnary(QELT::NOT);
  EXPECT_EQ(top().getKind(), QELT::NOT);
  EXPECT_EQ(depth(), 3u);
  // With the flag set, the ternary takes only two operands from the stack and supplies the
  // constant 1 as the first. 0.5 and the negation go and one node comes back, so the depth falls
  // from 3 to 2.
  b.exprTernary(QELT::A_UNTIL, true);
  EXPECT_EQ(depth(), 2u);
  EXPECT_EQ(top()[0].getValue(), 1);  // the constant 1 comes first
  EXPECT_EQ(top()[2].getKind(), QELT::NOT);
  // With no operands the list consumes nothing and adds an entry.
  b.exprNary(QELT::LIST, 0);
  EXPECT_EQ(top().getSize(), 0u);
  EXPECT_EQ(depth(), 3u);
  b.exprNar(2);
  b.exprNar(3);
  // The empty list serves as the condition, and 2 and 3 are the branches that give the node its
  // int type.
  b.exprInlineIf();
  EXPECT_EQ(top().getKind(), QELT::INLINE_IF);
  EXPECT_TRUE(top().getType().is(QELT::INT));
  b.exprNar(1);
  b.exprArray();  // not an array: built all the same, untyped
  EXPECT_EQ(top().getKind(), QELT::ARRAY);
  EXPECT_TRUE(top().getType().unknown());
}

TEST_F(ExpressionBuilderTest, UnknownIdentifierPushesAPlaceholderAndThrows) {
  // A try block and not EXPECT_THROW, because the message is checked as well.
  try {
    b.exprId("nope");
    FAIL();
  } catch (const QELT::TypeException& e) {
    EXPECT_STREQ(e.what(), "$Unknown_identifier: nope");
  }
  // The placeholder keeps the stack balanced, so operators that follow the unknown name still find
  // an operand.
  ASSERT_EQ(depth(), 1u);
  EXPECT_EQ(top().getKind(), QELT::CONSTANT);
}

TEST_F(ExpressionBuilderTest, CallsOfFunctionsAndNonFunctions) {
  // The function takes one int, so the call with two arguments below has one too many.
  declare("f", QELT::type_t::createFunction(intType, {intType}, {"a"}));
  declare("x", intType);
  b.exprId("f");
  b.exprCallBegin();
  b.exprNar(1);
  b.exprNar(2);
  b.exprCallEnd(2);
  EXPECT_EQ(errorsOf(system), Messages{"$Wrong_number_of_arguments"});
  // The wrong count is reported, yet the call is built with both arguments and the return type of
  // f. Callee and arguments shrink to one entry.
  ASSERT_EQ(depth(), 1u);
  EXPECT_EQ(top().getKind(), QELT::FUNCALL);
  EXPECT_EQ(top().toString(), "f(1, 2)");
  EXPECT_TRUE(top().getType().is(QELT::INT));
  b.exprId("x");
  b.exprNar(1);
  b.exprNar(2);
  b.exprCallEnd(2);
  EXPECT_EQ(errorsOf(system), (Messages{"$Wrong_number_of_arguments", "$Function_expected"}));
  ASSERT_EQ(depth(), 2u);
  // Calling something that is no function drops callee and arguments and leaves the constant 0 in
  // their place, so the depth grows by one over the first call.
  EXPECT_EQ(top().toString(), "0");
}

TEST_F(ExpressionBuilderTest, RecordMembersAndQuantifiers) {
  const QELT::type_t record = QELT::type_t::createRecord({intType}, {"a"});
  declare("r", record);
  b.exprId("r");
  b.exprDot("a");
  EXPECT_EQ(top().getKind(), QELT::DOT);
  EXPECT_TRUE(top().getType().is(QELT::INT));
  b.exprId("r");
  b.exprDot("x");
  // When the member is missing, the record itself stays on the stack in place of the access.
  EXPECT_EQ(top().toString(), "r");
  b.exprNar(1);
  b.exprDot("y");
  EXPECT_EQ(errorsOf(system), (Messages{"r $has_no_member_named x", "1 $is_not_a_structure"}));

  // forall (i : bool) exists (j : int[0,3]) i == j
  b.typeBool(QELT::PREFIX_NONE);
  // A bool range is reported as an error, but the scope is opened and i declared, which lets the
  // body below resolve it.
  b.exprForAllBegin("i");
  EXPECT_EQ(errorsOf(system).back(), "$Quantifier_must_range_over_integer_or_scalar_set");
  b.exprNar(0);
  b.exprNar(3);
  // The bounds 0 and 3 move from the expression stack into a range on the type stack, where
  // exprExistsBegin picks it up for j.
  b.typeBoundedInt(QELT::PREFIX_NONE);
  b.exprExistsBegin("j");
  b.exprId("i");
  b.exprId("j");
  b.exprBinary(QELT::EQ);
  b.exprExistsEnd("j");
  b.exprForAllEnd("i");
  EXPECT_EQ(top().getKind(), QELT::FORALL);
  // The quantifier wraps the type of its variable in const.
  EXPECT_TRUE(top()[0].getType().is(QELT::CONSTANT));
  EXPECT_EQ(top()[1].getKind(), QELT::EXISTS);
  // From forall the path leads to the body exists, to its body i == j and to the left operand,
  // which must be the symbol of the outer variable.
  EXPECT_EQ(top()[1][1][0].getSymbol(), top()[0].getSymbol());
  QELT::symbol_t gone;
  EXPECT_FALSE(b.resolve("i", gone));
  // Two errors come from the member accesses and one from the bool range; the valid inner
  // quantifier adds none.
  EXPECT_EQ(errorsOf(system).size(), 3u);
}

TEST_F(ExpressionBuilderTest, BasicTypesAndPrefixes) {
  b.typeInt(QELT::PREFIX_CONST);
  b.typeInt(QELT::PREFIX_NONE);
  b.typeInt(QELT::PREFIX_META);
  b.typeChannel(QELT::PREFIX_URGENT_BROADCAST);
  // The value 3 is taken as no prefix: the channel below comes back bare, just as applyPrefix
  // returns the int type unchanged.
  b.typeChannel(QELT::TypePrefix(3));
  const QELT::type_t unprefixed = b.applyPrefix(3, intType);
  EXPECT_EQ(unprefixed, intType);
  // The copy is popped at once, so five types remain for the loop below.
  b.typeDuplicate();
  b.typePop();
  // The types are read back as the declared types of quantifier variables, top of the stack first.
  QELT::symbol_t q;
  std::vector<QELT::type_t> types;
  // Each quantifier takes one type off the type stack, so the order is the reverse of the calls
  // above: first the channel with prefix 3, last the const int. The body 0 is there only to let
  // the quantifier end.
  for (int i = 0; i < 5; ++i) {
    b.exprForAllBegin("q");
    ASSERT_TRUE(b.resolve("q", q));
    types.push_back(q.getType()[0]);  // below the const wrapper the quantifier adds
    b.exprNar(0);
    b.exprForAllEnd("q");
  }
  EXPECT_EQ(types[0].getKind(), QELT::CHANNEL);
  // An urgent broadcast channel has broadcast as the outer wrapper and urgent inside it.
  EXPECT_EQ(types[1].getKind(), QELT::BROADCAST);
  EXPECT_EQ(types[1][0].getKind(), QELT::URGENT);
  EXPECT_EQ(types[2].getKind(), QELT::META);
  EXPECT_EQ(types[2][0].getKind(), QELT::RANGE);
  EXPECT_EQ(types[3].getKind(), QELT::RANGE);
  // An int without explicit bounds gets the default range from -32767 to 32767, and a meta int
  // gets one too, below its prefix.
  EXPECT_EQ(types[3].getRange().first.getValue(), -32767);
  EXPECT_EQ(types[3].getRange().second.getValue(), 32767);
  // A const int is not wrapped a second time and has no range.
  EXPECT_EQ(q.getType().getKind(), QELT::CONSTANT);
  // After the loop q still holds the last variable, the const int. Its outer const is the prefix
  // itself, so one step down is the bare int; a second wrapper would show const here.
  EXPECT_EQ(q.getType()[0].getKind(), QELT::INT);
}

TEST_F(ExpressionBuilderTest, TypeNamesAndScalarSets) {
  declare("T", QELT::type_t::createTypeDef("T", intType));
  declare("v", intType);
  b.typeName(QELT::PREFIX_CONST, "T");
  try {
    // v exists but is a variable. The call pushes a void type before it throws, so the type stack
    // still has one entry for each type name.
    b.typeName(QELT::PREFIX_NONE, "v");
    FAIL();
  } catch (const QELT::TypeException& e) {
    EXPECT_STREQ(e.what(), "$Identifier_is_undeclared_or_not_a_type_name");
  }
  b.exprNar(3);
  b.typeScalar(QELT::PREFIX_NONE);
  b.exprNar(2);
  b.typeScalar(QELT::PREFIX_CONST);
  // Each scalar set consumes the expression for its size.
  EXPECT_TRUE(b.getExpressions().empty());
  std::vector<QELT::type_t> types;
  // Four passes, because the failed type name also left an entry on the type stack.
  for (int i = 0; i < 4; ++i) {
    b.exprForAllBegin("q");
    QELT::symbol_t q;
    b.resolve("q", q);
    types.push_back(q.getType());
    b.exprNar(0);
    b.exprForAllEnd("q");
  }
  // Popped in reverse order: scalar 1, scalar 0, the void placeholder, const T.
  EXPECT_EQ(types[0].getLabel(0), "#scalarset1");  // already const: not wrapped again
  EXPECT_EQ(types[1][0].getLabel(0), "#scalarset0");
  // Below the const and the label lies the range. Its upper bound stays the expression 3 - 1 and
  // is not computed to 2.
  EXPECT_EQ(types[1][0][0].getRange().second.toString(), "3 - 1");
  EXPECT_TRUE(types[2].is(QELT::VOID_TYPE));
  EXPECT_EQ(types[3].getKind(), QELT::CONSTANT);
  EXPECT_EQ(types[3][0].getKind(), QELT::LABEL);
  EXPECT_EQ(types[3][0].getLabel(0), "T");
}

// The size of a scalar set must not depend on anything that varies unnoticed, so a template
// records the symbols used in it. The size M leads to its initializer N + 1, and so N is recorded
// as well.
TEST(ExpressionBuilder, ScalarSetsInsideTemplatesRestrictTheirSizes) {
  Model model;
  ASSERT_EQ(parseModel(model, R"(
const int N = 4;
const int M = N + 1;
process T() { typedef scalar[M] S; S s; state l; init l; }
P = T();
system P;
)"),
            0);
  ASSERT_TRUE(errorsOf(*model.system).empty());
  const QELT::template_t& t = model.system->getTemplates().front();
  std::set<std::string> restricted;
  for (const QELT::symbol_t& s : t.restricted) restricted.insert(s.getName());
  EXPECT_EQ(restricted, (std::set<std::string>{"M", "N"}));

  // Through process P the scalar set of T is named after P.
  QELT::ExpressionBuilder b(model.system.get());
  b.exprId("P");
  b.exprDot("s");
  std::vector<std::string> labels;
  // Peels the labels from the outside in: the type name S, then the owner, written as T:: in the
  // template and as P:: through the process, then the set itself.
  for (QELT::type_t type = b.getExpressions().back().getType(); type.getKind() == QELT::LABEL;
       type = type[0]) {
    labels.push_back(type.getLabel(0));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"S", "P::", "#scalarset0"}));
  b.exprId("P");
  b.exprDot("l");
  // A location accessed through a process is a truth value: whether the process is there.
  EXPECT_EQ(b.getExpressions().back().getType().getKind(), QELT::BOOL);
}

// The system line names P without arguments for i and j, so P stands for a set of processes, and a
// call with two arguments selects one of them by indexing.
TEST(ExpressionBuilder, ProcessSetSelection) {
  Model model;
  ASSERT_EQ(parseModel(model, "process P(int[0,1] i, int[0,2] j) { state l; init l; } system P;"),
            0);
  QELT::ExpressionBuilder b(model.system.get());
  b.exprId("P");
  b.exprCallBegin();
  b.exprNar(1);
  b.exprNar(2);
  b.exprCallEnd(2);
  const QELT::expression_t e = b.getExpressions().back();
  EXPECT_EQ(e.toString(), "P[1][2]");
  EXPECT_EQ(e.getType().getKind(), QELT::PROCESS);
  // Each index removes one array level: P and P[1] are still arrays, and only P[1][2] is a
  // process.
  EXPECT_EQ(e[0].getType().getKind(), QELT::ARRAY);
  EXPECT_EQ(e[0][0].getType().getKind(), QELT::ARRAY);
  // The outermost array is sized by the first parameter, i, whose range 0 to 1 has the upper bound
  // 1.
  EXPECT_EQ(e[0][0].getType().getArraySize().getRange().second.toString(), "1");
  EXPECT_TRUE(model.system->getErrors().empty());
}

}  // namespace
