// The model-wide steps of compilation: channel priorities, update chains, progress measures and
// the non-zero clock assignment test.
#include <gtest/gtest.h>

#include "compiler/compiler_test_support.h"

namespace compiler_test {
namespace {

const char* kChannels = "chan a, b, c;\nint n;\n";

// The one-location process only gives the system line something to name. Each priority declaration
// brings its own semicolon and newline.
std::string withSystemLine(const std::string& priorities) {
  return "process P() { state s; init s; }\n" + priorities + "system P;\n";
}

TEST(SystemCompilation, ChannelPrioritiesOrderGroupsBySeparator) {
  // The tests passing true here go straight to a single compiler step, while those passing false
  // call compile() themselves first.
  CompiledModel model(kChannels, true, withSystemLine("chan priority a < b, c;\n"));
  model.compiler->compileModelWideDeclarations();
  System& system = model.compiler->getSystem();
  const auto id = [&](const char* name) { return static_cast<uint32_t>(model.value(name)); };
  EXPECT_TRUE(system.hasPriorities);
  EXPECT_TRUE(system.hasPriorityOver(id("b"), id("a")));
  EXPECT_TRUE(system.hasPriorityOver(id("c"), id("a")));
  // The comma puts b and c in one group, and a group is ranked only over the one before it, so
  // neither gets priority over the other.
  EXPECT_FALSE(system.hasPriorityOver(id("b"), id("c")));
  EXPECT_FALSE(system.hasPriorityOver(id("a"), id("b")));
}

TEST(SystemCompilation, PriorityErrors) {
  {
    CompiledModel model(kChannels, true,
                        withSystemLine("chan priority a < b;\nchan priority b < a;\n"));
    const std::string message =
        messageOf<CompileError>([&] { model.compiler->compileModelWideDeclarations(); });
    // With position 0, rfind can match only at the start, so this is a prefix test that leaves the
    // rest of the message open.
    EXPECT_EQ(message.rfind("$Inconsistent_priorities_for_channels", 0), 0u) << message;
  }
  {
    CompiledModel model(kChannels, true,
                        withSystemLine("chan priority a < b;\nchan priority default < c;\n"));
    // Forcing refuses a second declaration outright, even though these two do not contradict each
    // other. The next block runs the same pair without forcing.
    EXPECT_EQ(messageOf<CompileError>([&] { model.compiler->compileChannelPriorities(true); }),
              "$Priority_declaration_must_be_on_single_line");
  }
  {
    CompiledModel model(kChannels, true,
                        withSystemLine("chan priority a < b;\nchan priority default < c;\n"));
    EXPECT_EQ(messageOf<CompileError>([&] { model.compiler->compileChannelPriorities(false); }),
              "");
  }
  // Forced, an order that leaves two channels on one level refuses the model.
  for (const char* declaration : {"chan priority a, b < c;\n", "chan priority a, b;\n"}) {
    SCOPED_TRACE(declaration);
    CompiledModel model(kChannels, true, withSystemLine(declaration));
    EXPECT_EQ(messageOf<CompileError>([&] { model.compiler->compileChannelPriorities(true); }),
              "Priority-order not total");
  }
  // Each channel has its own group here, and forcing puts id 0 beneath a, so no two are left on
  // one level.
  CompiledModel total(kChannels, true, withSystemLine("chan priority a < b < c;\n"));
  EXPECT_EQ(messageOf<CompileError>([&] { total.compiler->compileChannelPriorities(true); }), "");
}

TEST(SystemCompilation, NonZeroClockAssignments) {
  const std::string declarations = "clock x, y;\nint[0,5] n;\ndouble d;\n";
  struct Case {
    const char* update;
    bool nonZero;
  };
  // Zero and a copy of another clock do not count. n counts because its range 0..5 goes beyond
  // zero, whatever it holds at the start. The last case does assign a non-zero value, but to n,
  // which is not a clock.
  const Case cases[] = {{"x = 0", false}, {"x = y", false}, {"x = 1", true},
                        {"x = d", true},  {"x = n", true},  {"n = 1, x = 0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.update);
    const std::string processes =
        std::string("process P() { state s; init s; trans s -> s { assign ") + c.update +
        "; }; }\nsystem P;\n";
    CompiledModel model(declarations, true, processes);
    EXPECT_EQ(model.compiler->hasNonZeroClockAssignments(), c.nonZero);
  }
}

// A parameter passed by value and not constant is a state variable of its process: its argument
// is only where it starts, so a clock assigned from it may get any value of its type.
TEST(SystemCompilation, NonZeroClockAssignmentsFromTemplateParameters) {
  const std::string declarations = "clock x;\nint[0,5] n;\n";
  struct Case {
    const char* parameter;
    const char* update;
    bool nonZero;
  };
  const Case cases[] = {
      {"int[0,3] v", "v = 2, x = v", true},
      {"int[0,3] v", "x = v", true},
      {"const int[0,3] v", "x = v", false},
      {"int[0,5] &v", "x = v", true},  // bound to n, whose range reaches 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parameter) + ": " + c.update);
    // A reference parameter needs a variable to bind to, so it gets n. The others get 0, so a true
    // result for them cannot come from the argument's own value.
    const std::string argument = std::string(c.parameter) == "int[0,5] &v" ? "n" : "0";
    const std::string processes = std::string("process P(") + c.parameter +
                                  ") { state s; init s; trans s -> s { assign " + c.update +
                                  "; }; }\nQ = P(" + argument + ");\nsystem Q;\n";
    CompiledModel model(declarations, false, processes);
    // The process nodes must be laid out first: hasNonZeroClockAssignments passes over a process
    // it cannot find, and would then report false.
    model.compiler->compile();
    EXPECT_EQ(model.compiler->hasNonZeroClockAssignments(), c.nonZero);
  }
}

}  // namespace
}  // namespace compiler_test

namespace compiler_test {
namespace {

TEST(SystemCompilation, GanttChartsExpandOverParametersAndSelections) {
  const std::string processes = R"(process P() { state s; init s; }
system P;
gantt {
  Plain: n > 0 -> 1;
  G(i : int[0,1], j : int[0,2]): n == i -> j;
  N(k : int[-1,-1]): for (m : int[0,2]) n == m -> m + k;
}
)";
  CompiledModel model("int[0,3] n = 1;\n", false, processes);
  ObjectRef<System> system = model.compiler->compile();
  const std::vector<GanttChart>& charts = system->getGanttCharts();
  std::vector<std::string> names;
  for (const GanttChart& chart : charts) names.push_back(chart.name);
  // The first select variable varies fastest: i over 0..1 and j over 0..2 give 2 * 3 = 6 entries
  // for G, which with Plain and N make eight.
  EXPECT_EQ(names, (std::vector<std::string>{"Plain", "G(0,0)", "G(1,0)", "G(0,1)", "G(1,1)",
                                             "G(0,2)", "G(1,2)", "N(-1)"}));
  for (size_t i = 0; i < charts.size(); ++i) EXPECT_EQ(charts[i].number, static_cast<int32_t>(i));
  std::unique_ptr<ConcreteState> state = system->makeInitialConcreteState();
  // Plain is at 0 and the G entries at 1 to 6, so index 6 has i = 1 and j = 2: its condition holds
  // for the initial n of 1, and its value is j.
  const GanttChart& g12 = charts[6];
  ASSERT_EQ(g12.mappings.size(), 1u);
  EXPECT_EQ(g12.mappings[0].condition->evaluate(*state), 1);  // n == 1
  EXPECT_EQ(g12.mappings[0].value->evaluate(*state), 2);
  const GanttChart& n = charts[7];
  // Unlike the entry's own parameters, which make separate charts, the `for` over m expands into
  // three mappings inside one chart.
  ASSERT_EQ(n.mappings.size(), 3u);
  for (int32_t m = 0; m < 3; ++m) {
    // Only the mapping for m = 1 matches the initial n. With k = -1 the values m + k are -1, 0 and
    // 1.
    EXPECT_EQ(n.mappings[static_cast<size_t>(m)].condition->evaluate(*state), m == 1 ? 1 : 0);
    EXPECT_EQ(n.mappings[static_cast<size_t>(m)].value->evaluate(*state), m - 1);
  }
}

}  // namespace
}  // namespace compiler_test
