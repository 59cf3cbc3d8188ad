/*
 * Gathers rows of text while a model is compiled and prints them together with the system and the
 * program. The add methods append finished lines to strings, and write later puts those strings
 * under their headings in a fixed order. Initial positions are the exception: they are kept as
 * numbers and matched to processes by index, so they have to be added in the order in which the
 * system lists its processes. The Compiler members at the end only pass their own state to these
 * writers.
 */
#include "compiler/compile_dump.h"

#include <cstdlib>
#include <iostream>
#include <ostream>

#include "base/settings.h"
#include "compiler/compiler.h"
#include "compiler/program.h"
#include "compiler/symbol.h"
#include "model/exceptions.h"
#include "model/process.h"
#include "model/system.h"

namespace {

// An empty set appends nothing, so its field stays empty between two colons.
void appendIndices(std::string& out, const Expression::VariableSet& indices) {
  bool first = true;
  for (uint32_t index : indices) {
    if (!first) out += ",";
    out += std::to_string(index);
    first = false;
  }
}

void writeSection(std::ostream& out, const char* title, const char* header) {
  out << title << std::endl << header << std::endl;
}

}  // namespace

bool compileOnlyRequested() { return base::settings().compileOnly; }
bool debugListingRequested() { return base::settings().debugVm; }

// std::exit does not unwind the stack, so destructors of local objects in the callers do not run.
void endCompileOnlyRun() {
  std::cout.flush();
  std::exit(0);
}

void CompileOnlyTables::addLocation(uint32_t variable, uint32_t process, uint32_t address) {
  locations += std::to_string(variable) + ":" + std::to_string(process) + ":" +
               std::to_string(address) + "\n";
}

void CompileOnlyTables::addEdge(uint32_t process, uint32_t source, uint32_t target, uint32_t guard,
                                uint32_t sync, uint32_t update) {
  edges += std::to_string(process) + ":" + std::to_string(source) + ":" + std::to_string(target) +
           ":" + std::to_string(guard) + ":" + std::to_string(sync) + ":" + std::to_string(update) +
           "\n";
}

// Address 12 with reads {1, 3}, no writes and the text "x < 5" gives "12:1,3::x < 5". The text
// goes last because it is not escaped and may itself contain a colon.
void CompileOnlyTables::addExpression(uint32_t address, const Expression::VariableSet& reads,
                                      const Expression::VariableSet& writes,
                                      const std::string& text) {
  expressions += std::to_string(address) + ":";
  appendIndices(expressions, reads);
  expressions += ":";
  appendIndices(expressions, writes);
  expressions += ":" + text + "\n";
}

void CompileOnlyTables::addInitialPosition(int32_t position) { initials.push_back(position); }

void CompileOnlyTables::write(std::ostream& out, const System& system,
                              const Program& program) const {
  out << "layout" << std::endl;
  // All the row formats are listed first, and the rows of the variable table follow in one block.
  for (const char* header :
       {"#index:const:value", "#index:clock:nr:name", "#index:var:min:max:init:nr:name",
        "#index:meta:min:max:init:nr:name", "#index:cost", "#index:location:flags:name",
        "#index:meta:min:max:name"}) {
    out << header << std::endl;
  }
  system.printVariableTable(out);
  out << std::endl;

  writeSection(out, "instructions", "#address: opcode");
  out << program << std::endl;

  writeSection(out, "processes", "#index:initial:name");
  const std::vector<ObjectRef<Process>>& processes = system.getProcesses();
  for (size_t i = 0; i < processes.size(); ++i) {
    // A template without an initial location is refused when it is read, before compilation.
    if (i >= initials.size()) {
      // The layout and the instructions are already in the stream by then, so a failure here
      // leaves a partial dump.
      throw Bug("No initial location recorded for process " + processes[i]->getName());
    }
    out << static_cast<uint32_t>(i) << ":" << initials[i] << ":" << processes[i]->getName()
        << std::endl;
  }
  out << std::endl;

  writeSection(out, "locations", "#index:process:invariant");
  // Each row ends in its own newline, so the endl adds the empty line that closes the section.
  out << locations << std::endl;
  writeSection(out, "edges", "#process:source:target:guard:sync:update");
  out << edges << std::endl;
  writeSection(out, "expressions", "#address:reads:writes:text");
  out << expressions << std::flush;
}

void writeDebugListing(std::ostream& out, const Symbol& root, const System& system,
                       const Program& program) {
  root.print(out, "");
  system.printVariableTable(out);
  out << std::endl;
  out << program << std::endl;
}

void Compiler::writeCompileOnlyDump(std::ostream& out) const {
  compileOnlyTables.write(out, *system, *program);
}

// The leading :: in the call is needed, because an unqualified name would find this member and
// hide the free function.
void Compiler::writeDebugListing(std::ostream& out) const {
  ::writeDebugListing(out, *root, *system, *program);
}
