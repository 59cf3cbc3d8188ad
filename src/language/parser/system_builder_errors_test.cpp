// Bad models: every problem becomes a record with its message key and building goes on, with the
// builder's stacks balanced.
#include <gtest/gtest.h>

#include "language/parser/parser.h"
#include "language/parser/system_builder.h"
#include "language/parser/system_builder_test_support.h"

namespace {

using builder_test::errorsOf;
using builder_test::Model;
using builder_test::parseModel;
using builder_test::warningsOf;
using Messages = std::vector<std::string>;

// One faulty model and the exact list of errors it must give, in order. The text must declare
// after as a global once the fault is past, since check uses it to see that building went on.
struct Case {
  const char* name;
  const char* text;  // a whole model that declares `after` after the faulty construct
  Messages errors;
};

// Parses one case and checks the records, then the state left behind: no expression on the stack,
// after declared, and no scope still open.
void check(const Case& c) {
  // Puts the name of the case into a failure message, since all cases share these expectations.
  SCOPED_TRACE(c.name);
  Model model;
  std::string text = c.text;
  // A whole model ends with a system line.
  if (text.find("system") == std::string::npos)
    text += "\nprocess Last() { state s; init s; } system Last;";
  // These faults lie in the model and not in its syntax, so the parse still returns 0.
  EXPECT_EQ(parseModel(model, text), 0);
  EXPECT_EQ(errorsOf(*model.system), c.errors);
  EXPECT_TRUE(model.builder->getExpressions().empty());
  QELT::symbol_t after;
  // Looked up from the builder's scope at the end of the parse; a stop at the fault would leave
  // the name undeclared.
  EXPECT_TRUE(model.builder->resolve("after", after)) << "building stopped";
  // Had the fault left a scope open, after would have been added to that scope and not to the
  // global frame.
  EXPECT_EQ(after.getFrame(), model.system->getGlobalFrame()) << "a scope was left open";
}

// Faults in declarations, functions and expressions, each in a model of its own so that one report
// cannot hide another.
TEST(SystemBuilderErrors, DeclarationsAndFunctions) {
  // Some lists need care. A constant field gives two reports, for the constant and for its absent
  // initialiser. A return inside a while loop does not count as a return of the function, since
  // the loop may not run. The inconsistent dynamic parameters agree in names and number and differ
  // only in the kind of b.
  const Case cases[] = {
      {"unknown identifier", "int y = z; int after;", {"$Unknown_identifier: z"}},
      {"call of a variable", "int v; int w = v(1, 2); int after;", {"$Function_expected"}},
      {"wrong argument count",
       "int f(int a) { return a; } int q = f(1, 2); int after;",
       {"$Wrong_number_of_arguments"}},
      {"constant without initialiser",
       "const int c; int after;",
       {"$Constants_must_have_an_initialiser"}},
      {"channel with initialiser", "chan c = 1; int after;", {"$Cannot_have_initialiser"}},
      {"array over bool",
       "int a[bool]; int after;",
       {"$Array_must_be_defined_over_an_integer_range_or_a_scalar_set"}},
      {"clock field", "struct { clock c; } r; int after;", {"$Invalid_type_in_structure"}},
      {"const field",
       "struct { const int c; } r; int after;",
       {"$Constant_fields_not_allowed_in_struct", "$Constants_must_have_an_initialiser"}},
      {"duplicate type name",
       "typedef int t; typedef bool t; int after;",
       {"$Duplicate_definition_of t"}},
      {"duplicate variable", "int x; int x; int after;", {"$Duplicate_definition_of x"}},
      {"duplicate function",
       "int f() { return 1; } int f() { return 2; } int after;",
       {"$Duplicate_definition_of f"}},
      {"missing return",
       "int f() { int k = 1; while (k > 0) { return k; } } int after;",
       {"$Return_statement_expected"}},
      {"recursion", "int g(int a) { return g(a); } int after;", {"$Recursion_is_not_allowed"}},
      {"value in void function",
       "void h() { return 1; } int after;",
       {"$return_with_a_value_in_function_returning_void"}},
      {"no value in int function",
       "int k() { return; } int after;",
       {"$return_with_no_value_in_function_returning_non-void"}},
      {"channel in a function",
       "void p() { chan c; } int after;",
       {"$Type_is_not_allowed_in_functions"}},
      {"quantifier over bool",
       "bool b = forall (i : bool) i; int after;",
       {"$Quantifier_must_range_over_integer_or_scalar_set"}},
      {"missing record member",
       "struct { int a; } r; int s = r.b; int after;",
       {"r $has_no_member_named b"}},
      {"member of an integer", "int n; int s = n.b; int after;", {"n $is_not_a_structure"}},
      {"unknown template in a dynamic quantifier",
       "bool b = forall (p : Nope) true; int after;",
       {"$Unknown_identifier: Nope"}},
      {"static template in a dynamic quantifier",
       "process P() { state s; init s; } bool b = exists (p : P) true; int after;",
       {"Unknown template P used in exists"}},
      {"unknown member of a dynamic template variable",
       "dynamic D(); bool b = exists (p : D) (p.x); int after;",
       {"$Unknown_identifier: x"}},
      {"dynamic template over a clock",
       "dynamic D(clock c); int after;",
       {"Parameters to a dynamic template must be either booleans or integers and cannot be "
        "references"}},
      {"inconsistent dynamic parameters",
       "dynamic D(int a, bool b); process D(int a, int b) { state s; init s; } int after;",
       {"Inconsistent parameters"}},
  };
  // Each call builds a new Model, so names such as after and f can be used again from case to
  // case.
  for (const Case& c : cases) check(c);
}

// Faults between procBegin and procEnd, then in instantiations and the system line, where one
// mistake can lead to a second report.
TEST(SystemBuilderErrors, TemplatesEdgesAndTheSystemLine) {
  // With too few arguments Q is never made, so the system line reports it as well; with too many,
  // the added system line names only Last, so one report is left. A branchpoint resolves but is no
  // location, so it cannot be initial. A select over bool fails the integer test before the range
  // is looked at, while const int passes that and fails for want of a range.
  const Case cases[] = {
      {"initial location unknown",
       "process P() { state s; init t; } int after;",
       {"$Location_expected"}},
      {"initial branchpoint",
       "process P() { state s; branch q; init q; } int after;",
       {"$Location_expected"}},
      {"dynamic template defined with fewer parameters",
       "dynamic D(int a, int b); process D(int a) { state s; init s; } int after;",
       {"Inconsistent parameters"}},
      {"committed and urgent",
       "process P() { state s; commit s; urgent s; init s; } int after;",
       {"$States_cannot_be_committed_and_urgent_at_the_same_time"}},
      {"duplicate location",
       "process P() { state s, s; init s; } int after;",
       {"$Duplicate_definition_of s"}},
      {"edge to nowhere",
       "process P() { state s; init s; trans s -> u { guard 1 > 0; }; } int after;",
       {"$No_such_location_or_branchpoint_(destination)"}},
      {"edge from nowhere",
       "process P() { state s; init s; trans u -> s { select i : int[0,1]; }; } int after;",
       {"$No_such_location_or_branchpoint_(source)"}},
      {"select over bool",
       "process P() { state s; init s; trans s -> s { select i : bool; }; } int after;",
       {"$Scalar_set_or_integer_expected"}},
      {"select over an unbounded int",
       "process P() { state s; init s; trans s -> s { select i : const int; }; } int after;",
       {"$Range_expected"}},
      {"unknown name in a guard",
       "process P() { state s; init s; trans s -> s { guard q; }; } int after;",
       {"$Unknown_identifier: q"}},
      {"template named like a variable",
       "int P; process P() { state s; init s; } int after;",
       {"$Duplicate_definition_of P"}},
      {"too few arguments",
       "process P(int a) { state s; init s; } Q = P(); int after; system Q;",
       {"$Too_few_arguments", "$No_such_process: Q"}},
      {"too many arguments",
       "process P(int a) { state s; init s; } Q = P(1, 2); int after;",
       {"$Too_many_arguments"}},
      {"instance of a non-template", "int X; Q = X(1); int after;", {"$Not_a_template"}},
      {"unknown process", "int after; system Y;", {"$No_such_process: Y"}},
      {"variable as a process", "int after; system after;", {"$Not_a_template: after"}},
      {"process listed twice",
       "process P() { state s; init s; } int after; system P, P;",
       {"$Not_a_template: P"}},
      {"dynamic template never defined as a process",
       "dynamic D(); process P() { state s; init s; } int after; system P, D;",
       {"Template is only declared - not defined"}},
      {"instance of a dynamic template never defined as a process",
       "dynamic D(int a); Q = D(1); int after; system Q;",
       {"Template is only declared - not defined"}},
  };
  // In the edge cases, check also shows that the scope opened for a refused edge was closed and
  // that its guard left the stack.
  for (const Case& c : cases) check(c);
}

// Two edges leave s: the first is good, the second has an unknown target and carries a select, a
// guard, a sync and an update. If those labels reached the first edge, its guard would read "v >
// i".
TEST(SystemBuilderErrors, LabelsOfARefusedEdgeChangeNoOtherEdge) {
  Model model;
  const char* text = R"(
int v;
process P() {
    state s;
    init s;
    trans s -> s { guard v > 0; assign v = 1; }, s -> nowhere { select i : int[0,1]; guard v > i; sync c!;
          assign v = i; };
}
system P;
)";
  EXPECT_EQ(parseModel(model, text), 0);
  // The labels of the refused edge are still read, so the undeclared c is reported. No report
  // names i, because the select put it into the scope opened for that edge.
  EXPECT_EQ(errorsOf(*model.system),
            (Messages{"$No_such_location_or_branchpoint_(destination)", "$Unknown_identifier: c"}));
  const QELT::template_t& p = model.system->getTemplates().front();
  // Only the good edge is stored.
  ASSERT_EQ(p.edges.size(), 1u);
  EXPECT_EQ(p.edges.front().guard.toString(), "v > 0");
  EXPECT_EQ(p.edges.front().assign.toString(), "v = 1");
  // The first edge has no sync label of its own and procEdgeBegin sets no default for it, so
  // anything here would have come from the refused edge.
  EXPECT_TRUE(p.edges.front().sync.empty());
  // The errors in its edges do not keep P from being listed as a process.
  EXPECT_EQ(model.system->getProcesses().size(), 1u);
}

// Drives the builder directly, with an empty model, so that no process of any name exists.
TEST(SystemBuilderErrors, ProcessPriorityOfAnUnknownNameIsReported) {
  Model model;
  // With no parser running, the test registers a position itself before the call that reports.
  model.builder->addPosition(0, 0, 1, "/test");
  model.builder->procPriority("ghost");
  EXPECT_EQ(errorsOf(*model.system), Messages{"$No_such_process: ghost"});
  // The refused name must not leave the system marked as having priorities.
  EXPECT_FALSE(model.system->hasPriorityDeclaration());
}

// The select variable i hides the global i. That is allowed, so the error list stays empty and the
// one record is a warning.
TEST(SystemBuilderErrors, WarningsAreRecordedAsWarnings) {
  Model model;
  // The global i must come first: the warning depends on the name already resolving when the
  // select is declared.
  EXPECT_EQ(parseModel(model,
                       "int i; process P() { state s; init s; trans s -> s { select i : int[0,1]; "
                       "}; } system P;"),
            0);
  EXPECT_TRUE(errorsOf(*model.system).empty());
  EXPECT_EQ(warningsOf(*model.system), Messages{"i $shadows_a_variable"});
}

}  // namespace
