// Assignments, increments, the comma, array access, calls and the dynamic-template forms.
#include <gtest/gtest.h>

#include "language/typechecker/type_predicates.h"
#include "language/typechecker/typing_test_support.h"

namespace typing_test {
namespace {

// Fixture for expressions that write or call: it adds four functions to the base fixture's globals
// and two helpers that run one check and then drop the recorded errors. Error paths in the cases
// count children from the checked root, so {} is the root itself, {0} its first child and {0, 1}
// the second child of that first child.
class UpdateTyping : public TypingTest {
 protected:
  // f takes one int by value and one by reference, so a case can break either kind of parameter. g
  // and h have the same signature and differ only in the writes recorded for g, which is what the
  // comma cases rely on.
  UpdateTyping() {
    declareFunction("f", plainInt(), {plainInt(), prefixed(REF, plainInt())}, {"v", "w"});
    declareFunction("k", plainInt(), {}, {});
    function_t* g = declareFunction("g", prim(VOID_TYPE), {}, {});
    g->changes.insert(var("i").e.getSymbol());
    g->changesAny = true;  // as the checker records a function that writes
    declareFunction("h", prim(VOID_TYPE), {}, {});
  }

  // The new function comes back through the last argument of addFunction; the constructor needs
  // that pointer to mark g as writing.
  function_t* declareFunction(const std::string& name, const type_t& ret,
                              const std::vector<type_t>& parameters,
                              const std::vector<std::string>& names) {
    function_t* function = nullptr;
    system.addFunction(&system.getGlobals(), type_t::createFunction(ret, parameters, names), name,
                       function);
    return function;
  }

  // A call node, typed with the callee's return type as its builder would.
  X call(const std::string& name, const std::vector<X>& arguments) {
    X callee = var(name);
    // The callee is child 0, so argument n, counted from 1, sits at child n: an error on the
    // second argument of f has the path {2}.
    std::vector<X> children{callee};
    children.insert(children.end(), arguments.begin(), arguments.end());
    return nary(FUNCALL, children, callee.e.getType()[0]);
  }

  // Typed and well typed, with exactly these errors (those that do not make the node ill typed).
  void expectTyped(const X& e, kind_t kind, const std::vector<ExpectedRecord>& errors = {}) {
    // The check must return true even when errors are expected. Errors are cleared after the
    // comparison so that the next call starts from an empty list; warnings are kept, and a case
    // that provokes some must read and clear them itself.
    EXPECT_TRUE(check(e));
    EXPECT_TRUE(e.e.getType().is(kind)) << e.e.getType().toString();
    expectErrors(e, errors);
    system.clearErrors();
  }

  // The counterpart of expectTyped for a check that returns false. An empty list is a real
  // expectation too: refused, yet nothing reported.
  void expectRefused(const X& e, const std::vector<ExpectedRecord>& errors) {
    EXPECT_FALSE(check(e));
    expectErrors(e, errors);
    system.clearErrors();
  }
};

// Covers plain and compound assignments that pass without any error. The loop does not clear
// errors, so one reported by an early case would show up in the later cases as well; read the
// first failing trace.
TEST_F(UpdateTyping, AssignmentsTakeTheTypeOfTheirTarget) {
  X x = var("x"), i = var("i"), d = var("d");
  struct Case {
    const char* text;
    X expr;
  };
  const Case cases[] = {
      {"x = 5", set(x, 5)},
      {"x = i + 1", set(x, i + 1)},
      {"d = x", set(d, var("x"))},
      {"i = true", set(i, boolean(true))},
      {"i -= 1", op(ASSMINUS, i, 1)},
      {"i <<= 2", op(ASSLSHIFT, i, 2)},
      {"b &= true", op(ASSAND, var("b"), boolean(true))},
      {"c += 1", op(ASSPLUS, var("c"), 1)},
      {"a[1] = 2", set(op(ARRAY, var("a"), 1), 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(check(c.expr));
    EXPECT_EQ(errorMessages(), std::vector<std::string>());
    // Only plain variables are compared with their target's type; for a[1] = 2 child 0 is an ARRAY
    // node, so that case checks acceptance alone.
    if (c.expr.e[0].getKind() == IDENTIFIER) {
      EXPECT_TRUE(c.expr.e.getType() == c.expr.e[0].getType());
    }
  }
  // An assignment to a bounded integer keeps the bound.
  X bounded = set(var("i"), 3);
  // Asserted, not just expected: the type of a refused node would say nothing about the bound.
  ASSERT_TRUE(check(bounded));
  EXPECT_TRUE(bounded.e.getType().is(RANGE));
}

// Type errors are placed at the assignment itself, target errors at child 0. N = d is wrong in
// both ways and expects only the type error, which fixes the order of the two tests; N -= 1 has
// fitting types and so gets as far as the target error.
TEST_F(UpdateTyping, AssignmentErrorsTypeBeforeTarget) {
  X i = var("i"), N = var("N");
  struct Case {
    const char* text;
    X expr;
    std::vector<ExpectedRecord> errors;
  };
  const Case cases[] = {
      {"i = d", set(i, var("d")), {{{}, "$Incompatible_types"}}},
      {"N = 1", set(N, 1), {{{0}, "$Left_hand_side_value_expected"}}},
      {"5 = 1", set(5, 1), {{{0}, "$Left_hand_side_value_expected"}}},
      {"i++ = 1", set(op(POST_INCREMENT, var("i")), 1), {{{0}, "$Left_hand_side_value_expected"}}},
      {"ca[0] = 1", set(op(ARRAY, var("ca"), 0), 1), {{{0}, "$Left_hand_side_value_expected"}}},
      {"N = d (wrong both ways)", set(var("N"), var("d")), {{{}, "$Incompatible_types"}}},
      {"c -= 1",
       op(ASSMINUS, var("c"), 1),
       {{{}, "$Non-integer_types_must_use_regular_assignment_operator"}}},
      {"x -= 1",
       op(ASSMINUS, var("x"), 1),
       {{{}, "$Non-integer_types_must_use_regular_assignment_operator"}}},
      {"d *= 2",
       op(ASSMULT, var("d"), 2),
       {{{}, "$Non-integer_types_must_use_regular_assignment_operator"}}},
      {"N -= 1", op(ASSMINUS, var("N"), 1), {{{0}, "$Left_hand_side_value_expected"}}},
      {"b++", op(POST_INCREMENT, var("b")), {{{}, "$Integer_expected"}}},
      {"c++", op(PRE_INCREMENT, var("c")), {{{}, "$Integer_expected"}}},
      {"N++", op(POST_INCREMENT, var("N")), {{{0}, "$Left_hand_side_value_expected"}}},
      {"5--", op(POST_DECREMENT, 5), {{{0}, "$Left_hand_side_value_expected"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    expectRefused(c.expr, c.errors);
  }
}

// Unlike -= and *=, a faulty += is reported but still returns true and has the kind of its target:
// b += 1 stays BOOL and x += 1 stays CLOCK. Even N += 1, with its target error, remains well
// typed, whereas N -= 1 is refused.
TEST_F(UpdateTyping, PlusAssignReportsButStaysTyped) {
  expectTyped(op(ASSPLUS, var("b"), 1), BOOL,
              {{{}, "$Increment_operator_can_only_be_used_for_integers_and_cost_variables"}});
  expectTyped(op(ASSPLUS, var("x"), 1), CLOCK,
              {{{}, "$Increment_operator_can_only_be_used_for_integers_and_cost_variables"}});
  expectTyped(op(ASSPLUS, var("i"), var("d")), INT,
              {{{}, "$Increment_operator_can_only_be_used_for_integers_and_cost_variables"}});
  expectTyped(op(ASSPLUS, var("N"), 1), INT, {{{0}, "$Left_hand_side_value_expected"}});
  // Cost accepts += without an error, while c -= 1 is refused in the table above.
  expectTyped(op(ASSPLUS, var("c"), 1), COST);
  expectTyped(op(PRE_INCREMENT, var("i")), INT);
  expectTyped(op(POST_DECREMENT, op(ARRAY, var("a"), 0)), INT);
}

// Warnings survive expectTyped, so each part reads them after the check and clears them before the
// next part; a forgotten clear would fail the following comparison.
TEST_F(UpdateTyping, CommaWarnsAboutElementsWithoutEffect) {
  X both = comma(set(var("i"), 1), set(var("j"), 2));
  expectTyped(both, INT);
  EXPECT_EQ(warningMessages(), std::vector<std::string>());

  // A void call is no reason for a warning by itself: g has recorded changes and passes silently.
  X voidFirst = comma(call("g", {}), set(var("i"), 1));
  expectTyped(voidFirst, INT);
  EXPECT_EQ(warningMessages(), std::vector<std::string>());

  X constantFirst = comma(5, set(var("i"), 1));
  expectTyped(constantFirst, INT);
  expectWarnings(constantFirst, {{{0}, "$Expression_does_not_have_any_effect"}});
  system.clearWarnings();

  // Same form as the call of g, but h has no recorded changes, so the call at child 0 is reported
  // as idle.
  X idleCall = comma(call("h", {}), set(var("i"), 1));
  expectTyped(idleCall, INT);
  expectWarnings(idleCall, {{{0}, "$Expression_does_not_have_any_effect"}});
  system.clearWarnings();

  // A comma on the left whose own last element does nothing: the warning names that element.
  X nested = comma(comma(set(var("i"), 1), var("j")), set(var("i"), 2));
  expectTyped(nested, INT);
  expectWarnings(nested, {{{0, 1}, "$Expression_does_not_have_any_effect"}});
  system.clearWarnings();

  // A channel is refused on either side of the comma, and the error names that side: {0} for the
  // left, {1} for the right.
  expectRefused(comma(var("ch"), set(var("i"), 1)),
                {{{0}, "$Incompatible_type_for_comma_expression"}});
  expectRefused(comma(set(var("i"), 1), var("ch")),
                {{{1}, "$Incompatible_type_for_comma_expression"}});
  // The refused elements gave errors only; no warning about a missing effect is added on top.
  EXPECT_EQ(warningMessages(), std::vector<std::string>());
}

// Separates three outcomes for an index: accepted, reported while the access stays well typed, and
// refused.
TEST_F(UpdateTyping, ArrayAccessChecksTheIndexAgainstTheSize) {
  X elementOfInts = op(ARRAY, var("a"), 1);
  expectTyped(elementOfInts, INT);
  // The element keeps its declared range; is(INT) and is(RANGE) both hold for it.
  EXPECT_TRUE(elementOfInts.e.getType().is(RANGE));
  expectTyped(op(ARRAY, var("a"), var("b")), INT);
  expectTyped(op(ARRAY, var("sa"), var("s")), INT);
  expectTyped(op(ARRAY, var("sa"), var("s2")), INT);

  X constantElement = op(ARRAY, var("ca"), 0);
  expectTyped(constantElement, INT);
  // The element of a constant array is itself constant, in line with the refusal of ca[0] = 1 as
  // an assignment.
  EXPECT_TRUE(constantElement.e.getType().isConstant());

  // An index of the wrong kind is reported, and the access is still typed and well typed.
  expectTyped(op(ARRAY, var("a"), var("s")), INT, {{{1}, "$Incompatible_type"}});
  expectTyped(op(ARRAY, var("sa"), 1), INT, {{{1}, "$Incompatible_type"}});
  expectTyped(op(ARRAY, var("a"), var("x")), INT, {{{1}, "$Incompatible_type"}});
  // An index of another scalar set is refused.
  expectRefused(op(ARRAY, var("sa"), var("t")), {{{1}, "$Incompatible_type"}});
  expectRefused(op(ARRAY, var("i"), 0), {{{0}, "$Array_expected"}});
  // The path {0, 0} leads from the sum to the access and on to i. The sum is refused along with
  // its operand but adds no error of its own.
  expectRefused(op(ARRAY, var("i"), 0) + 1, {{{0, 0}, "$Array_expected"}});
}

TEST_F(UpdateTyping, CallsCheckEveryArgumentAndKeepTheReturnType) {
  X good = call("f", {1, var("i")});
  expectTyped(good, INT);
  // Entry 0 of a function type is its return type; the check must leave the call with exactly that
  // type.
  EXPECT_TRUE(good.e.getType() == var("f").e.getType()[0]);
  expectTyped(call("k", {}), INT);

  // Checking goes on after the first bad argument: d does not fit the int parameter, and the
  // literal 5 cannot be bound to the reference, so both are reported in one pass.
  expectRefused(call("f", {var("d"), 5}),
                {{{1}, "$Incompatible_argument"}, {{2}, "$Incompatible_argument"}});
  expectRefused(call("f", {1, 5}) + 1, {{{0, 2}, "$Incompatible_argument"}});
  // A wrong argument count was the builder's to report; only the existing pairs are checked.
  expectTyped(call("f", {1}), INT);
  // The third argument has no parameter to be paired with, so even a channel there passes without
  // an error.
  expectTyped(call("f", {1, var("i"), var("ch")}), INT);
}

// Adds one template of each sort the checks tell apart: dynamic and defined, dynamic but only
// declared, and ordinary.
class DynamicTyping : public UpdateTyping {
 protected:
  DynamicTyping() {
    frame_t twoParameters = frame_t::createFrame();
    twoParameters.addSymbol("p", plainInt());
    twoParameters.addSymbol("q", prefixed(REF, plainInt()));
    withParameters = system.addDynamicTemplate("D", twoParameters);
    // Set by hand, since adding a dynamic template only declares it; without this the D cases
    // would report a missing definition, as E does.
    withParameters->isDefined = true;
    declaredOnly = system.addDynamicTemplate("E", frame_t::createFrame());
    ordinary = system.addTemplate("O", frame_t::createFrame());
  }

  X name(const template_t* templ) {
    return expression_t::createIdentifier(templ->uid, nextPosition());
  }
  // The template name is child 0, so argument n is at child n as in a call. The node is typed
  // before the check with the template's own type.
  X spawn(const template_t* templ, const std::vector<X>& arguments) {
    std::vector<X> children{name(templ)};
    children.insert(children.end(), arguments.begin(), arguments.end());
    return nary(SPAWN, children, templ->uid.getType());
  }

  // INT is set here, before the checker runs, so the INT expected by the cases is already on the
  // node.
  X numOf(const template_t* templ) {
    X counted = op(NUMOF, name(templ));
    counted.e.setType(prim(INT));
    return counted;
  }

  template_t* withParameters;
  // Stays undefined until the spawn test sets its flag.
  template_t* declaredOnly;
  template_t* ordinary;
};

// The check returns false in every case, even for the correct D(1, i), so only the error list
// tells a good spawn from a bad one. A wrong count comes first and does not stop the later tests:
// D(d, 5, 2) also reports argument 1, but not the equally unfit 5 after it. For a template that is
// not dynamic nothing further is reported.
TEST_F(DynamicTyping, SpawnIsNeverWellTypedAndReportsOnlyRealFaults) {
  const std::string notDynamic = "It appears your trying to spawning a non-dynamic template";
  const std::string wrongCount = "Wrong number of arguments";
  struct Case {
    const char* text;
    X expr;
    std::vector<ExpectedRecord> errors;
  };
  const Case cases[] = {
      {"spawn D(1, i)", spawn(withParameters, {1, var("i")}), {}},
      {"spawn O()", spawn(ordinary, {}), {{{}, notDynamic}}},
      {"spawn i()", nary(SPAWN, {var("i")}), {{{}, notDynamic}}},
      {"spawn D(1, i, 2)", spawn(withParameters, {1, var("i"), 2}), {{{}, wrongCount}}},
      {"spawn D(d, 5, 2)",
       spawn(withParameters, {var("d"), 5, 2}),
       {{{}, wrongCount}, {{1}, "$Incompatible_argument"}}},
      {"spawn D()", spawn(withParameters, {}), {{{}, wrongCount}}},
      {"spawn E()", spawn(declaredOnly, {}), {{{}, "Template is only declared - not defined"}}},
      {"spawn E(1)",
       spawn(declaredOnly, {1}),
       {{{}, wrongCount}, {{}, "Template is only declared - not defined"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Taken before the check, to show that checking does not replace the type the builder gave.
    const type_t built = c.expr.e.getType();
    expectRefused(c.expr, c.errors);
    EXPECT_TRUE(c.expr.e.getType() == built);
  }
  // The flag is read at check time: once it is set, the same spawn of E loses its error, though it
  // still returns false.
  declaredOnly->isDefined = true;
  expectRefused(spawn(declaredOnly, {}), {});
}

// The checker learns the enclosing template from the visitTemplateBefore and visitTemplateAfter
// calls, so they must come in pairs around the checks. Every step uses a new exit node, so no
// result can stem from an earlier check.
TEST_F(DynamicTyping, ExitOnlyInsideADynamicTemplate) {
  const std::string refused = "Exit can only be used in templates declared as dynamic";
  X outside = expression_t::createExit(nextPosition());
  expectRefused(outside, {{{}, refused}});

  checker().visitTemplateBefore(*ordinary);
  X inOrdinary = expression_t::createExit(nextPosition());
  expectRefused(inOrdinary, {{{}, refused}});
  checker().visitTemplateAfter(*ordinary);

  checker().visitTemplateBefore(*withParameters);
  X inDynamic = expression_t::createExit(nextPosition());
  expectTyped(inDynamic, VOID_TYPE);
  checker().visitTemplateAfter(*withParameters);

  // Shows that visitTemplateAfter really ends the dynamic template: the form accepted just before
  // is refused again.
  expectRefused(expression_t::createExit(nextPosition()), {{{}, refused}});
}

TEST_F(DynamicTyping, NumOfNamesADynamicTemplate) {
  expectTyped(numOf(withParameters), INT);
  // Counting needs only the declaration: E is accepted here although spawning it is an error.
  expectTyped(numOf(declaredOnly) + 1, INT);
  expectRefused(numOf(ordinary), {{{}, "Not a dynamic template"}});
  // In the sum the count is child 0, so the error moves from {} to {0} and still names the count,
  // not the sum.
  expectRefused(numOf(ordinary) + 1, {{{0}, "Not a dynamic template"}});
}

}  // namespace
}  // namespace typing_test
