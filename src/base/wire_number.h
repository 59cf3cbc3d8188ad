#pragma once
// Floating-point numbers as the protocol writes them. Arithmetic gives a zero a sign (the negation
// of 0, a product with a negative number, a literal -0.0), and a stream writes the negative one
// as "-0"; on the wire a zero is "0" in every notation, whatever its sign.
//
//   out << wireNumber(-x);                  // "0" where x is 0, "-2.5" where x is 2.5

inline double wireNumber(double value) { return value == 0 ? 0.0 : value; }
