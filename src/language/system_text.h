#pragma once
// Text forms of the records of a parsed system, written back as model-language source: functions
// (so the scenario composer can parse them again), declaration blocks, instance bindings and the
// like. Expressions print with expression_t::toString(false), types with toDeclarationString.
//
//   std::string globals = system.globals.toString(true);  // without the built-in clock
//   std::string args = QELT::writeArguments(*instance);   // "x, 2"

#include <string>

#include "language/system.h"

namespace QELT {

// "// type definitions\n" and one "<typedef>;\n" per type name of the frame; "" when there is none.
std::string writeTypeDefinitions(const frame_t& frame);
// "// variables\n" and one "<variable>;\n" per non-constant variable; "" when there is none.
std::string writeVariables(const declarations_t& decls, bool skipFirst);
// "// constants\n" and one "<variable>;\n" per constant; "" when the block has no variable.
std::string writeConstants(const declarations_t& decls);
// "// functions\n" and each function followed by "\n\n"; "" when there is none.
std::string writeFunctions(const declarations_t& decls);
// One "<parameter> = <argument>\n" per binding.
std::string writeMapping(const instance_t& instance);
// "<type> <name>, ..." over the instance's parameters.
std::string writeParameters(const instance_t& instance);
// The arguments bound to the instance's parameters, ", "-separated.
std::string writeArguments(const instance_t& instance);

}  // namespace QELT
