// The bound on expression depth: flat chains of operators, subscripts and terms of any length are
// read, checked and freed without exhausting the stack, and past the bound each answers an error.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "language/parser/expression_builder.h"
#include "language/typechecker/entry_points.h"

namespace {

using QELT::kMaxExpressionDepth;

const std::string kDepthMessage = "Expression nested more than 1000 levels deep";

std::string repeat(const std::string& piece, size_t n) {
  std::string text;
  text.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) text += piece;
  return text;
}

size_t depthErrors(const QELT::TimedAutomataSystem& system) {
  size_t n = 0;
  for (const QELT::error_t& e : system.getErrors()) n += e.message == kDepthMessage;
  return n;
}

// A model whose one place holds a flat chain of n operators of one shape.
struct Shape {
  const char* name;
  std::function<std::string(size_t)> model;
  bool typesWithinBound = true;  // subscripts of a one-dimensional array type only once
};

const Shape kShapes[] = {
    {"additions in a guard",
     [](size_t n) {
       return "int x;\nprocess P() { state s; init s; trans s -> s { guard x" + repeat(" + 1", n) +
              " > 0; }; }\nsystem P;";
     }},
    {"subscripts",
     [](size_t n) {
       return "int a[1];\nprocess P() { state s; init s; trans s -> s { guard a" +
              repeat("[0]", n) + " == 0; }; }\nsystem P;";
     },
     false},
    {"conjunctions",
     [](size_t n) {
       return "int x;\nprocess P() { state s; init s; trans s -> s { guard x == 0" +
              repeat(" && x == 0", n) + "; }; }\nsystem P;";
     }},
    {"terms of an initialiser",
     [](size_t n) { return "int v = 1" + repeat(" + 1", n) + ";\nprocess P() { state s; init s; }\nsystem P;"; }},
    {"assignments in an update",
     [](size_t n) {
       return "int x;\nprocess P() { state s; init s; trans s -> s { assign x = x" +
              repeat(" - 1", n) + "; }; }\nsystem P;";
     }},
};

TEST(ExpressionDepth, FlatChainsOfAnyLengthAreRefusedWithAnErrorNotACrash) {
  for (const Shape& shape : kShapes) {
    for (size_t n : {size_t(24000), size_t(100000), size_t(300000)}) {
      SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(n));
      QELT::TimedAutomataSystem system;
      EXPECT_FALSE(QELT::parseXTABuffer(shape.model(n).c_str(), &system, true));
      // One error per bound's worth of operators: what is built on a refused part starts afresh.
      EXPECT_GE(depthErrors(system), n / (kMaxExpressionDepth + 1));
      EXPECT_LE(depthErrors(system), n / (kMaxExpressionDepth - 2) + 1);
    }
  }
}

TEST(ExpressionDepth, ChainsWithinTheBoundAreCheckedAsUsual) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    QELT::TimedAutomataSystem system;
    QELT::parseXTABuffer(shape.model(kMaxExpressionDepth - 5).c_str(), &system, true);
    EXPECT_EQ(depthErrors(system), 0u);
    if (shape.typesWithinBound) {
      for (const QELT::error_t& e : system.getErrors()) ADD_FAILURE() << e.message;
    }
  }
}

TEST(ExpressionDepth, TheBoundIsExactOnASingleExpression) {
  QELT::TimedAutomataSystem model;
  ASSERT_TRUE(QELT::parseXTABuffer("int x;\nprocess P() { state s; init s; }\nsystem P;", &model, true));
  // x followed by k additions is k + 1 nodes deep.
  const std::string atBound = "x" + repeat(" + 1", kMaxExpressionDepth - 1);
  const QELT::expression_t e = QELT::parseExpression(atBound.c_str(), &model, true);
  EXPECT_FALSE(model.hasErrors());
  EXPECT_EQ(e.getDepth(), kMaxExpressionDepth);

  const std::string pastBound = atBound + " + 1";
  QELT::parseExpression(pastBound.c_str(), &model, true);
  ASSERT_EQ(model.getErrors().size(), 1u);
  EXPECT_EQ(model.getErrors().front().message, kDepthMessage);
}

}  // namespace
