#pragma once
// Test support: random models whose user functions and update labels exercise the statements and
// expressions of the language over int, bool, double, clock and array operands: assignments and
// compound assignments, increments, values computed only to be dropped, calls (by value and by
// reference, nested), conditionals, the three loops and the ranged for, blocks with locals,
// assertions, returns from inside loops, comma expressions in loop clauses, conditions and
// updates, math functions and clock values read as numbers.
//
// Invariant: every model is accepted by the type checker (a refusal is a fault of the generator
// or of the checker), and every function it calls ends: loops run over counters that only their
// own clauses write, at most three times, and a function calls only the functions declared before
// it. Values may leave their ranges, index outside arrays or divide by zero: such runs must fault
// in the compiled code and in any other reading alike.
//
//   const std::string text = compiler_test::randomBodiesModel(seed);   // model text, XTA syntax
//   QELT::parseXTABuffer(text.c_str(), &parsed, true);

#include <cstdint>
#include <string>

namespace compiler_test {

// The model of `seed`: global declarations, a few functions and one process whose edges guard
// with pure Boolean expressions and update with comma lists; the same seed gives the same text.
std::string randomBodiesModel(uint32_t seed);

}  // namespace compiler_test
