// Storage layout and variable declaration of global declarations compiled from model text.
#include <gtest/gtest.h>

#include <sstream>

#include "compiler/compiler_test_support.h"
#include "model/channel_table.h"

namespace compiler_test {
namespace {

// Starting from 1 leaves out the time clock "t(0)", which is variable 0.
std::vector<std::string> variableNames(System& system, size_t from) {
  std::vector<std::string> names;
  for (size_t i = from; i < system.getVariables().size(); ++i) {
    names.push_back(system.getVariables()[i]->getName());
  }
  return names;
}

// Checks the layout by its numbers first and then by use: a write through the compiled index
// arithmetic must land in the cell that bears the expected name.
TEST(StorageLayout, SizesAndOffsetsOfRecordsAndArrays) {
  CompiledModel model(R"(
typedef struct { int i; int cs[3]; } rec_t;
rec_t r;
int m[2][3];
int[-1,1] last;
)");
  Symbol* r = model.node("r");
  Symbol* m = model.node("m");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(r->size, 4u);
  EXPECT_EQ(r->getFirstChild()->offset, 0);
  EXPECT_EQ(r->getFirstChild()->getNext()->offset, 1);
  EXPECT_EQ(m->lower, 0);
  EXPECT_EQ(m->upper, 1);
  EXPECT_EQ(m->size, 6u);
  Symbol* inner = m->getFirstChild();
  EXPECT_EQ(inner->lower, 0);
  EXPECT_EQ(inner->upper, 2);
  EXPECT_EQ(inner->size, 3u);
  EXPECT_EQ(inner->getFirstChild()->size, 1u);
  EXPECT_EQ(inner->getNext(), nullptr);  // one element node shared by all cells
  // Cells follow one another: "t(0)", r (4), m (6), then last.
  EXPECT_EQ(r->getAbsoluteOffset(), 1);
  EXPECT_EQ(m->getAbsoluteOffset(), 5);
  EXPECT_EQ(model.node("last")->getAbsoluteOffset(), 11);
  // The cell still has its default 0, so the sum is 1; the assignment comes afterwards.
  EXPECT_EQ(model.value("m[1][2] + 1"), 1);
  model.apply("m[1][2] = 5");
  EXPECT_EQ(model.read("m[1][2]"), 5);
  // m starts at 5, and m[1][2] lies 1 * 3 + 2 = 5 cells further, at 10.
  EXPECT_EQ(model.compiler->getSystem().getVariable(10)->getName(), "m[1][2]");
}

TEST(StorageLayout, FindResolvesFunctionLocalsBeforeGlobals) {
  CompiledModel model(R"(
int v = 1;
int w = 2;
int f(int &x) { int v = 10; return v + w + x; }
)");
  // The local v counts 10, and w and x both give 2: 10 + 2 + 2 = 14. Taking the global v would
  // give 1 + 2 + 2 = 5.
  EXPECT_EQ(model.value("f(w)"), 14);
  Symbol* f = model.node("f");
  ASSERT_NE(f, nullptr);
  // The parameters begin at the second child of f, and the locals follow them.
  Symbol* x = f->getFirstChild()->getNext();
  EXPECT_EQ(x->name, "x");
  EXPECT_TRUE(x->isReference);
  // The reference is one cell, while its child describes the type referred to.
  EXPECT_EQ(x->size, 1u);
  ASSERT_NE(x->getFirstChild(), nullptr);
  EXPECT_EQ(f->find(model.node("w")->symbol), model.node("w"));
  Symbol* local = x->getNext();
  EXPECT_EQ(local->name, "v");
  EXPECT_EQ(f->find(local->symbol), local);
}

TEST(StorageLayout, PrintListsTheTree) {
  ObjectRef<Symbol> root(new Symbol);
  // Builds the tree by hand, without compiling a model. The root has no type and prints as
  // unknown, and a child is indented by four spaces.
  root->addChild("x", QELT::type_t::createPrimitive(QELT::CLOCK))->size = 1;
  std::ostringstream out;
  root->print(out, "");
  EXPECT_EQ(out.str(),
            "name: '', array: 0 to 0, size: 0, offset: 0, ref: 0, type: unknown\n"
            "    name: 'x', array: 0 to 0, size: 1, offset: 0, ref: 0, type: (clock)\n");
}

// Covers each kind of global in one model, because the position of a variable depends on all those
// declared before it.
TEST(VariableDeclaration, NamesAndKindsOfDeclaredVariables) {
  CompiledModel model(R"(
typedef struct { int i; bool x; } rec_t;
rec_t r;
int a[3] = {4, 5, 6};
bool bits[4] = {true, false, true, true};
const bool cbits[4] = {true, false, true, true};
meta bool mbits[4];
chan c;
urgent broadcast chan u;
)");
  System& system = model.compiler->getSystem();
  // Constants and channels have no name: the first four empty strings are the cells of cbits, the
  // last two are c and u.
  EXPECT_EQ(variableNames(system, 1),
            (std::vector<std::string>{"r.i", "r.x", "a[0]", "a[1]", "a[2]", "bits[0]", "bits[1]",
                                      "bits[2]", "bits[3]", "", "", "", "", "mbits[0]", "mbits[1]",
                                      "mbits[2]", "mbits[3]", "", ""}));
  EXPECT_EQ(model.node("r")->size, 2u);
  EXPECT_EQ(model.read("a[2]"), 6);
  EXPECT_EQ(model.value("bits[0] && !bits[1] && bits[3]"), 1);
  EXPECT_EQ(model.value("cbits[2]"), 1);
  // After "t(0)" come 2 cells of r, 3 of a and 4 of bits, so index 10 is the first cell of cbits.
  EXPECT_TRUE(system.getVariable(10)->isConstant());
  EXPECT_TRUE(system.hasGlobalState);
  const int32_t u = model.value("u");
  // Reading a channel gives its id. Ids follow the order of declaration, and the entry of id n is
  // at n - 1 in the table.
  EXPECT_EQ(model.value("c") + 1, u);
  EXPECT_TRUE(channelTable()[static_cast<size_t>(u) - 1].urgent);
  EXPECT_TRUE(channelTable()[static_cast<size_t>(u) - 1].broadcast);
}

// Neither a constant nor the time clock is state, though both take a cell.
TEST(VariableDeclaration, TimeClockAloneCreatesNoState) {
  CompiledModel model("const int N = 3;\n");
  System& system = model.compiler->getSystem();
  EXPECT_FALSE(system.hasGlobalState);
  EXPECT_EQ(system.getVariable(0)->getName(), "t(0)");
  EXPECT_EQ(system.clockCount(), 1u);
}

TEST(VariableDeclaration, ReferenceInitialisedWithAConstantGetsItsOwnConstant) {
  CompiledModel model("int v = 3;\nint f(const int &r) { return r; }\n");
  // The call f(5) adds two variables and f(v) one, because v already has a cell to refer to; that
  // makes three.
  const size_t before = model.compiler->getSystem().getVariables().size();
  EXPECT_EQ(model.value("f(5)"), 5);
  EXPECT_EQ(model.value("f(v)"), 3);
  // Each call site adds its result cell, and the constant argument a temporary.
  EXPECT_EQ(model.compiler->getSystem().getVariables().size(), before + 3);
}

// A clock that starts at 0 leaves the flag clear, whereas declaring a double variable sets it,
// even though evaluating an initialiser restores the flag afterwards.
TEST(VariableDeclaration, ClockWithNonZeroInitialValueMarksFloatingPoint) {
  CompiledModel zero("clock x;\n");
  EXPECT_FALSE(zero.compiler->getSystem().usesFloatingPoint);
  CompiledModel doubles("double d = 2.0 * 3.0;\n");
  EXPECT_TRUE(doubles.compiler->getSystem().usesFloatingPoint);
  EXPECT_EQ(doubles.compiler->getSystem().findVariable("d")->getDouble(*doubles.state), 6.0);
}

// Every case must throw from declareGlobals, with the given message and a span as long as the
// offending text: 8 characters for "int[3,0]".
TEST(VariableDeclaration, BadBoundsAndInitialValuesAreCompileErrors) {
  struct Case {
    const char* declarations;
    const char* message;
    const char* offending;  // the text the error points at
  };
  const Case cases[] = {
      {"int[0,3] n = 5;", "$Initial_value_out_of_range", "5"},
      {"int[3,0] n = 1;", "$Upper_bound_must_be_larger_than_lower_bound", "int[3,0]"},
      {"int a[2] = {1, 2, 3};", "$Wrong_number_of_elements_in_array_initialiser", "{1, 2, 3}"},
      {"int f() { clock x; return 0; }", "$Clock_type_not_allowed,_please_use_a_reference",
       "clock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declarations);
    // Declaring the globals is left to the try block, where the error can be caught and compared.
    CompiledModel model(c.declarations, false);
    try {
      model.compiler->declareGlobals();
      ADD_FAILURE() << "no error";
    } catch (const CompileError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
      // Positions run on over every text parsed: only the span's length is known here.
      EXPECT_EQ(error.getPosition().end - error.getPosition().start,
                static_cast<int32_t>(strlen(c.offending)));
    }
  }
}

// Covers the values given to variables without an initialiser, and then that evaluating an
// expression at compile time leaves the program and the variables as they were.
TEST(CompileTimeEvaluation, DefaultInitialisersAndRollBack) {
  CompiledModel model(R"(
int[3,7] a;
int[-5,-2] b;
int[-2,4] c;
bool d;
double e;
typedef struct { int x; int y; } pair_t;
pair_t recs[3];
int f(int v) { return v + 1; }
)");
  // A range that leaves out 0 starts at its lower bound, also when it is negative: 3 for [3,7] and
  // -5 for [-5,-2]. The range [-2,4] contains 0 and starts there.
  EXPECT_EQ(model.read("a"), 3);
  EXPECT_EQ(model.read("b"), -5);
  EXPECT_EQ(model.read("c"), 0);
  EXPECT_EQ(model.read("d"), 0);
  // The default of an array of records is a list of lists: 3 elements of 2 fields each.
  const QELT::expression_t init = model.compiler->makeDefaultInitialiser(model.node("recs"));
  ASSERT_EQ(init.getKind(), QELT::LIST);
  ASSERT_EQ(init.getSize(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(init[i].getKind(), QELT::LIST);
    EXPECT_EQ(init[i].getSize(), 2u);
  }
  Program& program = model.compiler->getProgram();
  // Both sizes are taken before the call, since evaluating f(4) * 2 = 10 must leave no code and no
  // temporary cell behind.
  const uint32_t code = program.size();
  const size_t cells = model.compiler->getSystem().getVariables().size();
  EXPECT_EQ(model.compiler->evaluate(model.parse("f(4) * 2")), 10);
  EXPECT_EQ(program.size(), code);
  EXPECT_EQ(model.compiler->getSystem().getVariables().size(), cells);
}

}  // namespace
}  // namespace compiler_test
