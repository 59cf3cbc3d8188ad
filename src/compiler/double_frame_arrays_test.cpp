// Arrays of doubles in the frames of user functions: parameters passed by value and local arrays,
// initialised from an array, from a list or by default, hold the double values, which an integer
// copy of their cells would truncate.
#include <gtest/gtest.h>

#include "compiler/compiler_test_support.h"

namespace compiler_test {
namespace {

const char* kFrames = R"(
double da[2] = {0.5, 1.25};
double m[2][2] = {{0.25, 0.5}, {1.75, 2.5}};
typedef double pair_t[2];
double second(double x[2]) { return x[1]; }
double corner(const double x[2][2]) { return x[1][0]; }
double viaTypedef(pair_t x) { return x[0] + x[1]; }
double copied() { double x[2] = da; return x[1]; }
double copiedRow() { double x[2] = m[1]; x[0] = x[0] + 0.5; return x[0] + da[0]; }
double listed() { double x[2][2] = {{0.5, 0.75}, {da[1], 3.5}}; return x[1][0] + x[0][1]; }
double blank() { double x[2]; return x[0] + x[1]; }
double copiedTwice() { double x[2] = da; double y[2]; y = x; return y[1]; }
)";

TEST(DoubleFrameArrays, ParametersAndLocalsHoldTheDoubleValues) {
  CompiledModel model(kFrames);
  struct Case {
    const char* call;
    double value;
  };
  const Case cases[] = {
      {"second(da)", 1.25},     {"second(m[0])", 0.5}, {"corner(m)", 1.75},
      {"viaTypedef(da)", 1.75}, {"copied()", 1.25},    {"copiedRow()", 2.75},
      {"listed()", 2.0},        {"blank()", 0.0},      {"copiedTwice()", 1.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(model.doubleValue(c.call), c.value);
  }
}

}  // namespace
}  // namespace compiler_test
