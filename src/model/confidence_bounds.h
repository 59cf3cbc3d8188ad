#pragma once
// The ends of the two-sided confidence intervals that statistical answers quote, at confidence
// 1 - alpha with alpha / 2 on either side, for every alpha the options accept: down to the
// smallest positive double.
//
// Two things break the library's quantiles as alpha shrinks, and both are met here. A subnormal
// alpha need not have a half in double (the smallest one's half rounds to 0, a confidence of
// exactly 1), so there the quantiles are computed from the exact half in long double, whose
// exponent reaches far lower, and rounded back. And Boost's inverse of the incomplete beta
// function gives up, or answers a point that solves nothing, far in the tail (from about 1e-76
// on), so below 1e-30 on its side a Clopper-Pearson bound is found by bisection over the doubles
// on the binomial tail it must solve, evaluated in long double. At ordinary alphas the library's
// quantiles and bounds are used as they are, and those answers keep every bit.
//
// An argument outside a function's contract throws RuntimeException with a message of this
// system's own, as does any error of the library: no library text reaches the client.
//
//   clopperPearsonUpper(0, 10, 0.05);     // 1 - 0.025^(1/10) = 0.3084...
//   clopperPearsonLower(10, 10, 1e-300);  // (5e-301)^(1/10) = 9.33e-31
//   studentHalfWidth(3, 1.0, 0.05);       // t(0.975; 2) / sqrt(3) = 2.484...

#include <cstdint>

// Clopper-Pearson bounds of a binomial proportion with `successes` in `trials`, each at
// probability alpha / 2 on its side: 1 when successes = trials (upper), 0 when successes = 0
// (lower). Within a few units in the last place of the exact bound; a bound found by bisection is
// rounded outwards. Precondition for the rest: successes <= trials and 0 < alpha < 2, else
// RuntimeException.
double clopperPearsonUpper(uint64_t successes, uint64_t trials, double alpha);
double clopperPearsonLower(uint64_t successes, uint64_t trials, double alpha);

// Half the width of the two-sided Student-t interval of a mean at confidence 1 - alpha:
// t * deviation / sqrt(count), t the 1 - alpha/2 quantile with count - 1 degrees of freedom.
// Infinite when the half-width exceeds the largest double. Preconditions: count >= 2 and 0 < alpha
// <= 1, else RuntimeException.
double studentHalfWidth(uint64_t count, double deviation, double alpha);

// The 1 - alpha/2 quantile of the standard normal law. Precondition: 0 < alpha < 2, else
// RuntimeException.
double normalUpperQuantile(double alpha);
