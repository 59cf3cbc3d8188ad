#pragma once
// Test support for the builders: a parsed system with its system builder, the messages it recorded,
// and a dump of a parsed system as model text that the grammar reads back.

#include <memory>
#include <string>
#include <vector>

#include "language/parser/system_builder.h"
#include "language/system.h"

namespace builder_test {

// A fresh system with a system builder over it.
struct Model {
  std::unique_ptr<QELT::TimedAutomataSystem> system = std::make_unique<QELT::TimedAutomataSystem>();
  std::unique_ptr<QELT::SystemBuilder> builder =
      std::make_unique<QELT::SystemBuilder>(system.get());
};

// Parses a whole model in the current syntax; returns the parser's result code.
int parseModel(Model& model, const std::string& text);
// Parses one fragment with the start token of `part`.
int parsePart(Model& model, const std::string& text, int32_t part);

// The messages of the system's errors, respectively warnings, in order.
std::vector<std::string> errorsOf(const QELT::TimedAutomataSystem& system);
std::vector<std::string> warningsOf(const QELT::TimedAutomataSystem& system);

// The model as current-syntax text: global declarations, channel priorities, dynamic templates,
// templates (declarations, locations, branchpoints, marks, initial location, edges), instantiations
// and the system line grouped by process priority.
std::string dumpModel(QELT::TimedAutomataSystem& system);

}  // namespace builder_test
