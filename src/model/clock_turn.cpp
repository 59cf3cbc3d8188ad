#include "model/clock_turn.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The first search around the turn in exact arithmetic, in units of the last place of the numbers
// it is computed from: two subtractions and a division, each rounded, with room.
constexpr double kFirstWidthUlps = 64;
// Widenings of the search before the turn in exact arithmetic is kept as it is.
constexpr int kWidenings = 64;
// Units of the last place of the values compared within which two turns are one instant.
constexpr double kInstantUlps = 4;

double unitOfLastPlace(double value) {
  const double magnitude = std::abs(value);
  return std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
}

}  // namespace

bool clockConstraintHolds(double valueI, double valueJ, bool strict, double bound) {
  const double difference = valueI - valueJ;
  return strict ? difference < bound : difference <= bound + kClockTolerance;
}

std::optional<ConstraintTurn> constraintTurn(ClockLine i, ClockLine j, bool strict, double bound) {
  const double rate = i.rate - j.rate;
  if (rate == 0 || std::isnan(bound)) return std::nullopt;
  const double exact = (bound - (i.origin - j.origin)) / rate;
  const bool holdsBefore = rate > 0;
  if (!std::isfinite(exact)) return ConstraintTurn{exact, holdsBefore, 0};
  // On the bound's side of the turn the constraint answers !strict; `ownBefore` tells whether that
  // side lies below the turn, which is then the last delay with that answer, else the first.
  const bool own = !strict;
  const bool ownBefore = holdsBefore == own;
  const auto isOwn = [&](double delay) {
    const double difference = i.at(delay) - j.at(delay);
    return (strict ? difference < bound : difference <= bound) == own;
  };
  const double scale = std::max({1.0, std::abs(bound), std::abs(i.origin), std::abs(j.origin),
                                 std::abs(exact * i.rate), std::abs(exact * j.rate)});
  const double largest = std::max({std::abs(bound), std::abs(i.at(exact)), std::abs(j.at(exact))});
  const double tolerance =
      (kClockTolerance + kInstantUlps * unitOfLastPlace(largest)) / std::abs(rate);
  double width = kFirstWidthUlps * std::numeric_limits<double>::epsilon() * scale / std::abs(rate);
  double low = exact - width;
  double high = exact + width;
  for (int k = 0; k < kWidenings && std::isfinite(high - low) &&
                  !(isOwn(low) == ownBefore && isOwn(high) != ownBefore);
       ++k) {
    width *= 2;
    low = exact - width;
    high = exact + width;
  }
  // Near the largest double the search has no room: the turn in exact arithmetic stands.
  if (!std::isfinite(high - low) || isOwn(low) != ownBefore || isOwn(high) == ownBefore) {
    return ConstraintTurn{exact, holdsBefore, tolerance};
  }
  for (;;) {
    const double middle = low + (high - low) / 2;
    if (!(low < middle && middle < high)) break;
    if (isOwn(middle) == ownBefore) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return ConstraintTurn{ownBefore ? low : high, holdsBefore, tolerance};
}
