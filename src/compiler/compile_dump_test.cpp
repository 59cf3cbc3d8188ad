// The compile-only dump and the debug listing of small compiled models: the exact text, the rows
// checked against the compiled System, and the end of Compiler::compile under each switch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/settings_test_support.h"
#include "compiler/compile_dump.h"
#include "compiler/compiler_test_support.h"
#include "compiler/program_expression.h"
#include "model/edge.h"
#include "model/location.h"

namespace compiler_test {
namespace {

// Sets both switches for one test and gives back the previous settings afterwards.
class Switches {
 public:
  // chosen runs before scope is built, so it copies the settings in force at that moment and
  // alters just the two switches. A Switches nested in another therefore starts from the outer
  // one's settings.
  Switches(bool compileOnly, bool debugListing) : scope(chosen(compileOnly, debugListing)) {}

 private:
  static base::Settings chosen(bool compileOnly, bool debugListing) {
    base::Settings settings = base::settings();
    settings.compileOnly = compileOnly;
    settings.debugVm = debugListing;
    return settings;
  }

  base::ScopedSettings scope;
};

// The expected texts below depend on this order: after t(0) at index 0 come n at 1, y at 2, z at 3
// and x at 4. Adding or moving a variable shifts the location indices and the read and write lists
// too.
const char* kDeclarations = "int[0,3] n; int y, z; clock x;";
const char* kTwoLocations = R"(
process P() {
  state a { x <= 4 }, b;
  init a;
  trans a -> b { guard n < 2; assign n = y + z; };
}
system P;
)";

std::string listingOf(const Program& program) {
  std::ostringstream out;
  out << program;
  return out.str();
}

// The compiler must have run compileModel first, since the tables written here are filled while
// the model is compiled.
std::string dumpOf(const Compiler& compiler) {
  std::ostringstream out;
  compiler.writeCompileOnlyDump(out);
  return out.str();
}

// Counts rows from 0. A row past the end comes back as an empty string, because the getline that
// fails has already cleared line. That holds as long as the last row ends with a newline; without
// it the previous row's text would stay in line.
std::string rowOf(const std::string& table, size_t row) {
  std::istringstream lines(table);
  std::string line;
  for (size_t i = 0; i <= row && std::getline(lines, line);) ++i;
  return line;
}

TEST(CompileDump, DumpOfOneProcessWithTwoLocationsIsExact) {
  Switches on(true, false);
  CompiledModel model(kDeclarations, false, kTwoLocations);
  model.compiler->compileModel();
  // Addresses: location a's invariant x <= 4 is built at 0 and again at 15 for the dump, b's at
  // 27 and 33; the edge's weight at 36, guard at 39, clock guard at 45, update at 48, sync at 57.
  const std::string head =
      "layout\n"
      "#index:const:value\n"
      "#index:clock:nr:name\n"
      "#index:var:min:max:init:nr:name\n"
      "#index:meta:min:max:init:nr:name\n"
      "#index:cost\n"
      "#index:location:flags:name\n"
      "#index:meta:min:max:name\n"
      "0:clock:0:t(0)\n"
      "1:var:0:3:0:0:n\n"
      "2:var:-32767:32767:0:1:y\n"
      "3:var:-32767:32767:0:2:z\n"
      "4:clock:1:x\n"
      "5:const:0\n"
      "6:location::a\n"
      "7:location::b\n"
      "\n"
      "instructions\n"
      "#address: opcode\n";
  // The edge row reads: process 0, from variable 6 to variable 7, guard at 39, sync at 57, update
  // at 48. In the expression rows the read and write lists hold variable indices, so 48:2,3:1 is
  // code that reads y and z and writes n; an empty list leaves nothing between the colons.
  // Location a's row names 15, the second build of its invariant, and not 0.
  const std::string tail =
      "\n"
      "processes\n"
      "#index:initial:name\n"
      "0:6:P\n"
      "\n"
      "locations\n"
      "#index:process:invariant\n"
      "6:0:15\n"
      "7:0:33\n"
      "\n"
      "edges\n"
      "#process:source:target:guard:sync:update\n"
      "0:6:7:39:57:48\n"
      "\n"
      "expressions\n"
      "#address:reads:writes:text\n"
      "0:4::x\n"
      "6:::4\n"
      "9:::1\n"
      "15:4::x\n"
      "21:::4\n"
      "24:::1\n"
      "27:::1\n"
      "33:::1\n"
      "36:::1\n"
      "39:1::n < 2\n"
      "48:2,3:1:n = y + z\n"
      "57:::0\n";
  // The instruction section is taken from the program's own listing, so the test fixes the
  // addresses and tables but not the text of each opcode.
  const std::string expected = head + listingOf(model.compiler->getProgram()) + tail;
  EXPECT_EQ(dumpOf(*model.compiler), expected);
}

// Every row is checked against what the compiled System holds: location rows name location
// variables of their process, edge rows give the entries of the edge's guard, sync and update
// code, and each of those entries has an expression row with the right text and cells.
TEST(CompileDump, RowsMatchTheCompiledProcessSet) {
  Switches on(true, false);
  // The parameter id ranges over 0 and 1, which gives two processes from one template. The initial
  // location b is declared second, so a compiler that simply took the first location would fail.
  CompiledModel model("chan c[2]; int n; double d; clock x;", false, R"(
process P(const int[0,1] id) {
  state a, b { x <= 3 };
  init b;
  trans a -> b { guard d > 0.5; sync c[id]!; assign n = id; },
        b -> a { guard n == id; sync c[id]?; };
}
system P;
)");
  System& system = *model.compiler->compileModel();
  const CompileOnlyTables& tables = model.compiler->getCompileOnlyTables();
  ASSERT_EQ(system.getProcesses().size(), 2u);
  ASSERT_EQ(tables.initialPositions().size(), 2u);

  // The tables hold the rows of both processes one after the other, so these counters run on
  // across the outer loop and must not be reset for each process.
  size_t locationRow = 0;
  size_t edgeRow = 0;
  for (uint32_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    Process& process = *system.getProcesses()[p];
    Variable* initial = system.getVariable(static_cast<uint64_t>(tables.initialPositions()[p]));
    ASSERT_NE(initial, nullptr);
    EXPECT_EQ(initial->getName(), "b");
    for (const Location* location : process.getLocations()) {
      uint32_t variable = 0;
      uint32_t owner = 0;
      uint32_t address = 0;
      char colon = 0;
      // A location row is three numbers joined by colons, and reading each colon into a char steps
      // over it. The rows are expected in the order of getLocations, process by process.
      std::istringstream(rowOf(tables.locationRows(), locationRow++)) >> variable >> colon >>
          owner >> colon >> address;
      EXPECT_EQ(owner, p);
      EXPECT_EQ(system.getVariable(variable)->getName(), location->getName());
      EXPECT_LT(address, model.compiler->getProgram().size());
    }
    for (const ObjectRef<Edge>& edge : process.getEdges()) {
      const std::string row = rowOf(tables.edgeRows(), edgeRow++);
      std::vector<uint32_t> fields;
      std::istringstream in(row);
      // Each field must be a number: an empty one would make stoul throw instead of giving 0.
      for (std::string field; std::getline(in, field, ':');) fields.push_back(std::stoul(field));
      ASSERT_EQ(fields.size(), 6u) << row;
      EXPECT_EQ(fields[0], p);
      EXPECT_EQ(system.getVariable(fields[1])->getName(), edge->source->getName());
      EXPECT_EQ(system.getVariable(fields[2])->getName(), edge->target->getName());
      // Code folded to a constant is answered from the constant cache; its row is still there.
      const auto expectEntry = [&](uint32_t address, const ObjectRef<Expression>& e) {
        // The cast gives null for an expression that is not a ProgramExpression. Its address then
        // has nothing to be compared with, and only the presence of its row is checked.
        auto* code = dynamic_cast<ProgramExpression*>(e.get());
        if (code != nullptr) {
          EXPECT_EQ(static_cast<int32_t>(address), code->getEntry());
        }
        // The address must begin a row, either the first one or one after a newline. A plain
        // search for 9: would also be satisfied by a row that starts with 39:.
        const std::string start = std::to_string(address) + ":";
        EXPECT_TRUE(tables.expressionRows().rfind(start, 0) == 0 ||
                    tables.expressionRows().find("\n" + start) != std::string::npos)
            << address;
      };
      expectEntry(fields[3], edge->getGuard());
      expectEntry(fields[4], edge->getSync());
      expectEntry(fields[5], edge->getUpdate());
      // The colon before and the newline after make the text fill the whole last field of a row.
      // Both processes share these texts, so this shows that such a row exists, not at which
      // address.
      for (const std::string& text : {edge->getGuardText(), edge->getSyncText()}) {
        EXPECT_NE(tables.expressionRows().find(":" + text + "\n"), std::string::npos) << text;
      }
    }
  }
  // Both counters now stand one past the last expected row, so an empty result shows that the
  // tables hold no surplus rows.
  EXPECT_EQ(rowOf(tables.locationRows(), locationRow), "");
  EXPECT_EQ(rowOf(tables.edgeRows(), edgeRow), "");

  // The floating-point guard keeps its address; the update of process 1 writes n only.
  const int32_t n = static_cast<int32_t>(model.variable("n")->getId());
  const int32_t d = static_cast<int32_t>(model.variable("d")->getId());
  // The pattern covers the read list, an empty write list and the text, in which 0.5 is printed
  // with six decimals.
  EXPECT_NE(tables.expressionRows().find(":" + std::to_string(d) + "::d > 0.500000\n"),
            std::string::npos);
  // The pattern begins at the colon before the write list, so it leaves the reads open but demands
  // that n is the sole variable written: a second index would put a comma next to n's.
  EXPECT_NE(tables.expressionRows().find(":" + std::to_string(n) + ":n = id\n"), std::string::npos);

  const std::string dump = dumpOf(*model.compiler);
  // The blank line at the end belongs to the pattern, so a third process row would make the search
  // fail.
  const std::string processes =
      "processes\n#index:initial:name\n0:" + std::to_string(tables.initialPositions()[0]) +
      ":P(0)\n1:" + std::to_string(tables.initialPositions()[1]) + ":P(1)\n\n";
  EXPECT_NE(dump.find(processes), std::string::npos) << dump;
}

TEST(CompileDump, NothingIsCollectedWhileTheSwitchIsOff) {
  Switches off(false, false);
  CompiledModel model(kDeclarations, false, kTwoLocations);
  // The size of the same model compiled with the switch on, for the comparison at the end. The
  // inner Switches ends with the lambda, so the compilation after it runs with the switch off
  // again.
  const uint32_t size = [&] {
    Switches on(true, false);
    CompiledModel counted(kDeclarations, false, kTwoLocations);
    counted.compiler->compileModel();
    return counted.compiler->getProgram().size();
  }();
  model.compiler->compileModel();
  const CompileOnlyTables& tables = model.compiler->getCompileOnlyTables();
  // The joined text is empty only if each of the three tables is.
  EXPECT_EQ(tables.locationRows() + tables.edgeRows() + tables.expressionRows(), "");
  EXPECT_TRUE(tables.initialPositions().empty());
  // Without the switch the invariants are built once.
  EXPECT_LT(model.compiler->getProgram().size(), size);
}

TEST(CompileDump, ExtraInvariantBuildLeavesClockRatesOnce) {
  Switches on(true, false);
  CompiledModel model("clock x, y;", false, R"(
process P() {
  state a { x' == 2 && y <= 5 };
  init a;
}
system P;
)");
  System& system = *model.compiler->compileModel();
  // The switch makes the invariant be built twice, and a rate recorded on each build would give 2
  // here.
  EXPECT_EQ(system.getProcesses()[0]->getLocations()[0]->getClockRates().size(), 1u);
}

TEST(CompileDump, DebugListingShowsTreeVariablesAndCode) {
  CompiledModel model("int n;", false, R"(
process P() { state a; init a; }
system P;
)");
  model.compiler->compileModel();
  std::ostringstream out;
  model.compiler->writeDebugListing(out);
  const std::string text = out.str();
  // Each level of the tree is indented by four spaces, and an offset counts from the parent's.
  // Location a has offset 1 inside P at offset 2, so it is variable 3 in the rows that follow; P's
  // size of 2 covers the constant at 2 and the location at 3.
  const std::string expected =
      "name: '', array: 0 to 0, size: 0, offset: 0, ref: 0, type: unknown\n"
      "    name: 't(0)', array: 0 to 0, size: 1, offset: 0, ref: 0, type: (clock)\n"
      "    name: 'n', array: 0 to 0, size: 1, offset: 1, ref: 0, type: "
      "(range (int) \"-32767\" \"32767\")\n"
      "    name: 'P', array: 0 to 0, size: 2, offset: 2, ref: 0, type: (process a:(location))\n"
      "        name: 'a', array: 0 to 0, size: 1, offset: 1, ref: 0, type: (location)\n"
      "0:clock:0:t(0)\n"
      "1:var:-32767:32767:0:0:n\n"
      "2:const:0\n"
      "3:location::a\n"
      "\n" +
      listingOf(model.compiler->getProgram()) + "\n";
  EXPECT_EQ(text, expected);
}

// compile() itself: the dump goes to standard output and the process ends with status 0.
TEST(CompileDumpDeathTest, CompileOnlyDumpEndsTheProcess) {
  const std::string path = ::testing::TempDir() + "compile_only_dump.txt";
  // A file left by an earlier run could otherwise be read as this run's output.
  std::remove(path.c_str());
  Switches on(true, false);
  // The statement runs in a child process, so redirecting stdout leaves the test runner's own
  // output alone. Either abort ends the child by a signal, not with status 0, so a failed
  // redirection and a compile that returns both fail the test.
  EXPECT_EXIT(
      {
        if (std::freopen(path.c_str(), "w", stdout) == nullptr) std::abort();
        CompiledModel model(kDeclarations, false, kTwoLocations);
        model.compiler->compile();
        std::abort();
      },
      ::testing::ExitedWithCode(0), "");
  // What the child compiled is gone with it, so the parent compiles the same model, still under
  // the switch, to get the text to compare with.
  CompiledModel model(kDeclarations, false, kTwoLocations);
  model.compiler->compileModel();
  std::ifstream written(path);
  std::stringstream content;
  content << written.rdbuf();
  EXPECT_EQ(content.str(), dumpOf(*model.compiler));
  std::remove(path.c_str());
}

// With the debug switch (alone or with compile-only) the listing is written and compile returns;
// with neither nothing is written.
TEST(CompileDump, CompileWritesTheDebugListingAndGoesOn) {
  for (const bool compileOnly : {false, true}) {
    for (const bool debug : {false, true}) {
      // Compile-only without debug ends the process and would take the test runner with it; the
      // death test covers that case.
      if (compileOnly && !debug) continue;
      SCOPED_TRACE(std::to_string(compileOnly) + " " + std::to_string(debug));
      Switches on(compileOnly, debug);
      CompiledModel model(kDeclarations, false, kTwoLocations);
      ::testing::internal::CaptureStdout();
      ObjectRef<System> system = model.compiler->compile();
      const std::string written = ::testing::internal::GetCapturedStdout();
      ASSERT_NE(system.get(), nullptr);
      std::ostringstream listing;
      // The listing stays empty when debug is off, so the one comparison below also checks that
      // nothing is written. With both switches on it shows that the listing comes without the
      // compile-only dump.
      if (debug) model.compiler->writeDebugListing(listing);
      EXPECT_EQ(written, listing.str());
    }
  }
}

}  // namespace
}  // namespace compiler_test
