// Range and cell analysis, checked on hand-computed cases and against random expressions evaluated
// by the compiled code and by a small reference evaluator.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "compiler/compiler_test_support.h"

namespace compiler_test {
namespace {

// Model text shared by the tests below, except the template test, which declares its own. The
// ranges are picked for their edges: z straddles zero, v and t exclude it and so are always true,
// C is a constant that is always false, and i reaches just the first two of the four cells of a.
// ExpressionGenerator::state() repeats the ranges of x, y, z and w, so change both together.
const char* kDeclarations = R"(
int[0,10] x;
int[2,3] y = 2;
int[-2,2] z;
int[-5,20] w;
int[3,7] v = 3;
int[3,5] t = 3;
int[0,1] i;
bool b1;
bool b2;
int a[4];
const int C = 0;
)";

QELT::range_t rangeOf(CompiledModel& model, const std::string& text) {
  return model.compiler->getAnalyser().getRange(model.parse(text));
}

TEST(RangeAnalysis, HandComputedRanges) {
  CompiledModel model(kDeclarations);
  struct Case {
    const char* text;
    int32_t lower;
    int32_t upper;
  };
  // The bounds are compared exactly, so these rows also pin results wider than the values
  // reachable: 4 & 4 is 4 but its range is [0, 7], and x | i is given [0, 15] because 10 needs
  // four bits. For x - y the ends cross: 0 - 3 = -3 and 10 - 2 = 8. The divisor z may be zero, yet
  // x / z still has a range, set by the divisors 1 and -1.
  const Case cases[] = {
      {"x + 1", 1, 11},   {"x - y", -3, 8},     {"x / z", -10, 10},  {"w % v", -5, 7},
      {"b1 & b2", 0, 1},  {"x | i", 0, 15},     {"4 & 4", 0, 7},     {"!b1", 0, 1},
      {"!v", 0, 0},       {"b1 ? 1 : 2", 1, 2}, {"C ? 1 : 2", 2, 2}, {"sum (k : int[1,3]) k", 6, 6},
      {"x * z", -20, 20}, {"x < y", 0, 1},      {"v > 2", 1, 1},     {"-z", -2, 2},
      {"x <? z", -2, 2},  {"x >? z", 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QELT::range_t r = rangeOf(model, c.text);
    EXPECT_EQ(r.lower, c.lower);
    EXPECT_EQ(r.upper, c.upper);
  }
  ExpressionAnalyser& analyser = model.compiler->getAnalyser();
  // A plain int is bounded by 32767 on both sides, although the bounds themselves are held and
  // computed as wider int32_t values.
  const QELT::range_t intRange = analyser.getRange(QELT::type_t::createPrimitive(QELT::INT));
  EXPECT_EQ(intRange, QELT::range_t(-32767, 32767));
  EXPECT_EQ(analyser.getRange(QELT::type_t::createPrimitive(QELT::BOOL)), QELT::range_t(0, 1));
}

// Boolean forms the type checker accepts as values have truth ranges, and designate no storage.
TEST(RangeAnalysis, XorAndQuantifiersAreTruthValues) {
  CompiledModel model(kDeclarations);
  struct Case {
    const char* text;
    int32_t lower;
    int32_t upper;
  };
  // The xor works on truth values, not on bits: v and t are both non-zero whatever they hold, so
  // the result is 0 even when the two numbers differ. x may be zero or not, so x xor v can go
  // either way. Adding two truth values gives [0, 2].
  const Case cases[] = {
      {"b1 xor b2", 0, 1},
      {"v xor C", 1, 1},  // v in [3,7] is always true, C always false
      {"v xor t", 0, 0},
      {"C xor C", 0, 0},
      {"x xor v", 0, 1},
      {"exists (k : int[0,1]) a[k] == 0", 0, 1},
      {"forall (k : int[0,3]) a[k] > x", 0, 1},
      {"(b1 xor b2) + (exists (k : int[0,1]) b1)", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QELT::range_t r = rangeOf(model, c.text);
    EXPECT_EQ(r.lower, c.lower);
    EXPECT_EQ(r.upper, c.upper);
  }
  ExpressionAnalyser::LocationSet locations;
  model.compiler->getAnalyser().collectPossibleIndex(model.parse("b1 xor b2"), locations);
  EXPECT_TRUE(locations.empty());
  // As an index: every cell the truth value can reach.
  ObjectRef<Expression> value =
      model.compiler->makeRuntimeExpression(model.parse("a[exists (k : int[0,1]) a[k] == 1]"));
  const auto cell = [&](const char* name) {
    return static_cast<uint32_t>(model.variable(name)->getId());
  };
  // The body reads a[0] and a[1] as k runs over 0 and 1, and the truth value used as an index
  // reaches the same two cells. a[2] and a[3] must stay out, and the bound k adds no cell.
  EXPECT_EQ(value->getReads(), (Expression::VariableSet{cell("a[0]"), cell("a[1]")}));
}

TEST(RangeAnalysis, ReadAndWriteCells) {
  CompiledModel model(kDeclarations);
  ExpressionAnalyser& analyser = model.compiler->getAnalyser();
  const auto cellOf = [&](const char* name) {
    return static_cast<uint32_t>(model.variable(name)->getId());
  };
  const auto cells = [&](const char* text, bool writes) {
    ExpressionAnalyser::CellSet out;
    if (writes) {
      analyser.collectWrites(model.parse(text), out);
    } else {
      analyser.collectReads(model.parse(text), out);
    }
    return out;
  };
  // The cells of an array are numbered consecutively, so a0 + 1 is the cell of a[1].
  const uint32_t a0 = cellOf("a[0]");
  // Assigning to a[i] does not read the target cell, but choosing that cell reads i.
  EXPECT_EQ(cells("a[i] = 1", false), ExpressionAnalyser::CellSet{cellOf("i")});
  // i may be 0 or 1, so neither a[0] nor a[1] is surely written and the set is empty. With the
  // constant index below, exactly one cell can be meant and it is reported.
  EXPECT_EQ(cells("a[i] = 1", true), ExpressionAnalyser::CellSet{});
  EXPECT_EQ(cells("a[1] = 1", false), ExpressionAnalyser::CellSet{});
  EXPECT_EQ(cells("a[1] = 1", true), ExpressionAnalyser::CellSet{a0 + 1});
  EXPECT_EQ(cells("x = y", false), ExpressionAnalyser::CellSet{cellOf("y")});
  EXPECT_EQ(cells("x = y", true), ExpressionAnalyser::CellSet{cellOf("x")});
  // A conditional surely writes what both branches write: x is in both here, while the next line
  // has x in one and w in the other, which leaves nothing.
  EXPECT_EQ(cells("b1 ? (x = 1) : (x = 2)", true), ExpressionAnalyser::CellSet{cellOf("x")});
  EXPECT_EQ(cells("b1 ? (x = 1) : (w = 2)", true), ExpressionAnalyser::CellSet{});

  // A query value reads every cell an array access may reach; an update only what it surely reads.
  ObjectRef<Expression> value = model.compiler->makeRuntimeExpression(model.parse("a[i] + 1"));
  EXPECT_EQ(value->getReads(), (Expression::VariableSet{cellOf("i"), a0, a0 + 1}));
  ObjectRef<Expression> update = model.compiler->makeProgramExpression(model.parse("x = a[i]"));
  EXPECT_EQ(update->getReads(), (Expression::VariableSet{cellOf("i"), a0, a0 + 1}));
  EXPECT_EQ(update->getWrites(), Expression::VariableSet{cellOf("x")});
}

// A call reads its arguments, the parameters and globals every function it reaches reads, however
// many paths of the call graph lead there; a function's own frame cells count as read.
TEST(RangeAnalysis, ReadsOfCallsFollowTheCallGraph) {
  // f2 reaches f0 by five paths: two calls of f1 with two calls of f0 in each, and one direct
  // call. Each parameter has a cell of its own, so a function missed on the way shows up as a
  // missing cell.
  CompiledModel model(std::string(kDeclarations) +
                      "int f0(int k0) { return k0 + x; }\n"
                      "int f1(int k1) { return f0(k1) + f0(y); }\n"
                      "int f2(int k2) { return f1(k2) * f1(z) + f0(k2); }\n"
                      "int g(int kg) { return kg * 2; }\n");
  ExpressionAnalyser& analyser = model.compiler->getAnalyser();
  const auto cellOf = [&](const char* name) {
    return static_cast<uint32_t>(model.variable(name)->getId());
  };
  // The cell of a function's parameter: its layout node follows the return value's.
  const auto parameterOf = [&](const char* function) {
    return static_cast<uint32_t>(
        model.node(function)->getFirstChild()->getNext()->getAbsoluteOffset());
  };
  const auto readsOf = [&](const char* text) {
    ExpressionAnalyser::CellSet out;
    analyser.collectReads(model.parse(text), out);
    return out;
  };
  const ExpressionAnalyser::CellSet f0Reads{parameterOf("f0"), cellOf("x")};
  ExpressionAnalyser::CellSet expected = f0Reads;
  // w is the argument of the query itself; z and y are arguments passed inside the bodies of f2
  // and f1.
  expected.insert({parameterOf("f1"), parameterOf("f2"), cellOf("y"), cellOf("z"), cellOf("w")});
  // Asked twice: the second answer comes from what the first analysed.
  EXPECT_EQ(readsOf("f2(w)"), expected);
  EXPECT_EQ(readsOf("f2(w)"), expected);
  expected.insert(parameterOf("g"));
  expected.insert(cellOf("v"));
  EXPECT_EQ(readsOf("f2(w) + g(v)"), expected);
  // The constant argument adds no cell. Asking for f0 after the larger queries also checks that
  // what its callers read has not leaked into the reads kept for f0.
  EXPECT_EQ(readsOf("f0(1)"), f0Reads);
  // An update reads through its calls the same way.
  ObjectRef<Expression> update = model.compiler->makeProgramExpression(model.parse("x = f1(t)"));
  // x is expected because the body of f0 reads it, not because it is the target of the assignment.
  expected = f0Reads;
  expected.insert({parameterOf("f1"), cellOf("y"), cellOf("t")});
  EXPECT_EQ(update->getReads(), expected);
}

// The members of a process set share layout nodes laid out again for each: a function of the
// template reads the cells of the member whose edge calls it.
TEST(RangeAnalysis, ReadsOfATemplateFunctionAreEachMembersOwn) {
  const std::string processes = R"(process T(const int[0,2] id) {
  int[0,9] count;
  int next() { return count + a[id]; }
  state s; init s;
  trans s -> s { guard next() > 0; };
}
system T;
)";
  CompiledModel model("int a[3];", false, processes);
  ObjectRef<System> system = model.compiler->compile();
  // Fatal on a mismatch, since the loop indexes the processes by id.
  ASSERT_EQ(system->getProcesses().size(), 3u);
  for (int32_t id = 0; id < 3; ++id) {
    SCOPED_TRACE(id);
    const std::string name = "T(" + std::to_string(id) + ")";
    const Edge& edge = *system->getProcesses()[static_cast<size_t>(id)]->getEdges().at(0);
    const Expression::VariableSet& reads = edge.getGuard()->getReads();
    const auto cellOf = [&](const std::string& variable) {
      return static_cast<uint32_t>(system->findVariable(variable)->getId());
    };
    // Checks membership rather than the whole set. For id 1, the guard must read T(1).count and
    // a[1], and none of the cells of T(0) or T(2). Reads of next() kept from one member to the
    // next would fail here.
    EXPECT_EQ(reads.count(cellOf(name + ".count")), 1u);
    EXPECT_EQ(reads.count(cellOf("a[" + std::to_string(id) + "]")), 1u);
    for (int32_t other = 0; other < 3; ++other) {
      if (other == id) continue;
      EXPECT_EQ(reads.count(cellOf("T(" + std::to_string(other) + ").count")), 0u);
      EXPECT_EQ(reads.count(cellOf("a[" + std::to_string(other) + "]")), 0u);
    }
  }
}

// A random integer expression over the declared variables, as text and as a reference evaluator.
struct RandomExpression {
  std::string text;
  // Takes the values by variable name; a name missing from the map makes at() throw.
  std::function<int32_t(const std::map<std::string, int32_t>&)> eval;
};

class ExpressionGenerator {
 public:
  explicit ExpressionGenerator(uint32_t seed) : random(seed) {}

  // Both operands are generated before the operator is picked, so b uses up random numbers even
  // where it is dropped, as in division and negation. Reordering these draws changes every later
  // expression and state.
  RandomExpression make(int depth) {
    if (depth == 0 || pick(4) == 0) return leaf();
    RandomExpression a = make(depth - 1);
    RandomExpression b = make(depth - 1);
    switch (pick(15)) {
      case 0: return binary(a, b, "+", [](int32_t p, int32_t q) { return p + q; });
      case 1: return binary(a, b, "-", [](int32_t p, int32_t q) { return p - q; });
      case 2: return binary(a, b, "*", [](int32_t p, int32_t q) { return p * q; });
      // The divisor comes from divisor() instead of b, which could be zero. C++ truncates towards
      // zero, so the compiled code must give -5 / 2 = -2 and -5 % 2 = -1.
      case 3: return binary(a, divisor(), "/", [](int32_t p, int32_t q) { return p / q; });
      case 4: return binary(a, divisor(), "%", [](int32_t p, int32_t q) { return p % q; });
      case 5: return binary(a, b, "<", [](int32_t p, int32_t q) { return int32_t(p < q); });
      case 6: return binary(a, b, "<=", [](int32_t p, int32_t q) { return int32_t(p <= q); });
      case 7: return binary(a, b, "==", [](int32_t p, int32_t q) { return int32_t(p == q); });
      case 8: return binary(a, b, "!=", [](int32_t p, int32_t q) { return int32_t(p != q); });
      case 9: return binary(a, b, "<?", [](int32_t p, int32_t q) { return std::min(p, q); });
      case 10: return binary(a, b, ">?", [](int32_t p, int32_t q) { return std::max(p, q); });
      case 11: {
        RandomExpression c = make(depth - 1);
        return {
            "((" + c.text + ") != 0 ? " + a.text + " : " + b.text + ")",
            [c, a, b](const auto& env) { return c.eval(env) != 0 ? a.eval(env) : b.eval(env); }};
      }
      case 12:
        return binary(a, b, "xor",
                      [](int32_t p, int32_t q) { return int32_t((p != 0) != (q != 0)); });
      case 13:
        // The sum grows with k, so some k satisfies the comparison exactly when the largest, 2,
        // does. Leaves never name k, so nested quantifiers can bind the same name without changing
        // the result.
        return {"(exists (k : int[0,2]) " + a.text + " + k > " + b.text + ")",
                [a, b](const auto& env) { return int32_t(a.eval(env) + 2 > b.eval(env)); }};
      default: return {"(-" + a.text + ")", [a](const auto& env) { return -a.eval(env); }};
    }
  }

  std::map<std::string, int32_t> state() {
    // Every value must lie in its declared range, because the analysed range promises nothing for
    // states outside it.
    return {{"x", range(0, 10)}, {"y", range(2, 3)}, {"z", range(-2, 2)}, {"w", range(-5, 20)}};
  }

 private:
  int32_t pick(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(random); }
  int32_t range(int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(random);
  }
  RandomExpression leaf() {
    static const char* names[] = {"x", "y", "z", "w"};
    if (pick(3) == 0) {
      const int32_t c = range(-9, 9);
      // The parentheses keep a negated negative constant as (-(-3)) instead of a double minus
      // sign.
      return {"(" + std::to_string(c) + ")", [c](const auto&) { return c; }};
    }
    const std::string name = names[pick(4)];
    return {name, [name](const auto& env) { return env.at(name); }};
  }
  // Never zero: y lies in [2, 3].
  RandomExpression divisor() {
    if (pick(2) == 0) return {"y", [](const auto& env) { return env.at("y"); }};
    const int32_t c = pick(2) == 0 ? range(1, 5) : range(-5, -1);
    return {"(" + std::to_string(c) + ")", [c](const auto&) { return c; }};
  }
  template <class Op>
  static RandomExpression binary(const RandomExpression& a, const RandomExpression& b,
                                 const std::string& op, Op f) {
    // Full parentheses make the parsed tree match the evaluator whatever the operator precedence.
    // The lambda copies a and b, which are locals of make() and are gone by the time it runs.
    return {"(" + a.text + " " + op + " " + b.text + ")",
            [a, b, f](const auto& env) { return f(a.eval(env), b.eval(env)); }};
  }

  std::mt19937 random;
};

// Compiled code agrees with the reference evaluator, and the analysed range holds every value seen.
TEST(RangeAnalysis, RandomExpressionsStayInTheirRangeAndMatchTheReference) {
  CompiledModel model(kDeclarations);
  ExpressionGenerator generator(20261214);
  for (int n = 0; n < 300; ++n) {
    const RandomExpression e = generator.make(4);
    SCOPED_TRACE(e.text);
    const QELT::expression_t parsed = model.parse(e.text);
    const QELT::range_t range = model.compiler->getAnalyser().getRange(parsed);
    ObjectRef<Expression> compiled = model.compiler->makeRuntimeExpression(parsed);
    for (int s = 0; s < 10; ++s) {
      const std::map<std::string, int32_t> env = generator.state();
      // Sets just the four variables a generated expression can name. All of them are rewritten
      // for each sample, so nothing carries over from the previous one.
      for (const auto& [name, value] : env) model.variable(name)->setValue(*model.state, value);
      const int32_t expected = e.eval(env);
      ASSERT_EQ(compiled->evaluate(*model.state), expected);
      // Tests containment, not tightness: a range that is too wide passes here, and the
      // hand-computed cases are what pin exact bounds.
      ASSERT_TRUE(range.contains(expected))
          << expected << " outside [" << range.lower << ", " << range.upper << "]";
    }
  }
}

}  // namespace
}  // namespace compiler_test
