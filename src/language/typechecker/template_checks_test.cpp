// Locations, edges, instantiations and processes, with the model-wide facts they record.
#include <gtest/gtest.h>

#include "language/typechecker/model_test_support.h"

namespace typing_test {
namespace {

// Composes the text that reportTypeMisuse records. The tests call it after walk(), because
// checking an operator node stores the type in the node itself, and the message must spell that
// type.
std::string misuse(const X& e, const std::string& tail) {
  return "$Expression_of_type " + e.e.getType().toString() + " " + tail;
}

// Fixture with one template and one location, on which the tests hang further locations, edges and
// instances before a single walk() runs the checks.
class TemplateChecks : public ModelTest {
 protected:
  TemplateChecks() {
    // An array of channels lets a synchronisation carry an index expression, so a side effect can
    // sit inside a label that still has channel type.
    declare("chs", type_t::createArray(prim(CHANNEL), intRange(0, 2)));
    templ = addTemplate("P");
    idle = addLocation(templ, "idle");
  }

  // Adds a self-loop on idle. An empty guard or synchronisation is skipped by visitEdge, so a test
  // can exercise one label alone; the returned pointer serves to set the other labels before the
  // walk and to find positions after it.
  edge_t* edge(const X& guard, const X& synchronisation, bool controllable = true) {
    edge_t* e = addEdge(templ, idle, idle, controllable);
    e->guard = guard;
    e->sync = synchronisation;
    return e;
  }

  template_t* templ;
  location_t* idle;
};

TEST_F(TemplateChecks, InvariantsAreRewrittenAndJudged) {
  X stopwatch = rate(var("y")) == 0;
  location_t* rated = addLocation(templ, "rated", var("x") <= 5 && stopwatch);
  X bound = var("x") <= 3;
  // Kept as a named handle because the location's cost rate is compared with it below.
  X second = 2;
  location_t* costly =
      addLocation(templ, "costly", bound && rate(var("c")) == 1 && rate(var("c")) == second);
  addLocation(templ, "strict", var("x") < 5);
  X real = var("d");
  addLocation(templ, "real", real);
  X clockEquality = var("x") == 5;
  addLocation(templ, "equality", clockEquality);
  // i++ > 0 passes the invariant type test, so the later side-effect test is the one that refuses
  // it.
  X effect = op(POST_INCREMENT, var("i")) > 0;
  addLocation(templ, "effect", effect);
  walk();

  // Errors follow the order in which the locations were added. The cost-rate error is expected at
  // x <= 3 because visitState reports it after replacing the invariant with the rewritten one,
  // from which both cost-rate equations are gone.
  expectErrors({
      {"$Only_one_cost_rate_is_allowed", at(bound.e)},
      {misuse(real, "$cannot_be_used_as_an_invariant"), at(real.e)},
      {misuse(clockEquality, "$cannot_be_used_as_an_invariant"), at(clockEquality.e)},
      {"$Invariant_must_be_side-effect_free", at(effect.e)},
  });
  // The analysis starts from the constant 1 and adds conjuncts, giving ((1 && x <= 5) && y' == 0).
  // The stopwatch equation therefore stays as the right operand and is not taken for a cost rate.
  ASSERT_EQ(rated->invariant.getKind(), AND);
  EXPECT_TRUE(rated->invariant[1] == stopwatch.e);
  EXPECT_TRUE(rated->costRate.empty());
  // (1 && x <= 3); the cost rate is the last one written.
  EXPECT_TRUE(costly->invariant[1] == bound.e);
  EXPECT_TRUE(costly->costRate == second.e);
  EXPECT_TRUE(system.hasStopWatch());
  // One location is enough to set this model-wide fact: here it comes from x < 5, as the other
  // accepted bounds are not strict.
  EXPECT_TRUE(system.hasStrictInvariants());
}

TEST_F(TemplateChecks, PlainInvariantsRecordNoFacts) {
  location_t* bounded = addLocation(templ, "bounded", var("x") <= 5);
  // The strictness fact depends on how the bound is written: 5 > x is accepted as an invariant
  // but, unlike x < 5, is not recorded as strict.
  X reversed = X(5) > var("x");
  addLocation(templ, "reversed", reversed);
  walk();
  expectErrors({});
  // Even a lone bound is rebuilt as 1 && x <= 5, so the root is a conjunction after the walk.
  EXPECT_EQ(bounded->invariant.getKind(), AND);
  EXPECT_FALSE(system.hasStopWatch());
  EXPECT_FALSE(system.hasStrictInvariants());
}

TEST_F(TemplateChecks, ExponentialRates) {
  X fraction = op(FRACTION, 3, 2);
  X clock = var("x");
  X channel = var("ch");
  // The first three pass by different routes: the FRACTION kind, the double type and an integral
  // type. The clock and the channel are well-typed identifiers, so their refusal comes from
  // visitState and not from typing.
  const std::pair<const char*, X> rates[] = {
      {"3 : 2", fraction}, {"1.5", dbl(1.5)}, {"2", X(2)}, {"x", clock}, {"ch", channel}};
  for (const auto& [name, rate] : rates) addLocation(templ, name, {})->exponentialRate = rate;
  walk();
  expectErrors({{"$Number_expected", at(clock.e)}, {"$Number_expected", at(channel.e)}});
}

TEST_F(TemplateChecks, UrgentEdgeWithClockGuard) {
  X guard = var("x") > 2;
  edge_t* e = edge(guard, sync(var("uch"), 1));
  walk();
  expectErrors({});
  // Both findings are warnings, so the model stays free of errors. The first points at the
  // synchronisation and the second at the guard, in the order visitEdge adds them.
  expectWarnings({{"$Clock_guards_are_not_allowed_on_urgent_edges", at(e->sync)},
                  {"$Strict_bounds_on_urgent_edges_may_not_make_sense", at(guard.e)}});
  EXPECT_TRUE(system.urgentEdgeWithClockGuard);
  // Follows from x > 2 together with the helper's default of a controllable edge.
  EXPECT_TRUE(system.hasStrictLowerBoundOnControllableEdges());
  EXPECT_FALSE(system.clockGuardedBroadcastReceiver());
}

TEST_F(TemplateChecks, IntegerGuardsOnUrgentEdges) {
  // An integer guard is no clock guard, and "<" between integers bounds no clock.
  edge(var("i") < 2, sync(var("uch"), 0));
  // x < 4 is strict, but an upper bound does not set the lower-bound fact even on a controllable
  // edge, and the strictness warning needs an urgent channel.
  X upper = var("x") < 4;
  X bounded = upper && var("i") == 1;
  edge(bounded, sync(var("bch"), 1));
  walk();
  expectWarnings({});
  EXPECT_FALSE(system.urgentEdgeWithClockGuard);
  EXPECT_FALSE(system.hasStrictLowerBoundOnControllableEdges());
}

TEST_F(TemplateChecks, ClockGuardedBroadcastReceiver) {
  // Direction 0 is a receive, yet i == 1 is integral and so is no clock guard. This needs a test
  // of its own, since one clock-guarded receiver sets the fact for the whole model.
  edge(var("i") == 1, sync(var("bch"), 0));
  walk();
  EXPECT_FALSE(system.clockGuardedBroadcastReceiver());
}

TEST_F(TemplateChecks, ClockGuardedBroadcastReceiverIsRecorded) {
  edge(var("x") >= 1, sync(var("bch"), 0));
  // A sender with a clock guard does not count.
  edge(var("x") >= 1, sync(var("bch"), 1));
  walk();
  expectWarnings({});
  EXPECT_TRUE(system.clockGuardedBroadcastReceiver());
}

TEST_F(TemplateChecks, StrictLowerBoundOnlyOnControllableEdges) {
  // x > 3 is a strict lower bound; the false argument makes the edge uncontrollable, which alone
  // keeps the fact unset.
  edge(var("x") > 3, X(expression_t()), false);
  walk();
  EXPECT_FALSE(system.hasStrictLowerBoundOnControllableEdges());
}

TEST_F(TemplateChecks, SynchronisationStyleOnEdges) {
  edge(X(expression_t()), sync(var("ch"), 1));
  edge_t* csp = edge(X(expression_t()), sync(var("ch"), 2));
  edge_t* receive = edge(X(expression_t()), sync(var("ch"), 0));
  X notChannel = var("i");
  edge_t* integer = edge(X(expression_t()), sync(notChannel, 1));
  walk();
  // The first edge sets the IO style and direction 2 then turns it into mixed. From there even the
  // IO receive differs from the stored style and is reported. The last edge gets two errors,
  // because the style is followed even when the channel test fails.
  expectErrors({{"$CSP_and_IO_synchronisations_cannot_be_mixed", at(csp->sync)},
                {"$CSP_and_IO_synchronisations_cannot_be_mixed", at(receive->sync)},
                {"$Channel_expected", at(notChannel.e)},
                {"$CSP_and_IO_synchronisations_cannot_be_mixed", at(integer->sync)}});
  // Edges alone leave the model's style as it was.
  EXPECT_EQ(system.syncStyle, SYNC_STYLE_NONE);
}

// Each faulty label sits on its own edge, so the expected list follows the order of the edges and
// no fault can hide another.
TEST_F(TemplateChecks, EdgeLabelFaults) {
  const type_t urgentInt = wrap(URGENT, node(INT));
  edge_t* selecting = edge(X(expression_t()), X(expression_t()));
  selecting->select = frame_t::createFrame();
  selecting->select.addSymbol("e", urgentInt);

  X realGuard = var("d");
  edge(realGuard, X(expression_t()));
  X effectGuard = op(POST_INCREMENT, var("i")) > 0;
  edge(effectGuard, X(expression_t()));
  // chs[j++] has channel type, so it gets past the channel test and is refused for the write in
  // its index.
  X effectSync = sync(op(ARRAY, var("chs"), op(POST_INCREMENT, var("j"))), 1);
  edge(X(expression_t()), effectSync);

  X channelUpdate = var("ch");
  edge(X(expression_t()), X(expression_t()))->assign = channelUpdate;
  // A comparison is accepted as an update but changes nothing, so it yields a warning and no
  // error.
  X idleUpdate = var("i") == 1;
  edge(X(expression_t()), X(expression_t()))->assign = idleUpdate;
  X realWeight = var("d");
  edge(X(expression_t()), X(expression_t()))->prob = realWeight;
  X effectWeight = op(POST_INCREMENT, var("i"));
  edge(X(expression_t()), X(expression_t()))->prob = effectWeight;
  // What an edge without labels carries.
  edge_t* plain = edge(1, X(expression_t()));
  // The constant 1 has no effect either, but as the placeholder of an absent update it must not
  // draw the warning that i == 1 does.
  plain->assign = X(1);
  plain->prob = X(1);
  walk();

  expectErrors({
      {"$Prefix_urgent_only_allowed_for_locations_and_channels", at(urgentInt)},
      {misuse(realGuard, "$cannot_be_used_as_a_guard"), at(realGuard.e)},
      {"$Guard_must_be_side-effect_free", at(effectGuard.e)},
      {"$Synchronisation_must_be_side-effect_free", at(effectSync.e)},
      {"$Invalid_assignment_expression", at(channelUpdate.e)},
      {misuse(realWeight, "$cannot_be_used_as_a_probability"), at(realWeight.e)},
      {"$Probability_must_be_side-effect_free", at(effectWeight.e)},
  });
  expectWarnings({{"$Expression_does_not_have_any_effect", at(idleUpdate.e)}});
}

TEST_F(TemplateChecks, InstanceArguments) {
  frame_t params = frame_t::createFrame();
  params.addSymbol("r", wrap(REF, plainInt()));
  params.addSymbol("v", wrap(CONSTANT, plainInt()));
  params.addSymbol("cr", wrap(REF, wrap(CONSTANT, plainInt())));
  params.addSymbol("ar", wrap(REF, plainInt()));
  template_t* worker = addTemplate("Worker", params);
  auto instantiate = [&](const std::string& name, const std::vector<X>& arguments) {
    std::vector<expression_t> args;
    for (const X& a : arguments) args.push_back(a.e);
    // The empty frame leaves the instance without free parameters, so visitInstance starts at
    // index 0 and checks all four arguments against r, v, cr and ar.
    system.addInstance(name, worker, frame_t::createFrame(), args);
  };

  // a[1] suits the reference ar because its index is constant and it names one variable; a[i]
  // below does not, since the element changes with i.
  instantiate("Good", {var("i"), var("N"), var("N"), op(ARRAY, var("a"), 1)});
  // A value or constant reference needs a value known at compile time; a reference one fixed
  // variable.
  X five = 5, variable = var("i"), variableToConstRef = var("j"),
    moving = op(ARRAY, var("a"), var("i"));
  instantiate("Bad", {five, variable, variableToConstRef, moving});
  // N is refused for r because a non-constant reference needs a variable. i++ gets the side-effect
  // message alone, as visitInstance moves on before testing compatibility.
  X constant = var("N"), effect = op(POST_INCREMENT, var("i"));
  instantiate("Worse", {constant, 2, 3, effect});
  // The template's own parameters are checked as declared types.
  frame_t badParams = frame_t::createFrame();
  const type_t urgentInt = wrap(URGENT, node(INT));
  badParams.addSymbol("u", urgentInt);
  // No process is needed: a template is visited as its own instance, with all its parameters free.
  addTemplate("Odd", badParams);
  walk();

  // Templates and instances are visited in declaration order, after every template's body.
  expectErrors({
      {"$Incompatible_argument", at(five.e)},
      {"$Incompatible_argument", at(variable.e)},
      {"$Incompatible_argument", at(variableToConstRef.e)},
      {"$Incompatible_argument", at(moving.e)},
      {"$Incompatible_argument", at(constant.e)},
      {"$Argument_must_be_side-effect_free", at(effect.e)},
      {"$Prefix_urgent_only_allowed_for_locations_and_channels", at(urgentInt)},
  });
}

TEST_F(TemplateChecks, FreeProcessParameters) {
  auto process = [&](const std::string& name, const type_t& type, bool restricted) {
    frame_t params = frame_t::createFrame();
    const symbol_t parameter = params.addSymbol("id", type);
    template_t* t = addTemplate(name, params);
    // The set must hold the very symbol of the parameter frame, because visitProcess looks each
    // free parameter up in it.
    if (restricted) t->restricted.insert(parameter);
    system.addProcess(*t);
  };
  // A const int has no range; a plain int has only the builders' default one. A range written
  // out, even as wide as that default, is bounded.
  const type_t unbounded = wrap(CONSTANT, node(INT));
  process("Unbounded", unbounded, false);
  const type_t plain = plainInt();
  process("Plain", plain, false);
  process("Bounded", rangeOver(node(INT), 0, 3), false);
  // With B the default bound, 0 to 2B holds 2B + 1 values. It is accepted because the test
  // compares against the default range and sets no limit on the number of processes.
  process("Wide", intRange(0, 2 * kDefaultIntBound), false);
  process("Scalar", scalarSet("S"), false);
  // The range 0 to 3 is bounded, so the reference prefix alone causes the refusal.
  const type_t reference = wrap(REF, rangeOver(node(INT), 0, 3));
  process("Reference", reference, false);
  const type_t sized = rangeOver(node(INT), 0, 3);
  // The type passes the first test, which leaves the restricted mark as the single cause of an
  // error here.
  process("Sized", sized, true);
  // A process without free parameters is not examined.
  system.addProcess(*addTemplate("Single"));
  walk();

  expectErrors({
      {"$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar", at(unbounded)},
      {"$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar", at(plain)},
      {"$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar", at(reference)},
      {"$Free_process_parameters_must_not_be_used_directly_or_indirectly_in_an_array_"
       "declaration_or_select_expression",
       at(sized)},
  });
}

}  // namespace
}  // namespace typing_test
