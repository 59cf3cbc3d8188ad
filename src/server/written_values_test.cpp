#include "server/written_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace {

// What a client holds after reading the value from a stream in the wire's notation.
double readBack(double value) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(6) << value;
  return std::stod(text.str());
}

TEST(AsWritten, IsTheValueAClientReadsBack) {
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
  for (int k = 0; k < 20000; ++k) {
    // Halfway between two written values, and beside.
    const double value = (static_cast<double>(micros(draw)) + 0.5) / 1e6 + offset(draw) * (k % 2);
    ASSERT_EQ(asWritten(value), readBack(value)) << std::setprecision(17) << value;
  }
}

TEST(AsWritten, KeepsInfinitiesAndNaN) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(asWritten(infinity), infinity);
  EXPECT_EQ(asWritten(-infinity), -infinity);
  EXPECT_TRUE(std::isnan(asWritten(std::nan(""))));
}

}  // namespace
