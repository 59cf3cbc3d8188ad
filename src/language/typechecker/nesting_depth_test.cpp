// The bounds on expression and type depth: flat chains of operators, subscripts, terms and type
// names are read, checked and freed up to the bound, and past it each answers an error instead of
// exhausting the stack. Like the server, every test walks on the large stack.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/large_stack.h"
#include "language/parser/expression_builder.h"
#include "language/typechecker/entry_points.h"

namespace {

using QELT::kMaxExpressionDepth;
using QELT::kMaxTypeDepth;

const std::string kDepthMessage =
    "Expression nested more than " + std::to_string(kMaxExpressionDepth) + " levels deep";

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
    {"updates in a list",
     [](size_t n) {
       return "int x;\nprocess P() { state s; init s; trans s -> s { assign x = 0" +
              repeat(", x = 1", n) + "; }; }\nsystem P;";
     }},
};

TEST(ExpressionDepth, ChainsPastTheBoundAreRefusedWithAnErrorNotACrash) {
  base::runOnLargeStack([] {
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(shape.name);
      QELT::TimedAutomataSystem system;
      EXPECT_FALSE(
          QELT::parseXTABuffer(shape.model(kMaxExpressionDepth + 5).c_str(), &system, true));
      // What is built on a refused part starts afresh: one error per bound's worth of operators.
      EXPECT_EQ(depthErrors(system), 1u);
    }
  });
}

// Tens of thousands of levels: far beyond what a thread's usual stack holds once the type checker
// and the builders walk them, and a plausible size for a generated model.
TEST(ExpressionDepth, DeepChainsWithinTheBoundAreCheckedAsUsual) {
  base::runOnLargeStack([] {
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(shape.name);
      QELT::TimedAutomataSystem system;
      QELT::parseXTABuffer(shape.model(50000).c_str(), &system, true);
      EXPECT_EQ(depthErrors(system), 0u);
      if (shape.typesWithinBound) {
        for (const QELT::error_t& e : system.getErrors()) ADD_FAILURE() << e.message;
      }
    }
  });
}

TEST(ExpressionDepth, TheBoundIsExactOnASingleExpression) {
  base::runOnLargeStack([] {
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
  });
}

// A long list of updates warns once per element without effect, however long the list: the
// check of each comma does not walk the list again.
TEST(ExpressionDepth, UpdatesWithoutEffectInALongListAreEachWarnedOnce) {
  base::runOnLargeStack([] {
    constexpr size_t kUpdates = 50000;
    QELT::TimedAutomataSystem system;
    const std::string model = "int x;\nprocess P() { state s; init s; trans s -> s { assign x = 0" +
                              repeat(", x", kUpdates) + ", x = 1; }; }\nsystem P;";
    EXPECT_TRUE(QELT::parseXTABuffer(model.c_str(), &system, true));
    EXPECT_EQ(system.getWarnings().size(), kUpdates);
    for (const QELT::error_t& w : system.getWarnings()) {
      ASSERT_EQ(w.message, "$Expression_does_not_have_any_effect");
    }
  });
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
