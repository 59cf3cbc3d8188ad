/*
 * Tests the rounding to six digits and the decimal sum against slower reference paths that go
 * through text. readBack prints a value with a stream and parses it again, and decimalSum adds two
 * printed values in millionths. Tables pick values for particular branches, and loops with fixed
 * seeds compare thousands of drawn ones, stopping at the first mismatch. Failures print 17 digits,
 * enough to tell any two doubles apart.
 */
#include "server/written_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "server/simulation_test_support.h"

namespace {

// What a client holds after reading the value from a stream in the wire's notation.
double readBack(double value) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(6) << value;
  return std::stod(text.str());
}

TEST(AsWritten, IsTheValueAClientReadsBack) {
  // 2.7272727 is 2727272.7 millionths and rounds up in integers; 0.0000005 sits on a half, and
  // 4.5e9 and beyond pass 2^50 when scaled, so these go through the text.
  const double cases[] = {0,
                          0.7 - 0.5,
                          0.1 + 0.2,
                          2.7272727,
                          30.0 / 11,
                          5 + 1e-15,
                          5 - 1e-15,
                          0.0000005,
                          0.0000015,
                          0.0000025,
                          -0.3 - 1e-9,
                          1e-300,
                          123456.7890125,
                          4.5e9 + 0.0000005,
                          1e12 / 3,
                          0x1p52,
                          1e300,
                          std::numeric_limits<double>::max(),
                          -std::numeric_limits<double>::max()};
  for (const double value : cases) {
    EXPECT_EQ(asWritten(value), readBack(value)) << std::setprecision(17) << value;
  }
}

TEST(AsWritten, AgreesWithTheStreamOnDrawnValuesNearHalves) {
  std::mt19937_64 draw(7);
  std::uniform_int_distribution<int64_t> micros(-(int64_t{1} << 40), int64_t{1} << 40);
  std::uniform_real_distribution<double> offset(-1e-9, 1e-9);
  // An offset of 1e-9 is 1e-3 of a millionth, the width of kHalfMargin, so odd rounds land inside
  // that margin or at its edge; even rounds multiply the offset by 0 and stay at the half.
  for (int k = 0; k < 20000; ++k) {
    // Halfway between two written values, and beside.
    const double value = (static_cast<double>(micros(draw)) + 0.5) / 1e6 + offset(draw) * (k % 2);
    ASSERT_EQ(asWritten(value), readBack(value)) << std::setprecision(17) << value;
  }
}

// The client's own arithmetic: each value as written, added in decimal, read back.
double decimalSum(double value, double delay) {
  const auto text = [](double v) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(6) << v;
    return out.str();
  };
  return std::stod(server_test::decimal(server_test::millionths(text(value)) +
                                        server_test::millionths(text(delay))));
}

TEST(WrittenSum, IsTheDecimalSumOfTheValuesAsWritten) {
  struct Case {
    double value;
    double delay;
  };
  // 0.7 + 0.031 stays below 2^30 and is added in doubles, 1.3 + 1073741822.7 reaches that bound,
  // and 8e9 + 1.5e9 passes kExactUnits (9007199252), where units and fraction are added as
  // doubles.
  const Case cases[] = {
      {1102677074.765516, 2482235771.366081},  // ...131597, not the doubles' ...131598
      {0, 0},
      {0.7, 0.031},
      {1.269, 0.031},
      {1.3, 1073741822.7},
      {4.5e9, 333333333.333333},
      {8e9, 1.5e9 + 0.000001},
      {333333333333.333313, 628571428.571429},
      {9e12, 0.123457},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writtenSum(c.value, c.delay), decimalSum(c.value, c.delay))
        << std::setprecision(17) << c.value << " + " << c.delay;
  }
  std::mt19937_64 draw(11);
  std::uniform_real_distribution<double> exponent(-7, 12.6);
  for (int k = 0; k < 20000; ++k) {
    const double value = std::pow(10.0, exponent(draw));
    const double delay = std::pow(10.0, exponent(draw));
    // writtenSum expects operands as a client reads them back, so the raw draws are rounded first.
    const double a = asWritten(value);
    const double b = asWritten(delay);
    if (std::abs(a) + std::abs(b) >= 9e12) continue;
    ASSERT_EQ(writtenSum(a, b), decimalSum(a, b)) << std::setprecision(17) << a << " + " << b;
  }
}

TEST(WrittenSum, PastTheMillionthsOfDoublesIsTheSumWritten) {
  const double infinity = std::numeric_limits<double>::infinity();
  // From 2^52 on doubles are at least 1 apart, so the 0.25 is lost in the addition.
  for (const double value : {0x1p52, 1e16 + 2, 1e300}) {
    EXPECT_EQ(writtenSum(value, 0.25), asWritten(value + 0.25)) << value;
  }
  EXPECT_EQ(writtenSum(infinity, 1), infinity);
  EXPECT_TRUE(std::isnan(writtenSum(std::nan(""), 1)));
}

TEST(IsWritten, IsWhetherTheWireWritesTheValueAsItIs) {
  std::mt19937_64 draw(5);
  std::uniform_real_distribution<double> exponent(-8, 16);
  for (int k = 0; k < 20000; ++k) {
    const double drawn = std::pow(10.0, exponent(draw)) * (k % 7 == 0 ? -1 : 1);
    // The neighbour towards zero is usually not a written value, but from 2^33 on doubles lie more
    // than a millionth apart and each is one, so the expectation is computed, not fixed.
    for (const double value : {drawn, asWritten(drawn), std::nextafter(asWritten(drawn), 0.0)}) {
      ASSERT_EQ(isWritten(value), asWritten(value) == value) << std::setprecision(17) << value;
    }
  }
  EXPECT_FALSE(isWritten(std::nan("")));
  EXPECT_TRUE(isWritten(std::numeric_limits<double>::infinity()));
}

TEST(AsWritten, KeepsInfinitiesAndNaN) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(asWritten(infinity), infinity);
  EXPECT_EQ(asWritten(-infinity), -infinity);
  EXPECT_TRUE(std::isnan(asWritten(std::nan(""))));
}

}  // namespace
