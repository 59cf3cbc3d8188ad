// Query forms built by the expression builder, read by the query grammar, and the property of a
// scenario query.
#include <gtest/gtest.h>

#include "language/exceptions.h"
#include "language/parser/parser.h"
#include "language/parser/query_collector_test_support.h"
#include "language/parser/statement_builder.h"
#include "language/parser/system_builder_test_support.h"

namespace {

using builder_test::errorsOf;
using builder_test::Model;
using builder_test::parseModel;
using QELT::expression_t;

// D and F have differently named members, m and k, so a lookup in the wrong template would show. P
// is not dynamic, which the error case needs, and declares lmin before lmax, which fixes their
// indices as 0 and 1.
const char* const kModel = R"(
clock c;
int x, y;
bool ok, b;
dynamic D();
process D() { int m; state l0; init l0; }
dynamic F();
process F() { int k; state f0; init f0; }
process P() { state lmin, lmax; init lmin; }
Obs = P();
system Obs;
)";

class Queries : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on a parsed model
  // without errors.
  void SetUp() override {
    ASSERT_EQ(parseModel(model, kModel), 0);
    ASSERT_TRUE(errorsOf(*model.system).empty());
  }
  // The formula of a single query.
  expression_t query(const char* text) {
    QueryCollector collector(model.system.get());
    // These checks are EXPECT because ASSERT needs a function returning void. The function
    // therefore goes on after a failure and must handle an empty list of properties itself.
    EXPECT_EQ(QELT::parsePropertyBuffer(text, &collector), 0) << text;
    EXPECT_EQ(collector.properties.size(), 1u) << text;
    return collector.properties.empty() ? expression_t() : collector.properties.front();
  }
  // Errors collect here over all queries of one test, so a later check of the list also sees what
  // earlier queries reported.
  Model model;
};

// Compares the children by their printed form. The size is asserted first because the loop indexes
// the node by the expected list; a failed ASSERT leaves this helper but not the calling test.
void expectKinds(const expression_t& e, QELT::kind_t kind,
                 const std::vector<std::string>& children) {
  ASSERT_EQ(e.getKind(), kind);
  ASSERT_EQ(e.getSize(), children.size());
  for (size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e[uint32_t(i)].toString(), children[i]);
  }
}

TEST_F(Queries, ProbabilityForms) {
  // The leading 1 is the bound kind for time, followed by the bound itself. Doubles print with six
  // decimals.
  expectKinds(query("Pr[<=10]([] ok) >= 0.9"), QELT::PROBA_QUAL_BOX, {"1", "10", "ok", "0.900000"});
  // At most p is stored as at least 1 - p of the negation under the other path operator.
  const expression_t atMost = query("Pr[<=10]([] ok) <= 0.25");
  expectKinds(atMost, QELT::PROBA_QUAL_DIAMOND, {"1", "10", "!ok", "0.750000"});
  // The printed form is rounded, so the value is compared too. 0.25 and 0.75 are exact in binary,
  // which makes equality reliable.
  EXPECT_EQ(atMost[3].getDoubleValue(), 1 - 0.25);
  // The # selects steps, hence kind 0. The negated diamond becomes a box.
  expectKinds(query("Pr[#<=10](<> ok) <= 0.5"), QELT::PROBA_QUAL_BOX,
              {"0", "10", "!ok", "0.500000"});

  const expression_t eventually = query("Pr[c<=5](<> x > 1)");
  // With a clock bound the clock expression takes the place of the kind number.
  expectKinds(eventually, QELT::PROBA_QUANT_DIAMOND, {"c", "true", "5", "x > 1"});
  EXPECT_TRUE(eventually[1].getType().is(QELT::BOOL));
  expectKinds(query("Pr[<=10]([] ok)"), QELT::PROBA_QUANT_BOX, {"1", "true", "10", "ok"});
  // Here x fills the place that holds true in the forms without until.
  expectKinds(query("Pr[<=10](x U y)"), QELT::PROBA_QUANT_DIAMOND, {"1", "x", "10", "y"});

  // 76 and 75 are the path operators printed as numbers, diamond for the first request and box for
  // the second. Renumbering the kinds changes these strings.
  expectKinds(query("Pr[<=1](<> ok) >= Pr[c<=2]([] b)"), QELT::PROBA_COMPARE,
              {"1", "1", "76", "ok", "c", "2", "75", "b"});
  expectKinds(query("E[<=10; 100](max: x)"), QELT::PROBA_EXPECTED, {"1", "10", "100", "x", "1"});
  expectKinds(query("E[#<=10; 100](min: x)"), QELT::PROBA_EXPECTED, {"0", "10", "100", "x", "0"});
}

TEST_F(Queries, SimulationsAndMitl) {
  expectKinds(query("simulate 5 [<=10] {x, y}"), QELT::SIMULATE, {"5", "1", "10", "x", "y"});
  // The query names the number before the filter, but the node stores the filter first and the
  // number last.
  expectKinds(query("simulate 5 [<=10] {x} : 2 : ok"), QELT::SIMULATE_REACH,
              {"5", "1", "10", "x", "ok", "2"});
  const expression_t diamond = query("Pr (<>[0;5] ok)");
  ASSERT_EQ(diamond.getKind(), QELT::MITL_FORMULA);
  ASSERT_EQ(diamond[0].getKind(), QELT::MITL_UNTIL);
  EXPECT_EQ(diamond[0][0].getKind(), QELT::MITL_ATOM);
  EXPECT_EQ(diamond[0][0][0].getValue(), 1);
  // The left operand is supplied by the builder and not written in the query, so it has no
  // position.
  EXPECT_TRUE(diamond[0][0].getPosition().isUnset());
  EXPECT_EQ(diamond[0][1].getValue(), 0);
  EXPECT_EQ(diamond[0][2].getValue(), 5);
  EXPECT_EQ(diamond[0][3].getKind(), QELT::MITL_ATOM);
  const expression_t box = query("Pr ([][2;4] ok)");
  ASSERT_EQ(box[0].getKind(), QELT::MITL_RELEASE);
  EXPECT_EQ(box[0][0][0].getValue(), 0);
}

TEST_F(Queries, AggregatesOtherThanMinAndMaxAreRefused) {
  // The collector is used directly because query() also demands exactly one property, which is not
  // the point here. The parser still returns 0, and the exception thrown by the builder shows up
  // as an error of the system.
  QueryCollector collector(model.system.get());
  EXPECT_EQ(QELT::parsePropertyBuffer("E[<=10; 100](avg: x)", &collector), 0);
  EXPECT_EQ(errorsOf(*model.system), std::vector<std::string>{"min or max expected"});
}

TEST_F(Queries, ScenariosAndDynamicTemplates) {
  const expression_t scenario = query("sat: nochart");
  ASSERT_EQ(scenario.getKind(), QELT::SCENARIO);
  EXPECT_TRUE(scenario[0].getSymbol().empty());
  EXPECT_TRUE(errorsOf(*model.system).empty());

  // Element 0 of the E<> node is the quantifier, whose children are variable, template and body.
  // The body is p.m > 0, so its first child is the member access.
  const expression_t all = query("E<> forall (p : D) (p.m > 0)");
  ASSERT_EQ(all[0].getKind(), QELT::FORALL_DYNAMIC);
  EXPECT_TRUE(all[0].getType().is(QELT::BOOL));
  EXPECT_EQ(all[0][1].getSymbol().getName(), "D");
  const expression_t member = all[0][2][0];
  ASSERT_EQ(member.getKind(), QELT::DYNAMIC_EVAL);
  EXPECT_EQ(member[0].getSymbol().getName(), "m");
  // Comparing symbols and not names proves that p is bound to this very quantifier.
  EXPECT_EQ(member[1].getSymbol(), all[0][0].getSymbol());
  // Nested quantifiers: each variable finds the members of its own template.
  const expression_t nested = query("E<> forall (p : D) exists (q : F) (p.m == q.k)");
  // The path goes through forall, its body exists and the body of that, the equality of two member
  // accesses.
  const expression_t equality = nested[0][2][2];
  EXPECT_EQ(equality[0][0].getSymbol().getName(), "m");
  EXPECT_EQ(equality[1][0].getSymbol().getName(), "k");
  EXPECT_EQ(equality[1][1].getSymbol(), nested[0][2][0].getSymbol());
  const expression_t at = query("E<> exists (p : D) (p.l0)");
  EXPECT_TRUE(at[0][2].getType().is(QELT::BOOL));
  // The first index gives the comparison, the second its left operand, the sum.
  EXPECT_TRUE(query("E<> sum (p : D) (p.m) > 1")[0][0].getType().is(QELT::DOUBLE));
  EXPECT_TRUE(query("E<> foreach (p : D) (p.m) > 1")[0][0].getType().is(QELT::INT));

  // A quantifier over a template that is not dynamic is reported and still built.
  const expression_t wrong = query("E<> forall (p : P) true");
  EXPECT_EQ(wrong[0].getKind(), QELT::FORALL_DYNAMIC);
  EXPECT_EQ(errorsOf(*model.system), std::vector<std::string>{"Unknown template P used in forall"});
}

TEST_F(Queries, ScenarioPropertyLeadsFromLminToLmax) {
  // The process is looked up by the name of the system, so the test gives the system the name of a
  // process in the model.
  model.system->name = "Obs";
  QELT::ExpressionBuilder builder(model.system.get());
  const expression_t property = builder.makeScenarioProperty();
  ASSERT_EQ(property.getKind(), QELT::SCENARIO_LEADSTO);
  ASSERT_EQ(property[0].getKind(), QELT::DOT);
  EXPECT_EQ(property[0][0].getSymbol().getName(), "Obs");
  EXPECT_TRUE(property[0][0].getPosition().isUnset());
  EXPECT_EQ(property[0].getIndex(), 0);
  EXPECT_TRUE(property[0].getType().is(QELT::BOOL));
  EXPECT_EQ(property[1].getIndex(), 1);
  // The property is handed back to the caller and leaves nothing on the stack.
  EXPECT_TRUE(builder.getExpressions().empty());
  model.system->name = "nobody";
  EXPECT_THROW(builder.makeScenarioProperty(), QELT::TypeException);
}

TEST(ExpressionBuilderQueries, OperandCountsOfExplicitSequences) {
  QELT::TimedAutomataSystem system;
  QELT::ExpressionBuilder b(&system);
  b.addPosition(0, 0, 1, "/test");
  // A reference, so it shows the effect of each later call without being fetched again.
  auto& stack = b.getExpressions();
  // A simulation without expressions consumes the bound alone.
  b.exprNar(10);
  // Three runs, a time bound and no expressions: the children are 3, 1 and 10, and the loop over
  // the expressions does not run.
  b.exprSimulate(3, 1, 0, false, 0);
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack.back().getSize(), 3u);
  // A comparison whose second probability is clock-bounded consumes five entries.
  stack.clear();
  b.exprNar(1);
  b.exprTrue();
  b.exprNar(7);  // stands for the clock
  b.exprNar(2);
  b.exprFalse();
  // The entries from the bottom are bound 1, true, clock 7, bound 2 and false. The clock moves the
  // first request one deeper, to depths 5 and 4, and is itself child 4 of the node.
  b.exprProbaCompare(1, QELT::DIAMOND, 2, QELT::BOX);
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack.back()[4].toString(), "7");
  // A refused aggregate leaves the operands where they were.
  stack.clear();
  b.exprNar(10);
  b.exprNar(100);
  b.exprTrue();
  // The whole word must match, so a name that merely begins with max is refused.
  EXPECT_THROW(b.exprProbaExpected(1, "maximum"), QELT::TypeException);
  EXPECT_EQ(stack.size(), 3u);
  // numof is typed int, exit void.
  stack.clear();
  b.exprNar(0);
  b.exprNumOf();
  EXPECT_TRUE(stack.back().getType().is(QELT::INT));
  // numof replaced its operand, whereas exit takes none and adds an entry of its own.
  b.exprExit();
  EXPECT_TRUE(stack.back().getType().is(QELT::VOID_TYPE));
}

}  // namespace
