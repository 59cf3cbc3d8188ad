/*
 * Checks the query builder through small models written in the modelling language: which kind each
 * query form gets, how records are numbered, and which queries are refused with which message. A
 * fixture parses a model, builds a checker over it and takes the builder from that checker; the
 * tests then parse queries and compare the model's error list and the builder's records. Some
 * refusals must leave the list empty and others leave a record, so several tests assert the list
 * as well as the message.
 */
#include "checker/property_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/model_checker.h"
#include "language/exceptions.h"
#include "language/typechecker/entry_points.h"

namespace {

// Meets every condition for statistical queries: its one channel is broadcast and no priorities
// are declared. The clock guard sits on the sending edge, so it does not make a clock-guarded
// broadcast receiver.
const char* const kBroadcastModel = R"(
int[0,3] n = 1;
clock x;
broadcast chan go;
process P() { state a, b; init a; trans a -> b { guard x >= 1; sync go!; assign n = 2; }; }
system P;
)";

// The channel is not broadcast, which rules out statistical queries but not symbolic ones.
const char* const kHandshakeModel = R"(
int[0,3] n = 1;
chan go;
process S() { state a, b; init a; trans a -> b { sync go!; }; }
process R() { state a, b; init a; trans a -> b { sync go?; assign n = 2; }; }
system S, R;
)";

// Both channels are broadcast, so a refused statistical query can only be due to the priority
// declaration.
const char* const kPriorityModel = R"(
int[0,3] n = 1;
broadcast chan go, stop;
chan priority go < stop;
process P() { state a, b; init a; trans a -> b { sync go!; assign n = 2; }; }
system P;
)";

// A parsed and compiled model with a query builder over it.
struct Fixture {
  explicit Fixture(const char* model) {
    QELT::parseXTABuffer(model, &parsed, true);
    // A model that does not parse cleanly fails the test here, with its messages, though
    // construction goes on.
    for (const QELT::error_t& error : parsed.getErrors()) ADD_FAILURE() << error.message;
    checker = new ModelChecker(&parsed, VerifierOptions());
    builder = checker->createPropertyBuilder();
  }
  // The messages of the model's errors after parsing `query`.
  std::vector<std::string> errorsOf(const char* query) {
    builder->parse(query);
    std::vector<std::string> messages;
    // Copies the model's whole error list, not just what this query added. The tests therefore
    // give each refused query a fixture of its own.
    for (const QELT::error_t& error : parsed.getErrors()) messages.push_back(error.message);
    return messages;
  }
  // Declared first so that it is destroyed last: the checker and the builder are constructed over
  // this model and do not own it, and the builder's reference is released before the checker's.
  QELT::TimedAutomataSystem parsed;
  ObjectRef<ModelChecker> checker;
  ObjectRef<PropertyBuilder> builder;
};

TEST(PropertyBuilder, ClassifiesEachQueryForm) {
  struct Case {
    const char* query;
    PropertyKind kind;
  };
  // One row per query form, paired with the kind its top node must map to. The pairs that differ
  // only in [] against <>, or in having a goal after the colon, guard against swapped entries in
  // the mapping. Scenario and MITL forms have no row here.
  const Case cases[] = {
      {"A[] not deadlock", PropertyKind::kAlways},
      {"E<> deadlock", PropertyKind::kReach},
      {"E[] n < 3", PropertyKind::kPossiblyAlways},
      {"A<> P.b", PropertyKind::kEventually},
      {"n == 1 --> n == 2", PropertyKind::kLeadsTo},
      {"A[]* n < 3", PropertyKind::kAlwaysStar},
      {"E<>* P.b", PropertyKind::kReachStar},
      {"Pr[<=10]([] n < 3) >= 0.9", PropertyKind::kHypothesisBox},
      {"Pr[<=10](<> P.b) >= 0.9", PropertyKind::kHypothesisDiamond},
      {"Pr[<=10]([] n < 3)", PropertyKind::kEstimateBox},
      {"Pr[<=10](<> P.b)", PropertyKind::kEstimateDiamond},
      {"Pr[<=10](<> P.b) >= Pr[<=5](<> P.b)", PropertyKind::kCompare},
      {"E[<=10; 100](max: n)", PropertyKind::kExpectedValue},
      {"simulate 5 [<=10] {n}", PropertyKind::kSimulate},
      {"simulate 5 [<=10] {n} : P.b", PropertyKind::kSimulateReach},
      {"sup: x", PropertyKind::kSup},
      {"inf: x", PropertyKind::kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Fixture f(kBroadcastModel);
    EXPECT_TRUE(f.errorsOf(c.query).empty());
    EXPECT_EQ(f.builder->lastParseResult(), 0);
    ASSERT_EQ(f.builder->getProperties().size(), 1u);
    EXPECT_EQ(f.builder->getProperties()[0]->kind, c.kind);
    EXPECT_FALSE(f.builder->getProperties()[0]->formula.empty());
  }
}

TEST(PropertyBuilder, NumbersPropertiesWithTheirLinesAndEmptiesTheListOnReparse) {
  Fixture f(kBroadcastModel);
  EXPECT_TRUE(f.errorsOf("E<> P.b\nA[] n < 3\n\nsup: x").empty());
  const auto& properties = f.builder->getProperties();
  ASSERT_EQ(properties.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(properties[i]->number, i);
  // Only the order is asserted here, so the test does not depend on the number given to the first
  // line.
  EXPECT_LT(properties[0]->line, properties[1]->line);
  // The blank line counts: "A[] n < 3" is on the second line of the text and "sup: x" on the
  // fourth, which gives 2.
  EXPECT_EQ(properties[2]->line - properties[1]->line, 2);

  // The second text holds one query, so a list of size 1 numbered 0 shows that the three earlier
  // records are gone and counting restarted.
  f.builder->parse("A[] n < 3");
  ASSERT_EQ(f.builder->getProperties().size(), 1u);
  EXPECT_EQ(f.builder->getProperties()[0]->number, 0);
}

TEST(PropertyBuilder, RefusesDeadlockOutsideReachabilityAndSafety) {
  // The third query hides the predicate under a negation, so it is refused only if the whole
  // formula is searched, not just its top node.
  for (const char* query : {"A<> deadlock", "deadlock --> P.b", "E[] not deadlock"}) {
    SCOPED_TRACE(query);
    Fixture f(kBroadcastModel);
    EXPECT_EQ(f.errorsOf(query),
              std::vector<std::string>{"$Cannot_handle_this_deadlock_predicate"});
    // The deadlock check runs before the record is stored, so nothing is left behind.
    EXPECT_TRUE(f.builder->getProperties().empty());
  }
}

TEST(PropertyBuilder, RefusesWhatPrioritiesCannotSupport) {
  struct Case {
    const char* query;
    const char* error;
  };
  // The first three rows are refused by the support check that precedes recording. The last one
  // passes it, having neither a robust top node nor a deadlock predicate, and is refused by the
  // statistical check, which tests priorities before channels.
  const Case cases[] = {
      {"E<> deadlock",
       "$Cannot_handle_deadlock_predicate_for_models_with_priorities_or_guarded_broadcast_"
       "receivers"},
      {"E<>* P.b",
       "$Cannot_handle_this_formula_for_models_with_priorities_or_guarded_broadcast_receivers"},
      {"A[]* n < 3",
       "$Cannot_handle_this_formula_for_models_with_priorities_or_guarded_broadcast_receivers"},
      {"Pr[<=10](<> P.b)", "Priorities are not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Fixture f(kPriorityModel);
    EXPECT_EQ(f.errorsOf(c.query), std::vector<std::string>{c.error});
  }
  // The same model still accepts plain reachability, so priorities alone do not refuse a query.
  Fixture f(kPriorityModel);
  EXPECT_TRUE(f.errorsOf("E<> P.b").empty());
  EXPECT_EQ(f.builder->getProperties().size(), 1u);
}

TEST(PropertyBuilder, StatisticalQueriesNeedBroadcastChannels) {
  Fixture handshake(kHandshakeModel);
  EXPECT_EQ(handshake.errorsOf("Pr[<=10](<> R.b)"),
            std::vector<std::string>{"All channels must be broadcast"});
  // The same predicate asked symbolically is accepted on the same handshake model.
  Fixture symbolic(kHandshakeModel);
  EXPECT_TRUE(symbolic.errorsOf("E<> R.b").empty());
  // With no channel declared there is none that fails to be broadcast, so the condition holds
  // trivially.
  Fixture noChannels("int n; process P() { state a; init a; } system P;");
  EXPECT_TRUE(noChannels.errorsOf("Pr[<=10](<> n == 0)").empty());
  EXPECT_EQ(noChannels.builder->getProperties().size(), 1u);
}

TEST(PropertyBuilder, RefusesFormsWithoutAKindButKeepsTheirRecord) {
  Fixture f(kBroadcastModel);
  EXPECT_EQ(f.errorsOf("A[ n < 3 U P.b ]"), std::vector<std::string>{"$Invalid_property_type"});
  // The until form types correctly and is recorded before its kind is looked up, so the failed
  // lookup leaves one record next to the error.
  EXPECT_EQ(f.builder->getProperties().size(), 1u);
}

TEST(PropertyBuilder, RefusesCspSynchronisationWithPriorities) {
  Fixture f(R"(
chan go, stop;
chan priority go < stop;
process S() { state a, b; init a; trans a -> b { sync go; }; }
process R() { state a, b; init a; trans a -> b { sync go; }; }
system S, R;
)");
  // The style the type checker found on the edges is set here directly, so that only the
  // builder's decision is under test.
  f.parsed.syncStyle = QELT::SYNC_STYLE_CSP;
  // The builder reads the style when a property completes, so setting it after construction takes
  // effect. A symbolic query is used because a statistical one would be refused for its priorities
  // first.
  EXPECT_EQ(f.errorsOf("E<> R.b"),
            std::vector<std::string>{"CSP synchronization is not implemented with priorities."});
}

TEST(PropertyBuilder, TypeErrorsLeaveTheListUnchanged) {
  Fixture f(kBroadcastModel);
  std::vector<std::string> errors = f.errorsOf("E<> undefinedName");
  // The wording is left open; what matters is that some error is reported and no record is made.
  EXPECT_FALSE(errors.empty());
  EXPECT_TRUE(f.builder->getProperties().empty());
}

TEST(PropertyBuilder, ScenarioNamesMustResolveToCharts) {
  Fixture unknown(kBroadcastModel);
  // The inner handler checks the message and rethrows, so that the outer macro still sees the
  // exception and its type.
  EXPECT_THROW(
      {
        try {
          unknown.builder->parse("sat: nothing");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "$No_such_scenario: nothing");
          throw;
        }
      },
      std::runtime_error);
  Fixture notChart(kBroadcastModel);
  try {
    // Here the name does resolve, but to the integer variable n rather than to a chart, which
    // leads to the second of the two refusals.
    notChart.builder->parse("sat: n");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "$Not_a_LSC_template: n");
  }
}

TEST(PropertyBuilder, ForeachIsOnlyAnObservedExpressionOfASimulation) {
  // Child is a dynamic template that P spawns, which gives foreach instances to range over; its
  // parameter and its clock give the queries an integer and a clock to observe.
  const char* const model = R"(
int[0,3] n;
broadcast chan go;
dynamic Child(const int[0,3] id);
process Child(const int[0,3] id) { clock y; state A; init A; }
process P() { state a; init a; trans a -> a { assign spawn Child(n); }; }
system P;
)";
  const std::string misplaced = "foreach can only be an observed expression of simulate";
  struct Case {
    const char* query;
    std::vector<std::string> errors;
  };
  // An empty error list means the query is accepted. Errors are compared as a list, so their count
  // matters too: two separate foreach operands in one predicate give the message twice, while a
  // foreach nested in another gives it once.
  const Case cases[] = {
      {"simulate 2 [<=5] {n, foreach (c : Child) (c.y)}", {}},
      {"simulate 2 [<=5] {foreach (c : Child) (c.id)} : n == 1", {}},
      {"simulate 2 [<=5] {foreach (c : Child) (c.id + 1), foreach (c : Child) (c)}", {}},
      // One value per instance cannot be one value of a state.
      {"simulate 2 [<=5] {n} : foreach (c : Child) (c.id) > 0", {misplaced}},
      {"simulate 2 [<=5] {1 + foreach (c : Child) (c.id)}", {misplaced}},
      {"simulate 2 [<=5] {foreach (c : Child) foreach (e : Child) (e.id)}", {misplaced}},
      {"Pr[<=5](<> foreach (c : Child) (c.id) > 0)", {misplaced}},
      {"E[<=5; 10](max: foreach (c : Child) (c.id))", {misplaced}},
      {"E<> foreach (c : Child) (c.id) == 1 && foreach (e : Child) (e.id) == 2",
       {misplaced, misplaced}},
      // What each instance yields is recorded: a number.
      {"simulate 2 [<=5] {foreach (c : Child) (c.y > 1)}", {"$Integer_or_clock_expected"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Fixture f(model);
    EXPECT_EQ(f.errorsOf(c.query), c.errors);
  }
}

TEST(PropertyBuilder, QueriesDeclareNothing) {
  Fixture f(kBroadcastModel);
  try {
    // Called directly, since no query text is needed to reach the override; the failure on the
    // next line catches a call that returns normally.
    f.builder->addVariable(QELT::type_t(), "v", QELT::expression_t());
    ADD_FAILURE() << "no exception";
  } catch (const QELT::NotSupportedException& e) {
    EXPECT_STREQ(e.what(), "addVariable is not supported");
  }
  try {
    f.builder->addFunction(QELT::type_t(), "f");
    ADD_FAILURE() << "no exception";
  } catch (const QELT::NotSupportedException& e) {
    EXPECT_STREQ(e.what(), "addFunction is not supported");
  }
}

}  // namespace
