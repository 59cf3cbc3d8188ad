// The system builder driven by the grammar over complete models: the records it fills, the dump of
// the parsed system, and a parse of that dump that must give the same dump again.
#include "language/parser/system_builder.h"

#include <gtest/gtest.h>

#include "language/parser/parser.h"
#include "language/parser/system_builder_test_support.h"
#include "language/statement.h"

namespace {

using builder_test::dumpModel;
using builder_test::errorsOf;
using builder_test::Model;
using builder_test::parseModel;
using builder_test::warningsOf;

// The fixture's tests count and index into this text, so adding or moving a state, edge or
// instance shifts what states[1] or edges[3] means. Job is declared dynamic ahead of Boss, which
// spawns it, and gets its body only after Boss.
const char* const kModel = R"(
const int N = 3;
typedef int[0, N - 1] id_t;
typedef scalar[2] pid_t;
typedef struct { int a; bool b; } pair_t;
int counts[N] = {1, 2, 3};
pair_t pr = { 1, true };
clock x, y;
chan go[N];
broadcast chan bc;
urgent chan hurry;
meta int m;
bool flag;
pid_t owner;

int total(int k) {
    int s = 0;
    int i;
    for (i = 0; i < k; i++) {
        s += counts[i];
    }
    while (s > 10) s--;
    for (j : id_t) {
        s = s + j;
    }
    if (s == 0) {
        return 1;
    } else {
        return s;
    }
}

chan priority go[0] < default < bc;
dynamic Job(int n);

process Worker(const id_t id, int &v) {
    clock z;
    state idle, busy { z <= 5 }, done;
    branch b;
    commit done;
    init idle;
    trans
        idle -> busy { select e : int[0, 2]; guard id > 0 && flag; sync go[id]?; assign z = 0, v = e; },
        busy -> b { guard z >= 1; },
        b -> done { assign v++; },
        done -u-> idle { sync bc!; };
}

process Boss() {
    state s0, s1;
    urgent s1;
    init s0;
    trans
        s0 -> s1 { sync go[0]!; assign counts[0] = total(2), spawn Job(1); },
        s1 -> s0 { guard !flag; };
}

process Job(int n) {
    state j0;
    init j0;
    trans j0 -> j0 { assign exit(); };
}

W1 = Worker(0, m);
W2(const id_t i) = Worker(i, m);
system W1, Boss < W2;
)";

// Parses kModel anew for each test, so a test may change the system without affecting the others.
class SystemBuilderModel : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on a model
  // that parsed without recorded errors.
  void SetUp() override {
    // The result code and the recorded errors are checked separately, because a model with an
    // unknown identifier still parses with code 0.
    ASSERT_EQ(parseModel(model, kModel), 0);
    ASSERT_EQ(errorsOf(*model.system), std::vector<std::string>{});
  }
  // Returns a reference to the system's own element, not a copy, so its address can be compared
  // with the template pointer of an instance. A missing name throws, which fails the test with
  // that name in the message.
  QELT::template_t& templ(const std::string& name) {
    for (QELT::template_t& t : model.system->getTemplates()) {
      if (t.uid.getName() == name) return t;
    }
    throw std::logic_error("no template " + name);
  }
  Model model;
};

// Looks the symbols up through the global frame, the way later declarations find them, and then
// checks the one function by its printed text.
TEST_F(SystemBuilderModel, GlobalDeclarationsAreRecorded) {
  QELT::TimedAutomataSystem& system = *model.system;
  QELT::symbol_t symbol;
  ASSERT_TRUE(system.getGlobalFrame().resolve("counts", symbol));
  EXPECT_TRUE(symbol.getType().is(QELT::ARRAY));
  ASSERT_TRUE(system.getGlobalFrame().resolve("pr", symbol));
  EXPECT_TRUE(symbol.getType().is(QELT::RECORD));
  ASSERT_TRUE(system.getGlobalFrame().resolve("id_t", symbol));
  // The name of a typedef is itself a symbol in the frame, with a kind that sets it apart from the
  // variables declared with it.
  EXPECT_EQ(symbol.getType().getKind(), QELT::TYPEDEF);
  ASSERT_TRUE(system.getGlobalFrame().resolve("owner", symbol));
  EXPECT_TRUE(symbol.getType().is(QELT::SCALAR));
  ASSERT_TRUE(system.getGlobalFrame().resolve("bc", symbol));
  EXPECT_TRUE(symbol.getType().is(QELT::BROADCAST));
  ASSERT_EQ(system.getGlobals().functions.size(), 1u);
  const QELT::function_t& total = system.getGlobals().functions.front();
  EXPECT_EQ(total.uid.getName(), "total");
  EXPECT_EQ(total.variables.size(), 3u);  // s, i and the iteration variable j
  const std::string text = total.toString();
  // The printed form is normalised, so this pins the spacing of the loop header as well as its
  // parts. The whole text is streamed so that a mismatch can be read from the failure.
  EXPECT_NE(text.find("for (i = 0; i < k; i++)"), std::string::npos) << text;
  EXPECT_NE(text.find("return s;"), std::string::npos) << text;
  // Variables and the built-in clock, in declaration order.
  EXPECT_EQ(system.getGlobals().variables.front().uid.getName(), "t(0)");
}

// States and edges are stored in the order of the model text: states[1] is busy, states[2] is
// done, and edges[1] is the edge from busy to the branchpoint b.
TEST_F(SystemBuilderModel, TemplatesHoldLocationsBranchpointsAndEdges) {
  QELT::template_t& worker = templ("Worker");
  // The branchpoint b is kept in its own list and does not count as a fourth state.
  ASSERT_EQ(worker.states.size(), 3u);
  EXPECT_EQ(worker.init.getName(), "idle");
  EXPECT_EQ(worker.states[1].invariant.toString(), "z <= 5");
  // The mark comes from "commit done;", which follows the state list, so the builder has to change
  // the type of a location that already exists.
  EXPECT_EQ(worker.states[2].uid.getType().getKind(), QELT::COMMITTED);
  ASSERT_EQ(worker.branchpoints.size(), 1u);
  ASSERT_EQ(worker.edges.size(), 4u);
  const QELT::edge_t& first = worker.edges[0];
  ASSERT_EQ(first.select.getSize(), 1u);
  EXPECT_EQ(first.select[0].getName(), "e");
  // The model writes plain int[0, 2] for e. The constant qualifier is added by the builder, since
  // a selected value is not a variable to assign to.
  EXPECT_TRUE(first.select[0].getType().is(QELT::CONSTANT));
  EXPECT_EQ(first.guard.toString(), "id > 0 && flag");
  EXPECT_EQ(first.sync.toString(), "go[id]?");
  EXPECT_EQ(first.assign.toString(), "z = 0, v = e");
  // The select variable resolves to the edge's own symbol inside the update.
  EXPECT_EQ(first.assign[1][1].getSymbol(), first.select[0]);
  const QELT::edge_t& toBranch = worker.edges[1];
  // An edge end is either a location or a branchpoint. Here the target is b, so dst stays null and
  // dstb points into the template's own list.
  EXPECT_EQ(toBranch.dst, nullptr);
  EXPECT_EQ(toBranch.dstb, &worker.branchpoints[0]);
  // This edge has a guard alone. A missing update and a missing probability read as the expression
  // 1, while a missing synchronisation stays empty.
  EXPECT_EQ(toBranch.assign.toString(), "1");
  EXPECT_TRUE(toBranch.sync.empty());
  EXPECT_EQ(toBranch.prob.toString(), "1");
  // edges[3] is written with -u->, the arrow that makes an edge uncontrollable.
  EXPECT_FALSE(worker.edges[3].control);
  EXPECT_EQ(templ("Boss").states[1].uid.getType().getKind(), QELT::URGENT);
}

// Follows W1, Boss and W2 from their instantiations to the system line, then checks the channel
// priorities and the dynamic template.
TEST_F(SystemBuilderModel, InstancesProcessesAndPriorities) {
  QELT::TimedAutomataSystem& system = *model.system;
  // Counts W1 and W2 alone. Boss is named directly in the system line, so it adds a process but no
  // instantiation, which is why there are 3 processes below.
  ASSERT_EQ(system.instances.size(), 2u);
  const QELT::instance_t& w2 = system.instances.back();
  // W2(const id_t i) = Worker(i, m) leaves one parameter of its own open and passes two arguments
  // to Worker.
  EXPECT_EQ(w2.unbound, 1u);
  EXPECT_EQ(w2.arguments, 2u);
  EXPECT_EQ(w2.templ, &templ("Worker"));
  ASSERT_EQ(system.getProcesses().size(), 3u);
  // W2 is listed with i still unbound, so it stands for a set of processes, one for each value of
  // i, and not for a single one.
  EXPECT_EQ(system.getProcesses().back().uid.getType().getKind(), QELT::PROCESS_SET);
  EXPECT_EQ(system.getProcPriority("W1"), 0);
  EXPECT_EQ(system.getProcPriority("Boss"), 0);
  // The one "<" in the system line stands before W2, so W1 and Boss share level 0 and W2 gets
  // level 1.
  EXPECT_EQ(system.getProcPriority("W2"), 1);
  EXPECT_TRUE(system.hasPriorityDeclaration());
  ASSERT_EQ(system.getChanPriorities().size(), 1u);
  EXPECT_EQ(system.getChanPriorities().front().toString(), "chan priority go[0] < default < bc");
  ASSERT_EQ(system.dynamicTemplates.size(), 1u);
  // The declaration "dynamic Job(int n);" and the later process body have to end up in one record,
  // which the body marks as defined.
  EXPECT_TRUE(system.dynamicTemplates.front().isDefined);
  EXPECT_EQ(system.dynamicTemplates.front().edges.front().assign.getKind(), QELT::EXIT);
  // The update is a comma list, so index 1 picks the part after counts[0] = total(2). Within the
  // spawn, operand 0 names the template and the arguments follow from operand 1.
  const QELT::expression_t spawn = templ("Boss").edges[0].assign[1];
  ASSERT_EQ(spawn.getKind(), QELT::SPAWN);
  EXPECT_EQ(spawn[0].getSymbol().getName(), "Job");
  EXPECT_EQ(spawn[1].toString(), "1");
}

// A model whose every construct has a text form that reads back as model text. Records and
// reference parameters are left out: their declaration text ("struct a:int b:bool", "ref int") is
// a description, not model syntax.
const char* const kRoundTripModel = R"(
const int N = 2;
typedef int[0, N] id_t;
typedef scalar[3] S;
int[0, 5] level = 1;
int grid[N + 1];
int table[2][N] = {{1, 2}, {3, 4}};
meta int scratch;
int counts[S];
clock x;
chan go[N + 1], done;
urgent chan hurry;
bool flag = true;

void bump(int v) {
    v++;
}

int pick(int k) {
    int s = 0;
    int i;
    for (i = 0; i < k; i++) {
        if (grid[i] > s) { s = grid[i]; } else { s += 1; }
    }
    do {
        s--;
    } while (s > 3);
    grid[0] = s;
    bump(table[1][0]);
    return s * 2;
}

chan priority go[0], done < default;

process P(const id_t id, int[0, 5] lv) {
    clock z;
    int local = id;
    state a { z <= 4 }, b, c;
    branch q;
    commit c;
    urgent b;
    init a;
    trans
        a -> b { select s : int[0, 2]; guard z >= 1 && lv < 5; sync go[id]!; assign lv = s, z = 0; },
        b -> q { guard flag; },
        q -> c { assign local++; },
        c -u-> a { sync done?; assign level = pick(local); };
}

process R() {
    state r;
    init r;
    trans r -> r { sync go[0]?; };
}

P1 = P(0, level);
P2(const id_t i) = P(i, level);
system P1, R < P2;
)";

// Compares two dumps and not the dump with the model, because dumping normalises the text. The
// edge from c to a has no guard in the model, for example, and is dumped with "guard 1;".
TEST(SystemBuilder, DumpParsesBackToTheSameDump) {
  Model model;
  ASSERT_EQ(parseModel(model, kRoundTripModel), 0);
  ASSERT_EQ(errorsOf(*model.system), std::vector<std::string>{});
  const std::string first = dumpModel(*model.system);
  Model again;
  // On failure the dump is printed, as it is the input that was parsed here and appears nowhere
  // else.
  ASSERT_EQ(parseModel(again, first), 0) << first;
  EXPECT_EQ(errorsOf(*again.system), std::vector<std::string>{}) << first;
  EXPECT_EQ(dumpModel(*again.system), first);
  // The dump holds what the model says, not only what the dumper keeps stable.
  for (const char* part : {"P2(const id_t i) = P(i, level);", "system P1, R < P2;",
                           "c -u-> a { guard 1; sync done?; assign level = pick(local); }",
                           "chan priority go[0], done < default;", "return s * 2;",
                           "int table[2][N] = {{1, 2}, {3, 4}};", "void bump(int v)",
                           "int counts[S];", "meta int scratch;"}) {
    EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << first;
  }
}

// The local a of P must be gone once P ends. The single error expected comes from Q: with P's
// scope still open there would be none, and with P's own use failing there would be two.
TEST(SystemBuilder, LocalScopesDoNotLeakBetweenTemplates) {
  Model model;
  const char* text = R"(
process P() { int a; state s; init s; trans s -> s { assign a = 1; }; }
process Q() { state s; init s; trans s -> s { assign a = 1; }; }
system P, Q;
)";
  // An unknown identifier is recorded as an error in the system and does not change the parser's
  // result code.
  EXPECT_EQ(parseModel(model, text), 0);
  EXPECT_EQ(errorsOf(*model.system), std::vector<std::string>{"$Unknown_identifier: a"});
}

// Hiding the global i by a select of the same name is a warning, and the select must still win
// inside the edge.
TEST(SystemBuilder, SelectShadowingWarnsAndStillDeclares) {
  Model model;
  const char* text = R"(
int i;
process P() { state s; init s; trans s -> s { select i : int[0,1]; assign i = i; }; }
system P;
)";
  EXPECT_EQ(parseModel(model, text), 0);
  EXPECT_TRUE(errorsOf(*model.system).empty());
  EXPECT_EQ(warningsOf(*model.system), std::vector<std::string>{"i $shadows_a_variable"});
  const QELT::edge_t& edge = model.system->getTemplates().front().edges.front();
  // With a single assignment the update is that assignment itself, so operand 0 is the left side
  // of i = i. It has to be the select's symbol and not the global one.
  EXPECT_EQ(edge.assign[0].getSymbol(), edge.select[0]);
}

// Covers the update hooks and the sections that may follow the system line, each checked through
// the record it leaves behind.
TEST(SystemBuilder, SystemSectionsAfterTheSystemLine) {
  Model model;
  const char* text = R"(
chan a, b, c[2];
int x, y;
before_update { x = 0 }
after_update { y = 1 }
process P() { state s; init s; }
system P;
IO P(int i, int j) { a?, b?, c[1]! }
progress { x > 0 : y; x; }
gantt { G(i : int[0,1]) : for (j : int[0,2]) x > j -> 1, true -> 2; }
)";
  ASSERT_EQ(parseModel(model, text), 0);
  ASSERT_EQ(errorsOf(*model.system), std::vector<std::string>{});
  // A section that left an expression on the stack would hand it to whatever construct takes its
  // operands next, so the stack has to end empty.
  EXPECT_TRUE(model.builder->getExpressions().empty());
  QELT::TimedAutomataSystem& system = *model.system;
  EXPECT_EQ(system.getBeforeUpdate().toString(), "x = 0");
  EXPECT_EQ(system.getAfterUpdate().toString(), "y = 1");

  ASSERT_EQ(system.getGlobals().iodecl.size(), 1u);
  const QELT::iodecl_t& io = system.getGlobals().iodecl.front();
  EXPECT_EQ(io.instanceName, "P");
  // The direction mark sorts the channels: a? and b? become inputs, c[1]! an output. The mark
  // itself is not kept in the expression, so the output prints as "c[1]".
  EXPECT_EQ(io.inputs.size(), 2u);
  EXPECT_EQ(io.outputs.size(), 1u);
  EXPECT_EQ(io.outputs.front().toString(), "c[1]");
  ASSERT_EQ(io.param.size(), 2u);
  EXPECT_EQ(io.param[0].toString(), "i");
  EXPECT_EQ(io.param[1].toString(), "j");

  ASSERT_EQ(system.getGlobals().progress.size(), 2u);
  EXPECT_EQ(system.getGlobals().progress.front().guard.toString(), "x > 0");
  // The second measure is written as plain "x;". Its guard stays empty instead of becoming the 1
  // that an edge would get.
  EXPECT_TRUE(system.getGlobals().progress.back().guard.empty());

  ASSERT_EQ(system.getGlobals().ganttChart.size(), 1u);
  const QELT::gantt_t& gantt = system.getGlobals().ganttChart.front();
  EXPECT_EQ(gantt.name, "G");
  ASSERT_EQ(gantt.parameters.getSize(), 1u);
  EXPECT_TRUE(gantt.parameters[0].getType().is(QELT::CONSTANT));
  ASSERT_EQ(gantt.mapping.size(), 2u);
  // Each mapping has a frame for its own "for" variables. The first one declares j, and the
  // second, "true -> 2", has none.
  EXPECT_EQ(gantt.mapping.front().parameters.getSize(), 1u);
  EXPECT_EQ(gantt.mapping.front().predicate.toString(), "x > j");
  EXPECT_EQ(gantt.mapping.back().parameters.getSize(), 0u);
  EXPECT_EQ(gantt.mapping.back().mapping.toString(), "2");
}

}  // namespace
