/*
 * Builds type_t values through their factory functions and checks how far kind queries look
 * through wrappers, how sub-types, renaming and substitution derive new types, and what the two
 * text forms print. toString() gives a bracketed debug form, while toDeclarationString() gives the
 * text of a declaration, with or without a name. The declaration tests share a fixture whose frame
 * holds the symbols used as array sizes, so a size such as N stays an expression until it is
 * printed.
 */
#include "language/type.h"

#include <gtest/gtest.h>

#include "language/expression.h"

namespace QELT {
namespace {

using E = expression_t;

type_t prim(kind_t kind) { return type_t::createPrimitive(kind); }
type_t range(kind_t base, int lower, int upper) {
  return type_t::createRange(prim(base), E::createConstant(lower), E::createConstant(upper));
}

TEST(Types, NullTypeIsUnknown) {
  const type_t null;
  EXPECT_EQ(null.getKind(), UNKNOWN);
  EXPECT_TRUE(null.unknown());
  EXPECT_TRUE(null.is(UNKNOWN));
  EXPECT_FALSE(null.is(INT));
  EXPECT_FALSE(null.isPrefix());
  EXPECT_EQ(null.toString(), "unknown");
  EXPECT_EQ(null.toDeclarationString(), "unknown");
}

TEST(Types, ConstRangeIsLookedThrough) {
  // The tree is CONSTANT over RANGE over INT. is() matches any of the three layers, strip() goes
  // down to INT, and getRange() reaches the bounds through the prefix.
  const type_t t = type_t::createPrefix(range(INT, 0, 5), CONSTANT);
  EXPECT_TRUE(t.is(CONSTANT));
  EXPECT_TRUE(t.is(RANGE));
  EXPECT_TRUE(t.is(INT));
  EXPECT_FALSE(t.is(BOOL));
  EXPECT_TRUE(t.isIntegral());
  EXPECT_TRUE(t.isFormula());
  EXPECT_TRUE(t.isConstant());
  EXPECT_FALSE(t.isNonConstant());
  EXPECT_EQ(t.strip().getKind(), INT);
  const auto [lower, upper] = t.getRange();
  EXPECT_EQ(lower.getValue(), 0);
  EXPECT_EQ(upper.getValue(), 5);
  EXPECT_TRUE(t.isPrefix());
  EXPECT_FALSE(prim(INT).isPrefix());
}

TEST(Types, ProcessVarAndPredicates) {
  const type_t pv = prim(PROCESSVAR);
  EXPECT_TRUE(pv.is(PROCESSVAR));
  EXPECT_FALSE(pv.is(INT));
  EXPECT_TRUE(pv.isIntegral());
  // The relation goes one way: a guard counts as a constraint, but a constraint does not count as
  // a guard.
  EXPECT_TRUE(prim(GUARD).isConstraint());
  EXPECT_FALSE(prim(CONSTRAINT).isGuard());
  EXPECT_TRUE(prim(INT).isProbability());
  EXPECT_FALSE(prim(BOOL).isProbability());
  const type_t array = type_t::createArray(prim(INT), range(INT, 0, 3));
  // Unlike a prefix or a range, an array level stops is(); stripArray() is needed to reach the
  // element kind.
  EXPECT_FALSE(array.is(INT));
  EXPECT_EQ(array.stripArray().getKind(), INT);
}

TEST(Types, SubTypesKeepPrefixes) {
  const type_t element = type_t::createPrefix(prim(INT), CONSTANT);
  const type_t array = type_t::createArray(element, range(INT, 0, 3));
  EXPECT_TRUE(array.getSub() == element);
  const type_t constArray =
      type_t::createPrefix(type_t::createArray(prim(INT), range(INT, 0, 3)), CONSTANT);
  // Taking the element of a const array carries the prefix down: CONSTANT over ARRAY over INT
  // yields CONSTANT over INT, so constness is not lost by indexing.
  const type_t sub = constArray.getSub();
  EXPECT_EQ(sub.getKind(), CONSTANT);
  EXPECT_EQ(sub[0].getKind(), INT);
  EXPECT_TRUE(constArray.getArraySize().is(RANGE));

  const type_t record = type_t::createRecord({prim(INT), prim(BOOL)}, {"a", "b"});
  // Record queries go through the label, so a named struct answers by field just as the bare
  // record does; an absent field gives -1.
  const type_t labelled = type_t::createLabel(record, "T");
  EXPECT_EQ(labelled.getRecordSize(), 2u);
  EXPECT_EQ(labelled.getRecordLabel(1), "b");
  EXPECT_EQ(labelled.getSub(1).getKind(), BOOL);
  EXPECT_EQ(labelled.findIndexOf("b"), 1);
  EXPECT_EQ(labelled.findIndexOf("c"), -1);
}

TEST(Types, Constness) {
  // With no fields there is nothing to contradict either query, so both hold. isNonConstant() is
  // therefore not the negation of isConstant(); the mixed record below fails both.
  const type_t none = type_t::createRecord({}, {});
  EXPECT_TRUE(none.isConstant());
  EXPECT_TRUE(none.isNonConstant());
  const type_t mixed =
      type_t::createRecord({type_t::createPrefix(prim(INT), CONSTANT), prim(INT)}, {"a", "b"});
  EXPECT_FALSE(mixed.isConstant());
  EXPECT_FALSE(mixed.isNonConstant());
  const type_t process = type_t::createProcess(frame_t::createFrame());
  EXPECT_FALSE(process.isConstant());
  EXPECT_FALSE(process.isNonConstant());
  EXPECT_TRUE(prim(INT).isNonConstant());
}

TEST(Types, RenameAndSubst) {
  const type_t label = type_t::createLabel(prim(INT), "T");
  const type_t renamed = label.rename("T", "U");
  EXPECT_EQ(renamed.getLabel(0), "U");
  EXPECT_EQ(label.getLabel(0), "T");
  // The field name and the type label are both T. rename() must change only the label inside the
  // field's type, not the field name.
  const type_t record = type_t::createRecord({label}, {"T"});
  const type_t renamedRecord = record.rename("T", "U");
  EXPECT_EQ(renamedRecord.getLabel(0), "T");
  EXPECT_EQ(renamedRecord[0].getLabel(0), "U");

  frame_t frame = frame_t::createFrame();
  const symbol_t n = frame.addSymbol("N", prim(INT));
  const type_t bounded =
      type_t::createRange(prim(INT), E::createConstant(0),
                          E::createBinary(MINUS, E::createIdentifier(n), E::createConstant(1)));
  // Substitution replaces N inside the bound without folding, so N - 1 becomes 4 - 1 and not 3;
  // the original type keeps its own bound.
  const type_t substituted = bounded.subst(n, E::createConstant(4));
  EXPECT_EQ(substituted.getRange().second.toString(), "4 - 1");
  EXPECT_EQ(bounded.getRange().second.toString(), "N - 1");
}

TEST(Types, ScopeTypesListTheSymbols) {
  frame_t frame = frame_t::createFrame();
  frame.addSymbol("x", prim(CLOCK));
  frame.addSymbol("c", prim(CHANNEL));
  const type_t process = type_t::createProcess(frame);
  ASSERT_EQ(process.size(), 2u);
  EXPECT_EQ(process.getLabel(1), "c");
  EXPECT_EQ(process[0].getKind(), CLOCK);
  const type_t instance = type_t::createInstance(frame);
  // A process set exposes the instance's own entries directly: index 1 is c and label 0 is x, with
  // no extra level to step through.
  const type_t set = type_t::createProcessSet(instance);
  EXPECT_EQ(set.getKind(), PROCESS_SET);
  EXPECT_TRUE(set[1] == instance[1]);
  EXPECT_EQ(set.getLabel(0), "x");
}

TEST(TypeText, DebugText) {
  EXPECT_EQ(prim(INT).toString(), "(int)");
  // META here and INVARIANT_WR below have no word in the debug text and print as type(number), so
  // these strings change if the printed numbers do.
  EXPECT_EQ(type_t::createPrefix(prim(INT), META).toString(), "(type(142) (int))");
  EXPECT_EQ(range(INT, 0, 5).toString(), "(range (int) \"0\" \"5\")");
  EXPECT_EQ(type_t::createRecord({prim(INT)}, {"a"}).toString(), "(struct a:(int))");
  EXPECT_EQ(prim(CHANNEL).toString(), "(channel)");
  EXPECT_EQ(prim(INVARIANT_WR).toString(), "(type(119))");
  std::ostringstream out;
  out << prim(BOOL);
  EXPECT_EQ(out.str(), "(bool)");
}

// Types as the builders make them: an array of N elements is indexed by int[0, N - 1]; a scalar
// set of n is a range over scalar from 0 to n - 1 under an internal label.
class DeclarationText : public ::testing::Test {
 protected:
  DeclarationText() : frame(frame_t::createFrame()) {}
  E name(const char* n) { return E::createIdentifier(frame.addSymbol(n, prim(INT))); }
  // The upper bound stays the unfolded tree count - 1. The printer has to recover the size from
  // that shape, so that 0 to N - 1 comes out as [N].
  static type_t zeroTo(kind_t base, const E& count) {
    return type_t::createRange(prim(base), E::createConstant(0),
                               E::createBinary(MINUS, count, E::createConstant(1)));
  }
  static type_t array(const type_t& element, const type_t& size) {
    return type_t::createArray(element, size);
  }
  // The internal label is not shown: a set of 3 is the range 0 to 3 - 1 and prints as scalar[3].
  static type_t scalarSet(int n) {
    return type_t::createLabel(zeroTo(SCALAR, E::createConstant(n)), "#scalarset0");
  }
  frame_t frame;
};

TEST_F(DeclarationText, TypesAlone) {
  const E n = name("N"), m = name("M");
  struct Case {
    const char* want;
    type_t type;
  };
  // A prefix applied later is printed earlier, so URGENT then BROADCAST gives broadcast urgent.
  // The range -32767 to 32767 prints as bare int, but changing one end brings both bounds back. An
  // index starting at 0 prints as a size, 0 to 3 giving [4], while 1 to 3 keeps its whole range.
  const Case cases[] = {
      {"const int[0,5]", type_t::createPrefix(range(INT, 0, 5), CONSTANT)},
      {"int", range(INT, -32767, 32767)},
      {"int[-32767,5]", range(INT, -32767, 5)},
      {"urgent chan", type_t::createPrefix(prim(CHANNEL), URGENT)},
      {"broadcast urgent chan",
       type_t::createPrefix(type_t::createPrefix(prim(CHANNEL), URGENT), BROADCAST)},
      {"meta int", type_t::createPrefix(range(INT, -32767, 32767), META)},
      {"struct a:int b:bool", type_t::createRecord({prim(INT), prim(BOOL)}, {"a", "b"})},
      {"struct a:int[N]", type_t::createRecord({array(prim(INT), zeroTo(INT, n))}, {"a"})},
      {"int[0,3][N]", array(range(INT, 0, 3), zeroTo(INT, n))},
      // The outermost array is the first dimension written.
      {"int[N][M]", array(array(prim(INT), zeroTo(INT, m)), zeroTo(INT, n))},
      {"int[4]", array(prim(INT), range(INT, 0, 3))},
      {"int[int[1,3]]", array(prim(INT), range(INT, 1, 3))},
      {"int[S]", array(prim(INT), type_t::createLabel(scalarSet(3), "S"))},
      {"int[scalar[3]]", array(prim(INT), scalarSet(3))},
      {"scalar[3]", scalarSet(3)},
      {"scalar[3]", type_t::createLabel(scalarSet(3), "P::")},
      {"ref int", type_t::createPrefix(prim(INT), REF)},
      {"T", type_t::createLabel(prim(INT), "T")},
      {"typedef int[0,1] T", type_t::createTypeDef("T", range(INT, 0, 1))},
      {"typedef scalar[3] S", type_t::createTypeDef("S", scalarSet(3))},
      {"typedef int T[N]", type_t::createTypeDef("T", array(prim(INT), zeroTo(INT, n)))},
      {"type(115)", prim(LOCATION)},
      {"clock", prim(CLOCK)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.type.toDeclarationString(), c.want);
  }
}

// The declaration of a name puts the dimensions with the name.
TEST_F(DeclarationText, TypesOfNames) {
  const E n = name("N"), m = name("M");
  struct Case {
    const char* want;
    type_t type;
  };
  // A REF over an array stays in front while the dimension moves behind the name, as in ref int
  // x[N]. An empty type still gives text: unknown x.
  const Case cases[] = {
      {"int x", range(INT, -32767, 32767)},
      {"int[0,3] x[N]", array(range(INT, 0, 3), zeroTo(INT, n))},
      {"int x[N][M]", array(array(prim(INT), zeroTo(INT, m)), zeroTo(INT, n))},
      {"const int x[N]", array(type_t::createPrefix(prim(INT), CONSTANT), zeroTo(INT, n))},
      {"ref int x", type_t::createPrefix(prim(INT), REF)},
      {"ref const int x", type_t::createPrefix(type_t::createPrefix(prim(INT), CONSTANT), REF)},
      {"ref int x[N]", type_t::createPrefix(array(prim(INT), zeroTo(INT, n)), REF)},
      {"ref broadcast urgent chan x",
       type_t::createPrefix(
           type_t::createPrefix(type_t::createPrefix(prim(CHANNEL), URGENT), BROADCAST), REF)},
      {"S x", type_t::createLabel(scalarSet(3), "S")},
      {"scalar[3] x", scalarSet(3)},
      {"struct b:bool x[2]",
       array(type_t::createRecord({prim(BOOL)}, {"b"}), zeroTo(INT, E::createConstant(2)))},
      {"unknown x", type_t()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.type.toDeclarationString("x"), c.want);
  }
}

}  // namespace
}  // namespace QELT
