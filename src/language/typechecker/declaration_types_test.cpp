// The declared-type checks, compile-time computability and what the checker does when it is built.
#include <gtest/gtest.h>

#include <set>

#include "language/typechecker/typing_test_support.h"

namespace typing_test {
namespace {

// One record a check must leave. Lists of these are matched by index, so they also fix the order
// of reporting.
struct Expected {
  std::string message;
  position_t at;
};

// Builds types by hand and runs the declared-type check on them. The node helpers draw a new
// position at each call, so a test can tell an error put on a wrapper from one put on the type
// inside it.
class DeclarationTypes : public TypingTest {
 protected:
  // Type nodes with positions of their own, so each error names one node.
  static type_t node(kind_t kind) { return type_t::createPrimitive(kind, nextPosition()); }
  // Takes the kind first, unlike createPrefix, so nested calls read like the declaration:
  // wrap(URGENT, wrap(BROADCAST, node(CHANNEL))) is an urgent broadcast chan.
  static type_t wrap(kind_t kind, const type_t& child) {
    return type_t::createPrefix(child, kind, nextPosition());
  }
  static type_t range(const type_t& base, const X& lower, const X& upper) {
    return type_t::createRange(base, lower.e, upper.e, nextPosition());
  }
  static type_t array(const type_t& element, const type_t& size) {
    return type_t::createArray(element, size, nextPosition());
  }
  static type_t record(const std::vector<type_t>& fields) {
    std::vector<std::string> names;
    for (size_t k = 0; k < fields.size(); ++k) names.push_back("f" + std::to_string(k));
    return type_t::createRecord(fields, names, nextPosition());
  }

  // Adds a function without a body and sets its dependencies by hand, so the test alone decides
  // which symbols a call of it reads.
  function_t* declareFunction(const std::string& name, const std::set<symbol_t>& depends) {
    function_t* function = nullptr;
    system.addFunction(&system.getGlobals(), type_t::createFunction(plainInt(), {}, {}), name,
                       function);
    function->depends = depends;
    return function;
  }

  X call(const std::string& name) { return nary(FUNCALL, {var(name)}, plainInt()); }

  // Checks one type and compares the whole error list. The count is asserted first, which keeps
  // the indexing in range. The final clearing lets a test call this repeatedly on one system; a
  // count mismatch returns before it, so later calls then see the leftover records too.
  void expectReports(const type_t& type, const std::vector<Expected>& expected) {
    checker().checkDeclarationType(type);
    const auto& errors = system.getErrors();
    ASSERT_EQ(errors.size(), expected.size()) << ::testing::PrintToString(errorMessages());
    for (size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(errors[k].message, expected[k].message);
      EXPECT_EQ(errors[k].position, expected[k].at) << errors[k].message;
    }
    system.clearErrors();
  }
};

// An empty expectation means the check must stay silent. The clock and chan rows reach the default
// branch of checkType and pass only because no const, meta or struct surrounds them.
TEST_F(DeclarationTypes, AcceptedDeclarations) {
  const std::vector<std::pair<const char*, type_t>> accepted = {
      {"int[0,5]", intRange(0, 5)},
      {"const int", wrap(CONSTANT, node(INT))},
      {"meta double", wrap(META, node(DOUBLE))},
      {"const scalar set", wrap(CONSTANT, scalarSet("S"))},
      {"urgent chan", wrap(URGENT, node(CHANNEL))},
      {"urgent broadcast chan", wrap(URGENT, wrap(BROADCAST, node(CHANNEL)))},
      {"committed location", wrap(COMMITTED, node(LOCATION))},
      {"const struct of ints", wrap(CONSTANT, record({node(INT), node(BOOL)}))},
      {"int[0,N]", type_t::createRange(prim(INT), expression_t::createConstant(0), var("N").e)},
      {"int a[N]", array(node(INT), range(node(INT), 0, var("N") - 1))},
      {"int a[S]", array(node(INT), scalarSet("S"))},
      {"clock", node(CLOCK)},
      {"chan", node(CHANNEL)},
  };
  const type_t referable[] = {
      node(INT),    node(BOOL),     node(CLOCK),         node(CHANNEL),
      node(DOUBLE), scalarSet("S"), record({node(INT)}), array(node(INT), intRange(0, 2))};
  for (const auto& [text, type] : accepted) {
    SCOPED_TRACE(text);
    expectReports(type, {});
  }
  for (const type_t& type : referable) {
    SCOPED_TRACE(type.toString());
    expectReports(wrap(REF, type), {});
  }
}

// Prefix and reference errors name the wrapper, while const, meta and struct errors name the type
// inside, because checkType reports at the node it has descended to.
TEST_F(DeclarationTypes, MisplacedPrefixesReferencesAndFields) {
  const type_t urgentInt = wrap(URGENT, node(INT));
  expectReports(urgentInt, {{"$Prefix_urgent_only_allowed_for_locations_and_channels",
                             urgentInt.getPosition()}});
  const type_t committedChan = wrap(COMMITTED, node(CHANNEL));
  expectReports(committedChan,
                {{"$Prefix_committed_only_allowed_for_locations", committedChan.getPosition()}});
  const type_t broadcastInt = wrap(BROADCAST, node(INT));
  expectReports(broadcastInt,
                {{"$Prefix_broadcast_only_allowed_for_channels", broadcastInt.getPosition()}});
  // Only one record is expected: after the error on the reference, the child is still checked, but
  // outside const and meta neither kind adds anything.
  for (kind_t kind : {LOCATION, COST}) {
    const type_t reference = wrap(REF, node(kind));
    expectReports(reference, {{"$Reference_to_this_type_not_allowed", reference.getPosition()}});
  }
  const type_t clock = node(CLOCK);
  expectReports(wrap(CONSTANT, clock),
                {{"$This_type_cannot_be_declared_const_or_meta", clock.getPosition()}});
  const type_t chan = node(CHANNEL);
  expectReports(wrap(META, chan),
                {{"$This_type_cannot_be_declared_const_or_meta", chan.getPosition()}});

  // The struct is not declared const, yet the message speaks of const or meta: checkType passes
  // that flag as true for the fields of any record, which is what refuses a clock there.
  const type_t clockField = node(CLOCK);
  expectReports(record({node(INT), clockField}),
                {{"$This_type_cannot_be_declared_const_or_meta", clockField.getPosition()}});
  const type_t doubleField = node(DOUBLE);
  expectReports(record({doubleField}),
                {{"$This_type_cannot_be_declared_inside_a_struct", doubleField.getPosition()}});
  // The struct flag must survive the descent from the array through both records to the double,
  // and the error must appear once, at the innermost node.
  const type_t nestedDouble = node(DOUBLE);
  expectReports(array(record({record({nestedDouble})}), intRange(0, 2)),
                {{"$This_type_cannot_be_declared_inside_a_struct", nestedDouble.getPosition()}});
}

TEST_F(DeclarationTypes, ArraySizesAndRangeBounds) {
  // The element type of an array with a bad size is still checked.
  const type_t constClock = node(CLOCK);
  // A size that is not a range is reported on the array node and not looked at further, so the
  // bool adds no record of its own.
  const type_t badSize = array(wrap(CONSTANT, constClock), node(BOOL));
  expectReports(badSize,
                {{"$Invalid_array_size", badSize.getPosition()},
                 {"$This_type_cannot_be_declared_const_or_meta", constClock.getPosition()}});

  const type_t overBool = range(node(BOOL), 0, 1);
  expectReports(overBool, {{"$Range_over_this_type_not_allowed", overBool.getPosition()}});

  X booleanBound = boolean(true);
  expectReports(range(node(INT), booleanBound, 5),
                {{"$Integer_expected", booleanBound.e.getPosition()}});

  X variableBound = var("i");
  expectReports(range(node(INT), 0, variableBound),
                {{"$Must_be_computable_at_compile_time", variableBound.e.getPosition()}});

  // The integer test and the computability test are independent, so one bound can fail both and
  // leave two records at the same position, in this order.
  X randomBound = op(RANDOM, 5);
  expectReports(range(node(INT), 0, randomBound),
                {{"$Integer_expected", randomBound.e.getPosition()},
                 {"$Must_be_computable_at_compile_time", randomBound.e.getPosition()}});

  // A bound that fails its own typing reports only that.
  X illTyped = var("x") + var("ch");
  expectReports(range(node(INT), 0, illTyped), {{"$Type_error", illTyped.e.getPosition()}});

  // Array sizes are ranges and get the same bound checks.
  X sizeBound = var("j");
  expectReports(array(node(INT), range(node(INT), 0, sizeBound)),
                {{"$Must_be_computable_at_compile_time", sizeBound.e.getPosition()}});
}

// Being const is not enough to be computable: a const parameter passed by reference is refused
// while one passed by value is accepted. What counts is whether the symbol is in the checker's set
// of computable values.
TEST_F(DeclarationTypes, CompileTimeComputability) {
  declareFunction("readsConstant", {var("N").e.getSymbol()});
  declareFunction("readsVariable", {var("i").e.getSymbol()});
  frame_t parameters = frame_t::createFrame();
  const symbol_t id = parameters.addSymbol("id", prefixed(CONSTANT, plainInt()));
  const symbol_t byRef = parameters.addSymbol("r", prefixed(REF, prefixed(CONSTANT, plainInt())));
  const symbol_t byValue = parameters.addSymbol("v", plainInt());
  template_t* worker = system.addTemplate("Worker", parameters);
  const symbol_t local = system
                             .addVariable(worker, prefixed(CONSTANT, plainInt()), "LOCAL",
                                          expression_t::createConstant(2))
                             ->uid;
  const symbol_t localVariable =
      system.addVariable(worker, plainInt(), "counter", expression_t())->uid;

  struct Case {
    const char* text;
    X expr;
    bool computable;
  };
  // For the two calls, the function's own symbol is passed over and the answer comes from what the
  // function depends on: N is a constant, i is a variable. The random draw fails through the empty
  // symbol, although its argument 5 is constant.
  const Case cases[] = {
      {"5", X(5), true},
      {"N + 1", var("N") + 1, true},
      {"i", var("i"), false},
      {"random(5)", op(RANDOM, 5), false},
      {"readsConstant()", call("readsConstant"), true},
      {"readsVariable()", call("readsVariable"), false},
      {"const template parameter", expression_t::createIdentifier(id), true},
      {"const reference parameter", expression_t::createIdentifier(byRef), false},
      {"value parameter", expression_t::createIdentifier(byValue), false},
      {"constant declared in a template", expression_t::createIdentifier(local), true},
      {"variable declared in a template", expression_t::createIdentifier(localVariable), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(checker().isCompileTimeComputable(c.expr), c.computable);
  }
}

TEST_F(DeclarationTypes, ConstructionTypesTheSystemWideUpdates) {
  X before = var("x") + var("ch");
  X after = set(var("i"), 1);
  system.setBeforeUpdate(before);
  system.setAfterUpdate(after);
  // Called for its effect alone: building the checker types both updates, so they must be set on
  // the system before this line.
  checker();
  expectErrors(before, {{{}, "$Type_error"}});
  EXPECT_TRUE(after.e.getType().is(INT));
}

}  // namespace
}  // namespace typing_test
