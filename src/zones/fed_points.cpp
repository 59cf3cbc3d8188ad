// Federations seen through concrete valuations and as data: point tests, a valuation inside,
// delays into and within a federation, an order-independent hash, the text and the printer.
#include <alloca.h>

#include <algorithm>
#include <cfloat>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "base/hash.h"
#include "base/words.h"
#include "zones/dbm.h"
#include "zones/fed.h"
#include "zones/valuation.h"
#include "zones/zone_print.h"

namespace dbm {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Size of the first step kept clear of a strict bound. roomBelow divides it by ten after each
// failed try, so the tenth and last try uses about 2e-15.
constexpr double kStrictStep = 2e-6;
constexpr int kStrictSteps = 10;

// The room left below the member's upper bound (c, strictness) for a clock at `value`: a strict
// bound is met just inside, stepping down by 2e-6 and then by ever smaller steps until the room
// is not negative.
double roomBelow(int32_t c, bool strict, double value) {
  const double slack = c - value;
  if (!strict) return slack;
  double step = kStrictStep, result = slack;
  for (int attempt = 0; attempt < kStrictSteps; ++attempt) {
    // With 1e-6 of slack the first step of 2e-6 overshoots below zero, and the second step of 2e-7
    // leaves about 8e-7. If the value is already at or past the bound, no step helps and the
    // caller gets a negative room, which it must tolerate.
    result = base_nextDoubleDown(slack, step);
    if (result >= 0) break;
    step *= 0.1;
  }
  return result;
}

}  // namespace

// A federation is the union of its members, so the first member that holds the point decides. An
// empty federation holds no point and gives false.
bool fed_t::containsIntPoint(const int32_t* point, uint32_t n) const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (dbm_containsIntPoint(point, m->dbm.getMatrix(), n)) return true;
  }
  return false;
}

bool fed_t::containsRealPoint(const double* point, uint32_t n) const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (dbm_containsRealPoint(point, m->dbm.getMatrix(), n)) return true;
  }
  return false;
}

double* fed_t::getValuation(double* point, bool* freeClocks) const {
  // An empty federation has no first member to read from, so this check must come before the
  // dereference below. Only the first member is asked, since a point inside it is inside the
  // union.
  if (isEmpty()) throw std::out_of_range("No clock valuation for empty federations");
  return record->first->dbm.getValuation(point, freeClocks);
}

// Takes the smallest delay that any single member needs to hold the point. When no member can be
// reached it returns false and leaves an infinite delay. The bound and its strictness are written
// only when both pointers are given.
bool fed_t::getMinDelay(const double* point, uint32_t n, double* delay, double* bound, bool* strict,
                        const uint32_t* stopped) const {
  const bool both = bound != nullptr && strict != nullptr;
  // Dimension 1 has only the reference clock, so there is nothing to wait for and a non-empty
  // federation already holds the point.
  if (n == 1 && !isEmpty()) {
    *delay = 0;
    if (both) {
      *bound = 0;
      *strict = false;
    }
    return true;
  }
  *delay = kInfinity;
  if (both) {
    *bound = kInfinity;
    *strict = true;
  }
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    // Starts at infinity, so a member for which no delay is stored cannot win the comparison
    // below.
    double d = kInfinity, b = kInfinity;
    bool s = true;
    dbm_getMinDelay(m->dbm, point, n, &d, both ? &b : nullptr, both ? &s : nullptr, stopped);
    // The strict comparison keeps the earliest member on a tie, and the bound and strictness
    // always come from the same member as the delay.
    if (d < *delay) {
      *delay = d;
      if (both) {
        *bound = b;
        *strict = s;
      }
    }
  }
  // Only infinity exceeds DBL_MAX, so this asks whether some member gave a finite delay.
  return *delay <= DBL_MAX;
}

// Keeps the largest delay back that any one member reports, with a floor of 0. It returns false
// when that is 0, which includes the empty federation. Unlike getDelays, it does not chain from
// one member into the next.
bool fed_t::getMaxBackDelay(const double* point, uint32_t n, double* delay, double limit) const {
  double best = 0;
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    double d = 0;
    dbm_getMaxBackDelay(m->dbm, point, n, &d, limit);
    if (d > best) best = d;
  }
  *delay = best;
  return best > 0;
}

// Finds the smallest delay into the federation, then stretches it through members that hold the
// delayed point. With a clock at 1 and members [2,4] and [4,7], the minimum is 1. The first member
// extends the maximum to 3, where the clock is 4, and the second extends it to 6.
bool fed_t::getDelays(const double* point, uint32_t n, double* minDelay, double* maxDelay,
                      double* lowerBound, bool* lowerStrict, double* upperBound, bool* upperStrict,
                      const uint32_t* stopped) const {
  const bool lowerPair = lowerBound != nullptr && lowerStrict != nullptr;
  const bool upperPair = upperBound != nullptr && upperStrict != nullptr;
  if (!getMinDelay(point, n, minDelay, lowerPair ? lowerBound : nullptr,
                   lowerPair ? lowerStrict : nullptr, stopped)) {
    *maxDelay = 0;
    if (upperPair) {
      *upperBound = 0;
      *upperStrict = false;
    }
    return false;
  }
  *maxDelay = *minDelay;
  if (upperPair) {
    *upperBound = *minDelay;
    *upperStrict = false;
    if (lowerPair) {
      // The upper bound starts out level with the lower one. If the lower bound is excluded, it
      // starts one small step higher, so that the range between the two is not empty.
      if (*lowerStrict) {
        *upperBound = base_nextDoubleUp(*lowerBound, kStrictStep);
        *upperStrict = true;
      } else {
        *upperBound = *lowerBound;
      }
    }
  }
  // The largest exact bound accepted so far. A later total replaces the reported upper bound only
  // if it does not fall below this.
  double reference = lowerPair ? *lowerBound : *minDelay;
  double d = *minDelay;
  const MemberNode* previous = nullptr;
  // Allocated once, outside the loop, because alloca memory is released only when the function
  // returns.
  auto* moved = static_cast<double*>(alloca(sizeof(double) * n));
  // Follow the chain of members that hold the delayed point, as long as the delay grows.
  const MemberNode* m = record->first;
  while (m != nullptr) {
    moved[0] = point[0];
    for (uint32_t i = 1; i < n; ++i) {
      moved[i] = stopped != nullptr && dbm_testBit(stopped, i) ? point[i] : point[i] + d;
    }
    // The member that gave the last extension has no more to give at this delay, so it is passed
    // over, as is a member that does not hold the moved point.
    if (m == previous || !dbm_containsRealPoint(moved, m->dbm.getMatrix(), n)) {
      m = m->next;
      continue;
    }
    const raw_bound_t* zone = m->dbm.getMatrix();
    bool bounded = false, boundStrict = false;
    double slack = 0, total = 0;
    for (uint32_t i = 1; i < n; ++i) {
      // Entry (i, 0) bounds clock i minus the reference clock from above. The clock with the least
      // room decides how long the point may stay in this zone.
      const raw_bound_t upper = zone[i * n];
      if (dbm_isInfinite(upper)) continue;
      const int32_t c = dbm_rawToValue(upper);
      const double room = roomBelow(c, dbm_isStrict(upper), moved[i] - moved[0]);
      if (!bounded || room < slack) {
        slack = room;
        // Measured from the original point and not from the moved one, so the small steps taken
        // for strict bounds do not build up in the reported bound.
        total = c - (point[i] - point[0]);
        boundStrict = dbm_isStrict(upper);
        bounded = true;
      }
    }
    // No clock has a finite upper bound here, so time can pass forever and no other member can
    // improve on that.
    if (!bounded) {
      *maxDelay = kInfinity;
      if (upperPair) {
        *upperBound = kInfinity;
        *upperStrict = true;
      }
      return true;
    }
    const double reached = d + slack;
    // Only real growth restarts the scan, which keeps the loop from circling between members. The
    // restart is at the first member because one passed over earlier may hold the new point.
    if (reached > *maxDelay) {
      *maxDelay = reached;
      if (upperPair && total >= reference) {
        *upperBound = total;
        *upperStrict = boundStrict;
        reference = total;
      }
      d = reached;
      previous = m;
      m = record->first;
      continue;
    }
    m = m->next;
  }
  return true;
}

double fed_t::maxBackDelayChain(const double* point, uint32_t n) const {
  if (n <= 1) return 0;
  const MemberNode* current = record->first;
  // The chain starts from the first member that holds the point. If there is none, the result is
  // 0.
  while (current != nullptr && !dbm_containsRealPoint(point, current->dbm.getMatrix(), n)) {
    current = current->next;
  }
  if (current == nullptr) return 0;
  double t = 0;
  while (true) {
    const raw_bound_t* cur = current->dbm.getMatrix();
    double r = kInfinity;
    for (uint32_t i = 1; i < n; ++i) {
      // Row 0 bounds the reference clock minus clock i, so its negated value is the lower bound of
      // the clock: an entry of -3 reads as a clock of at least 3.
      const double lower = -dbm_rawToValue(cur[i]);
      const double half = dbm_isStrict(cur[i]) ? 0.5 : 0;
      r = std::min(r, point[i] - t - lower - half);
    }
    if (r <= t) return t;
    // Another member that reaches the current one's lower boundary, tested on every clock as the
    // step above measures every clock.
    const MemberNode* found = nullptr;
    for (const MemberNode* m = record->first; m != nullptr && found == nullptr; m = m->next) {
      if (m == current) continue;
      const raw_bound_t* other = m->dbm.getMatrix();
      bool meets = true;
      for (uint32_t i = 1; i < n && meets; ++i) {
        meets =
            other[i * n] >= dbm_negateRaw(cur[i]) && point[i] <= dbm_rawToValue(other[i * n]) + 0.5;
      }
      if (meets) found = m;
    }
    if (found == nullptr) return r;
    t = r;
    current = found;
  }
}

// Hashes each matrix to one word, sorts the words and hashes the sorted list with the seed. Member
// order therefore has no effect, but the way the set is split into members does: one zone and the
// same zone cut in two are different input.
uint64_t fed_t::hash(uint32_t seed) const {
  const uint32_t n = record->dim;
  const size_t count = record->count;
  std::vector<uint32_t> heap;
  uint32_t* words;
  // Up to 256 members the words fit in about 1 KB of stack; beyond that the vector owns them. The
  // extra element keeps the size above zero for an empty federation.
  if (count <= 256) {
    words = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * (count + 1)));
  } else {
    heap.resize(count);
    words = heap.data();
  }
  size_t k = 0;
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    words[k++] = static_cast<uint32_t>(
        hashBytes(m->dbm.getMatrix(), sizeof(raw_bound_t) * size_t{n} * n, n * n));
  }
  base_sortWords(words, count);
  return hashBytes(words, sizeof(uint32_t) * count, seed);
}

std::string fed_t::toString(const ClockAccessor& accessor, bool full) const {
  // A disjunction without terms is false, which matches the " || " that joins the members below.
  if (isEmpty()) return "false";
  std::string text;
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (m != record->first) text += " || ";
    text += m->dbm.toString(accessor, full);
  }
  return text;
}

std::ostream& fed_t::print(std::ostream& out) const {
  const uint64_t m = record->count;
  const uint32_t n = record->dim;
  const char* prefix = dbm_linePrefix();
  const bool matrix = dbm_matrixFormat();
  if (m == 0) {
    if (matrix) return out << "Fed(" << n << ") {}";
    return out << 0 << " DBM " << n << 'x' << n << "{}";
  }
  if (matrix) {
    out << "Fed(" << n << ") {";
    if (m > 1) out << "[\n" << prefix;
    out << " matrix\\\n";
  } else {
    out << m << (m < 2 ? " DBM " : " DBMs ") << n << 'x' << n << " {\n";
  }
  // With a single clock each member is the same one-entry matrix, so the weak zero is printed once
  // without visiting the list.
  if (n == 1) {
    dbm_printRawBound(out, RAW_ZERO_WEAK);
    if (matrix) return out << " }";
    out << '\n';
  } else {
    for (const MemberNode* member = record->first; member != nullptr; member = member->next) {
      // The separator goes before each member but the first, so none trails after the last.
      if (member != record->first) out << prefix << (matrix ? ",matrix\\\n" : ",\n");
      dbm_printMatrix(out, member->dbm.getMatrix(), n);
    }
  }
  out << prefix;
  return out << (matrix && m > 1 ? "]}" : "}");
}

}  // namespace dbm
