/*
 * Checks the order in which a system is walked and the text its records are written as. A shared
 * fixture builds one small network by hand, without a parser, and the tests either send a
 * recording visitor through it or compare its text forms with exact strings. Two further tests
 * build their own systems for cases the network lacks, such as reference parameters, initialiser
 * lists and ranged loops. Names, numbers and the order of additions in the fixture show up in the
 * expected results, so a change there has to be carried over to them.
 */
#include "language/system_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/statement.h"
#include "language/system_visitor.h"

namespace QELT {
namespace {

using E = expression_t;

type_t prim(kind_t kind) { return type_t::createPrimitive(kind); }
// Builds an int range from lower to upper, both included; the bounds are stored as constant
// expressions.
type_t range(int lower, int upper) {
  return type_t::createRange(prim(INT), E::createConstant(lower), E::createConstant(upper));
}

// Writes one line per visit: what was visited and its name or text.
class Recorder : public SystemVisitor {
 public:
  std::vector<std::string> seen;
  // Name of the template whose content the walk should pass over.
  std::string skip;

  void visitSystemBefore(TimedAutomataSystem*) override { seen.push_back("system"); }
  void visitSystemAfter(TimedAutomataSystem*) override { seen.push_back("end"); }
  void visitVariable(variable_t& v) override { seen.push_back("variable " + v.uid.getName()); }
  bool visitTemplateBefore(template_t& t) override {
    seen.push_back("template " + t.uid.getName());
    // The answer steers the walk: false keeps it out of the template's content and also drops the
    // closing visitTemplateAfter call.
    return t.uid.getName() != skip;
  }
  void visitTemplateAfter(template_t& t) override { seen.push_back("after " + t.uid.getName()); }
  void visitState(location_t& l) override { seen.push_back("state " + l.uid.getName()); }
  void visitEdge(edge_t& e) override { seen.push_back("edge " + std::to_string(e.nr)); }
  void visitInstance(instance_t& i) override { seen.push_back("instance " + i.uid.getName()); }
  void visitProcess(instance_t& p) override { seen.push_back("process " + p.uid.getName()); }
  void visitFunction(function_t& f) override { seen.push_back("function " + f.uid.getName()); }
  void visitTypeDef(symbol_t s) override { seen.push_back("typedef " + s.getName()); }
  void visitIODecl(iodecl_t& io) override { seen.push_back("io " + io.instanceName); }
  void visitProgressMeasure(progress_t&) override { seen.push_back("progress"); }
  void visitGanttChart(gantt_t& g) override { seen.push_back("gantt " + g.name); }
  void visitInstanceLine(instanceLine_t& l) override { seen.push_back("line " + l.uid.getName()); }
  // Messages, conditions and updates are recorded by number, each kind counting from 0 on its own.
  void visitMessage(message_t& m) override { seen.push_back("message " + std::to_string(m.nr)); }
  void visitCondition(condition_t& c) override {
    seen.push_back("condition " + std::to_string(c.nr));
  }
  void visitUpdate(update_t& u) override { seen.push_back("update " + std::to_string(u.nr)); }
};

// A small network: a constant N, a channel, a record array, a type name and a function in the
// globals; a template P(a) with two locations, an edge and a local clock; a template Q; a chart;
// an instantiation P1 = P(1); the system line P1, Q with priorities.
class Network : public ::testing::Test {
 protected:
  // The steps build on each other: the channel must exist before the edge that uses it, and the
  // clock x before the invariant that reads it.
  Network() {
    // CONSTANT is the outermost prefix of the type, which is what makes the writer list N under
    // constants and not under variables.
    variable_t* n = system.addVariable(
        &system.globals, type_t::createPrefix(range(0, 10), CONSTANT), "N", E::createConstant(3));
    nId = E::createIdentifier(n->uid);
    chan = system.addVariable(&system.globals, prim(CHANNEL), "c", E());
    const type_t pair = type_t::createRecord({prim(INT), prim(BOOL)}, {"i", "b"});
    system.addVariable(&system.globals, type_t::createArray(pair, range(0, 1)), "pairs", E());
    // A type name lives in the frame alone and has no record, so the walk and the writer find it
    // by the kind of its symbol.
    system.globals.frame.addSymbol("id_t", type_t::createTypeDef("id_t", range(0, 2)));
    system.globals.frame.addSymbol("unrecorded", prim(INT));  // no record: not visited

    // The labels a and b belong to the two parameters and become their names in the function's
    // text; the return type has none.
    const type_t fType = type_t::createFunction(prim(INT), {prim(INT), prim(BOOL)}, {"a", "b"});
    function_t* f = nullptr;
    system.addFunction(&system.globals, fType, "f", f);
    f->body = std::make_unique<BlockStatement>(frame_t::createFrame(system.getGlobalFrame()));
    f->body->push(std::make_unique<ReturnStatement>(E::createConstant(1)));

    frame_t params = frame_t::createFrame();
    params.addSymbol("a", prim(INT));
    p = system.addTemplate("P", params);
    system.addVariable(p, prim(CLOCK), "x", E());
    idle = p->addLocation("idle", E(), E());
    location_t* busy = p->addLocation(
        "busy",
        E::createBinary(LE, E::createIdentifier(p->variables.front().uid), E::createConstant(5)),
        E());
    edge_t* edge = p->addEdge(idle->uid, busy->uid, false, "");
    // The guard reads the template's parameter a, giving "a > 0" in the edge's text.
    edge->guard = E::createBinary(GT, E::createIdentifier(p->parameters[0]), E::createConstant(0));
    // The second argument picks the mark of the synchronisation; 1 is written as "c!".
    edge->sync = E::createSync(E::createIdentifier(chan->uid), 1);

    q = system.addTemplate("Q", frame_t::createFrame());
    q->addLocation("start", E(), E());

    chart = system.addTemplate("C", frame_t::createFrame(), false, "", "");
    instanceLine_t* l = chart->addInstanceLine();
    // The line record is made first because the symbol needs its address as user data. The uid
    // must be set before the calls below, which find the line through that symbol.
    l->uid = chart->frame.addSymbol("L", prim(INSTANCE_LINE), l);
    chart->addMessage(l->uid, l->uid, 0, false);
    chart->addUpdate(l->uid, 1, false);
    chart->addCondition({l->uid}, 2, false, false);

    p1 = system.addInstance("P1", p, frame_t::createFrame(), {E::createConstant(1)});
    // Adding P1 to the system line leaves the instance in place, so the walk reports both
    // "instance P1" and "process P1".
    system.addProcess(*p1);
    // A template is itself an instance, so Q, which has no parameters, can go on the system line
    // directly.
    system.addProcess(*q);
    system.setProcPriority("P1", 1);
    system.setProcPriority("Q", 0);
    system.addIODecl()->instanceName = "P1";
    system.addProgressMeasure(&system.globals, E(), nId);
    gantt_t gantt;
    gantt.name = "g";
    system.addGanttChart(&system.globals, gantt);
  }

  TimedAutomataSystem system;
  E nId;
  variable_t* chan = nullptr;
  template_t* p = nullptr;
  template_t* q = nullptr;
  template_t* chart = nullptr;
  location_t* idle = nullptr;
  instance_t* p1 = nullptr;
};

// Templates appear twice: first with their content between "template" and "after", then again as
// instances ahead of P1. The symbol "unrecorded" is missing from the list because it is neither a
// type name nor backed by a variable record.
TEST_F(Network, WalkVisitsInOrder) {
  Recorder r;
  system.accept(r);
  const std::vector<std::string> want = {
      "system",         "variable t(0)", "variable N",  "variable c",
      "variable pairs", "typedef id_t",  "function f",  "template P",
      "variable x",     "state idle",    "state busy",  "edge 0",
      "after P",        "template Q",    "state start", "after Q",
      "template C",     "line L",        "message 0",   "update 0",
      "condition 0",    "after C",       "instance P",  "instance Q",
      "instance C",     "instance P1",   "process P1",  "process Q",
      "io P1",          "progress",      "gantt g",     "end"};
  EXPECT_EQ(r.seen, want);
}

// Skipping P hides its content and its closing call, but instances are visited in a later pass, so
// "instance P" is still reported.
TEST_F(Network, SkippedTemplateIsNotEntered) {
  Recorder r;
  r.skip = "P";
  system.accept(r);
  const auto has = [&](const std::string& s) {
    return std::find(r.seen.begin(), r.seen.end(), s) != r.seen.end();
  };
  EXPECT_TRUE(has("template P"));
  EXPECT_FALSE(has("after P"));
  EXPECT_FALSE(has("state idle"));
  EXPECT_FALSE(has("edge 0"));
  EXPECT_TRUE(has("instance P"));
}

TEST_F(Network, TextForms) {
  // The argument true drops the clock t(0). The index range 0 to 1 is written as the array size 2,
  // and "unrecorded" stays out because variables are taken from the records, not from the frame.
  EXPECT_EQ(system.globals.toString(true),
            "// constants\nconst int[0,10] N = 3;\n"
            "\n// type definitions\ntypedef int[0,2] id_t;\n"
            "\n// variables\nchan c;\nstruct i:int b:bool pairs[2];\n"
            "\n// functions\nint f(int a, bool b)\n{\n    return 1;\n}\n\n");
  // The 25 characters are the 13 of the heading line and the 12 of the clock's line, newlines
  // included.
  EXPECT_EQ(writeVariables(system.globals, false).substr(0, 25), "// variables\nclock t(0);\n");
  EXPECT_EQ(p->toString(), "// constants\n\n\n// variables\nclock x;\n\n");
  EXPECT_EQ(p->states[1].toString(), "LOCATION (busy, x <= 5)");
  // The edge has no assignment, so the text ends right after the last separator; idle has no
  // invariant and shows the same kind of gap.
  EXPECT_EQ(p->edges.front().toString(),
            "EDGE (LOCATION (idle, ) LOCATION (busy, x <= 5))\n\ta > 0, c!, ");
  EXPECT_EQ(writeParameters(*p), "int a");
  EXPECT_EQ(writeParameters(*q), "");
  EXPECT_EQ(writeArguments(*p1), "1");
  EXPECT_EQ(writeMapping(*p1), "a = 1\n");
  // A free parameter without a binding contributes nothing and cuts nothing off.
  instance_t* open = system.addInstance("Open", p, frame_t::createFrame(), {});
  EXPECT_EQ(writeArguments(*open), "");
}

TEST(SystemText, GlobalsWithOnlyTheClock) {
  TimedAutomataSystem system;
  // Skipping the clock leaves no variable, and then the heading is dropped as well.
  EXPECT_EQ(writeVariables(system.globals, true), "");
  EXPECT_EQ(writeVariables(system.globals, false), "// variables\nclock t(0);\n");
  // The constants heading depends on the block having a variable of some kind, and the clock is
  // enough for that.
  EXPECT_EQ(writeConstants(system.globals), "// constants\n");
  EXPECT_EQ(writeFunctions(system.globals), "");
  EXPECT_EQ(writeTypeDefinitions(system.getGlobalFrame()), "");
}

TEST(SystemText, FunctionsAndPriorities) {
  TimedAutomataSystem system;
  function_t* g = nullptr;
  system.addFunction(&system.globals, type_t::createFunction(prim(VOID_TYPE), {}, {}), "g", g);
  frame_t body = frame_t::createFrame(system.getGlobalFrame());
  // The local is added to the frame before the block is built on it. Its line in the text comes
  // from the function's variable list, as the block itself has no statements.
  system.addLocalVariable(g, body, prim(INT), "i", E::createConstant(0));
  g->body = std::make_unique<BlockStatement>(body);
  EXPECT_EQ(g->toString(), "void g()\n{\n    int i = 0;\n}");

  // Reference and array parameters, list initialisers and ranged loops in the form the grammar
  // reads back: the loop variable is declared by the loop header only.
  const type_t size3 =
      type_t::createRange(prim(INT), E::createConstant(0),
                          E::createBinary(MINUS, E::createConstant(3), E::createConstant(1)));
  // The upper bound is the expression 3 - 1, and the array is written back with size 3, as "a[3]"
  // and "v[3]" show.
  const type_t ints = type_t::createArray(prim(INT), size3);
  function_t* h = nullptr;
  system.addFunction(
      &system.globals,
      type_t::createFunction(prim(INT), {type_t::createPrefix(prim(INT), REF), ints}, {"r", "a"}),
      "h", h);
  frame_t hBody = frame_t::createFrame(system.getGlobalFrame());
  system.addLocalVariable(
      h, hBody, ints, "v",
      E::createNary(LIST, {E::createConstant(1), E::createConstant(2), E::createConstant(3)}));
  // The label keeps the type's name, so the loop header can say "id_t" instead of spelling out the
  // range.
  const type_t index = type_t::createPrefix(type_t::createLabel(range(0, 2), "id_t"), CONSTANT);
  // The loop variable is first recorded as an ordinary local. The loop below gets the same symbol,
  // which is how the writer knows to leave k out of the locals.
  const symbol_t k = system.addLocalVariable(h, hBody, index, "k", E())->uid;
  h->body = std::make_unique<BlockStatement>(hBody);
  h->body->push(std::make_unique<IterationStatement>(
      k, frame_t::createFrame(hBody),
      std::make_unique<ExprStatement>(E::createUnary(POST_INCREMENT, E::createIdentifier(k)))));
  // v is listed with its values in braces, while k appears in the loop header and its body but has
  // no declaration line.
  EXPECT_EQ(h->toString(),
            "int h(ref int r, int a[3])\n{\n    int v[3] = {1, 2, 3};\n"
            "    for (k : id_t)\n{\n        k++;}\n}");

  chan_priority_t priority;
  // The head is left empty and is written as "default", as is the empty channel after the comma.
  priority.tail.emplace_back('<', E::createIdentifier(g->uid));
  priority.tail.emplace_back(',', E());
  EXPECT_EQ(priority.toString(), "chan priority default < g, default");
}

}  // namespace
}  // namespace QELT
