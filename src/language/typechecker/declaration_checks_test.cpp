// Variables and their initialisers, input/output declarations, progress measures, gantt charts,
// channel priorities and scenario-chart labels.
#include <gtest/gtest.h>

#include "base/debug_stream_test_support.h"
#include "language/typechecker/model_test_support.h"

namespace typing_test {
namespace {

// Adds chs, an array of channels indexed 0 to 2, to the names ModelTest provides. Each test builds
// a model in memory, calls walk() once to run the checker, and compares the recorded errors with
// the positions of expressions it kept in named variables for that purpose.
class DeclarationChecks : public ModelTest {
 protected:
  DeclarationChecks() { declare("chs", type_t::createArray(prim(CHANNEL), intRange(0, 2))); }

  symbol_t global(const std::string& name, const type_t& type, const X& init) {
    return declareIn(&system.getGlobals(), name, type, init);
  }

  // The symbol must belong to a variable, because the cast of its data pointer is unchecked. Call
  // this after walk() to see what the checker stored.
  static expression_t initialiserOf(const symbol_t& symbol) {
    return static_cast<const variable_t*>(symbol.getData())->init;
  }

  X element(const std::string& array, const X& index) { return op(ARRAY, var(array), index); }
};

TEST_F(DeclarationChecks, GlobalInitialisersMustBeKnownAtCompileTime) {
  // int setter() { i = 3; return 1; }: it reads what it assigns, so a call is not computable.
  function_t* setter = addFunction("setter", plainInt());
  body(setter).push(std::make_unique<ExprStatement>(set(var("i"), 3).e));
  body(setter).push(std::make_unique<ReturnStatement>(X(1).e));
  function_t* constant = addFunction("constant", plainInt());
  // The body reads only N, so a call to this function is computable and v4 draws no error.
  body(constant).push(std::make_unique<ReturnStatement>((var("N") * 2).e));

  X readsVariable = var("i") + 1;
  global("v1", plainInt(), readsVariable);
  global("v2", plainInt(), var("N") + 1);
  X callsSetter = call(setter->uid);
  global("v3", plainInt(), callsSetter);
  global("v4", plainInt(), call(constant->uid));
  // A double constant is computable, so it passes that test and fails only when it is matched with
  // the int type; hence it writes no debug line.
  X real = dbl(1.5);
  global("v5", plainInt(), real);
  // The argument is constant but the result is drawn at run time, so this counts as not
  // computable.
  X random = op(RANDOM, 5);
  global("v6", prim(DOUBLE), random);
  // Adding a clock and a channel fails typing, and visitVariable stops there: one error and no
  // debug line.
  X illTyped = var("x") + var("ch");
  global("v7", plainInt(), illTyped);
  const type_t pair = recordOf({plainInt(), prim(BOOL)}, {"n", "flag"});
  X positional = list({{"", 1}, {"", boolean(true)}});
  const symbol_t rec = global("v8", pair, positional);
  const type_t clockField = node(CLOCK);
  global("v9", recordOf({plainInt(), clockField}, {"n", "c"}), X(expression_t()));
  const type_t doubleField = node(DOUBLE);
  global("v10", recordOf({doubleField}, {"d"}), X(expression_t()));

  std::string diagnostics;
  {
    const base::DebugCapture dumps;
    walk();
    diagnostics = dumps.text();
  }

  expectErrors({
      {"$Must_be_computable_at_compile_time", at(readsVariable.e)},
      {"$Must_be_computable_at_compile_time", at(callsSetter.e)},
      {"$Invalid_initialiser", at(real.e)},
      {"$Must_be_computable_at_compile_time", at(random.e)},
      {"$Type_error", at(illTyped.e)},
      {"$This_type_cannot_be_declared_const_or_meta", at(clockField)},
      {"$This_type_cannot_be_declared_inside_a_struct", at(doubleField)},
  });
  // One line per initialiser that is not computable.
  EXPECT_EQ(diagnostics, readsVariable.e.toString() + "\n" + callsSetter.e.toString() + "\n" +
                             random.e.toString() + "\n");
  // visitVariable writes the checked initialiser back into the variable, so the positional list
  // now carries the record type.
  const expression_t stored = initialiserOf(rec);
  EXPECT_EQ(stored.getKind(), LIST);
  EXPECT_TRUE(stored.getType() == pair);
}

TEST_F(DeclarationChecks, ConstantValueParametersOfTemplatesAreKnownAtCompileTime) {
  frame_t params = frame_t::createFrame();
  const symbol_t k = params.addSymbol("K", wrap(CONSTANT, plainInt()));
  // R differs from K only in the REF prefix, which is enough to keep it out of the compile-time
  // set.
  const symbol_t r = params.addSymbol("R", wrap(REF, wrap(CONSTANT, plainInt())));
  template_t* worker = addTemplate("Worker", params);
  declareIn(worker, "byValue", arrayOf(plainInt(), rangeOver(node(INT), 0, id(k) - 1)));
  X byReference = id(r) - 1;
  declareIn(worker, "byReference", arrayOf(plainInt(), rangeOver(node(INT), 0, byReference)));
  declareIn(worker, "copy", plainInt(), id(k) * 2);
  walk();
  expectErrors({{"$Must_be_computable_at_compile_time", at(byReference.e)}});
}

TEST_F(DeclarationChecks, InputOutputDeclarations) {
  iodecl_t* first = system.addIODecl();
  X variableIndex = var("i"), notInteger = var("b");
  // i is an integer but not known at compile time, while b already fails the integer test. The
  // else branches in visitIODecl give one error for each, and N passes.
  first->param = {variableIndex.e, notInteger.e, var("N").e};
  X movingIndex = var("j");
  X notChannel = var("i");
  // chs[j] has the right type, but its index could pick a different channel at run time, so the
  // error falls on j rather than on the element.
  first->inputs = {var("ch").e, element("chs", movingIndex).e};
  first->outputs = {notChannel.e, element("chs", var("N")).e};

  // Without a mark: same checks on its channels, and the style mixes with the first declaration.
  iodecl_t* second = system.addIODecl();
  X cspNotChannel = var("b");
  // The first declaration set the IO style, so a csp list now turns it to mixed. That error has an
  // empty position because it concerns no single expression, and the channels are still checked
  // after it.
  second->csp = {var("ch").e, cspNotChannel.e};
  // Once mixed, every later declaration reports it again.
  iodecl_t* third = system.addIODecl();
  third->outputs = {var("ch").e};
  walk();

  expectErrors({
      {"$Must_be_computable_at_compile_time", at(variableIndex.e)},
      {"$Integer_expected", at(notInteger.e)},
      {"$Must_be_computable_at_compile_time", at(movingIndex.e)},
      {"$Channel_expected", at(notChannel.e)},
      {"$CSP_and_IO_synchronisations_cannot_be_mixed", position_t()},
      {"$Channel_expected", at(cspNotChannel.e)},
      {"$CSP_and_IO_synchronisations_cannot_be_mixed", position_t()},
  });
  EXPECT_EQ(system.syncStyle, SYNC_STYLE_MIXED);
}

TEST_F(DeclarationChecks, SynchronisationStyleOfDeclarationsFollowsTheEdges) {
  template_t* t = addTemplate("P");
  location_t* l = addLocation(t, "l");
  addEdge(t, l, l)->sync = sync(var("ch"), 1);
  system.addIODecl()->outputs = {var("ch").e};
  walk();
  expectErrors({});
  EXPECT_EQ(system.syncStyle, SYNC_STYLE_IO);
}

TEST_F(DeclarationChecks, CspEdgesAndACspDeclaration) {
  template_t* t = addTemplate("P");
  location_t* l = addLocation(t, "l");
  addEdge(t, l, l)->sync = sync(var("ch"), 2);
  // The declaration lists only inputs, so the clash comes from the CSP style that the edge gives
  // the system.
  system.addIODecl()->inputs = {var("ch").e};
  walk();
  expectErrors({{"$CSP_and_IO_synchronisations_cannot_be_mixed", position_t()}});
  EXPECT_EQ(system.syncStyle, SYNC_STYLE_MIXED);
}

TEST_F(DeclarationChecks, ProgressMeasuresAndGanttCharts) {
  // Comparing a clock gives a constraint, which is not integral and so cannot guard progress; the
  // same comparison is accepted as a gantt predicate below.
  X clockGuard = var("x") > 1, realMeasure = var("d");
  system.addProgressMeasure(&system.getGlobals(), clockGuard, realMeasure);
  system.addProgressMeasure(&system.getGlobals(), expression_t(), var("i"));
  system.addProgressMeasure(&system.getGlobals(), var("b"), var("i") + 1);
  X illTyped = var("x") + var("ch");
  system.addProgressMeasure(&system.getGlobals(), expression_t(), illTyped);

  gantt_t chart;
  chart.name = "chart";
  chart.parameters = frame_t::createFrame();
  // visitGanttChart checks the types of the chart's own parameters, so the bad prefix is reported
  // at this type though no mapping uses p.
  const type_t urgentInt = wrap(URGENT, node(INT));
  chart.parameters.addSymbol("p", urgentInt);
  X realPredicate = var("d"), realMapping = var("d");
  chart.mapping.push_back({frame_t::createFrame(), (var("x") > 1).e, var("i").e});
  chart.mapping.push_back({frame_t::createFrame(), realPredicate.e, realMapping.e});
  system.addGanttChart(&system.getGlobals(), chart);
  walk();

  expectErrors({
      {"$Progress_guard_must_evaluate_to_a_boolean", at(clockGuard.e)},
      {"$Progress_measure_must_evaluate_to_a_value", at(realMeasure.e)},
      // A measure whose typing failed is reported twice.
      {"$Type_error", at(illTyped.e)},
      {"$Progress_measure_must_evaluate_to_a_value", at(illTyped.e)},
      {"$Prefix_urgent_only_allowed_for_locations_and_channels", at(urgentInt)},
      {"$Boolean_expected", at(realPredicate.e)},
      {"$Integer_expected", at(realMapping.e)},
  });
}

TEST_F(DeclarationChecks, ChannelPriorities) {
  X moving = var("i");
  // beginChanPriority starts a list with its head and addChanPriority extends that list, so the
  // order of these calls matters.
  system.beginChanPriority(var("ch"));
  system.addChanPriority('<', expression_t());  // default
  system.addChanPriority('<', element("chs", moving));
  X notChannel = var("i");
  // A refused head does not stop the check: the tail entries are still visited, and chs[N] passes
  // because N is constant.
  system.beginChanPriority(notChannel);
  system.addChanPriority(',', element("chs", var("N")));
  // A whole array of channels is a channel once its array levels are stripped.
  system.addChanPriority(',', var("chs"));
  walk();
  expectErrors({
      {"$Must_be_computable_at_compile_time", at(moving.e)},
      {"$Channel_expected", at(notChannel.e)},
  });
}

TEST_F(DeclarationChecks, ScenarioLabels) {
  template_t* chart = system.addTemplate("Chart", frame_t::createFrame(), false, "existential");
  instanceLine_t* a = chart->addInstanceLine();
  instanceLine_t* b = chart->addInstanceLine();
  const symbol_t la = chart->frame.addSymbol("A", prim(INSTANCE_LINE), a);
  const symbol_t lb = chart->frame.addSymbol("B", prim(INSTANCE_LINE), b);

  X integer = var("i");
  // chs[j++] is a channel, but evaluating its index changes j, so the label is refused for its
  // side effect alone.
  X effect = sync(element("chs", op(POST_INCREMENT, var("j"))), 1);
  for (const X& label : {X(expression_t()), sync(integer, 1), sync(var("ch"), 1), effect}) {
    chart->addMessage(la, lb, 0, false)->label = label;
  }
  // An update label must be an assignment, so ch alone is refused while j = 1 passes. Empty labels
  // are accepted in all three loops.
  X channelUpdate = var("ch");
  for (const X& label : {X(expression_t()), channelUpdate, set(var("j"), 1)}) {
    chart->addUpdate(la, 0, false)->label = label;
  }
  // For conditions the assignment is the refused form. The clock comparison passes, and the double
  // is refused with its type spelled out in the message.
  X assignment = set(var("i"), 1), real = var("d");
  for (const X& label : {X(expression_t()), var("x") > 3, assignment, real}) {
    chart->addCondition({la, lb}, 0, false, true)->label = label;
  }
  // Messages take no part in the synchronisation style.
  system.addIODecl()->csp = {var("ch").e};
  walk();

  expectErrors({
      {"$Channel_expected", at(integer.e)},
      {"$Message_must_be_side-effect_free", at(effect.e)},
      {"$Invalid_assignment_expression", at(channelUpdate.e)},
      {"$Condition_must_be_side-effect_free", at(assignment.e)},
      {"$Expression_of_type " + real.e.getType().toString() + " $cannot_be_used_as_a_condition",
       at(real.e)},
  });
  expectWarnings({});
  EXPECT_EQ(system.syncStyle, SYNC_STYLE_CSP);
}

}  // namespace
}  // namespace typing_test
