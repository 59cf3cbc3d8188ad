// Whole model documents of testdata/ read and checked through the XML entry point: a correct
// network and a scenario chart give no records; each faulty document gives exactly its records,
// each with the element path and line it maps back to.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "language/typechecker/entry_points.h"

namespace {

using Records = std::vector<std::string>;

// The macro must expand to something a std::string can be built from, such as a string literal;
// the separator is added here, so the directory needs no trailing slash.
std::string testdata(const std::string& name) {
  return std::string(KORVEL_TYPECHECKER_TESTDATA) + "/" + name;
}

// "path:line: message" per record.
Records recordsOf(const std::vector<QELT::error_t>& list) {
  // Keeps the order and any duplicates of the list, so comparing two Records checks both. Only the
  // start line goes into the text; tests that care about columns print the error itself.
  Records out;
  for (const QELT::error_t& e : list) {
    out.push_back(e.start.path + ":" + std::to_string(e.start.line) + ": " + e.message);
  }
  return out;
}

// One document's outcome. The caller declares it and readDocument fills it in place; result holds
// no value until then.
struct Checked {
  int result;
  QELT::TimedAutomataSystem system;
};

void readDocument(const char* name, Checked& checked) {
  // The temporary string from testdata lives until the end of this statement, so the pointer from
  // c_str() stays valid for the whole call.
  checked.result = QELT::parseXMLFile(testdata(name).c_str(), &checked.system, true);
}

TEST(ModelCorpus, CorrectModelsGiveNoRecords) {
  for (const char* name : {"correct_network.xml", "scenario_chart.xml"}) {
    SCOPED_TRACE(name);
    // A new system for each document, so that records of the first cannot show up under the
    // second.
    Checked checked;
    readDocument(name, checked);
    EXPECT_EQ(checked.result, 0);
    // Comparing with an empty list, rather than asking for a size of zero, makes a failure print
    // the unexpected records.
    EXPECT_EQ(recordsOf(checked.system.getErrors()), Records{});
    EXPECT_EQ(recordsOf(checked.system.getWarnings()), Records{});
  }
}

// Both lists are compared in full for each document, so a fault expected as a warning must leave
// the errors empty, and the other way round.
TEST(ModelCorpus, EachFaultyDocumentGivesExactlyItsRecords) {
  struct Case {
    const char* document;
    Records errors;
    Records warnings;
  };
  // Neighbouring string literals without a comma between them join into one record; a comma added
  // there would turn one expected record into two. Template, location and transition numbers in
  // the paths count from 1.
  const Case cases[] = {
      {"fault_equality_invariant.xml",
       {"/nta/template[1]/location[2]/label[1]:1: $Expression_of_type (guard) "
        "$cannot_be_used_as_an_invariant"},
       {}},
      {"fault_mixed_synchronisation.xml",
       {"/nta/template[1]/transition[2]/label[1]:1: $CSP_and_IO_synchronisations_cannot_be_mixed"},
       {}},
      {"fault_urgent_clock_guard.xml",
       {},
       {"/nta/template[1]/transition[1]/label[2]:1: "
        "$Clock_guards_are_not_allowed_on_urgent_edges"}},
      {"fault_initialiser_not_computable.xml",
       {"/nta/declaration:3: $Must_be_computable_at_compile_time"},
       {}},
      {"fault_function_returns_clock.xml",
       {"/nta/template[1]/declaration:4: $Invalid_return_type"},
       {}},
      {"fault_statement_without_effect.xml",
       {},
       {"/nta/declaration:5: $Expression_does_not_have_any_effect"}},
      {"fault_loop_over_clock.xml", {"/nta/declaration:5: $Boolean_expected"}, {}},
      {"fault_process_set_over_int.xml",
       {"/nta/template[1]/parameter:1: "
        "$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar"},
       {}},
      {"fault_guard_side_effect.xml",
       {"/nta/template[1]/transition[2]/label[1]:1: $Guard_must_be_side-effect_free"},
       {}},
      // The constant value parameter sizes its array; the reference parameter cannot.
      {"fault_reference_array_size.xml",
       {"/nta/template[1]/declaration:2: $Must_be_computable_at_compile_time"},
       {}},
      {"fault_scenario_message.xml",
       {"/project/lscTemplate[1]/message[2]/label[1]:1: $Channel_expected"},
       {}},
      // Refused by the builder already; the checker never sees these models.
      {"fault_clock_in_struct.xml", {"/nta/declaration:3: $Invalid_type_in_structure"}, {}},
      {"fault_double_in_struct.xml", {"/nta/declaration:3: $Invalid_type_in_structure"}, {}},
      {"fault_building_error.xml",
       {"/nta/template[1]/transition[1]/label[1]:1: $Unknown_identifier: missing"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    Checked checked;
    readDocument(c.document, checked);
    // The result is 0 even for documents with errors, including those the builder refuses. It does
    // not tell whether the model is correct; the error list does.
    EXPECT_EQ(checked.result, 0);
    EXPECT_EQ(recordsOf(checked.system.getErrors()), c.errors);
    EXPECT_EQ(recordsOf(checked.system.getWarnings()), c.warnings);
  }
}

TEST(ModelCorpus, RecordsFollowTheWalkNotTheDocument) {
  Checked checked;
  readDocument("fault_walk_order.xml", checked);
  EXPECT_EQ(recordsOf(checked.system.getErrors()),
            (Records{
                "/nta/declaration:4: $Must_be_computable_at_compile_time",
                "/nta/template[1]/declaration:1: $Must_be_computable_at_compile_time",
                "/nta/template[2]/declaration:3: $Must_be_computable_at_compile_time",
                "/nta/template[2]/location[1]/label[1]:1: $Expression_of_type (guard) "
                "$cannot_be_used_as_an_invariant",
                "/nta/template[2]/transition[1]/label[1]:1: $Guard_must_be_side-effect_free",
                "/nta/instantiation:1: $Incompatible_argument",
                "/nta/declaration:3: $Must_be_computable_at_compile_time",
            }));
}

TEST(ModelCorpus, RecordsNameTheColumnsOfTheirNode) {
  Checked checked;
  readDocument("fault_function_returns_clock.xml", checked);
  // ASSERT, because front() below must not be called on an empty list.
  ASSERT_EQ(checked.system.getErrors().size(), 1u);
  std::ostringstream printed;
  printed << checked.system.getErrors().front();
  // The printed form adds what recordsOf leaves out: the end line and both columns.
  EXPECT_EQ(
      printed.str(),
      "$Invalid_return_type in /nta/template[1]/declaration at line 4 column 0 to line 4 column 5");
}

TEST(ModelCorpus, ProcessSetOverPlainIntIsRefusedAtEachPlainParameter) {
  Checked checked;
  readDocument("fault_process_set_over_plain_int.xml", checked);
  std::vector<std::string> printed;
  for (const QELT::error_t& e : checked.system.getErrors()) {
    // A stream per record keeps each printed text separate.
    std::ostringstream out;
    out << e;
    printed.push_back(out.str());
  }
  // "int" after "int[0,1] on, " on the first line; "Id" opening the second.
  const std::string refused =
      "$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar"
      " in /nta/template[1]/parameter";
  // Columns count from 0 and the end is one past the last character: "int[0,1] on, " takes up 13
  // characters, so "int" runs from 13 to 16. The bounded parameter before it gives no record.
  EXPECT_EQ(printed, (Records{
                         refused + " at line 1 column 13 to line 1 column 16",
                         refused + " at line 2 column 0 to line 2 column 2",
                     }));
  EXPECT_EQ(recordsOf(checked.system.getWarnings()), Records{});
}

// Besides records, the check leaves facts on the system for later users. They are read only after
// readDocument has returned, and each document has its own system, so the flag set by the first
// cannot carry over to the second.
TEST(ModelCorpus, FactsOfTheWalkReachTheSystem) {
  Checked urgent;
  readDocument("fault_urgent_clock_guard.xml", urgent);
  // The flag is set although this document yields just a warning and no error.
  EXPECT_TRUE(urgent.system.urgentEdgeWithClockGuard);

  Checked network;
  readDocument("correct_network.xml", network);
  EXPECT_FALSE(network.system.urgentEdgeWithClockGuard);
  EXPECT_FALSE(network.system.clockGuardedBroadcastReceiver());
  EXPECT_FALSE(network.system.hasStopWatch());
  EXPECT_EQ(network.system.syncStyle, QELT::SYNC_STYLE_NONE);
  // Invariants were rewritten by the analysis, from the constant it starts with.
  const QELT::template_t& worker = network.system.getTemplates().front();
  // The seed 1 is not empty, so adding the bound wraps both in an AND, and the seed stays visible
  // in the text. An invariant stored as written would lack the leading "1 &&".
  EXPECT_EQ(worker.states[1].invariant.toString(), "1 && x <= 5");
}

}  // namespace
