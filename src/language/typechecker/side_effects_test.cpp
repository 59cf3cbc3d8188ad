// A spawn creates a process, so it is a side effect like a write: every place that only reads the
// state refuses one, written in place or reached through calls, and an update may still call a
// function that does nothing but spawn.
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

// one spawns itself, three reaches it through two; quiet is alike without the spawn.
const char* const kFunctions =
    "int one() { spawn D(1); return 1; } int two() { return one() + 1; } "
    "int three() { return two() - 1; } int quiet() { return 1; } "
    "void only() { spawn D(1); } void deeper() { only(); } void nothing() { }";

// The forms of an integer that spawns: in place, through one call, through nested calls.
const char* const kSpawningForms[] = {"spawn D(1)", "one()", "three()"};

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
  const char* refusal;
  const char* callRefusal = nullptr;  // when a call is refused by a rule that comes first
};

const Place kPlaces[] = {
    {"invariant", "invariant", "x <= 2 && @ > 0", "$Invariant_must_be_side-effect_free"},
    {"invariant with a clock rate", "invariant", "x' == @", "$Invariant_must_be_side-effect_free"},
    {"exit rate", "exponentialrate", "@", "An invariant cannot spawn a process"},
    {"guard", "guard", "x >= 1 && @ > 0", "$Guard_must_be_side-effect_free"},
    {"synchronisation", "synchronisation", "h[@ % 2]!",
     "$Synchronisation_must_be_side-effect_free"},
    {"probability weight", "probability", "@", "$Probability_must_be_side-effect_free"},
    {"quantifier body in an update", "assignment", "n = sum (i : int[0,1]) @",
     "$Expression_must_be_side-effect_free"},
    {"process argument", "argument", "@", "$Argument_must_be_side-effect_free"},
    // What a function reads from the model (a template's name) is not known at compile time.
    {"variable initialiser", "declaration", "int g = @;", "$Initialiser_must_be_side-effect_free",
     "$Must_be_computable_at_compile_time"},
    {"local initialiser", "declaration", "void f() { int g = @; }",
     "$Initialiser_must_be_side-effect_free"},
    {"assertion", "declaration", "void f() { assert(@ > 0); }",
     "$Assertion_must_be_side-effect_free"},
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
      const char* refusal =
          inPlace || place.callRefusal == nullptr ? place.refusal : place.callRefusal;
      EXPECT_EQ(load(documentWith(place, form)).errors, Messages{refusal});
    }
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
