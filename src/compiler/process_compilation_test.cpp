// Whole models compiled: process sets expanded, locations and edges with their guards, updates
// and synchronisations, run on the initial concrete state.
#include <gtest/gtest.h>

#include "compiler/compiler_test_support.h"
#include "model/edge.h"
#include "model/location.h"

namespace compiler_test {
namespace {

// The ranges matter to the tests below: n starts at 0, and x is the one clock declared here, which
// the tests address as clock 1.
const char* kDeclarations = R"(
chan c[2];
int[0,3] n;
clock x;
)";

// The ids 0, 1 and 2 send on c[0], c[1] and c[0], so the channel is shown to follow the parameter.
// The update n = id stays within the range of n.
const char* kProcesses = R"(
process P(const int[0,2] id) {
  int local = id;
  state a { x <= 5 }, b;
  init a;
  trans a -> b { guard x > 1 && n < 3; sync c[id % 2]!; assign n = id, x = 0; },
        b -> a { sync c[0]?; };
}
system P;
)";

// First checks the structure of each of the three processes, then runs the sending edge of P(2) by
// hand on one concrete state.
TEST(ProcessCompilation, ProcessSetsExpandIntoOneProcessPerParameterValue) {
  CompiledModel model(kDeclarations, false, kProcesses);
  ObjectRef<System> system = model.compiler->compile();
  ASSERT_EQ(system->getProcesses().size(), 3u);
  // Channels are constants: the first channel's number needs no state.
  const int32_t firstChannel = model.compiler->evaluate(model.parse("c[0]"));
  for (int32_t id = 0; id < 3; ++id) {
    SCOPED_TRACE(id);
    Process& process = *system->getProcesses()[static_cast<size_t>(id)];
    const std::string name = "P(" + std::to_string(id) + ")";
    EXPECT_EQ(process.getName(), name);
    EXPECT_EQ(process.templateName, "P");
    ASSERT_EQ(process.getLocations().size(), 2u);
    EXPECT_EQ(process.initial, process.getLocations()[0]);
    ASSERT_EQ(process.getEdges().size(), 2u);
    const Edge& send = *process.getEdges()[0];
    EXPECT_EQ(send.getGuardText(), "x > 1 && n < 3");
    EXPECT_EQ(send.getUpdateText(), "n = id, x = 0");
    // For the ids 0, 1 and 2 this gives the first channel, the one after it, and the first again.
    const int32_t channel = firstChannel + id % 2;
    EXPECT_EQ(send.getChannels(), Edge::ChannelSet{channel});
    const Edge& receive = *process.getEdges()[1];
    // Receiving edges list their channels negated.
    EXPECT_EQ(receive.getChannels(), Edge::ChannelSet{-firstChannel});
    // The edge from b to a has no guard, so its text is that of the constant put in its place.
    EXPECT_EQ(receive.getGuardText(), "1");
    ASSERT_NE(system->findVariable(name + ".local"), nullptr);
  }
  system->finalizeProcesses();
  std::unique_ptr<ConcreteState> state = system->makeInitialConcreteState();
  EXPECT_EQ(system->findVariable("P(2).local")->getValue(*state), 2);
  Edge& send = *system->getProcesses()[2]->getEdges()[0];
  // At 0.5 the comparison x > 1 fails. At 2.0 it holds, and n is still 0, so n < 3 holds as well
  // and both guards pass.
  state->setClock(1, 0.5);
  EXPECT_FALSE(send.evaluateClockGuard(*state));
  state->setClock(1, 2.0);
  EXPECT_TRUE(send.evaluateGuard(*state));
  EXPECT_TRUE(send.evaluateClockGuard(*state));
  // Running the update alone sets n to 2 and x to 0, but moves no process to another location.
  send.getUpdate()->evaluate(*state);
  EXPECT_EQ(system->findVariable("n")->getValue(*state), 2);
  double clock = -1;
  state->getClock(1, clock);
  EXPECT_EQ(clock, 0.0);
  // 2 % 2 is 0, so the index picks the first channel.
  EXPECT_EQ(send.getSync()->evaluate(*state), firstChannel);
  // The processes are still in a, whose invariant x <= 5 is broken at 6.
  state->setClock(1, 6.0);
  EXPECT_FALSE(system->checkInvariants(*state, nullptr));
}

// A guard whose clock comparisons the clock guard cannot hold (inside a quantifier over the
// instances of a dynamic template) is marked, on every edge a select unfolds from it; a guard
// that uses floating point is the clock guard as a whole and is not.
TEST(ProcessCompilation, GuardsThatCompareClocksOnlyInTheirCodeAreMarked) {
  struct Case {
    const char* guard;
    bool marked;
  };
  // An integer quantifier such as forall over int[0,1] does not mark the guard, and neither does a
  // Child quantifier without clocks. Comparing x inside a Child quantifier does mark it, although
  // x is global. In the last row the bound 1.5 makes the guard a floating-point one, so the mark
  // stays off.
  const Case cases[] = {
      {"x >= 2", false},
      {"n < 3 && x < 2", false},
      {"forall (i : int[0,1]) x >= i", false},
      {"exists (c : Child) (n < 3)", false},
      {"!exists (c : Child) (c.y < 2)", true},
      {"exists (c : Child) (c.y >= 2)", true},
      {"x >= 1 && forall (c : Child) (!(c.y < 2))", true},
      {"exists (c : Child) (c.y - x <= 0)", true},
      {"exists (c : Child) (x >= 2)", true},
      {"exists (c : Child) (c.y >= i)", true},
      {"!exists (c : Child) (c.y < 1.5)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guard);
    // The guard is spliced into an edge with a select over 0 to 2, which gives three edges even
    // where the guard does not use i. In the row c.y >= i, each edge has its own value of i.
    const std::string processes = std::string(R"(
dynamic Child();
process Child() { clock y; state a; init a; }
process P() { state a; init a; trans a -> a { select i : int[0,2]; guard )") +
                                  c.guard + R"(; }; }
system P;
)";
    CompiledModel model(kDeclarations, false, processes);
    ObjectRef<System> system = model.compiler->compile();
    // Child is missing from the system line, so P is the first process in the list.
    const Process::EdgeList& edges = system->getProcesses().at(0)->getEdges();
    ASSERT_EQ(edges.size(), 3u);
    for (const ObjectRef<Edge>& edge : edges) {
      EXPECT_EQ(edge->clockComparisonsInCode, c.marked);
    }
  }
}

// The range of id is -1 to 0 and that of side is -2 to -1.
TEST(ProcessCompilation, NegativeArgumentValuesAreNamedAsUnsigned32BitNumbers) {
  const char* processes = R"(
process P(int[-1,0] id, int[-2,-1] side) { state a; init a; }
system P;
)";
  CompiledModel model(kDeclarations, false, processes);
  ObjectRef<System> system = model.compiler->compile();
  std::vector<std::string> names;
  for (const ObjectRef<Process>& process : system->getProcesses()) {
    names.push_back(process->getName());
  }
  // As unsigned numbers -1 is 4294967295 and -2 is 4294967294. The second argument changes first,
  // so both values of side appear under id -1 before id 0 begins.
  EXPECT_EQ(names, (std::vector<std::string>{"P(4294967295,4294967294)", "P(4294967295,4294967295)",
                                             "P(0,4294967294)", "P(0,4294967295)"}));
  // The parameter is a variable too, and its name carries the same unsigned spelling.
  EXPECT_NE(system->findVariable("P(4294967295,4294967294).id"), nullptr);
}

TEST(ProcessCompilation, SelectsGiveOneEdgeEachWithItsSelectRecord) {
  const char* processes = R"(
process Q() {
  state s;
  init s;
  trans s -> s { select i : int[0,1]; guard i == 1; assign n = i; };
}
system Q;
)";
  CompiledModel model(kDeclarations, false, processes);
  ObjectRef<System> system = model.compiler->compile();
  const Process::EdgeList& edges = system->getProcesses()[0]->getEdges();
  // One edge per value of i, in ascending order: edge 0 has i = 0 and edge 1 has i = 1.
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[1]->getIds().front().selectValues, std::vector<int32_t>{1});
  EXPECT_EQ(edges[1]->getSyncText(), "tau");
  EXPECT_TRUE(edges[1]->getChannels().empty());
  system->finalizeProcesses();
  std::unique_ptr<ConcreteState> state = system->makeInitialConcreteState();
  // The select value is fixed in each edge, so the guard i == 1 fails for the first edge and holds
  // for the second, whatever the state.
  EXPECT_FALSE(edges[0]->evaluateGuard(*state));
  EXPECT_TRUE(edges[1]->evaluateGuard(*state));
}

}  // namespace
}  // namespace compiler_test

namespace compiler_test {
namespace {

// Builds the template through the document interface instead of parsing one: a constant parameter
// v, a variable w that starts at v + 1, and one location as the initial one.
TEST(ProcessCompilation, DynamicTemplatesCompileOneNewProcessPerSpawn) {
  CompiledModel model("int g = 1;\nint f(int v) { return v + 1; }\n");
  using QELT::type_t;
  const type_t intType = type_t::createPrimitive(QELT::INT);
  QELT::frame_t parameters = QELT::frame_t::createFrame();
  const QELT::symbol_t v = parameters.addSymbol("v", type_t::createPrefix(intType, QELT::CONSTANT));
  QELT::template_t* child = model.parsed.addDynamicTemplate("Child", parameters);
  QELT::expression_t read = QELT::expression_t::createIdentifier(v);
  read.setType(v.getType());
  model.parsed.addVariable(
      child, intType, "w",
      QELT::expression_t::createBinary(QELT::PLUS, read, QELT::expression_t::createConstant(1),
                                       QELT::position_t(), intType));
  child->init = child->addLocation("s", {}, {})->uid;

  System& system = model.compiler->getSystem();
  // The number of ordinary variables before any spawn. The ids of spawned variables start at or
  // above it, and the ordinary list must keep this length.
  const size_t ordinary = system.getVariables().size();
  ObjectRef<Process> first = model.compiler->compileDynamicTemplate(*child, {4});
  ObjectRef<Process> second = model.compiler->compileDynamicTemplate(*child, {5});
  EXPECT_EQ(first->getName(), "Child(4)");
  EXPECT_EQ(second->getName(), "Child(5)");
  EXPECT_EQ(first->priority, -1);
  ASSERT_EQ(system.getDynamicProcesses().size(), 2u);
  ASSERT_EQ(first->parameters.size(), 1u);
  ASSERT_EQ(first->integerVariables.size(), 1u);
  EXPECT_GE(first->parameters[0]->getId(), ordinary);
  EXPECT_EQ(first->parameters[0]->getInitialValue(), 4);
  EXPECT_EQ(first->integerVariables[0]->getInitialValue(), 5);  // v + 1
  // Each spawn has variables of its own, even though both come from the same template.
  EXPECT_NE(first->integerVariables[0]->getId(), second->integerVariables[0]->getId());
  EXPECT_EQ(first->integerVariables[0]->getName(), "Child(4).w");
  EXPECT_EQ(system.getVariables().size(), ordinary);
  EXPECT_FALSE(model.compiler->compilingDynamic);
  ASSERT_EQ(first->getLocations().size(), 1u);
  EXPECT_EQ(first->initial, first->getLocations()[0]);
  // Without arguments the process is still compiled, since the dynamic path does not expand
  // unbound parameters, and its name has no parentheses.
  ObjectRef<Process> bare = model.compiler->compileDynamicTemplate(*child, {});
  EXPECT_EQ(bare->getName(), "Child");

  // A compile-time evaluation after the spawns takes back only the cells it added itself.
  const size_t dynamicCells = system.getDynamicVariables().size();
  // f(3) is 4, so the sum is 5.
  EXPECT_EQ(model.compiler->evaluate(model.parse("f(3) + 1")), 5);
  EXPECT_EQ(system.getDynamicVariables().size(), dynamicCells);
  EXPECT_EQ(system.getVariables().size(), ordinary);
  EXPECT_EQ(first->integerVariables[0]->getInitialValue(), 5);
  // The id of a spawned variable must still lead to the same object after the evaluation has
  // cleaned up.
  EXPECT_EQ(system.getVariable(second->integerVariables[0]->getId()), second->integerVariables[0]);
}

}  // namespace
}  // namespace compiler_test
