#pragma once
// logRatio: ln(a / b) for positive a and b, also where the quotient leaves the normal doubles.
//
// The sequential tests' limits and the MITL run count take the logarithm of a quotient with alpha
// or beta in it. Down to the smallest alpha the options accept such a quotient overflows (1 /
// 5e-324 is past the largest double) or, as a subnormal, keeps only a few digits; the logarithms of
// a and b are always precise, and their difference is what the quotient would give. While the
// quotient is a normal double its logarithm is taken as it is, so ordinary answers keep every bit.
//
//   logRatio(0.95, 0.05);     // ln 19
//   logRatio(0.95, 5e-324);   // ln 0.95 + 744.44..., finite

#include <cmath>

inline double logRatio(double a, double b) {
  const double quotient = a / b;
  return std::isnormal(quotient) ? std::log(quotient) : std::log(a) - std::log(b);
}
