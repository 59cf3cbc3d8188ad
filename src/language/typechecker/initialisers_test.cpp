// Initialisers checked against their declared types, and unique references.
#include <gtest/gtest.h>

#include "language/typechecker/model_test_support.h"

namespace typing_test {
namespace {

// Fixture around one record type whose fields are a (int), b (bool) and c (int). Each initialiser
// is typed first and then handed to checkInitialiser; a test with several faults clears the
// system's errors between them, so that expectErrors speaks for one case at a time.
class Initialisers : public ModelTest {
 protected:
  Initialisers() : record(recordOf({plainInt(), prim(BOOL), plainInt()}, {"a", "b", "c"})) {}

  // Types the initialiser and checks it against the type.
  expression_t initialise(const type_t& type, const X& init) {
    // Typing has to come first: checkInitialiser reads the type of the initialiser, and for a list
    // that type also carries the written field names. EXPECT is used since ASSERT cannot appear in
    // a function that returns a value.
    EXPECT_TRUE(check(init));
    return checker().checkInitialiser(type, init.e);
  }

  // Returns void so that ASSERT can be used. A failed ASSERT leaves only this helper, before the
  // loop could index past the end of a shorter list; the calling test goes on.
  static void expectElements(const expression_t& result, const std::vector<X>& elements) {
    ASSERT_EQ(result.getKind(), LIST);
    ASSERT_EQ(result.getSize(), elements.size());
    for (size_t k = 0; k < elements.size(); ++k) {
      EXPECT_TRUE(result[uint32_t(k)] == elements[k].e) << "element " << k;
    }
  }

  const type_t record;
};

TEST_F(Initialisers, RecordListsAreRebuiltInFieldOrder) {
  X one = 1, yes = boolean(true), two = 2;
  X positional = list({{"", one}, {"", yes}, {"", two}});
  const expression_t stored = initialise(record, positional);
  expectElements(stored, {one, yes, two});
  // The rebuilt list takes the declared type, not the one it was typed with, but keeps the
  // position of the list as written.
  EXPECT_TRUE(stored.getType() == record);
  EXPECT_EQ(stored.getPosition(), positional.e.getPosition());

  // The names lead to slots 2, 0 and 1, so the result reads a, b, c whatever the written order.
  X named = list({{"c", two}, {"a", one}, {"b", yes}});
  expectElements(initialise(record, named), {one, yes, two});

  // A positional element follows the field named before it.
  X mixed = list({{"b", yes}, {"", two}, {"a", one}});
  // Naming b fills slot 1 and moves the cursor to 2, where the unnamed value lands in c; naming a
  // then jumps back to slot 0.
  expectElements(initialise(record, mixed), {one, yes, two});
  expectErrors({});
}

TEST_F(Initialisers, RecordListFaults) {
  X stray = 1;
  X unknown = list({{"z", stray}});
  initialise(record, unknown);
  // The unknown name ends the loop before any slot is filled. Three slots stay empty, yet the
  // incomplete list is reported once.
  expectErrors({{"$Unknown_field", at(stray.e)}, {"$Incomplete_initialiser", at(unknown.e)}});
  system.clearErrors();

  X again = 3;
  X twice = list({{"a", 1}, {"b", boolean(false)}, {"c", 2}, {"a", again}});
  const expression_t kept = initialise(record, twice);
  // The second a finds slot 0 taken: it is reported and dropped, and the first value stays. With
  // all slots filled there is no complaint about completeness.
  expectErrors({{"$Multiple_initialisers_for_field", at(again.e)}});
  EXPECT_TRUE(kept[0] == twice.e[0]);
  system.clearErrors();

  X extra = 4;
  initialise(record, list({{"", 1}, {"", boolean(true)}, {"", 2}, {"", extra}}));
  // After three elements the cursor is 3, equal to the field count, so the fourth is refused.
  expectErrors({{"$Too_many_elements_in_initialiser", at(extra.e)}});
  system.clearErrors();

  // A value that is neither a list nor an equivalent record fills no field.
  X plain = 5;
  initialise(record, plain);
  expectErrors({{"$Incomplete_initialiser", at(plain.e)}});
  system.clearErrors();

  X otherRecord = var("r");
  initialise(record, otherRecord);
  expectErrors({{"$Incomplete_initialiser", at(otherRecord.e)}});
}

TEST_F(Initialisers, ArrayListsAreRebuiltElementByElement) {
  const type_t array = arrayOf(plainInt(), intRange(0, 2));
  X one = 1, two = 2, three = 3;
  const expression_t stored = initialise(array, list({{"", one}, {"", two}, {"", three}}));
  expectElements(stored, {one, two, three});
  EXPECT_TRUE(stored.getType() == array);
  expectErrors({});

  X named = 1;
  const expression_t kept = initialise(array, list({{"x", named}, {"", two}}));
  // The named element is reported but still kept. Two elements for an index range of three values
  // bring no error, as the count is not compared.
  expectErrors({{"$Field_name_not_allowed_in_array_initialiser", at(named.e)}});
  expectElements(kept, {named, two});
  system.clearErrors();

  // Arrays of records: every element list is rebuilt against the record.
  const type_t records = arrayOf(record, intRange(0, 1));
  X b1 = boolean(true), b2 = boolean(false);
  X e1 = 1, e2 = 2, e3 = 3, e4 = 4;
  // The outer list takes the array branch, which calls checkInitialiser again for each inner list
  // with the record as its type.
  const expression_t nested =
      initialise(records, list({{"", list({{"c", e2}, {"a", e1}, {"b", b1}})},
                                {"", list({{"", e3}, {"", b2}, {"", e4}})}}));
  ASSERT_EQ(nested.getSize(), 2u);
  expectElements(nested[0], {e1, b1, e2});
  expectElements(nested[1], {e3, b2, e4});
  expectErrors({});
}

TEST_F(Initialisers, ScalarTypesAndMismatches) {
  X value = 5;
  EXPECT_TRUE(initialise(plainInt(), value) == value.e);
  X number = dbl(1.5);
  EXPECT_TRUE(initialise(prim(DOUBLE), number) == number.e);
  EXPECT_TRUE(initialise(prim(CLOCK), number) == number.e);
  expectErrors({});

  X real = dbl(2.5);
  EXPECT_TRUE(initialise(plainInt(), real) == real.e);
  // Neither a list nor meant for a record, the value is reported and handed back unchanged.
  expectErrors({{"$Invalid_initialiser", at(real.e)}});
  system.clearErrors();

  // A bool has no fields; an int carries its range, whose base type is its first field.
  X first = 1;
  initialise(prim(BOOL), list({{"", first}}));
  // With no fields, the cursor at 0 is already past the end. There are no slots to be empty
  // either, so this is the only error.
  expectErrors({{"$Too_many_elements_in_initialiser", at(first.e)}});
  system.clearErrors();

  X only = list({{"", 1}});
  initialise(plainInt(), only);
  // The range counts as three fields, its base type and two bounds; one element leaves two slots
  // empty.
  expectErrors({{"$Incomplete_initialiser", at(only.e)}});
}

TEST_F(Initialisers, UniqueReferences) {
  struct Case {
    const char* text;
    X expr;
    bool unique;
  };
  const Case cases[] = {
      {"i", var("i"), true},
      {"a[1]", op(ARRAY, var("a"), 1), true},
      {"a[N]", op(ARRAY, var("a"), var("N")), true},
      {"a[i]", op(ARRAY, var("a"), var("i")), false},
      {"r.a", expression_t::createDot(var("r").e, 0), true},
      {"(i = 3)", set(var("i"), 3), true},
      {"++i", op(PRE_INCREMENT, var("i")), true},
      {"i++", op(POST_INCREMENT, var("i")), false},
      {"(i = 1, j)", comma(set(var("i"), 1), var("j")), true},
      {"b ? i : j", ite(var("b"), var("i"), var("j")), false},
      {"5", X(5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Unlike the initialisers above, these expressions are passed on without a call to check().
    EXPECT_EQ(checker().isUniqueReference(c.expr), c.unique);
  }
}

}  // namespace
}  // namespace typing_test
