// User functions whose frame cells serve as array indices: loop variables, const locals and const
// parameters live in meta cells that change from call to call, so the range analysis knows only
// their declared types. Each function is compiled, called from a query value and from an update
// (whose read set visits the body), and must give the value computed by hand.
#include <gtest/gtest.h>

#include <sstream>

#include "compiler/compiler_test_support.h"
#include "model/edge.h"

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

const char* kValueKinds = R"(
clock x;
int n = 5;
bool b = true;
double da[3] = {0.5, 0.25, 1.0}, db[3] = {0.25, 0.5, 1.0};
double clockValue() { return x; }
bool truth(int v) { return v; }
bool same(bool p) { return p; }
bool localFlag() { bool l = !b ? b : n; return l; }
double firstTwo(double p[3]) { return p[0] + p[1]; }
double localList() { double l[3] = {0.5, 0.25, 1.5}; return l[0] + l[1]; }
double localCopy() { double l[3] = da; return l[0] + l[1]; }
)";

// What a call passes, initialises and returns keeps its kind: a double result of a clock is the
// clock's value, a Boolean given a number holds 0 or 1 (from storage, and from a conditional typed
// Boolean that gives a number, too), and arrays of doubles are copied and compared as doubles.
TEST(FunctionCompilation, ValuesKeepTheirKindThroughCallsLocalsAndReturns) {
  CompiledModel model(kValueKinds);
  model.initialState().setClock(1, 3.5);
  EXPECT_DOUBLE_EQ(model.doubleValue("clockValue()"), 3.5);
  EXPECT_DOUBLE_EQ(model.doubleValue("firstTwo(da)"), 0.75);
  EXPECT_DOUBLE_EQ(model.doubleValue("localList()"), 0.75);
  EXPECT_DOUBLE_EQ(model.doubleValue("localCopy()"), 0.75);
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"truth(5)", 1},    {"truth(0)", 0}, {"same(n)", 1},  {"same(!b ? b : n)", 1},
      {"localFlag()", 1}, {"da == db", 0}, {"da != db", 1}, {"da == da", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(model.value(c.text), c.value);
  }
}

// A value computed only to be dropped: each lands on its own stack (doubles and clock arithmetic on
// the floating-point one, the rest as integers or cell numbers), and must leave it from there.
struct Discarded {
  const char* type;
  const char* text;
};
const Discarded kDiscarded[] = {
    {"double constant", "0.0"},    {"double sum", "1.5 + 2.0"},
    {"double variable", "d"},      {"double negation", "-d"},
    {"int variable", "u"},         {"int sum", "u + 1"},
    {"int constant", "2"},         {"bool variable", "b"},
    {"comparison", "u > 3"},       {"clock", "x"},
    {"clock arithmetic", "x + 1"},
};

const char* kDiscardDeclarations = "clock x; int v; int u = 7; bool b = true; double d = 2.5;\n";

// The text a diagnostic covers, read back from the model text through its line record; a range
// that leaves its line shows as such.
std::string coveredText(const std::string& text, const QELT::error_t& diagnostic) {
  std::istringstream lines(text);
  std::string line;
  for (uint32_t i = 0; i < diagnostic.start.line; ++i) std::getline(lines, line);
  const int64_t from = int64_t{diagnostic.position.start} - diagnostic.start.position;
  const int64_t length = int64_t{diagnostic.position.end} - diagnostic.position.start;
  if (diagnostic.end.line != diagnostic.start.line || from < 0 || length < 0 ||
      from + length > static_cast<int64_t>(line.size())) {
    return "<outside its line>";
  }
  return line.substr(static_cast<size_t>(from), static_cast<size_t>(length));
}

// Every warning of the model is the no-effect warning, and one of them stands at `expression`.
void expectNoEffectWarningAt(const CompiledModel& model, const std::string& text,
                             const std::string& expression) {
  bool found = false;
  for (const QELT::error_t& warning : model.parsed.getWarnings()) {
    EXPECT_EQ(warning.message, "$Expression_does_not_have_any_effect");
    const std::string covered = coveredText(text, warning);
    EXPECT_NE(covered, "<outside its line>");
    found = found || covered == expression;
  }
  EXPECT_TRUE(found) << "no warning at " << expression;
}

// "E" in a statement form stands for the discarded value.
std::string substitute(std::string form, const std::string& value) {
  for (size_t at = form.find('E'); at != std::string::npos; at = form.find('E', at)) {
    form.replace(at, 1, value);
    at += value.size();
  }
  return form;
}

// Each statement form that drops a value, with each type of value, in a function body the
// verifier checks: the function runs to its end and the warning names the dropped value.
TEST(FunctionCompilation, StatementsDropTheirValueFromTheStackItLandsOn) {
  const char* forms[] = {
      "E;",
      "while (w < 2) { E; w++; }",
      "if (u > 0) E; else w = 1;",
      "if (u < 0) w = 1; else E;",
      "do { E; } while (w > 0);",
      "for (i : int[0,3]) { E; }",
      "for (E; w < 2; w++) { }",
      "for (w = 0; w < 2; E, w++) { }",
      "for (w = 0; w < 2; w++, E) { }",
      "if (E, u > 0) w = 1;",
      "while (E, w < 2) w++;",
      "do w++; while (E, w < 2);",
  };
  for (const char* form : forms) {
    for (const Discarded& value : kDiscarded) {
      const std::string statement = substitute(form, value.text);
      SCOPED_TRACE(statement + " (" + value.type + ")");
      const std::string declarations = std::string(kDiscardDeclarations) +
                                       "void f() { int w = 0; " + statement + " v = v + 1; }";
      CompiledModel model(declarations);
      model.apply("f()");
      model.apply("f()");
      EXPECT_EQ(model.read("v"), 2);
      expectNoEffectWarningAt(model, declarations, value.text);
    }
  }
}

// The same values dropped by an update label: as the left operand of a comma, or as the value of
// the whole update, which nothing reads.
TEST(FunctionCompilation, UpdatesDropTheirValueFromTheStackItLandsOn) {
  const char* forms[] = {"E, v = v + 1", "v = v + 1, E", "E, v++, E"};
  for (const char* form : forms) {
    for (const Discarded& value : kDiscarded) {
      const std::string update = substitute(form, value.text);
      SCOPED_TRACE(update + " (" + value.type + ")");
      const std::string processes =
          "process P() { state s; init s; trans s -> s { assign " + update + "; }; }\nsystem P;\n";
      CompiledModel model(kDiscardDeclarations, false, processes);
      ObjectRef<System> system = model.compiler->compile();
      std::unique_ptr<ConcreteState> state = system->makeInitialConcreteState();
      Edge& edge = *system->getProcesses()[0]->getEdges()[0];
      edge.getUpdate()->evaluate(*state);
      edge.getUpdate()->evaluate(*state);
      EXPECT_EQ(system->findVariable("v")->getValue(*state), 2);
      expectNoEffectWarningAt(model, std::string(kDiscardDeclarations) + "\n" + processes,
                              value.text);
    }
  }
}

}  // namespace
}  // namespace compiler_test
