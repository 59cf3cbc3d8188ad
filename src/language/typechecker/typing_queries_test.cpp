// Binders over a bound variable, query forms and the property check.
#include <gtest/gtest.h>

#include <functional>

#include "language/typechecker/typing_test_support.h"

namespace typing_test {
namespace {

// Builds query expressions on top of the fixture's global declarations, runs the checker on them
// and compares the records left in system. The three expect helpers clear the error list when they
// finish, so many cases can follow one another in a test without one case's records counting
// against the next.
class QueryTyping : public TypingTest {
 protected:
  // The base fixture is constructed first, so the global frame already holds its variables when
  // this child frame is made from it.
  QueryTyping() : scope(frame_t::createFrame(system.getGlobalFrame())) {}

  // A binder over a variable declared, as the builder does, in a scope of its own.
  X binder(kind_t kind, const std::string& name, const type_t& type,
           const std::function<X(const X&)>& body) {
    // The returned symbol goes straight into the identifiers, with no lookup by name. Several
    // binders in one test can therefore all add a k to this one frame, each body still referring
    // to its own.
    const symbol_t bound = scope.addSymbol(name, type);
    X variable = expression_t::createIdentifier(bound, nextPosition());
    // The body gets a second identifier for the same symbol, with its own position. The variable
    // becomes child 0 and the body child 1, which is why faults in a body are expected at path
    // {1}.
    return op(kind, variable, body(expression_t::createIdentifier(bound, nextPosition())));
  }

  // The type is read from the same expression that was just checked, so check has to run before
  // the kind is compared. An accepted form must also leave no error at all, not merely return
  // true.
  void expectTyped(const X& e, kind_t kind) {
    EXPECT_TRUE(check(e));
    EXPECT_EQ(e.e.getType().getKind(), kind);
    EXPECT_EQ(errorMessages(), std::vector<std::string>());
    system.clearErrors();
  }

  // The list must hold all the errors in the order they are reported, since expectErrors compares
  // count, message and position record by record.
  void expectRefused(const X& e, const std::vector<ExpectedRecord>& errors) {
    EXPECT_FALSE(check(e));
    expectErrors(e, errors);
    system.clearErrors();
  }

  // checkProperty returns nothing, so the records are the whole result and an empty list means the
  // property was accepted. It types the expression itself, so no call to check comes first.
  void expectProperty(const X& e, const std::vector<ExpectedRecord>& errors) {
    checker().checkProperty(e.e);
    expectErrors(e, errors);
    system.clearErrors();
  }

  // Holds the bound variables of all binders built in one test.
  frame_t scope;
};

// A binder's type depends on the class of its body as well as on its own kind, so the same
// comparison is tried under forall and under exists.
TEST_F(QueryTyping, BindersTakeTheirClassFromTheBody) {
  X x = var("x"), y = var("y");
  // The same bounds as the index type of the fixture's array a, so a[k] is indexed by a matching
  // range.
  const type_t range = intRange(0, 4);
  struct Case {
    const char* text;
    X expr;
    kind_t kind;
  };
  // A forall is a conjunction of its instances, here five for k from 0 to 4, so it keeps the
  // body's class: x < k stays an INVARIANT and x == k a GUARD. An exists is a disjunction, so over
  // x < k it is only a CONSTRAINT, while a body without clocks stays BOOL. A sum of booleans
  // counts them and is INT; a sum of clocks is DOUBLE.
  const Case cases[] = {
      {"forall (k : int[0,4]) a[k] > 0",
       binder(FORALL, "k", range, [&](const X& k) { return op(ARRAY, var("a"), k) > 0; }), BOOL},
      {"forall (k) x < k", binder(FORALL, "k", range, [&](const X& k) { return x < k; }),
       INVARIANT},
      {"forall (k) x == k", binder(FORALL, "k", range, [&](const X& k) { return x == k; }), GUARD},
      {"forall (k) x != k", binder(FORALL, "k", range, [&](const X& k) { return x != k; }),
       CONSTRAINT},
      {"forall (k) x' == k", binder(FORALL, "k", range, [&](const X& k) { return rate(x) == k; }),
       INVARIANT_WR},
      {"exists (k) x < k", binder(EXISTS, "k", range, [&](const X& k) { return x < k; }),
       CONSTRAINT},
      {"exists (k) k == i", binder(EXISTS, "k", range, [&](const X& k) { return k == var("i"); }),
       BOOL},
      {"sum (k) a[k]", binder(SUM, "k", range, [&](const X& k) { return op(ARRAY, var("a"), k); }),
       INT},
      {"sum (k) true", binder(SUM, "k", range, [&](const X&) { return boolean(true); }), INT},
      {"sum (k) d", binder(SUM, "k", range, [&](const X&) { return var("d"); }), DOUBLE},
      {"sum (k) x", binder(SUM, "k", range, [&](const X&) { return var("x"); }), DOUBLE},
      {"forall (q : S) sa[q] == 0",
       binder(FORALL, "q", scalarSet("S"),
              [&](const X& q) { return op(ARRAY, var("sa"), q) == 0; }),
       BOOL},
      {"forall (k) exists (m) x - y < k + m",
       binder(FORALL, "k", range,
              [&](const X& k) {
                // The inner lambda holds k by reference. That works because binder calls its body
                // while the expression is being built, when the outer identifier still exists.
                return binder(EXISTS, "m", intRange(0, 4),
                              [&](const X& m) { return x - y < k + m; });
              }),
       CONSTRAINT},
  };
  for (const Case& c : cases) {
    // Names the case in any failure reported from inside the helpers, whose own source lines are
    // the same for the whole table.
    SCOPED_TRACE(c.text);
    expectTyped(c.expr, c.kind);
  }
}

TEST_F(QueryTyping, BinderErrors) {
  const type_t range = intRange(0, 4);
  // The body is typed as FORMULA, which is no condition. A refused body gives two records: the
  // reason at the body, then $Type_error at the binder, whose path is empty.
  expectRefused(binder(FORALL, "k", range, [&](const X& k) { return op(EF, k == 1); }),
                {{{1}, "$Boolean_expected"}, {{}, "$Type_error"}});
  expectRefused(binder(EXISTS, "k", range, [&](const X&) { return var("d"); }),
                {{{1}, "$Boolean_expected"}, {{}, "$Type_error"}});
  expectRefused(binder(SUM, "k", range, [&](const X&) { return var("ch"); }),
                {{{1}, "$Number_expected"}, {{}, "$Type_error"}});
  // One body with two faults: the assignment has the value of a double, and it has a side effect.
  // Both are reported at the body before the binder itself is refused.
  expectRefused(binder(FORALL, "k", range, [&](const X&) { return set(var("d"), dbl(1.5)); }),
                {{{1}, "$Boolean_expected"},
                 {{1}, "$Expression_must_be_side-effect_free"},
                 {{}, "$Type_error"}});

  // A side effect alone is reported, but the binder stays typed and well typed.
  X effect = binder(FORALL, "k", range, [&](const X& k) { return set(var("i"), k); });
  // Neither helper fits here: expectTyped allows no error and expectRefused wants check to return
  // false, while this binder returns true and still leaves a record.
  EXPECT_TRUE(check(effect));
  EXPECT_EQ(effect.e.getType().getKind(), BOOL);
  expectErrors(effect, {{{1}, "$Expression_must_be_side-effect_free"}});
  system.clearErrors();

  // A bound variable whose range is not known at compile time is reported at the bound.
  X bound = var("i");
  // The upper bound is the variable i, so the range is unknown until the model runs. The bound is
  // kept in a local because it belongs to the variable's type and no child path from the binder
  // leads to it; its position is compared directly below.
  const type_t dynamicRange =
      type_t::createRange(prim(INT), expression_t::createConstant(0), bound);
  X quantified = binder(FORALL, "k", dynamicRange, [&](const X& k) { return k > 0; });
  EXPECT_TRUE(check(quantified));
  // An ASSERT, because the next line reads the first record, which must exist.
  ASSERT_EQ(errorMessages(), std::vector<std::string>{"$Must_be_computable_at_compile_time"});
  EXPECT_EQ(system.getErrors()[0].position, bound.e.getPosition());
}

TEST_F(QueryTyping, PathQuantifiersAndTemporalForms) {
  X b = var("b"), x = var("x");
  struct Case {
    const char* text;
    X expr;
  };
  // Typing accepts more than the property check does: b --> E<> b nests a quantifier and is still
  // a FORMULA here. A scenario is typed without a look at its operand, so the integer i will do.
  // An integer such as i also counts as a condition under E<>.
  const Case formulas[] = {
      {"E<> b", op(EF, b)},
      {"E<> x < 5", op(EF, x < 5)},
      {"E<> deadlock", op(EF, expression_t::createDeadlock(nextPosition()))},
      {"E<> i", op(EF, var("i"))},
      {"A[] x == 1", op(AG, x == 1)},
      {"A<> b", op(AF, b)},
      {"E[] b", op(EG, b)},
      {"A[]* b", op(AG_MULT, b)},
      {"E<>* b", op(EF_MULT, b)},
      {"Pmax b", op(UNPRINTED_UNARY_66, b)},
      {"b --> E<> b", op(LEADSTO, b, op(EF, var("b")))},
      {"A[b U x < 5]", op(A_UNTIL, b, x < 5)},
      {"A[b W x < 5]", op(A_WEAKUNTIL, b, x < 5)},
      {"sat: chart", op(SCENARIO, var("i"))},
      {"scenario leads-to", op(SCENARIO_LEADSTO, b, var("b"))},
      {"Pr (b /\\ b)", op(MITL_FORMULA, op(MITL_CONJ, op(MITL_ATOM, b), op(MITL_ATOM, var("b"))))},
      {"Pr (b U[0;5] b)",
       op(MITL_FORMULA, nary(MITL_UNTIL, {0, 5, op(MITL_ATOM, b), op(MITL_ATOM, var("b"))}))},
  };
  for (const Case& c : formulas) {
    SCOPED_TRACE(c.text);
    expectTyped(c.expr, FORMULA);
  }
  // typeTemporal finds no rule for a rate condition and reports nothing itself, so the single
  // record is at the root. A faulty MITL atom below is different: it is reported at its operand.
  expectRefused(op(EF, rate(x) == 0), {{{}, "$Type_error"}});
  // An MITL atom is a condition, wherever it stands in the formula.
  const X atoms[] = {var("d"), var("x"), x + 1, rate(x) == 0, dbl(1.5)};
  for (const X& atom : atoms) {
    SCOPED_TRACE(atom.e.toString());
    // The path goes from the formula to its atom and on to the atom's operand. The atom fails
    // after making its own report, so the enclosing formula adds no second record.
    expectRefused(op(MITL_FORMULA, op(MITL_ATOM, atom)), {{{0, 0}, "$Boolean_expected"}});
    // The same fault deeper down. The path reads: the next operator (0), the disjunction (0), its
    // second atom (1), that atom's operand (0).
    expectRefused(op(MITL_FORMULA,
                     op(MITL_NEXT, op(MITL_DISJ, op(MITL_ATOM, var("b")), op(MITL_ATOM, atom)))),
                  {{{0, 0, 1, 0}, "$Boolean_expected"}});
  }
  // A lone channel is a well-typed operand that no temporal rule accepts, so the leads-to node is
  // blamed. In the case after it the sum is itself ill-typed, so the record is at the operand and
  // A[] adds none.
  expectRefused(op(LEADSTO, var("ch"), b), {{{}, "$Type_error"}});
  expectRefused(op(AG, var("ch") + 1), {{{0}, "$Type_error"}});
}

// These forms go on after a faulty operand, so a case with several faults must list them all, in
// the order in which typeProbability and typeExpectation make their checks.
TEST_F(QueryTyping, ProbabilityFormsReportEveryFaultyOperand) {
  X x = var("x"), b = var("b");
  // Path codes for children 2 and 6 of a PROBA_COMPARE, which typeProbability does not examine.
  const X box = X(UNPRINTED_LEAF_75), diamond = X(UNPRINTED_LEAF_76);
  expectTyped(nary(PROBA_QUANT_DIAMOND, {1, boolean(true), 10, x > 3}), FORMULA);
  // A clock as run bound, with N + 1 as its value, which can be computed at compile time because N
  // is a constant.
  expectTyped(nary(PROBA_QUANT_DIAMOND, {x, b, var("N") + 1, b}), FORMULA);
  // The left operand of until is examined only for the diamond form, so a channel in that place
  // passes here, while the diamond case in the table below is refused at child 1.
  expectTyped(nary(PROBA_QUANT_BOX, {0, var("ch"), 10, b}), FORMULA);
  expectTyped(nary(PROBA_QUAL_BOX, {0, 10, b, dbl(0.9)}), FORMULA);
  expectTyped(nary(PROBA_COMPARE, {0, 10, box, b, 1, 20, diamond, x < 3}), FORMULA);
  expectTyped(nary(PROBA_EXPECTED, {1, 10, 100, var("i"), 1}), FORMULA);
  expectTyped(nary(PROBA_EXPECTED, {1, 10, 100, x, 0}), FORMULA);

  struct Case {
    const char* text;
    X expr;
    std::vector<ExpectedRecord> errors;
  };
  // Records follow the order of the checks, not of the children: a comparison judges both run
  // bounds first, so its worst case runs 0, 4, 1, 3, 5, 7. A faulty run bound does not spoil its
  // value: with i as the bound, 10 draws no record of its own. A form with the wrong number of
  // children gets one $Type_error at the root and no operand is judged.
  const Case cases[] = {
      {"Pr[i <= 10](<> b)",
       nary(PROBA_QUANT_DIAMOND, {var("i"), boolean(true), 10, b}),
       {{{0}, "$Clock_expected"}}},
      {"Pr[<= i](<> b)",
       nary(PROBA_QUANT_DIAMOND, {1, boolean(true), var("i"), b}),
       {{{2}, "$Must_be_computable_at_compile_time"}}},
      {"Pr[<= random(5)](<> b)",
       nary(PROBA_QUANT_DIAMOND, {1, boolean(true), op(RANDOM, 5), b}),
       {{{2}, "$Must_be_computable_at_compile_time"}}},
      {"Pr[i <= j](<> b)",
       nary(PROBA_QUANT_DIAMOND, {var("i"), boolean(true), var("j"), b}),
       {{{0}, "$Clock_expected"}, {{2}, "$Must_be_computable_at_compile_time"}}},
      {"Pr[<= 10](ch U b)",
       nary(PROBA_QUANT_DIAMOND, {1, var("ch"), 10, b}),
       {{{1}, "$Boolean_expected"}}},
      {"Pr[<= 10](<> ch)",
       nary(PROBA_QUANT_DIAMOND, {1, boolean(true), 10, var("ch")}),
       {{{3}, "$Boolean_expected"}}},
      {"Pr[i <= j]([] ch) >= 0.9",
       nary(PROBA_QUAL_BOX, {var("i"), var("j"), var("ch"), dbl(0.9)}),
       {{{0}, "$Clock_expected"},
        {{1}, "$Must_be_computable_at_compile_time"},
        {{2}, "$Boolean_expected"}}},
      {"Pr[#<=10]([] b) >= Pr[i <= 10](<> b)",
       nary(PROBA_COMPARE, {0, 10, box, b, var("i"), 10, diamond, b}),
       {{{4}, "$Clock_expected"}}},
      {"comparison with every operand wrong",
       nary(PROBA_COMPARE,
            {var("i"), var("j"), box, var("ch"), var("d"), var("j"), diamond, var("ch")}),
       {{{0}, "$Clock_expected"},
        {{4}, "$Clock_expected"},
        {{1}, "$Must_be_computable_at_compile_time"},
        {{3}, "$Boolean_expected"},
        {{5}, "$Must_be_computable_at_compile_time"},
        {{7}, "$Boolean_expected"}}},
      {"E[<=10; i](max: d)",
       nary(PROBA_EXPECTED, {1, 10, var("i"), var("d"), 1}),
       {{{2}, "$Must_be_computable_at_compile_time"}, {{3}, "$Integer_expected"}}},
      {"expectation with four children",
       nary(PROBA_EXPECTED, {1, 10, 100, var("i")}),
       {{{}, "$Type_error"}}},
      {"probability with three children", nary(PROBA_QUAL_BOX, {0, 10, b}), {{{}, "$Type_error"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    expectRefused(c.expr, c.errors);
  }
}

// A bound on steps and a number of runs are counts; a bound on time or on a clock is any number.
// Whatever is accepted here is evaluated on the stack its type names.
TEST_F(QueryTyping, BoundValuesAndRunCountsAreNumbersOfTheirKind) {
  X x = var("x"), b = var("b");
  const X box = X(UNPRINTED_LEAF_75), diamond = X(UNPRINTED_LEAF_76);
  struct Case {
    const char* text;
    X expr;
    std::vector<ExpectedRecord> errors;  // none: typed
  };
  // The run bound decides what its value may be. With 0 it must have an integral type, so 1.0 is
  // refused although it is a whole number; with 1 or a clock, 2.4 passes. The constant array ca is
  // computable at compile time, so it gets past the first test and fails the second, whose message
  // names an integer for steps and a number otherwise. A run count must be integral whatever the
  // bound is, so 3.0 is refused.
  const Case cases[] = {
      {"Pr[<=2.4](<> b)", nary(PROBA_QUANT_DIAMOND, {1, boolean(true), dbl(2.4), b}), {}},
      {"Pr[x<=2.4](<> b)", nary(PROBA_QUANT_DIAMOND, {x, boolean(true), dbl(2.4), b}), {}},
      {"Pr[<=true](<> b)", nary(PROBA_QUANT_DIAMOND, {1, boolean(true), boolean(true), b}), {}},
      {"Pr[#<=N](<> b)", nary(PROBA_QUANT_DIAMOND, {0, boolean(true), var("N"), b}), {}},
      {"Pr[#<=1.0](<> b)",
       nary(PROBA_QUANT_DIAMOND, {0, boolean(true), dbl(1.0), b}),
       {{{2}, "$Integer_expected"}}},
      {"Pr[<=ca](<> b)",
       nary(PROBA_QUANT_DIAMOND, {1, boolean(true), var("ca"), b}),
       {{{2}, "$Number_expected"}}},
      {"Pr[x<=ca](<> b)",
       nary(PROBA_QUANT_DIAMOND, {x, boolean(true), var("ca"), b}),
       {{{2}, "$Number_expected"}}},
      {"Pr[#<=ca](<> b)",
       nary(PROBA_QUANT_DIAMOND, {0, boolean(true), var("ca"), b}),
       {{{2}, "$Integer_expected"}}},
      {"Pr[<=2.5]([] b) >= 0.9", nary(PROBA_QUAL_BOX, {1, dbl(2.5), b, dbl(0.9)}), {}},
      {"Pr[#<=2.5]([] b) >= 0.9",
       nary(PROBA_QUAL_BOX, {0, dbl(2.5), b, dbl(0.9)}),
       {{{1}, "$Integer_expected"}}},
      {"Pr[<=1.5]([] b) >= Pr[x<=2.5](<> b)",
       nary(PROBA_COMPARE, {1, dbl(1.5), box, b, x, dbl(2.5), diamond, b}),
       {}},
      {"Pr[#<=1.5]([] b) >= Pr[#<=2.5](<> b)",
       nary(PROBA_COMPARE, {0, dbl(1.5), box, b, 0, dbl(2.5), diamond, b}),
       {{{1}, "$Integer_expected"}, {{5}, "$Integer_expected"}}},
      {"E[<=2.5; 3](max: x)", nary(PROBA_EXPECTED, {1, dbl(2.5), 3, x, 1}), {}},
      {"E[x<=2.5; 3](max: x)", nary(PROBA_EXPECTED, {x, dbl(2.5), 3, x, 1}), {}},
      {"E[#<=2.5; 3](max: x)",
       nary(PROBA_EXPECTED, {0, dbl(2.5), 3, x, 1}),
       {{{1}, "$Integer_expected"}}},
      {"E[<=2; 3.0](max: x)",
       nary(PROBA_EXPECTED, {1, 2, dbl(3.0), x, 1}),
       {{{2}, "$Integer_expected"}}},
      {"E[#<=2.0; ca](max: x)",
       nary(PROBA_EXPECTED, {0, dbl(2.0), var("ca"), x, 1}),
       {{{1}, "$Integer_expected"}, {{2}, "$Integer_expected"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // An empty list cannot go to expectRefused, which demands that check return false.
    if (c.errors.empty()) {
      expectTyped(c.expr, FORMULA);
    } else {
      expectRefused(c.expr, c.errors);
    }
  }
}

TEST_F(QueryTyping, SimulationsAndValueQueries) {
  X x = var("x");
  expectTyped(nary(SIMULATE, {5, 1, 10, x, var("i"), var("d")}), FORMULA);
  expectTyped(nary(SIMULATE, {5, x, var("N"), x - var("y")}), FORMULA);
  // With six children the recorded expressions end at index 4, so x is the only one. The last two
  // are the predicate b and the integer constant.
  expectTyped(nary(SIMULATE_REACH, {5, 1, 10, x, var("b"), 2}), FORMULA);
  // The list may mix clocks and integers; a boolean counts as integral, as the next query shows.
  expectTyped(op(SUP_VAR, boolean(true), nary(LIST, {x, var("i")})), FORMULA);
  expectTyped(op(INF_VAR, var("b"), nary(LIST, {var("b")})), FORMULA);

  struct Case {
    const char* text;
    X expr;
    std::vector<ExpectedRecord> errors;
  };
  // A simulation stops at its first faulty operand, unlike the probability forms, so most cases
  // have one record. The predicate is the exception: d = 1 is both a double and an assignment, and
  // both are reported, while i = 1 has an integer value and fails only for its effect. The bound
  // value must be integral even when it bounds time, so 2.5 is refused here. In sup, the double d
  // is refused at {1, 1}, the second element of the list.
  const Case cases[] = {
      {"simulate i [<=10] {x}", nary(SIMULATE, {var("i"), 1, 10, x}), {{{0}, "$Integer_expected"}}},
      {"simulate 5 [i <= 10] {x}",
       nary(SIMULATE, {5, var("i"), 10, x}),
       {{{1}, "$Clock_expected"}}},
      {"simulate 5 [<= i] {x}",
       nary(SIMULATE, {5, 1, var("i"), x}),
       {{{2}, "$Must_be_computable_at_compile_time"}}},
      {"simulate 5 [<= 2.5] {x}",
       nary(SIMULATE, {5, 1, dbl(2.5), x}),
       {{{2}, "$Integer_expected"}}},
      {"simulate 5 [<= 10] {ch}",
       nary(SIMULATE, {5, 1, 10, var("ch")}),
       {{{3}, "$Integer_or_clock_expected"}}},
      {"simulate 5 [<= 10] {x, i++}",
       nary(SIMULATE, {5, 1, 10, x, op(POST_INCREMENT, var("i"))}),
       {{{4}, "$Property_must_be_side-effect_free"}}},
      {"simulate ... : ch",
       nary(SIMULATE_REACH, {5, 1, 10, x, var("ch"), 2}),
       {{{4}, "$Boolean_expected"}}},
      {"simulate ... : i = 1",
       nary(SIMULATE_REACH, {5, 1, 10, x, set(var("i"), 1), 2}),
       {{{4}, "$Property_must_be_side-effect_free"}}},
      {"simulate ... : d = 1",
       nary(SIMULATE_REACH, {5, 1, 10, x, set(var("d"), 1), 2}),
       {{{4}, "$Boolean_expected"}, {{4}, "$Property_must_be_side-effect_free"}}},
      {"simulate ... : i : b",
       nary(SIMULATE_REACH, {5, 1, 10, x, var("b"), var("i")}),
       {{{5}, "$Integer_expected"}}},
      {"simulate with four children : b",
       nary(SIMULATE_REACH, {5, 1, 10, var("b")}),
       {{{}, "$Type_error"}}},
      {"sup: x, d",
       op(SUP_VAR, boolean(true), nary(LIST, {x, var("d")})),
       {{{1, 1}, "$Type_error"}}},
      {"sup: i++",
       op(SUP_VAR, boolean(true), nary(LIST, {op(POST_INCREMENT, var("i"))})),
       {{{1, 0}, "$Expression_must_be_side-effect_free"}}},
      {"sup{ch}: x", op(SUP_VAR, var("ch"), nary(LIST, {x})), {{{0}, "$Boolean_expected"}}},
      {"inf over no list", op(INF_VAR, boolean(true), x), {{{}, "$Type_error"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    expectRefused(c.expr, c.errors);
  }
}

TEST_F(QueryTyping, PropertyCheckRefusesSideEffectsNonFormulasAndNesting) {
  X b = var("b");
  expectProperty(op(EF, b), {});
  expectProperty(op(EF, var("x") < 5), {});
  expectProperty(op(AG, expression_t::createDeadlock(nextPosition())), {});
  expectProperty(op(EF, var("i")), {});
  expectProperty(op(LEADSTO, b, var("x") == 1), {});

  // Typing accepts the inner A[] b as a FORMULA. The property check then refuses it because an
  // operand of the top node has to be a constraint, and it examines each operand in turn, so the
  // leads-to below yields two records.
  expectProperty(op(EF, op(AG, b)), {{{0}, "$Nesting_of_path_quantifiers_is_not_allowed"}});
  expectProperty(op(LEADSTO, op(EF, b), op(AG, var("b"))),
                 {{{0}, "$Nesting_of_path_quantifiers_is_not_allowed"},
                  {{1}, "$Nesting_of_path_quantifiers_is_not_allowed"}});
  // A[] (p && A<> q) nests a quantifier under the box: refused like any other nesting.
  expectProperty(op(AG, b && op(AF, var("b"))),
                 {{{0}, "$Nesting_of_path_quantifiers_is_not_allowed"}});

  // The effect sits in the operand, but the property check reports it once, at the root.
  expectProperty(op(EF, set(var("i"), 1)), {{{}, "$Property_must_be_side-effect_free"}});
  // A side effect does not end the check: the nesting rule still runs and adds its own record
  // after it.
  expectProperty(op(EF, op(EF, op(POST_INCREMENT, var("i")) > 0)),
                 {{{}, "$Property_must_be_side-effect_free"},
                  {{0}, "$Nesting_of_path_quantifiers_is_not_allowed"}});
  // A double is a well-typed expression but no FORMULA. It has no operands, so the nesting rule
  // has nothing to add.
  expectProperty(var("d"), {{{}, "$Property_must_be_a_valid_formula"}});
  // Typing failures stop the check: one message only.
  expectProperty(op(EF, var("ch")), {{{}, "$Type_error"}});
}

// Without the exemption these valid queries would draw nesting errors, because the rule wants each
// operand of the top node to be a constraint. The clock x in a simulation is not one, nor is the
// MITL atom, whose own type is FORMULA.
TEST_F(QueryTyping, StatisticalAndValueQueriesAreExemptFromTheNestingRule) {
  X x = var("x");
  expectProperty(op(SUP_VAR, boolean(true), nary(LIST, {x, var("i")})), {});
  expectProperty(nary(SIMULATE, {5, 1, 10, x}), {});
  expectProperty(nary(PROBA_QUANT_DIAMOND, {x, boolean(true), 10, var("b")}), {});
  expectProperty(nary(PROBA_EXPECTED, {1, 10, 100, x, 1}), {});
  expectProperty(op(MITL_FORMULA, op(MITL_ATOM, var("b"))), {});
  expectProperty(op(SCENARIO, var("x")), {});
  // The exemption covers nesting alone. The recorded expression is refused during typing, which
  // ends the property check, so the record is at child 3 and none follows at the root.
  expectProperty(nary(SIMULATE, {5, 1, 10, op(POST_INCREMENT, var("i"))}),
                 {{{3}, "$Property_must_be_side-effect_free"}});
}

}  // namespace
}  // namespace typing_test
