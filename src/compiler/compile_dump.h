#pragma once
// What the compiler shows of its work on request: the compile-only dump and the debug listing.
//
// Two start-up switches choose them: "KORVEL_COMPILE_ONLY" makes Compiler::compile write the
// compile-only dump (layout, instructions, processes, locations, edges, expressions) on standard
// output and end the process with status 0; "KORVEL_DEBUG_VM" makes it write the layout tree, the
// variable table and the instruction listing and go on. A switch is on when its variable is in the
// environment at start-up, whatever the value; with both on only the debug listing is written.
//
// While the compile-only switch is on, each Compiler collects the rows of the location, edge and
// expression tables and the initial-location position of every process of the system line in one
// CompileOnlyTables; the tables belong to that compilation only, so rows of a compilation that
// failed never reach the dump of the next model.
//
//   CompileOnlyTables tables;
//   tables.addEdge(0, 3, 4, 12, 30, 18);           // "0:3:4:12:30:18\n"
//   tables.write(std::cout, system, program);      // the whole dump
//   endCompileOnlyRun();                           // flushes and exits with status 0

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "model/expression.h"

class Program;
class Symbol;
class System;

// Whether "KORVEL_COMPILE_ONLY" / "KORVEL_DEBUG_VM" was in the environment at start-up (the
// process-wide settings).
bool compileOnlyRequested();
bool debugListingRequested();

// Flushes standard output and ends the process with exit status 0, as after the compile-only dump.
[[noreturn]] void endCompileOnlyRun();

class CompileOnlyTables {
 public:
  // "variable:process:address": the location's variable index, its process number and where the
  // extra build of its invariant starts.
  void addLocation(uint32_t variable, uint32_t process, uint32_t address);
  // "process:source:target:guard:sync:update": the source and target location variable indices
  // and the start addresses of the guard, synchronisation and update code.
  void addEdge(uint32_t process, uint32_t source, uint32_t target, uint32_t guard, uint32_t sync,
               uint32_t update);
  // "address:reads:writes:text", the indices in ascending order separated by ",".
  void addExpression(uint32_t address, const Expression::VariableSet& reads,
                     const Expression::VariableSet& writes, const std::string& text);
  // The initial location's variable index of the next process of the system line.
  void addInitialPosition(int32_t position);

  // The whole compile-only dump of `system` and `program` with the collected rows. Throws Bug
  // when a process of the system has no collected initial position.
  void write(std::ostream& out, const System& system, const Program& program) const;

  const std::string& locationRows() const { return locations; }
  const std::string& edgeRows() const { return edges; }
  const std::string& expressionRows() const { return expressions; }
  const std::vector<int32_t>& initialPositions() const { return initials; }

 private:
  std::string locations;
  std::string edges;
  std::string expressions;
  std::vector<int32_t> initials;
};

// The debug listing: the layout tree from `root` (empty prefix), the variable table, an empty
// line, the instruction listing and an empty line.
void writeDebugListing(std::ostream& out, const Symbol& root, const System& system,
                       const Program& program);
