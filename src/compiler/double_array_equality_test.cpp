// Arrays of doubles compared as whole values: cell by cell as doubles, as two double variables are,
// wherever the comparison is compiled (queries, function bodies, guards and updates). Every pair
// below that differs, differs in cells an integer reading would truncate to the same value.
#include <gtest/gtest.h>

#include <cmath>

#include "compiler/compiler_test_support.h"
#include "model/edge.h"

namespace compiler_test {
namespace {

// Cells of da, db, dc and frac all truncate to 0, and those of big and big2 to 1 and 2, so only a
// comparison of the real values separates the unequal pairs. frac departs from da in its last cell
// alone, and m2 from m1 only at [1][2] (5.75 against 5.5), which catches a comparison that stops
// early or covers just the first row. The functions repeat the comparison on value, typedef and
// reference parameters, on locals, and on a parameter against a row of a global.
const char* kArrays = R"(
double da[2] = {0.5, 0.25};
double db[2] = {0.75, 0.5};
double dc[2] = {0.5, 0.25};
double frac[2] = {0.5, 0.375};
double big[2] = {1.5, 2.25};
double big2[2] = {1.75, 2.25};
double zero[2] = {0.0, 0.0};
double negZero[2] = {-0.0, 0.0};
double m1[2][3] = {{0.5, 1.5, 2.5}, {3.5, 4.5, 5.5}};
double m2[2][3] = {{0.5, 1.5, 2.5}, {3.5, 4.5, 5.75}};
double m3[2][3] = {{0.5, 1.5, 2.5}, {3.5, 4.5, 5.5}};
typedef double pair_t[2];
bool same(double x[2], double y[2]) { return x == y; }
bool differ(pair_t x, pair_t y) { return x != y; }
bool sameRows(double x[2][3], double y[2][3]) { return x == y; }
bool sameRef(double &x[2], double &y[2]) { return x == y; }
bool localSame() { double x[2] = da; double y[2] = {0.5, 0.25}; return x == y; }
bool localChanged() { double x[2] = da; x[1] = 0.375; return x != da; }
bool localDefault() { double x[2]; return x == zero && x == negZero; }
bool sameFirstRow(double x[3]) { return x == m1[0]; }
)";

TEST(DoubleArrayEquality, QueriesAndFunctionBodiesCompareTheDoubleValues) {
  CompiledModel model(kArrays);
  // The initialiser keeps the sign of -0.0, so that the comparison below meets it.
  ASSERT_TRUE(std::signbit(model.variable("negZero[0]")->getDouble(model.initialState())));
  struct Case {
    const char* text;
    int32_t value;
  };
  // Equal and unequal pairs are both asked with == and with !=, so an operator that gave a
  // constant answer would fail. The row cases narrow a matrix result down: m1[0] == m2[0] is 1,
  // while m1[1] == m2[1] is 0 because of the last cell.
  const Case cases[] = {
      {"da == db", 0},
      {"da != db", 1},
      {"da == dc", 1},
      {"da != dc", 0},
      {"da == frac", 0},
      {"frac != da", 1},
      {"big == big2", 0},
      {"big != big2", 1},
      {"zero == negZero", 1},
      {"negZero != zero", 0},
      {"m1 == m2", 0},
      {"m1 != m2", 1},
      {"m1 == m3", 1},
      {"m1 != m3", 0},
      {"m1[0] == m2[0]", 1},
      {"m1[1] == m2[1]", 0},
      {"m1[1] != m3[1]", 0},
      {"(da == dc) && (m1 != m2)", 1},
      {"same(da, dc)", 1},
      {"same(da, frac)", 0},
      {"differ(da, db)", 1},
      {"differ(big, big2)", 1},
      {"differ(da, dc)", 0},
      {"sameRows(m1, m2)", 0},
      {"sameRows(m1, m3)", 1},
      {"sameFirstRow(m2[0])", 1},
      {"sameFirstRow(m1[1])", 0},
      {"localSame()", 1},
      {"localChanged()", 1},
      {"localDefault()", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(model.value(c.text), c.value);
  }
}

// Six edges carry only a guard and the seventh only an update, whose assignments take effect from
// left to right, so each later comparison sees the cells written before it.
const char* kProcess = R"(
int r1, r2, r3, r4, r5;
process P() {
  double own[2] = {0.5, 0.25};
  state a, b;
  init a;
  trans a -> b { guard own == da; },
        a -> b { guard own != da; },
        a -> b { guard own == frac; },
        a -> b { guard m1 != m2 && zero == negZero; },
        a -> b { guard same(own, dc); },
        a -> b { guard own != dc || m1 == m2; },
        a -> b { assign r1 = (own != db), own[1] = 0.375, r2 = (own == da), r3 = sameRef(own, frac),
                        r4 = (m1[1] == m2[1]), own = db, r5 = (own == db) + 2 * (own != da); };
}
system P;
)";

TEST(DoubleArrayEquality, GuardsAndUpdatesCompareTheDoubleValues) {
  CompiledModel model(kArrays, false, kProcess);
  ObjectRef<System> system = model.compiler->compile();
  system->finalizeProcesses();
  std::unique_ptr<ConcreteState> state = system->makeInitialConcreteState();
  const auto& edges = system->getProcesses()[0]->getEdges();
  // This must stop the test on a mismatch, since the loop below indexes the seven expected guards
  // by edge number.
  ASSERT_EQ(edges.size(), 7u);
  // In the order of the edges; the last is true because an edge without a guard is enabled.
  const bool guards[] = {true, false, false, true, true, false, true};
  for (size_t i = 0; i < edges.size(); ++i) {
    SCOPED_TRACE(edges[i]->getGuardText());
    EXPECT_EQ(edges[i]->evaluateGuard(*state), guards[i]);
  }
  // Runs after the guard loop because it overwrites own, which the guards read. Setting own[1] to
  // 0.375 turns own into {0.5, 0.375}: no longer da (r2 = 0) but equal to frac (r3 = 1). After own
  // = db, r5 is 1 + 2 * 1 = 3.
  edges.back()->getUpdate()->evaluate(*state);
  const auto read = [&](const char* name) { return system->findVariable(name)->getValue(*state); };
  EXPECT_EQ(read("r1"), 1);
  EXPECT_EQ(read("r2"), 0);
  EXPECT_EQ(read("r3"), 1);
  EXPECT_EQ(read("r4"), 0);
  EXPECT_EQ(read("r5"), 3);
}

}  // namespace
}  // namespace compiler_test
