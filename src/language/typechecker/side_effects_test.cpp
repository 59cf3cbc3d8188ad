// A spawn creates a process, so it is a side effect like a write wherever the code only reads the
// state: every such place refuses one, written in place or reached through calls. Code that runs
// only inside an update (the update itself, a function body) may spawn: there only a write is
// refused, and a function's spawns are charged to each call of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/parser/parser.h"
#include "language/parser/query_collector_test_support.h"
#include "language/typechecker/entry_points.h"
#include "language/typechecker/type_checker.h"
#include "language/typechecker/xml_text_test_support.h"

namespace {

using QELT::TimedAutomataSystem;
using Messages = std::vector<std::string>;

// one spawns itself, three reaches it through two; quiet is alike without the spawn, and write
// writes instead.
const char* const kFunctions =
    "int one() { spawn D(1); return 1; } int two() { return one() + 1; } "
    "int three() { return two() - 1; } int quiet() { return 1; } int write() { n++; return 1; } "
    "void only() { spawn D(1); } void deeper() { only(); } void nothing() { }";

// The forms of an integer that spawns: in place, through one call, through nested calls.
const char* const kSpawningForms[] = {"spawn D(1)", "one()", "three()"};
// The forms of an integer that writes: in place, through a call.
const char* const kWritingForms[] = {"n++", "write()"};

std::string replaced(std::string text, const std::string& hole, const std::string& by) {
  for (size_t at = text.find(hole); at != std::string::npos; at = text.find(hole, at + by.size())) {
    text.replace(at, hole.size(), by);
  }
  return text;
}

using xml_test::escapeXml;

// A model whose global declarations end with `globals`, whose location carries `location` and
// whose edge carries `edge` (label elements), its process made with the argument `argument`.
std::string document(const std::string& globals, const std::string& location,
                     const std::string& edge, const std::string& argument) {
  return "<nta><declaration>dynamic D(int p); clock x; int n; chan h[2]; " +
         escapeXml(std::string(kFunctions) + " " + globals) +
         "</declaration><template><name>D</name><parameter>int p</parameter>"
         "<location id=\"d\"/><init ref=\"d\"/></template>"
         "<template><name>P</name><parameter>int k</parameter><location id=\"a\">" +
         location + "</location><init ref=\"a\"/><transition><source ref=\"a\"/>" +
         "<target ref=\"a\"/>" + edge + "</transition></template><system>Q = P(" +
         escapeXml(argument) + "); system Q;</system></nta>";
}

std::string label(const char* kind, const std::string& text) {
  return std::string("<label kind=\"") + kind + "\">" + escapeXml(text) + "</label>";
}

struct Place {
  const char* name;
  const char* kind;  // the label kind, "declaration" for the globals, "argument" for the process
  const char* text;  // "@" stands for the integer
  Messages refusals;
  Messages callRefusals = {};  // when a call is refused otherwise than a spawn in place
};

const char* const kQuantifierRefusal = "$Expression_must_be_side-effect_free";

const Place kPlaces[] = {
    {"invariant", "invariant", "x <= 2 && @ > 0", {"$Invariant_must_be_side-effect_free"}},
    {"invariant with a clock rate",
     "invariant",
     "x' == @",
     {"$Invariant_must_be_side-effect_free"}},
    {"exit rate", "exponentialrate", "@", {"An invariant cannot spawn a process"}},
    {"guard", "guard", "x >= 1 && @ > 0", {"$Guard_must_be_side-effect_free"}},
    {"synchronisation",
     "synchronisation",
     "h[@ % 2]!",
     {"$Synchronisation_must_be_side-effect_free"}},
    {"probability weight", "probability", "@", {"$Probability_must_be_side-effect_free"}},
    {"process argument", "argument", "@", {"$Argument_must_be_side-effect_free"}},
    // What a function reads from the model (a template's name) is not known at compile time.
    {"variable initialiser",
     "declaration",
     "int g = @;",
     {"$Initialiser_must_be_side-effect_free"},
     {"$Must_be_computable_at_compile_time"}},
    // A spawn in place makes the body ill typed and the guard says nothing more; a call leaves the
    // quantifier typed, and the guard refuses it again.
    {"quantifier body in a guard",
     "guard",
     "x >= 1 && exists (i : int[0,1]) @ > i",
     {kQuantifierRefusal},
     {kQuantifierRefusal, "$Guard_must_be_side-effect_free"}},
    {"quantifier body in an invariant",
     "invariant",
     "x <= 2 && forall (i : int[0,1]) @ >= i",
     {kQuantifierRefusal},
     {kQuantifierRefusal, "$Invariant_must_be_side-effect_free"}},
};

std::string documentWith(const Place& place, const std::string& integer) {
  const std::string text = replaced(place.text, "@", integer);
  const std::string kind = place.kind;
  if (kind == "declaration") return document(text, "", "", "1");
  if (kind == "argument") return document("", "", "", text);
  const bool onLocation = kind == "invariant" || kind == "exponentialrate";
  return document("", onLocation ? label(place.kind, text) : "",
                  onLocation ? "" : label(place.kind, text), "1");
}

struct Load {
  Messages errors;
  Messages warnings;
};

Messages messagesOf(const std::vector<QELT::error_t>& records) {
  Messages messages;
  for (const QELT::error_t& record : records) messages.push_back(record.message);
  return messages;
}

Load load(const std::string& model) {
  TimedAutomataSystem system;
  QELT::parseXMLBuffer(model.c_str(), &system, true);
  return {messagesOf(system.getErrors()), messagesOf(system.getWarnings())};
}

TEST(SpawnEffects, EveryPlaceThatOnlyReadsTheStateRefusesASpawnHoweverItIsReached) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    EXPECT_EQ(load(documentWith(place, "quiet()")).errors, Messages{});
    for (const char* form : kSpawningForms) {
      SCOPED_TRACE(form);
      const bool inPlace = std::string(form) == kSpawningForms[0];
      const Messages& refusals =
          inPlace || place.callRefusals.empty() ? place.refusals : place.callRefusals;
      EXPECT_EQ(load(documentWith(place, form)).errors, refusals);
    }
  }
}

// Code that runs only inside an update: where `@` stands, in the global declarations or in the
// update of the edge. `call` names a function that holds the code, or is empty.
struct UpdateOnlyCode {
  const char* name;
  const char* globals;
  const char* update;
  const char* call;
  const char* writeRefusal;
};

const UpdateOnlyCode kUpdateCode[] = {
    {"local initialiser", "int f() { int v = @; return v; }", "n = f()", "f()",
     "$Initialiser_must_be_side-effect_free"},
    {"local initialiser of an inner block",
     "int f() { if (n == 0) { int v = @; return v; } return 0; }", "n = f()", "f()",
     "$Initialiser_must_be_side-effect_free"},
    {"assertion", "int f() { assert(@ > 0); return 1; }", "n = f()", "f()",
     "$Assertion_must_be_side-effect_free"},
    {"sum body in a function", "int f() { int s; s = sum (i : int[0,1]) @; return s; }", "n = f()",
     "f()", kQuantifierRefusal},
    {"sum body in an update", "", "n = sum (i : int[0,1]) @", "", kQuantifierRefusal},
    {"forall body in an update", "", "n = (forall (i : int[0,1]) @ > i) ? 1 : 0", "",
     kQuantifierRefusal},
};

std::string documentWith(const UpdateOnlyCode& code, const std::string& integer,
                         const std::string& edge) {
  return document(replaced(code.globals, "@", integer), "", edge, "1");
}

// The type checker's part: a spawn used as an operand (spawn D(1) > 0) has no type, and the
// compiler refuses it in an update as it refuses it anywhere.
TEST(SpawnEffects, CodeThatRunsOnlyInsideAnUpdateMaySpawnButNotWrite) {
  for (const UpdateOnlyCode& code : kUpdateCode) {
    SCOPED_TRACE(code.name);
    const auto edge = [&](const std::string& integer) {
      return label("assignment", replaced(code.update, "@", integer));
    };
    for (const char* form : kSpawningForms) {
      SCOPED_TRACE(form);
      const Load loaded = load(documentWith(code, form, edge(form)));
      EXPECT_EQ(loaded.errors, Messages{});
      EXPECT_EQ(loaded.warnings, Messages{});
    }
    for (const char* form : kWritingForms) {
      SCOPED_TRACE(form);
      EXPECT_EQ(load(documentWith(code, form, edge(form))).errors, Messages{code.writeRefusal});
    }
  }
}

// A function is checked once, whoever calls it: what its body spawns is refused at a call where
// only the state is read, and what it writes is refused in the body too, as it always was.
TEST(SpawnEffects, AFunctionThatSpawnsInsideIsRefusedWhereOnlyTheStateIsRead) {
  for (const UpdateOnlyCode& code : kUpdateCode) {
    if (*code.call == '\0') continue;
    SCOPED_TRACE(code.name);
    const std::string guard = label("guard", std::string("x >= 1 && ") + code.call + " > 0");
    const std::string invariant = label("invariant", std::string("x <= ") + code.call);
    // The body's own refusal comes first, then the refusal of the call.
    const auto expectRefused = [&](const char* form, Messages inBody) {
      SCOPED_TRACE(form);
      const std::string globals = replaced(code.globals, "@", form);
      Messages atGuard = inBody;
      atGuard.push_back("$Guard_must_be_side-effect_free");
      EXPECT_EQ(load(document(globals, "", guard, "1")).errors, atGuard);
      inBody.push_back("$Invariant_must_be_side-effect_free");
      EXPECT_EQ(load(document(globals, invariant, "", "1")).errors, inBody);
    };
    for (const char* form : kSpawningForms) expectRefused(form, {});
    for (const char* form : kWritingForms) expectRefused(form, {code.writeRefusal});
  }
}

// A query reads the state of every run it looks at; the query grammar has no spawn, so a query
// reaches one only through a call.
TEST(SpawnEffects, AQueryThatCallsASpawnIsRefused) {
  struct Case {
    const char* query;
    Messages errors;
  };
  const Case cases[] = {
      {"E<> @ > 0", {"$Property_must_be_side-effect_free"}},
      {"A[] n == 0 || @ == 1", {"$Property_must_be_side-effect_free"}},
      {"E[<=5; 3](max: n + @)", {"$Property_must_be_side-effect_free"}},
      {"Pr[<=5](<> @ > 1)", {"$Property_must_be_side-effect_free"}},
      {"simulate 3 [<=5] {n, @}", {"$Property_must_be_side-effect_free"}},
      // A quantifier's body is refused, and the query that holds it again.
      {"E<> exists (i : int[0,1]) @ > i",
       {"$Expression_must_be_side-effect_free", "$Property_must_be_side-effect_free"}},
  };
  for (const Case& c : cases) {
    for (const char* form : {"quiet()", "one()", "three()"}) {
      const std::string query = replaced(c.query, "@", form);
      SCOPED_TRACE(query);
      TimedAutomataSystem system;
      QELT::parseXMLBuffer(document("", "", "", "1").c_str(), &system, true);
      ASSERT_EQ(messagesOf(system.getErrors()), Messages{});
      QueryCollector collector(&system);
      ASSERT_EQ(QELT::parsePropertyBuffer(query.c_str(), &collector), 0);
      ASSERT_EQ(collector.properties.size(), 1u);
      QELT::TypeChecker checker(&system);
      checker.checkProperty(collector.properties.front());
      const bool quiet = std::string(form) == "quiet()";
      EXPECT_EQ(messagesOf(system.getErrors()), quiet ? Messages{} : c.errors);
    }
  }
}

// An update is where a model changes its state: a call that only spawns has an effect.
TEST(SpawnEffects, AnUpdateCallsAFunctionThatOnlySpawnsWithoutAWarning) {
  struct Case {
    const char* update;
    Messages warnings;
  };
  const Case cases[] = {
      {"only()", {}},
      {"deeper()", {}},
      {"one()", {}},
      {"only(), n = 1", {}},
      {"n = 1, deeper()", {}},
      {"spawn D(1)", {}},
      {"nothing()", {"$Expression_does_not_have_any_effect"}},
      {"nothing(), n = 1", {"$Expression_does_not_have_any_effect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.update);
    const Load result = load(document("", "", label("assignment", c.update), "1"));
    EXPECT_EQ(result.errors, Messages{});
    EXPECT_EQ(result.warnings, c.warnings);
  }
}

}  // namespace
