// The binders over the live instances of a dynamic template and the members read through their
// variable, typed through the entry points over a model that declares the template.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "language/typechecker/entry_points.h"

namespace {

using QELT::expression_t;
using QELT::TimedAutomataSystem;
using Messages = std::vector<std::string>;

const char* const kDynamicModel = R"(
dynamic Child(const int[0,3] id);
process Child(const int[0,3] id) {
  clock y; int a[2]; double w; bool f; struct { int g; } r; chan c;
  int get() { return id; }
  state A, B; init A; }
process Parent() { state L; init L; trans L -> L { assign spawn Child(1); }; }
system Parent;
)";

const std::string kNotAValue =
    "Only members of integer, Boolean, double or clock type can be read from a dynamic instance";

Messages messagesOf(const std::vector<QELT::error_t>& errors) {
  Messages messages;
  for (const QELT::error_t& error : errors) messages.push_back(error.message);
  return messages;
}

TEST(DynamicInstanceTyping, MembersOfOneValueAreReadInEveryBinder) {
  struct Case {
    const char* text;
    QELT::kind_t kind;  // the binder keeps the type its builder gave it
  };
  const Case cases[] = {
      {"exists (c : Child) (c.id == 1)", QELT::BOOL},
      {"forall (c : Child) (c.y <= 3 && c.f)", QELT::BOOL},
      {"exists (c : Child) (c.B)", QELT::BOOL},
      {"exists (c : Child) (c == 1)", QELT::BOOL},
      {"exists (c : Child) exists (e : Child) (c.id != e.id)", QELT::BOOL},
      {"sum (c : Child) (c.w)", QELT::DOUBLE},
      {"sum (c : Child) (c.y - c.w)", QELT::DOUBLE},
      {"sum (c : Child) (c.A)", QELT::DOUBLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TimedAutomataSystem system;
    ASSERT_TRUE(QELT::parseXTABuffer(kDynamicModel, &system, true));
    const expression_t e = QELT::parseExpression(c.text, &system, true);
    EXPECT_EQ(messagesOf(system.getErrors()), Messages{});
    EXPECT_EQ(e.getType().getKind(), c.kind);
  }
}

TEST(DynamicInstanceTyping, WhatTheBinderCannotCombineIsRefusedAtTheInnermostNode) {
  struct Case {
    const char* text;
    std::string message;
    const char* at;  // the text of the node the record names
  };
  const Case cases[] = {
      // An access reads one value of the instance: no subscript, field or call through it.
      {"exists (c : Child) (c.a[1] == 0)", kNotAValue, "c.a"},
      {"exists (c : Child) (c.r.g == 0)", kNotAValue, "c.r"},
      {"exists (c : Child) (c.get() == 1)", kNotAValue, "c.get"},
      {"exists (c : Child) (c.c)", kNotAValue, "c.c"},
      {"sum (c : Child) (c.a)", kNotAValue, "c.a"},
      // The body of forall and exists is a condition, that of sum a number.
      {"exists (c : Child) (c.w)", "$Boolean_expected", "c.w"},
      {"forall (c : Child) (c.y)", "$Boolean_expected", "c.y"},
      {"sum (c : Child) (c.y > 1)", "$Number_expected", "c.y > 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TimedAutomataSystem system;
    ASSERT_TRUE(QELT::parseXTABuffer(kDynamicModel, &system, true));
    QELT::parseExpression(c.text, &system, true);
    ASSERT_EQ(messagesOf(system.getErrors()), Messages{c.message});
    const std::string text = c.text;
    const size_t from = text.find(c.at);
    std::ostringstream expected;
    expected << c.message << " at line 1 column " << from << " to line 1 column "
             << from + std::string(c.at).size();
    std::ostringstream printed;
    printed << system.getErrors().front();
    EXPECT_EQ(printed.str(), expected.str());
  }
}

TEST(DynamicInstanceTyping, AModelGuardReadsMembersUnderTheSameRules) {
  std::string model = kDynamicModel;
  const std::string update = "assign spawn Child(1);";
  model.replace(model.find(update), update.size(),
                "guard exists (c : Child) (c.a[0] == 1); " + update);
  TimedAutomataSystem system;
  EXPECT_FALSE(QELT::parseXTABuffer(model.c_str(), &system, true));
  EXPECT_EQ(messagesOf(system.getErrors()), Messages{kNotAValue});
}

}  // namespace
