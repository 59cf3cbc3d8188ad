// Declarations, functions and statements, read by the grammar into a system builder.
#include "language/parser/statement_builder.h"

#include <gtest/gtest.h>

#include "language/parser/parser.h"
#include "language/parser/system_builder_test_support.h"

namespace {

using builder_test::errorsOf;
using builder_test::Model;
using builder_test::parsePart;
using Messages = std::vector<std::string>;

// The lookup is checked with EXPECT rather than ASSERT because ASSERT macros return without a
// value and so can't be used here. A missing name fails the test, yet the caller still receives
// the symbol as it was left.
QELT::symbol_t global(Model& model, const std::string& name) {
  QELT::symbol_t s;
  EXPECT_TRUE(model.system->getGlobalFrame().resolve(name, s)) << name;
  return s;
}

// Returns a reference into the system's own list of functions, so it must not outlive the model.
// With no record to refer to for an unknown name, it throws, which fails the calling test.
const QELT::function_t& function(Model& model, const std::string& name) {
  for (const QELT::function_t& f : model.system->getGlobals().functions) {
    if (f.uid.getName() == name) return f;
  }
  throw std::logic_error("no function " + name);
}

TEST(StatementBuilder, ArrayAndRecordTypes) {
  Model model;
  ASSERT_EQ(parsePart(model, R"(
int a[3];
typedef struct { int x; struct { bool p; int q; } inner; } outer_t;
outer_t o = { 1, { true, 2 } };
int b[2] = { 4, 5 };
)",
                      QELT::PART_DECLARATION),
            0);
  EXPECT_EQ(errorsOf(*model.system), Messages{});
  const QELT::type_t a = global(model, "a").getType();
  ASSERT_EQ(a.getKind(), QELT::ARRAY);
  EXPECT_EQ(a.getArraySize().getRange().first.toString(), "0");
  // The upper bound is the unevaluated difference that typeArrayOfSize pushes: size 3 becomes the
  // index type int[0, 3 - 1], printed as written and not folded to 2.
  EXPECT_EQ(a.getArraySize().getRange().second.toString(), "3 - 1");
  // The symbol's type is the wrapper made by declTypeDef; index 0 steps through it to the record.
  const QELT::type_t outer = global(model, "outer_t").getType()[0];
  ASSERT_EQ(outer.getKind(), QELT::RECORD);
  ASSERT_EQ(outer.size(), 2u);
  EXPECT_EQ(outer.getLabel(1), "inner");
  // While the inner record is read, x is already pending. typeStruct takes just the last two
  // entries, p and q, and leaves x, so the outer record then gathers x and inner.
  EXPECT_EQ(outer[1].getKind(), QELT::RECORD);
  EXPECT_EQ(outer[1].size(), 2u);
  // Initialiser lists are LIST nodes typed with the record of their elements.
  const auto* b = static_cast<const QELT::variable_t*>(global(model, "b").getData());
  EXPECT_EQ(b->init.getKind(), QELT::LIST);
  EXPECT_EQ(b->init.getType().getKind(), QELT::RECORD);
  EXPECT_EQ(b->init.getSize(), 2u);
  EXPECT_TRUE(b->init[0].getType().is(QELT::INT));  // the field label is taken off again
}

// declFieldInit hangs the name on the element's type as a label, and declInitialieserList moves
// that label into the record type of the list. The names must survive there, since the elements
// themselves lose their labels.
TEST(StatementBuilder, NamedInitialiserFieldsKeepTheirNames) {
  Model model;
  ASSERT_EQ(parsePart(model, "typedef struct { int x; bool y; } s_t; s_t v = { x: 1, y: true };",
                      QELT::PART_DECLARATION),
            0);
  const auto* v = static_cast<const QELT::variable_t*>(global(model, "v").getData());
  EXPECT_EQ(v->init.getType().getLabel(0), "x");
  EXPECT_EQ(v->init.getType().getLabel(1), "y");
}

TEST(StatementBuilder, FunctionsWithLoopsReturnsAndScopes) {
  Model model;
  ASSERT_EQ(parsePart(model, R"(
typedef int[0, 3] id_t;
int f(int a, int &b) {
    int s = 0;
    for (i : id_t) {
        s += i;
    }
    {
        typedef bool id_t;
        id_t t = true;
    }
    while (s > a) s--;
    do { b++; } while (b < 3);
    if (s > 0) { return s; } else { return 0; }
}
void g() { }
)",
                      QELT::PART_DECLARATION),
            0);
  // Redeclaring id_t in the nested block is no duplicate, because declTypeDef looks for the name
  // in the innermost frame alone.
  EXPECT_EQ(errorsOf(*model.system), Messages{});
  const QELT::function_t& f = function(model, "f");
  const QELT::type_t type = f.uid.getType();
  // Entry 0 is the return type and the parameters follow, so size 3 means a and b, and entry 2 is
  // the reference parameter b. A function without parameters has size 1.
  ASSERT_EQ(type.size(), 3u);
  EXPECT_EQ(type[2].getKind(), QELT::REF);
  // The parameters are symbols of the function's frame, which owns them, with the top-level locals.
  ASSERT_EQ(f.body->frame.getSize(), 3u);
  EXPECT_EQ(f.body->frame[1].getName(), "b");
  EXPECT_EQ(f.body->frame[0].getFrame(), f.body->frame);
  // The parameter frame is empty again: g has no parameters.
  EXPECT_EQ(function(model, "g").uid.getType().size(), 1u);
  // Locals: s, the iteration variable and t.
  std::vector<std::string> locals;
  for (const QELT::variable_t& v : f.variables) locals.push_back(v.uid.getName());
  // Locals are listed in order of declaration whatever scope holds them: i belongs to the
  // iteration's frame and t to the nested block, yet both are recorded with the function.
  EXPECT_EQ(locals, (std::vector<std::string>{"s", "i", "t"}));
  // The declaration of s adds no statement, so index 0 is the for loop. The other four are the
  // block, the while, the do-while and the if, in that order.
  const auto* iteration = dynamic_cast<QELT::IterationStatement*>(f.body->statements[0].get());
  ASSERT_NE(iteration, nullptr);
  EXPECT_TRUE(iteration->symbol.getType().is(QELT::CONSTANT));
  EXPECT_EQ(iteration->symbol.getFrame(), iteration->frame);
  EXPECT_EQ(iteration->frame.getParent(), f.body->frame);
  EXPECT_NE(dynamic_cast<QELT::BlockStatement*>(iteration->stat.get()), nullptr);
  EXPECT_EQ(f.body->statements.size(), 5u);
  // The last statement returns in both branches, which is enough for the body to count as
  // returning; an if without else is not, as a later test shows.
  EXPECT_TRUE(f.body->returns());
  const std::string text = f.toString();
  EXPECT_NE(text.find("while(s > a)"), std::string::npos) << text;
  EXPECT_NE(text.find("while(b < 3)"), std::string::npos) << text;
}

// declFuncBegin makes g known and current before its body is read, so both calls in the expression
// resolve to the function still being built, and each one reports.
TEST(StatementBuilder, RecursionIsReportedOncePerCall) {
  Model model;
  ASSERT_EQ(parsePart(model, "int g(int a) { return g(a) + g(a - 1); }", QELT::PART_DECLARATION),
            0);
  EXPECT_EQ(errorsOf(*model.system),
            (Messages{"$Recursion_is_not_allowed", "$Recursion_is_not_allowed"}));
}

TEST(StatementBuilder, TypesThatFunctionsAndInitialisersRefuse) {
  struct Case {
    const char* text;
    Messages errors;
  };
  // Messages are compared in order. In the first case the clock field is reported by structField,
  // then declVar refuses the record because int and clock are different value kinds. A constant
  // field is reported but still kept, so the variable r is also found to need an initialiser. The
  // scalar case fails because ofValueKind rejects arrays indexed by a scalar set.
  const Case cases[] = {
      {"void p() { struct { int a; clock c; } r; }",
       {"$Invalid_type_in_structure", "$Type_is_not_allowed_in_functions"}},
      {"typedef scalar[2] s_t; void p() { int a[s_t]; }", {"$Type_is_not_allowed_in_functions"}},
      {"void p() { int a[2] = { 1, 2 }; clock c; double d = 1.5; }", {}},
      {"struct { int a; const int b; } r;",
       {"$Constant_fields_not_allowed_in_struct", "$Constants_must_have_an_initialiser"}},
      {"const int a[2] = { 1, 2 }; const int b[2];", {"$Constants_must_have_an_initialiser"}},
      {"typedef const int c_t; c_t x;", {"$Constants_must_have_an_initialiser"}},
      {"int f() { if (true) { return 1; } }", {"$Return_statement_expected"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Model model;
    // These errors go through handleError, which lets building continue, so the parse itself still
    // succeeds.
    EXPECT_EQ(parsePart(model, c.text, QELT::PART_DECLARATION), 0);
    EXPECT_EQ(errorsOf(*model.system), c.errors);
  }
}

// A function whose body the grammar gives up on leaves no block or scope open.
TEST(StatementBuilder, AnIncompleteBodyLeavesNoScopeOpen) {
  Model model;
  // The builder is driven by hand here, so the test registers a text position itself before making
  // any other call.
  model.builder->addPosition(0, 0, 1, "/test");
  model.builder->typeInt(QELT::PREFIX_NONE);
  model.builder->declFuncBegin("f");
  // Neither block gets its blockEnd, so their frames still lie above the function's scope when
  // declFuncEnd runs; it must pop back to functionScopeDepth before removing that scope.
  model.builder->blockBegin();
  model.builder->blockBegin();
  model.builder->exprNar(1);
  model.builder->returnStatement(true);
  model.builder->declFuncEnd();
  // The return went into the innermost open block, which declFuncEnd discards, so the body itself
  // holds no return and the error is expected.
  EXPECT_EQ(errorsOf(*model.system), Messages{"$Return_statement_expected"});
  model.builder->typeInt(QELT::PREFIX_NONE);
  model.builder->declVar("after", false);
  QELT::symbol_t after;
  ASSERT_TRUE(model.builder->resolve("after", after));
  // A leftover frame would capture this variable, and a current function that was still set would
  // make it a local. Landing in the global frame shows that both were reset.
  EXPECT_EQ(after.getFrame(), model.system->getGlobalFrame());
}

TEST(StatementBuilder, ReturnOutsideAFunctionBuildsNothing) {
  Model model;
  model.builder->addPosition(0, 0, 1, "/test");
  model.builder->exprNar(1);
  model.builder->returnStatement(true);
  EXPECT_EQ(errorsOf(*model.system), Messages{"$Cannot_return_outside_of_function_declaration"});
  // The refused return must still take its value off the expression stack, or the next construct
  // would find a stray operand there.
  EXPECT_TRUE(model.builder->getExpressions().empty());
}

}  // namespace
