// The bounds on expression and type depth: flat chains of operators, subscripts, terms and type
// names of any length are read, checked and freed without exhausting the stack, and past the
// bound each answers an error.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "language/parser/expression_builder.h"
#include "language/typechecker/entry_points.h"

namespace {

using QELT::kMaxExpressionDepth;
using QELT::kMaxTypeDepth;

const std::string kDepthMessage = "Expression nested more than 1000 levels deep";

std::string repeat(const std::string& piece, size_t n) {
  std::string text;
  text.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) text += piece;
  return text;
}

size_t errorsWith(const QELT::TimedAutomataSystem& system, const std::string& message) {
  size_t n = 0;
  for (const QELT::error_t& e : system.getErrors()) n += e.message == message;
  return n;
}

size_t depthErrors(const QELT::TimedAutomataSystem& system) {
  return errorsWith(system, kDepthMessage);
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
     [](size_t n) {
       return "int v = 1" + repeat(" + 1", n) + ";\nprocess P() { state s; init s; }\nsystem P;";
     }},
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
  ASSERT_TRUE(
      QELT::parseXTABuffer("int x;\nprocess P() { state s; init s; }\nsystem P;", &model, true));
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

// typedef int[0,3] t0; typedef t0 t1; ... typedef t<n-1> t<n>; with a variable of the last one:
// each name wraps the type it names.
std::string typeNameChain(size_t n) {
  std::string text = "typedef int[0,3] t0;\n";
  for (size_t i = 1; i <= n; ++i) {
    text += "typedef t" + std::to_string(i - 1) + " t" + std::to_string(i) + ";\n";
  }
  return text + "t" + std::to_string(n) + " v;\nprocess P() { state s; init s; }\nsystem P;";
}

TEST(TypeDepth, ChainsOfTypeNamesAreBoundedLikeExpressions) {
  const std::string message = "Type nested more than 1000 levels deep";
  {
    QELT::TimedAutomataSystem system;
    EXPECT_FALSE(QELT::parseXTABuffer(typeNameChain(100000).c_str(), &system, true));
    EXPECT_GE(errorsWith(system, message), 100000 / (kMaxTypeDepth + 1));
  }
  {
    QELT::TimedAutomataSystem system;
    EXPECT_TRUE(QELT::parseXTABuffer(typeNameChain(kMaxTypeDepth - 10).c_str(), &system, true));
    for (const QELT::error_t& e : system.getErrors()) ADD_FAILURE() << e.message;
  }
}

}  // namespace
