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

// The writer's own rounding, for any value: the decimal text.
std::string writtenText(double value) {
  std::string text(std::snprintf(nullptr, 0, "%.*f", kWrittenDelayDigits, value) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", kWrittenDelayDigits, value);
  return text;
}

double throughText(double value) { return std::strtod(writtenText(value).c_str(), nullptr); }

// A value as written: its whole units and its millionths, both of the value's sign (the
// millionths may round up to a whole unit).
struct WrittenParts {
  int64_t units;
  int64_t millionths;
};

// The parts of the decimal text, for a fraction that only the writer's rounding decides.
WrittenParts partsOfText(double value) {
  const std::string text = writtenText(value);
  char* point = nullptr;
  const int64_t units = std::strtoll(text.c_str(), &point, 10);
  const int64_t millionths = std::strtoll(point + 1, nullptr, 10);
  return {units, text[0] == '-' ? -millionths : millionths};
}

// Below 2^52 in magnitude, where the whole units are the double's integer part and its fraction
// times a million is within a few 1e-10 of the exact one.
WrittenParts writtenParts(double value) {
  const double units = std::trunc(value);
  const double scaled = (value - units) * kScale;
  const double whole = std::trunc(scaled);
  const double fraction = scaled - whole;
  if (std::abs(std::abs(fraction) - 0.5) < kHalfMargin) return partsOfText(value);
  const int64_t carried = fraction > 0.5 ? 1 : fraction < -0.5 ? -1 : 0;
  return {static_cast<int64_t>(units), static_cast<int64_t>(whole) + carried};
}

constexpr double kSumReach = 0x1p30;
constexpr double kPartsReach = 0x1p52;
// Below this many whole units a sum in millionths is an integer a double holds exactly.
constexpr int64_t kExactUnits = (int64_t{1} << 53) / 1000000 - 2;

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

bool isWritten(double value) {
  const double scaled = value * kScale;
  if (!(std::abs(scaled) < kScaledReach)) return asWritten(value) == value;
  // A value as written lies within a rounding of a whole number of millionths, whose quotient by
  // a million is the value again; another value is no such quotient at all. This runs for every
  // delay a listing looks at.
  const auto nearest = static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  return static_cast<double>(nearest) / kScale == value;
}

double writtenSum(double value, double delay) {
  // Below 2^30 the two doubles and their sum each lie within 6e-8 of their decimals, so that the
  // sum written again is the decimal sum: this runs for every clock at every delay as written
  // that a listing looks at.
  if (std::abs(value) + std::abs(delay) < kSumReach) return asWritten(value + delay);
  if (!(std::abs(value) < kPartsReach && std::abs(delay) < kPartsReach)) {
    return asWritten(value + delay);
  }
  const WrittenParts a = writtenParts(value);
  const WrittenParts b = writtenParts(delay);
  const int64_t units = a.units + b.units;
  const int64_t millionths = a.millionths + b.millionths;
  if (std::abs(units) < kExactUnits) {
    // An integer over a power of ten: the quotient is the double nearest the decimal.
    return static_cast<double>(units * 1000000 + millionths) / kScale;
  }
  // Far out the whole units are a double, and the fraction added to them rounds once: it lies
  // on a midpoint of the sum's spacing (at least 2^-20 here) only where it is a multiple of 1/64,
  // which a double holds exactly, and elsewhere farther from one than its own rounding reaches.
  return static_cast<double>(units) + static_cast<double>(millionths) / kScale;
}
