#include "server/model_loading.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "language/typechecker/xml_text_test_support.h"
#include "server/protocol_error.h"

namespace {

const std::string kModel = R"(<nta>
  <declaration>int[0,5] n = 2; clock x;</declaration>
  <template><name>P</name><parameter>int k</parameter>
    <location id="a"><name>a</name><label kind="invariant">x &lt;= k</label></location>
    <init ref="a"/></template>
  <system>Q = P(4); system Q;</system>
</nta>
)";
const std::string kTypeError = R"(<nta><declaration>int n = true + x;</declaration>
  <template><name>P</name><location id="a"/><init ref="a"/></template>
  <system>system P;</system></nta>
)";
const std::string kCompileError = R"(<nta><declaration>int[0,3] n = 5;</declaration>
  <template><name>P</name><location id="a"/><init ref="a"/></template>
  <system>system P;</system></nta>
)";

using xml_test::escapeXml;

std::string load(ServerState& state, const std::string& document, int version = 3) {
  std::istringstream in(document + ".\n");
  std::ostringstream out;
  Session session{in, out, state};
  if (version == 3) {
    newXMLSystem3(session);
  } else {
    newXMLSystem2(session);
  }
  return out.str();
}

TEST(ModelLoading, AcceptedModelBecomesCurrentWithItsModelChecker) {
  ServerState state;
  const std::string answer = load(state, kModel);
  EXPECT_EQ(answer, "ok\n.\n1\nn Q.k \n.\nt(0) x \n.\nQ\nP\nk\n4.\n.\n.\n.\n0\n.\n");
  ASSERT_NE(state.parsedModel, nullptr);
  ASSERT_NE(state.modelChecker.get(), nullptr);
  EXPECT_EQ(state.modelChecker->getParsedSystem(), state.parsedModel.get());
}

TEST(ModelLoading, ModelRejectedByTheTypeCheckerKeepsThePreviousModel) {
  ServerState state;
  load(state, kModel);
  QELT::TimedAutomataSystem* previous = state.parsedModel.get();
  const std::string answer = load(state, kTypeError);
  EXPECT_EQ(answer.rfind("ok\nerror\n/nta/declaration.\n", 0), 0u) << answer;
  EXPECT_EQ(answer.substr(answer.size() - 4), ".\n0\n");
  EXPECT_EQ(state.parsedModel.get(), previous);
  EXPECT_EQ(state.modelChecker.get(), nullptr);
  ensureModelChecker(state);  // built again for the previous model
  ASSERT_NE(state.modelChecker.get(), nullptr);
  EXPECT_NE(state.modelChecker->getSystem().get(), nullptr);
}

TEST(ModelLoading, ModelRefusedByTheCompilerLeavesNoModel) {
  ServerState state;
  load(state, kModel);
  const std::string answer = load(state, kCompileError);
  EXPECT_EQ(answer,
            "ok\nerror\n/nta/declaration.\n1 14 1 15\n$Initial_value_out_of_range.\n.\n0\n");
  EXPECT_EQ(state.parsedModel, nullptr);
  EXPECT_EQ(state.modelChecker.get(), nullptr);
  try {
    ensureModelChecker(state);
    ADD_FAILURE() << "no error";
  } catch (const ProtocolError& e) {
    EXPECT_STREQ(e.what(), "No system received");
  }
}

// A spawn never counts as well typed, so the type checker checks neither an operator nor an update
// list that holds one: the compiler meets what it would have refused, and refuses the model at that
// expression instead of ending the server.
TEST(ModelLoading, ASpawnInsideALargerExpressionIsRefusedByTheCompiler) {
  const auto withUpdate = [](const std::string& update) {
    return R"(<nta><declaration>int[0,9] n; dynamic Child(const int[0,9] id);</declaration>
  <template><name>Child</name><parameter>const int[0,9] id</parameter>
    <location id="c"/><init ref="c"/></template>
  <template><name>Parent</name><declaration>clock x;</declaration>
    <location id="p"/><init ref="p"/>
    <transition><source ref="p"/><target ref="p"/>
      <label kind="assignment">)" +
           update + R"(</label></transition></template>
  <system>system Parent;</system></nta>
)";
  };
  struct Case {
    const char* update;
    const char* message;
  };
  const Case cases[] = {
      {"n = spawn Child(n) - 1", "$Cannot_build_expression."},
      {"spawn Child(n) * 2", "$Cannot_build_expression."},
      {"spawn Child(n), x != spawn Child(n)", "$Cannot_build_expression."},
      {"spawn Child(n) == 1", "Expression does not evaluate to a reference."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.update);
    ServerState state;
    load(state, kModel);
    const std::string answer = load(state, withUpdate(c.update));
    EXPECT_EQ(answer.rfind("ok\nerror\n/nta/template[2]/transition[1]/label[1].\n", 0), 0u)
        << answer;
    EXPECT_NE(answer.find(std::string("\n") + c.message + "\n"), std::string::npos) << answer;
    EXPECT_EQ(state.parsedModel, nullptr);
  }
  ServerState state;
  EXPECT_EQ(load(state, withUpdate("spawn Child(n), n = 1")).rfind("ok\n.\n", 0), 0u);
}

// The initial state is where a model's invariants are first evaluated: one that cannot be (an index
// out of its array, a division by zero) refuses the model at the expression that failed, like a
// compile error, and no model stays loaded.
TEST(ModelLoading, InitialStateThatCannotBeEvaluatedIsRefusedAtTheExpression) {
  struct Case {
    const char* declarations;
    const char* invariant;
    const char* entry;  // path and position of the error entry
    const char* message;
  };
  const Case cases[] = {
      {"int n; int a[2];", "a[n + 3] == 0", "/nta/template[2]/location[1]/label[1].\n1 1 1 9",
       "Index out of range."},
      {"int n;", "1 / n == 0", "/nta/template[2]/location[1]/label[1].\n1 1 1 6",
       "Division by zero."},
      {"int a[2]; bool f(int k) { return a[k] == 0; }", "f(5)", "/nta/declaration.\n1 52 1 56",
       "Index out of range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invariant);
    const std::string document =
        "<nta><declaration>dynamic D(int p); " + escapeXml(c.declarations) +
        "</declaration><template><name>D</name><parameter>int p</parameter>"
        "<location id=\"d\"/><init ref=\"d\"/></template>"
        "<template><name>P</name><location id=\"a\"><label kind=\"invariant\">" +
        escapeXml(c.invariant) +
        "</label></location><init ref=\"a\"/></template>"
        "<system>system P;</system></nta>\n";
    ServerState state;
    load(state, kModel);
    const std::string answer = load(state, document);
    EXPECT_EQ(answer, "ok\nerror\n" + std::string(c.entry) + "\n" + c.message + "\n.\n0\n");
    EXPECT_EQ(state.parsedModel, nullptr);
    EXPECT_EQ(state.modelChecker.get(), nullptr);
  }
}

// A clock rate known when the model is loaded must be a finite number: one that is not (a literal
// past the range of a double, a constant, a parameter or a computation that gives infinity or no
// number) is refused at the rate, and no model stays loaded. A rate that a variable gives is
// refused by the run that reads it; a finite one loads.
TEST(ModelLoading, AClockRateKnownAtLoadMustBeAFiniteNumber) {
  struct Case {
    const char* declarations;
    const char* invariant;
    const char* system;   // "Q = P(r); ..." makes P take the rate r as a parameter
    const char* refusal;  // the position of the error entry, none when the model loads
  };
  const Case cases[] = {
      {"clock x;", "x' == 1e400 && x <= 3", "system P;", "1 1 1 12"},
      {"clock x;", "x <= 3 && x' == -1e400", "system P;", "1 11 1 23"},
      {"clock x;", "x' == 1e300 * 1e300", "system P;", "1 1 1 20"},
      {"clock x;", "x' == 0.0 * 1e400", "system P;", "1 1 1 18"},
      {"clock x; const double c = 1e400;", "x' == c", "system P;", "1 1 1 8"},
      {"clock x;", "x' == r", "Q = P(1e400); system Q;", "1 1 1 8"},
      {"clock x;", "x' == 1e308 && x <= 3", "system P;", nullptr},
      {"clock x;", "x' == r", "Q = P(2.5); system Q;", nullptr},
      {"clock x; double d = 1e400;", "x' == d", "system P;", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invariant);
    const std::string document =
        "<nta><declaration>" + escapeXml(c.declarations) +
        "</declaration><template><name>P</name>" +
        (c.system[0] == 'Q' ? "<parameter>const double r</parameter>" : "") +
        "<location id=\"a\"><label kind=\"invariant\">" + escapeXml(c.invariant) +
        "</label></location><init ref=\"a\"/></template>"
        "<system>" +
        escapeXml(c.system) + "</system></nta>\n";
    ServerState state;
    load(state, kModel);
    const std::string answer = load(state, document);
    if (c.refusal == nullptr) {
      EXPECT_EQ(answer.rfind("ok\n.\n", 0), 0u) << answer;
      continue;
    }
    EXPECT_EQ(answer, "ok\nerror\n/nta/template[1]/location[1]/label[1].\n" +
                          std::string(c.refusal) + "\n$Invalid_clock_rate_value.\n.\n0\n");
    EXPECT_EQ(state.parsedModel, nullptr);
  }
}

// The system line may make ordinary processes of a dynamic template. Such a process was never
// spawned, so it has no instance that exit could end: the load is refused at the exit, wherever
// the process's code holds one, and the server keeps its previous model. A dynamic template that
// was declared but never given a body cannot be listed at all. Without either, the same model
// loads.
TEST(ModelLoading, AProcessTheSystemLineMakesOfADynamicTemplateCannotExit) {
  const auto document = [](const std::string& childDeclarations, const std::string& childUpdate,
                           const std::string& parentUpdate, const std::string& system) {
    const auto update = [](const std::string& text) {
      return text.empty() ? std::string()
                          : "<label kind=\"assignment\">" + escapeXml(text) + "</label>";
    };
    return "<nta><declaration>dynamic Child(const int[0,1] id); dynamic Other();</declaration>"
           "<template><name>P</name><location id=\"a\"/><init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"a\"/>" +
           update(parentUpdate) +
           "</transition></template>"
           "<template><name>Child</name><parameter>const int[0,1] id</parameter>"
           "<declaration>int v; " +
           escapeXml(childDeclarations) +
           "</declaration><location id=\"c0\"><name>C0</name></location>"
           "<location id=\"c1\"><name>C1</name></location><init ref=\"c0\"/>"
           "<transition><source ref=\"c0\"/><target ref=\"c1\"/>" +
           update(childUpdate) + "</transition></template><system>" + escapeXml(system) +
           "</system></nta>\n";
  };
  // The type checker also warns that a lone exit has no effect.
  const auto exitAt = [](const std::string& entry) {
    return "error\n" + entry + "\nExit can only be used in processes created by spawn.\nwarning\n" +
           entry + "\n$Expression_does_not_have_any_effect.\n";
  };
  const std::string edge = "/nta/template[2]/transition[1]/label[1].\n";
  const std::string body = "/nta/template[2]/declaration.\n";
  struct Case {
    const char* name;
    const char* childDeclarations;
    const char* childUpdate;
    const char* parentUpdate;
    const char* system;
    std::string errors;  // the entries of the answer, warnings included
  };
  const Case cases[] = {
      {"in an update", "", "exit()", "", "system P, Child;", exitAt(edge + "1 1 1 7")},
      {"after an assignment", "", "v = 1, exit()", "", "system P, Child;",
       exitAt(edge + "1 8 1 14")},
      {"in a function of the template", "void leave() { if (id == 1) exit(); }", "leave()", "",
       "system P, Child;",
       exitAt(body + "1 36 1 42") + "warning\n" + edge +
           "1 1 1 8\n$Expression_does_not_have_any_effect.\n"},
      {"in a function never called", "void leave() { exit(); }", "", "", "system P, Child;",
       exitAt(body + "1 23 1 29")},
      {"of an instance", "", "v = 1, exit()", "", "C = Child(1); system P, C;",
       exitAt(edge + "1 8 1 14")},
      {"spawned as well", "", "v = 1, exit()", "spawn Child(0)", "system P, Child;",
       exitAt(edge + "1 8 1 14")},
      {"a template never defined", "", "", "", "system P, Child, Other;",
       "error\n/nta/system.\n1 18 1 23\nTemplate is only declared - not defined.\n"},
      {"an instance of a template never defined", "", "", "", "O = Other(); system P, O;",
       "error\n/nta/system.\n1 24 1 25\nTemplate is only declared - not defined.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerState state;
    load(state, kModel);
    const std::string answer =
        load(state, document(c.childDeclarations, c.childUpdate, c.parentUpdate, c.system));
    EXPECT_EQ(answer, "ok\n" + c.errors + ".\n0\n");
    EXPECT_EQ(state.modelChecker.get(), nullptr);
  }
  ServerState state;
  EXPECT_EQ(load(state, document("", "v = 1", "spawn Child(0)", "system P, Child;")),
            "ok\n.\n1\nChild(0).v Child(1).v \n.\nt(0) \n.\nP\nP\n.\n.\nChild(0)\nChild\nid\n0."
            "\n.\n.\nChild(1)\nChild\nid\n1.\n.\n.\n.\n0\n.\n");
}

// An assertion need only be free of effects, so the type checker lets it hold what no code can
// compute: a clock rate, or the name of a template. The compiler refuses the model at that
// expression. A template with parameters is no value either where an update or a statement stands
// for its effect: the type checker refuses it there, as it refuses one without parameters.
TEST(ModelLoading, CodeThatNamesATemplateOrAClockRateIsRefusedAtIt) {
  const auto document = [](const std::string& globals, const std::string& locals,
                           const std::string& update) {
    return "<nta><declaration>clock x; dynamic Child(const int[0,1] id); " + escapeXml(globals) +
           "</declaration><template><name>Child</name><parameter>const int[0,1] id</parameter>"
           "<location id=\"c\"/><init ref=\"c\"/></template>"
           "<template><name>P</name><declaration>" +
           escapeXml(locals) +
           "</declaration><location id=\"a\"/><init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"assignment\">" +
           escapeXml(update) + "</label></transition></template><system>system P;</system></nta>\n";
  };
  // The call of a function that changes nothing is warned about as well.
  const std::string call =
      "warning\n/nta/template[2]/transition[1]/label[1].\n1 1 1 4\n"
      "$Expression_does_not_have_any_effect.\n";
  struct Case {
    const char* globals;
    const char* locals;
    const char* update;
    std::string entries;
  };
  const Case cases[] = {
      {"void g() { assert(x' == 1); }", "", "g()",
       "error\n/nta/declaration.\n1 62 1 64\n$Cannot_build_expression.\n" + call},
      {"void g() { assert Child; }", "", "g()",
       "error\n/nta/declaration.\n1 62 1 67\n$Cannot_build_expression.\n" + call},
      {"", "void g() { assert P; }", "g()",
       "error\n/nta/template[2]/declaration.\n1 19 1 20\n$Cannot_build_expression.\n" + call},
      {"void g() { Child; }", "", "g()",
       "error\n/nta/declaration.\n1 55 1 60\n$Invalid_assignment_expression.\n" + call},
      {"", "", "Child",
       "error\n/nta/template[2]/transition[1]/label[1].\n1 1 1 6\n"
       "$Invalid_assignment_expression.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.globals) + c.locals + " | " + c.update);
    ServerState state;
    load(state, kModel);
    EXPECT_EQ(load(state, document(c.globals, c.locals, c.update)), "ok\n" + c.entries + ".\n0\n");
    EXPECT_EQ(state.modelChecker.get(), nullptr);
  }
  ServerState state;
  EXPECT_EQ(load(state, document("", "", "x = 0")).rfind("ok\n.\n1\n", 0), 0u);
}

// A spawn creates a process, a side effect that an invariant, an exit rate, a guard and a
// synchronisation refuse, written there or reached through a call: the load answers the entry of
// the whole label. An update may still spawn, also through a call, and use what a spawn yields as
// an index.
TEST(ModelLoading, ASpawnWhereOnlyTheStateIsReadIsRefusedAtTheLabel) {
  struct Case {
    const char* kind;  // of the label
    const char* text;
    const char* entry;  // empty when the model loads without a warning
  };
  const Case cases[] = {
      {"invariant", "spawn D(1)",
       "/nta/template[2]/location[1]/label[1].\n1 1 1 11\n$Invariant_must_be_side-effect_free."},
      {"invariant", "x <= 2 && spawn D(1) > 0",
       "/nta/template[2]/location[1]/label[1].\n1 1 1 25\n$Invariant_must_be_side-effect_free."},
      {"invariant", "x' == spawn D(1)",
       "/nta/template[2]/location[1]/label[1].\n1 1 1 17\n$Invariant_must_be_side-effect_free."},
      {"invariant", "x <= 2 && f()",
       "/nta/template[2]/location[1]/label[1].\n1 1 1 14\n$Invariant_must_be_side-effect_free."},
      {"exponentialrate", "spawn D(1)",
       "/nta/template[2]/location[1]/label[1].\n1 1 1 11\nAn invariant cannot spawn a process."},
      {"exponentialrate", "g() + 1",
       "/nta/template[2]/location[1]/label[1].\n1 1 1 8\nAn invariant cannot spawn a process."},
      {"guard", "x >= 1 && spawn D(1) > 0",
       "/nta/template[2]/transition[1]/label[1].\n1 1 1 25\n$Guard_must_be_side-effect_free."},
      {"guard", "x >= 1 && f()",
       "/nta/template[2]/transition[1]/label[1].\n1 1 1 14\n$Guard_must_be_side-effect_free."},
      {"synchronisation", "h[spawn D(1)]!",
       "/nta/template[2]/transition[1]/label[1].\n1 1 1 15\n"
       "$Synchronisation_must_be_side-effect_free."},
      {"synchronisation", "h[g()]!",
       "/nta/template[2]/transition[1]/label[1].\n1 1 1 8\n"
       "$Synchronisation_must_be_side-effect_free."},
      {"assignment", "a[spawn D(1)] = 1", ""},
      {"assignment", "a[g()] = 1", ""},
      {"assignment", "only()", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + ": " + c.text);
    const std::string label =
        std::string("<label kind=\"") + c.kind + "\">" + escapeXml(c.text) + "</label>";
    const bool onLocation =
        std::string(c.kind) == "invariant" || std::string(c.kind) == "exponentialrate";
    const std::string document =
        "<nta><declaration>dynamic D(int p); clock x; chan h[2]; int a[2]; "
        "bool f() { spawn D(1); return true; } int g() { spawn D(1); return 0; } "
        "void only() { spawn D(1); }</declaration>"
        "<template><name>D</name><parameter>int p</parameter>"
        "<location id=\"d\"/><init ref=\"d\"/></template>"
        "<template><name>P</name><location id=\"a\">" +
        (onLocation ? label : "") +
        "</location><init ref=\"a\"/>"
        "<transition><source ref=\"a\"/><target ref=\"a\"/>" +
        (onLocation ? "" : label) +
        "</transition></template>"
        "<system>system P;</system></nta>\n";
    ServerState state;
    const std::string answer = load(state, document);
    if (*c.entry == '\0') {
      EXPECT_EQ(answer.rfind("ok\n.\n1\n", 0), 0u) << answer;
    } else {
      EXPECT_EQ(answer, "ok\nerror\n" + std::string(c.entry) + "\n.\n0\n");
    }
  }
}

// Channel priorities, the before and after updates and instantiations belong to the whole system
// and are built over the global declarations, yet they may stand among a template's declarations.
// Naming one of the template's parameters or declarations there is refused at the name, as a type
// error is: the model loaded before stays current. A '@' in the declaration marks the name.
TEST(ModelLoading, SystemWideDeclarationsInATemplateNameOnlyGlobals) {
  struct Case {
    const char* parameters;
    const char* declarations;  // of template P; '@' marks where the error entry starts
    const char* system;
    const char* message;  // empty when the model loads
  };
  const char* const priority =
      "A channel priority cannot name a parameter or declaration of a template.";
  const char* const update =
      "A before or after update cannot name a parameter or declaration of a template.";
  const char* const instantiation =
      "An instantiation cannot name a parameter or declaration of a template.";
  const Case cases[] = {
      {"", "chan c; chan priority @c;", "system P;", priority},
      {"", "chan c; urgent chan u; chan priority @c < @u;", "system P;", priority},
      {"", "chan c; chan priority default < g, @c;", "system P;", priority},
      {"chan &c", "chan priority @c;", "P1 = P(g); system P1;", priority},
      {"const int k", "chan priority h[@k];", "P1 = P(1); system P1;", priority},
      {"const int k", "chan priority h[@k];", "I0 = H(0); system I0;", priority},
      {"", "const int N = 1; chan priority h[@N];", "system P;", priority},
      {"", "chan priority g < h[1];", "system P;", ""},
      {"", "int j = 1; chan priority h[@j];", "system P;", "$Must_be_computable_at_compile_time."},
      {"", "int v; before_update { @v = 1 }", "system P;", update},
      {"int[0,3] &r", "after_update { @r = n }", "P1 = P(n); system P1;", update},
      {"", "void f() { n = 1; } after_update { @f() }", "system P;", update},
      {"", "const int N = 1; before_update { n = sum (i : int[0,@N]) i }", "system P;", update},
      {"", "before_update { n = sum (i : int[0,1]) i }", "system P;", ""},
      {"const int k", "I = H(@k);", "P1 = P(1); system P1, I;", instantiation},
      {"", "const int N = 1; I(const int[0,@N] i) = H(i);", "system P, I;", instantiation},
      {"", "I = H(1);", "system P, I;", ""},
  };
  for (const Case& c : cases) {
    std::string declarations = c.declarations;
    std::vector<size_t> marks;
    for (size_t mark = declarations.find('@'); mark != std::string::npos;
         mark = declarations.find('@', mark)) {
      declarations.erase(mark, 1);
      marks.push_back(mark);
    }
    SCOPED_TRACE(declarations);
    const std::string document =
        "<nta><declaration>chan g; chan h[2]; int[0,3] n;</declaration>"
        "<template><name>H</name><parameter>const int p</parameter>"
        "<location id=\"b\"/><init ref=\"b\"/></template>"
        "<template><name>P</name><parameter>" +
        escapeXml(c.parameters) + "</parameter><declaration>" + escapeXml(declarations) +
        "</declaration>"
        "<location id=\"a\"/><init ref=\"a\"/></template>"
        "<system>" +
        c.system + "</system></nta>\n";
    ServerState state;
    load(state, kModel);
    QELT::TimedAutomataSystem* previous = state.parsedModel.get();
    const std::string answer = load(state, document);
    if (*c.message == '\0') {
      EXPECT_EQ(answer.rfind("ok\n.\n1\n", 0), 0u) << answer;
      EXPECT_NE(state.parsedModel.get(), previous);
      continue;
    }
    // One entry for each name refused, at the name.
    std::string expected = "ok\n";
    for (size_t mark : marks) {
      const size_t length = declarations.find_first_of(" ;[]<,()", mark) - mark;
      expected += "error\n/nta/template[2]/declaration.\n1 " + std::to_string(mark + 1) + " 1 " +
                  std::to_string(mark + 1 + length) + "\n" + c.message + "\n";
    }
    EXPECT_EQ(answer, expected + ".\n0\n");
    EXPECT_EQ(state.parsedModel.get(), previous);
    ensureModelChecker(state);
    EXPECT_NE(state.modelChecker->getSystem().get(), nullptr);
  }
}

TEST(ModelLoading, UnreadableDocumentIsRefusedAndKeepsThePreviousModel) {
  ServerState state;
  load(state, kModel);
  QELT::TimedAutomataSystem* previous = state.parsedModel.get();
  for (const char* document : {"<nta><template></nta>\n", "plain text\n"}) {
    SCOPED_TRACE(document);
    EXPECT_THROW(load(state, document), InputError);
    EXPECT_EQ(state.parsedModel.get(), previous);
  }
}

TEST(ModelLoading, EndOfInputInsideTheDocument) {
  ServerState state;
  std::istringstream in("<nta>\n");
  std::ostringstream out;
  Session session{in, out, state};
  try {
    newXMLSystem2(session);
    ADD_FAILURE() << "no error";
  } catch (const ProtocolError& e) {
    EXPECT_STREQ(e.what(), "Protocol violation when receiving system");
  }
  EXPECT_EQ(out.str(), "");
}

TEST(WriteMessageList, ColumnsCountFromTheStartOfEachEndsLine) {
  QELT::error_t entry;
  entry.start = {100, 0, 3, "/nta/declaration"};
  entry.end = {120, 0, 4, "/nta/declaration"};
  entry.position = {104, 125};
  entry.message = "a.b";
  std::ostringstream out;
  writeMessageList(out, "warning", {entry});
  EXPECT_EQ(out.str(), "warning\n/nta/declaration.\n3 5 4 6\na..b.\n");
}

TEST(SystemDescription, DotsAreDoubledAndGanttRowsListed) {
  const std::string model = R"(<nta>
  <declaration>int[0,3] n = 1;</declaration>
  <template><name>P</name><parameter>const double rate</parameter>
    <location id="a"/><init ref="a"/></template>
  <system>Fast = P(2.5);
system Fast;
gantt {
  Busy: n &gt; 0 -&gt; 1;
  Row(i : int[0,1]): n == i -&gt; 2;
}</system>
</nta>
)";
  ServerState state;
  // The compiler records the bound value's text; a double comes in fixed notation.
  EXPECT_EQ(
      load(state, model, 2),
      "ok\n.\n1\nn \n.\nt(0) \n.\nFast\nP\nrate\n2..500000.\n.\n.\n3 Busy Row(0) Row(1)\n.\n");
}

}  // namespace
