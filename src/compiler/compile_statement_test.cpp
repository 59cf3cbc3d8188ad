// User functions whose frame cells serve as array indices: loop variables, const locals and const
// parameters live in meta cells that change from call to call, so the range analysis knows only
// their declared types. Each function is compiled, called from a query value and from an update
// (whose read set visits the body), and must give the value computed by hand.
#include <gtest/gtest.h>

#include "compiler/compiler_test_support.h"

namespace compiler_test {
namespace {

const char* kFunctions = R"(
typedef int[0,2] id_t;
typedef scalar[3] sid_t;
typedef struct { int x; bool f; } pair_t;
int vals[3] = {1, 2, 4};
int m[2][3] = {{1, 2, 3}, {4, 5, 6}};
pair_t rs[3] = {{2, true}, {0, false}, {1, true}};
int sv[sid_t];
int result;
int sumRange() { int s = 0; for (k : int[0,2]) { s += vals[k]; } return s; }
int sumTypedef() { int s = 0; for (k : id_t) s += vals[k]; return s; }
int sumScalar() { int s = 0; for (k : sid_t) s += sv[k] + 1; return s; }
int sumNested() { int s = 0; for (i : int[0,1]) for (j : int[0,2]) s += m[i][j]; return s; }
int sumFields() { int s = 0; for (k : int[0,2]) s += rs[k].x * vals[k]; return s; }
int at(const int n) { return vals[n] + 0; }
int local() { const int n = 2; return vals[n]; }
int viaPair(const pair_t q) { return vals[q.x]; }
int empty() { int s = 7; for (k : int[2,1]) { s += vals[k]; } return s; }
int emptyTypedef() { int s = 0; for (k : int[3,2]) s = 99; return s + 1; }
)";

TEST(FunctionCompilation, ConstFrameCellsServeAsIndices) {
  CompiledModel model(kFunctions);
  struct Case {
    const char* call;
    int32_t value;
  };
  const Case cases[] = {
      {"sumRange()", 7},     {"sumTypedef()", 7}, {"sumScalar()", 3},    {"sumNested()", 21},
      {"sumFields()", 6},    {"at(2)", 4},        {"at(0) + at(1)", 3},  {"local()", 4},
      {"viaPair(rs[2])", 2}, {"empty()", 7},      {"emptyTypedef()", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(model.value(c.call), c.value);
    model.apply(std::string("result = ") + c.call);
    EXPECT_EQ(model.read("result"), c.value);
  }
}

TEST(FunctionCompilation, ReadsOfACallReachEveryCellTheLoopIndexes) {
  CompiledModel model(kFunctions);
  ObjectRef<Expression> update =
      model.compiler->makeProgramExpression(model.parse("result = sumRange()"));
  const auto cell = [&](const char* name) {
    return static_cast<uint32_t>(model.variable(name)->getId());
  };
  for (const char* name : {"vals[0]", "vals[1]", "vals[2]"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(update->getReads().count(cell(name)), 1u);
  }
  EXPECT_EQ(update->getWrites(), Expression::VariableSet{cell("result")});
}

TEST(FunctionCompilation, EmptyRangesOutsideIterationsAreRefused) {
  const char* declarations[] = {
      "int f() { int[2,1] v; return 0; }",
      "int f() { int a[3]; for (k : int[2,1]) { int[1,0] w; a[0] = w; } return a[0]; }",
  };
  for (const char* text : declarations) {
    SCOPED_TRACE(text);
    EXPECT_EQ(messageOf<CompileError>([&] { CompiledModel model(text); }),
              "$Upper_bound_must_be_larger_than_lower_bound");
  }
}

}  // namespace
}  // namespace compiler_test
