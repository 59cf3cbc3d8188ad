/*
 * Checks the type relations and predicates mostly through tables, whose rows hold a readable text,
 * the inputs and the expected answer. Types are put together by hand with small builders, while
 * expressions name variables that the fixture provides. A loop in each table test feeds the rows
 * to the function under test. Only the parameter test looks at recorded errors, and there the
 * order of the calls matters.
 */
#include "language/typechecker/type_predicates.h"

#include <gtest/gtest.h>

#include "language/typechecker/typing_test_support.h"

namespace typing_test {
namespace {

using Predicates = TypingTest;

// Prefixes are applied from left to right, so the last one ends up outermost: {BROADCAST, URGENT}
// wraps the channel in BROADCAST first and URGENT around that. An empty list gives a plain
// channel.
type_t chanOf(std::initializer_list<kind_t> prefixes) {
  type_t t = prim(CHANNEL);
  for (kind_t p : prefixes) t = prefixed(p, t);
  return t;
}

// Names belong to fields by position, which lets the tables vary order and names separately.
type_t recordOf(const std::vector<type_t>& fields, const std::vector<std::string>& names) {
  return type_t::createRecord(fields, names);
}

TEST_F(Predicates, StructuralEquivalence) {
  // The upper bound is the tree 4+1, not the constant 5. Both have the same value, but bounds are
  // compared as expressions, so the row that uses this type expects false.
  const type_t upperWrittenAsSum =
      type_t::createRange(prim(INT), expression_t::createConstant(0),
                          expression_t::createBinary(PLUS, expression_t::createConstant(4),
                                                     expression_t::createConstant(1)));
  // The index type int[0,4] has five values, which is why the rows call this a[5]; int[0,3]
  // likewise stands for b[4].
  const type_t intArray = type_t::createArray(plainInt(), intRange(0, 4));
  const type_t s = scalarSet("S");
  // The set S names, written out again: same generated name, but without the typedef's label.
  const type_t sWrittenAgain = s[0];
  // One row: two types and whether they are equivalent. The text is shown when the row fails.
  struct Case {
    const char* text;
    type_t a, b;
    bool equivalent;
  };
  const Case cases[] = {
      {"int[0,5] ~ const int[0,5]", intRange(0, 5), prefixed(CONSTANT, intRange(0, 5)), true},
      {"int[0,5] ~ int[0,4+1]", intRange(0, 5), upperWrittenAsSum, false},
      {"int[0,5] ~ int without range", intRange(0, 5), prefixed(CONSTANT, prim(INT)), true},
      {"bool ~ int", prim(BOOL), prim(INT), false},
      {"clock ~ clock", prim(CLOCK), prim(CLOCK), true},
      {"double ~ meta double", prim(DOUBLE), prefixed(META, prim(DOUBLE)), true},
      {"int ~ double", prim(INT), prim(DOUBLE), false},
      {"null ~ null", type_t(), type_t(), false},
      {"chan ~ chan", chanOf({}), chanOf({}), true},
      {"urgent broadcast chan ~ urgent chan", chanOf({BROADCAST, URGENT}), chanOf({URGENT}), true},
      {"urgent broadcast chan ~ broadcast chan", chanOf({BROADCAST, URGENT}), chanOf({BROADCAST}),
       false},
      {"broadcast chan ~ chan", chanOf({BROADCAST}), chanOf({}), false},
      {"{int a; bool b} ~ same, built apart", recordOf({plainInt(), prim(BOOL)}, {"a", "b"}),
       recordOf({plainInt(), prim(BOOL)}, {"a", "b"}), true},
      {"{int a; bool b} ~ {bool b; int a}", recordOf({plainInt(), prim(BOOL)}, {"a", "b"}),
       recordOf({prim(BOOL), plainInt()}, {"b", "a"}), false},
      {"{int a; bool b} ~ {int x; bool b}", recordOf({plainInt(), prim(BOOL)}, {"a", "b"}),
       recordOf({plainInt(), prim(BOOL)}, {"x", "b"}), false},
      {"{int[0,5] a} ~ {int[0,4] a}", recordOf({intRange(0, 5)}, {"a"}),
       recordOf({intRange(0, 4)}, {"a"}), false},
      {"{} ~ {}", recordOf({}, {}), recordOf({}, {}), true},
      {"int a[5] ~ const int b[5]", intArray,
       prefixed(CONSTANT, type_t::createArray(plainInt(), intRange(0, 4))), true},
      {"int a[5] ~ int b[4]", intArray, type_t::createArray(plainInt(), intRange(0, 3)), false},
      {"int a[5] ~ bool b[5]", intArray, type_t::createArray(prim(BOOL), intRange(0, 4)), false},
      {"int a[S] ~ int b[S]", type_t::createArray(plainInt(), s),
       type_t::createArray(plainInt(), scalarSet("S")), true},
      {"int a[S] ~ int b[T]", type_t::createArray(plainInt(), s),
       type_t::createArray(plainInt(), scalarSet("T")), false},
      {"int a[S] ~ int b[5]", type_t::createArray(plainInt(), s), intArray, false},
      {"S ~ S", s, scalarSet("S"), true},
      {"S ~ const S", s, prefixed(CONSTANT, s), true},
      {"S ~ T", s, scalarSet("T"), false},
      {"S ~ the set S names, written again", s, sWrittenAgain, false},
  };
  for (const Case& c : cases) {
    // All rows share the same two expectations, so without this trace a failure would not tell
    // which row it came from.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(areEquivalent(checker(), c.a, c.b), c.equivalent);
    // The swapped call checks that the relation is symmetric, which matters where the code treats
    // its sides separately, as in the stripping of prefixes from scalar types.
    EXPECT_EQ(areEquivalent(checker(), c.b, c.a), c.equivalent);
  }
}

// The same pair of types may appear with both values of the flag and different answers: "double =
// int" holds as an assignment but fails as an initialisation, because integers are converted to
// double only in the former.
TEST_F(Predicates, AssignmentAndInitialisationCompatibility) {
  struct Case {
    const char* text;
    type_t lhs, rhs;
    bool initialisation, compatible;
  };
  // "int[0,3] = bool" and "int i = bool" pass by the integral rule, while "chan = chan" passes
  // only because the two types are equivalent. "int = double" fails since no conversion goes from
  // double to an integer.
  const Case cases[] = {
      {"double = int", prim(DOUBLE), plainInt(), false, true},
      {"clock = int", prim(CLOCK), plainInt(), false, true},
      {"double = clock", prim(DOUBLE), prim(CLOCK), false, true},
      {"clock = double", prim(CLOCK), prim(DOUBLE), false, true},
      {"int = double", plainInt(), prim(DOUBLE), false, false},
      {"int[0,3] = bool", intRange(0, 3), prim(BOOL), false, true},
      {"double d = int", prim(DOUBLE), plainInt(), true, false},
      {"double d = double", prim(DOUBLE), prim(DOUBLE), true, true},
      {"clock x = double", prim(CLOCK), prim(DOUBLE), true, true},
      {"clock x = int", prim(CLOCK), plainInt(), true, false},
      {"int i = bool", plainInt(), prim(BOOL), true, true},
      {"chan = chan", prim(CHANNEL), prim(CHANNEL), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(areAssignmentCompatible(checker(), c.lhs, c.rhs, c.initialisation), c.compatible);
  }
  // Bool and int are not equivalent, yet both are integral, and that is enough for a comparison.
  EXPECT_TRUE(areEqCompatible(checker(), prim(BOOL), plainInt()));
  EXPECT_TRUE(areEqCompatible(checker(), prim(PROCESSVAR), prim(PROCESSVAR)));
  // A clock is not integral, so this pair reaches areEquivalent and is refused there, although an
  // int may be assigned to a clock.
  EXPECT_FALSE(areEqCompatible(checker(), prim(CLOCK), plainInt()));
}

TEST_F(Predicates, ModifiableLValues) {
  // The two member accesses have the same index and the same result type. They differ only in
  // their base, a record variable and a process, so the opposite answers in the table must come
  // from the type of the base.
  X member = expression_t::createDot(var("r"), 0, nextPosition(), plainInt());
  X processMember = expression_t::createDot(var("P"), 0, nextPosition(), plainInt());
  struct Case {
    const char* text;
    X expr;
    bool modifiable;
  };
  // Rows come in pairs around a rule: a[1] against ca[1] for constness inherited from the base,
  // ++i against i++ for updates that do or do not designate the variable, and (j, i) against (i,
  // 1) for the last operand deciding. Of the three conditional rows, one fails by its types and
  // one by the constant N.
  const Case cases[] = {
      {"i", var("i"), true},
      {"N (const)", var("N"), false},
      {"5", X(5), false},
      {"a[1]", op(ARRAY, var("a"), 1), true},
      {"ca[1] (const array)", op(ARRAY, var("ca"), 1), false},
      {"r.a", member, true},
      {"P.v (process member)", processMember, false},
      {"b ? i : j", ite(var("b"), var("i"), var("j")), true},
      {"b ? i : x (types differ)", ite(var("b"), var("i"), var("x")), false},
      {"b ? i : N", ite(var("b"), var("i"), var("N")), false},
      {"i = 1", set(var("i"), 1), true},
      {"++i", op(PRE_INCREMENT, var("i")), true},
      {"i++", op(POST_INCREMENT, var("i")), false},
      {"(j, i)", comma(var("j"), var("i")), true},
      {"(i, 1)", comma(var("i"), 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isModifiableLValue(checker(), c.expr), c.modifiable);
  }
}

TEST_F(Predicates, ParameterCompatibility) {
  // The two reference types differ only in the CONSTANT prefix, so the rows with 5 show its
  // effect: const int& accepts the literal, int& needs a variable.
  const type_t refInt = prefixed(REF, plainInt());
  const type_t constRefInt = prefixed(REF, prefixed(CONSTANT, plainInt()));
  struct Case {
    const char* text;
    type_t parameter;
    X argument;
    bool compatible;
  };
  // The int[0,5]& row fails on the range alone, because a variable bound by reference must have an
  // equivalent type. The channel rows follow the ranking plain, broadcast, urgent: a parameter
  // takes channels of its own rank or lower, so an urgent chan& accepts a broadcast chan but not
  // the other way round.
  const Case cases[] = {
      {"const int& <- 5", constRefInt, X(5), true},
      {"const int& <- i", constRefInt, var("i"), true},
      {"int& <- i", refInt, var("i"), true},
      {"int[0,5]& <- i (other range)", prefixed(REF, intRange(0, 5)), var("i"), false},
      {"int& <- 5", refInt, X(5), false},
      {"int& <- N", refInt, var("N"), false},
      {"S& <- s", prefixed(REF, scalarSet("S")), var("s"), true},
      {"S& <- t", prefixed(REF, scalarSet("S")), var("t"), false},
      {"int <- d", plainInt(), var("d"), false},
      {"double <- i", prim(DOUBLE), var("i"), true},
      {"chan <- chan", chanOf({}), var("ch"), true},
      {"chan <- broadcast chan", chanOf({}), var("bch"), false},
      {"chan <- urgent chan", chanOf({}), var("uch"), false},
      {"broadcast chan& <- chan", prefixed(REF, chanOf({BROADCAST})), var("ch"), true},
      {"broadcast chan <- broadcast chan", chanOf({BROADCAST}), var("bch"), true},
      {"broadcast chan <- urgent chan", chanOf({BROADCAST}), var("uch"), false},
      {"urgent chan& <- broadcast chan", prefixed(REF, chanOf({URGENT})), var("bch"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isParameterCompatible(checker(), c.parameter, c.argument), c.compatible);
  }
  // isParameterCompatible must stay silent even for the rows it refuses. This has to be checked
  // before the call below, which does record an error.
  EXPECT_EQ(errorMessages(), std::vector<std::string>());

  // Kept in a variable so that the same expression is passed as the argument and then given to
  // expectErrors as the place of the error.
  X constant = X(5);
  EXPECT_FALSE(checkParameterCompatible(checker(), refInt, constant));
  expectErrors(constant, {{{}, "$Incompatible_argument"}});
}

TEST_F(Predicates, AssignableAndReturnTypes) {
  const type_t intRecord = recordOf({plainInt(), prim(BOOL)}, {"a", "b"});
  const type_t scalarRange = scalarSet("S");
  // A template whose first parameter is an int: its type lists the parameter.
  frame_t parameters = frame_t::createFrame();
  // The parameter is an int on purpose: int is assignable, so a look through the template's type
  // would answer true. The expected false shows that the kind of the type is tested first.
  parameters.addSymbol("id", plainInt());
  const type_t templ = type_t::createInstance(parameters);
  // Two answers per type, because the functions differ: a const int, a clock, a cost and an array
  // can be assigned but not returned.
  struct Case {
    const char* text;
    type_t type;
    bool assignable, returnable;
  };
  // The array row is refused as a return type although its element, the same record of ints, is
  // accepted on its own. The last three rows cover the kinds that list parameters or wrap such a
  // type, and the null type must give false for both questions.
  const Case cases[] = {
      {"int", plainInt(), true, true},
      {"const int", prefixed(CONSTANT, plainInt()), true, false},
      {"clock", prim(CLOCK), true, false},
      {"cost", prim(COST), true, false},
      {"array of records of ints", type_t::createArray(intRecord, intRange(0, 2)), true, false},
      {"record of ints", intRecord, true, true},
      {"scalar set (a name over a range)", scalarRange, true, true},
      {"chan", prim(CHANNEL), false, false},
      {"location", prim(LOCATION), false, false},
      {"void", prim(VOID_TYPE), false, false},
      {"guard", prim(GUARD), false, false},
      {"null type", type_t(), false, false},
      {"template with an int parameter", templ, false, false},
      {"scenario chart with an int parameter", type_t::createLscInstance(parameters), false, false},
      {"process set over an int", type_t::createProcessSet(templ), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isAssignable(c.type), c.assignable);
    EXPECT_EQ(isValidReturnType(c.type), c.returnable);
  }
}

// These predicates combine a node kind with a type, so the refusals are chosen to fail on one of
// the two.
TEST_F(Predicates, ExpressionClasses) {
  X p = var("P");
  EXPECT_TRUE(isProcessId(p));
  // An empty list counts as a list of process identifiers.
  EXPECT_TRUE(isProcessIdList(nary(LIST, {})));
  EXPECT_TRUE(isProcessIdList(nary(LIST, {p, var("P")})));
  EXPECT_FALSE(isProcessIdList(nary(LIST, {p, var("i")})));
  EXPECT_TRUE(isIntegerConstant(X(3)));
  // A boolean constant has the right node kind but not the type INT; N in the next check is an
  // identifier, so it fails on the kind even though it is constant.
  EXPECT_FALSE(isIntegerConstant(boolean(true)));
  EXPECT_FALSE(isIntegerConstant(var("N")));
  // A clock has a numeric value but is not a number in the narrower sense of INT or DOUBLE; this
  // check and the next keep the two predicates apart.
  EXPECT_TRUE(isNumericValue(var("x")));
  EXPECT_FALSE(isNumber(var("x")));
  EXPECT_FALSE(isNumericValue(var("ch")));
}

}  // namespace
}  // namespace typing_test
