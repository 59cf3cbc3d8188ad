#include "server/written_values.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double kScale = 1e6;
static_assert(kWrittenDelayDigits == 6, "kScale has one zero per written digit");
// Below this magnitude a value times kScale is an integer plus a fraction that a double holds to
// well within the margin below.
constexpr double kScaledReach = 0x1p50;
// How close to a half the scaled fraction may come before rounding it could go either way.
constexpr double kHalfMargin = 1e-3;

// The writer's own rounding, for any value: the decimal text read back.
double throughText(double value) {
  std::string text(std::snprintf(nullptr, 0, "%.*f", kWrittenDelayDigits, value) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", kWrittenDelayDigits, value);
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

double asWritten(double value) {
  if (!std::isfinite(value)) return value;
  const double scaled = value * kScale;
  if (std::abs(scaled) >= kScaledReach) return throughText(value);
  // Whole numbers of millionths, in integers: this runs for every clock of every step a listing
  // looks at.
  const auto truncated = static_cast<int64_t>(scaled);
  const double fraction = scaled - static_cast<double>(truncated);
  if (std::abs(std::abs(fraction) - 0.5) < kHalfMargin) return throughText(value);
  const int64_t nearest = truncated + (fraction > 0.5 ? 1 : fraction < -0.5 ? -1 : 0);
  // An integer over a power of ten: the quotient is the double nearest the decimal.
  return static_cast<double>(nearest) / kScale;
}
