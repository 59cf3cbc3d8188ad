/*
 * Exercises the polyhedron wrapper directly, without a System or a state. Most tests start from
 * the origin, delay to get the diagonal x1 = x2 >= 0, cut it with `meet` and then read the result
 * back through `satisfies`. `meet` changes the value and reports whether anything is left, while
 * `satisfies` asks whether all remaining points obey a bound and changes nothing. An exact value
 * is therefore shown by a pair of weak bounds, one from above and one from below.
 */
#include "model/polyhedron.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <vector>

#include "model/exceptions.h"

namespace {

// Bounds x_i - x_0, which limits x_i itself only because dimension 0 stays at 0.
dbm::ClockConstraint upper(int32_t i, int32_t value, bool weak) {
  return {i, 0, dbm_boundFromValue(value, weak)};
}
// x_i >= 3 is stored as x_0 - x_i <= -3, hence the swapped indices and the negated value.
dbm::ClockConstraint lower(int32_t i, int32_t value, bool weak) {
  return {0, i, dbm_boundFromValue(-value, weak)};
}
dbm::ClockConstraint difference(int32_t i, int32_t j, int32_t value, bool weak) {
  return {i, j, dbm_boundFromValue(value, weak)};
}

// `init` alone leaves the empty polyhedron, on which a delay or a meet would stay empty, so
// `toInitial` has to follow it.
Polyhedron initial(uint64_t n) {
  Polyhedron p;
  p.init(n);
  p.toInitial();
  return p;
}

TEST(Polyhedron, InitIsEmptyAndToInitialIsTheOrigin) {
  Polyhedron p;
  p.init(3);
  EXPECT_EQ(p.dimension(), 3u);
  EXPECT_TRUE(p.isEmpty());
  p.toInitial();
  EXPECT_FALSE(p.isEmpty());
  for (int32_t k = 1; k < 3; ++k) {
    EXPECT_TRUE(p.satisfies(upper(k, 0, true)));
    EXPECT_TRUE(p.satisfies(lower(k, 0, true)));
  }
  EXPECT_TRUE(p.satisfies(difference(0, 1, 0, true)));
}

TEST(Polyhedron, DelayFromTheOriginIsTheDiagonal) {
  Polyhedron p = initial(3);
  p.delay();
  // All clocks equal and at least 0; unbounded above.
  EXPECT_TRUE(p.satisfies(difference(1, 2, 0, true)));
  EXPECT_TRUE(p.satisfies(difference(2, 1, 0, true)));
  EXPECT_TRUE(p.satisfies(lower(1, 0, true)));
  EXPECT_FALSE(p.satisfies(upper(1, 1000, true)));
  // The origin is still included after the delay, so x1 >= 1 does not hold for all points.
  EXPECT_FALSE(p.satisfies(lower(1, 1, true)));
  // The reference dimension does not move.
  EXPECT_TRUE(p.satisfies(upper(0, 0, true)) && p.satisfies(lower(0, 0, true)));
  // Meeting x1 = 3 leaves exactly x2 = 3.
  EXPECT_TRUE(p.meet(upper(1, 3, true)));
  // Both bounds fix x1 at 3, and the diagonal carries that over to x2 although no record names x2.
  EXPECT_TRUE(p.meet(lower(1, 3, true)));
  EXPECT_TRUE(p.satisfies(upper(2, 3, true)) && p.satisfies(lower(2, 3, true)));
}

TEST(Polyhedron, StoppedClocksStayStill) {
  Polyhedron p = initial(3);
  // One bit per clock, the reference clock included; bit 1 stops x1 and leaves x2 running.
  std::vector<uint32_t> stopped(dbm_bitWords(3), 0);
  dbm_setBit(stopped.data(), 1);
  p.delayStopped(stopped.data());
  EXPECT_TRUE(p.satisfies(upper(1, 0, true)));
  EXPECT_FALSE(p.satisfies(upper(2, 1000, true)));
  // Nonempty because x2 can reach 7 while x1 remains 0.
  EXPECT_TRUE(p.meet(lower(2, 7, true)));

  // Every clock stopped: nothing moves.
  Polyhedron still = initial(3);
  // Bit 1 is still set from above, so both moving clocks are now stopped and no ray is added.
  dbm_setBit(stopped.data(), 2);
  still.delayStopped(stopped.data());
  EXPECT_TRUE(still.satisfies(upper(2, 0, true)));

  // Time elapse on an empty polyhedron keeps it empty.
  Polyhedron empty;
  // No `toInitial` here, so the delay meets an empty value and must return before it adds a ray.
  empty.init(3);
  empty.delay();
  EXPECT_TRUE(empty.isEmpty());
}

TEST(Polyhedron, StrictAndWeakMeets) {
  struct Case {
    const char* name;
    dbm::ClockConstraint constraint;
    bool satisfied;
  };
  // On 0 <= x1 <= 5 (x2 = x1).
  const Case cases[] = {
      {"x1 < 5", upper(1, 5, false), false},
      {"x1 <= 5", upper(1, 5, true), true},
      {"x1 > 0", lower(1, 0, false), false},
      {"x1 >= 0", lower(1, 0, true), true},
      {"x1 - x2 < 0", difference(1, 2, 0, false), false},
      {"x1 - x2 <= 0", difference(1, 2, 0, true), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilt for each case so that no case depends on what an earlier one left behind.
    Polyhedron p = initial(3);
    p.delay();
    ASSERT_TRUE(p.meet(upper(1, 5, true)));
    EXPECT_EQ(p.satisfies(c.constraint), c.satisfied);
  }

  // x1 < 5 and x1 >= 5 is empty; x1 <= 5 and x1 >= 5 is the point.
  Polyhedron strict = initial(3);
  strict.delay();
  EXPECT_TRUE(strict.meet(upper(1, 5, false)));
  // x1 < 5 leaves out the point 5 itself, so nothing remains; a closed polyhedron could not tell
  // this from the weak case below.
  EXPECT_FALSE(strict.meet(lower(1, 5, true)));
  EXPECT_TRUE(strict.isEmpty());
  Polyhedron weak = initial(3);
  weak.delay();
  EXPECT_TRUE(weak.meet(upper(1, 5, true)));
  EXPECT_TRUE(weak.meet(lower(1, 5, true)));
}

TEST(Polyhedron, MeetAllStopsAtTheFirstEmptyResult) {
  Polyhedron p = initial(3);
  p.delay();
  EXPECT_TRUE(p.meetAll(nullptr, 0));
  // x1 <= 2 leaves a segment, x1 >= 3 empties it, and the third record is skipped.
  const dbm::ClockConstraint records[] = {upper(1, 2, true), lower(1, 3, true), upper(1, 9, true)};
  EXPECT_FALSE(p.meetAll(records, 3));
  EXPECT_TRUE(p.isEmpty());

  // The records are applied in order until then.
  Polyhedron q = initial(3);
  q.delay();
  // On the diagonal x1 >= 1 and x2 < 4 apply to both clocks, so each ends up in [1, 4), as the two
  // checks on the other clock show.
  const dbm::ClockConstraint fine[] = {lower(1, 1, true), upper(2, 4, false)};
  EXPECT_TRUE(q.meetAll(fine, 2));
  EXPECT_TRUE(q.satisfies(lower(2, 1, true)));
  EXPECT_TRUE(q.satisfies(upper(1, 4, false)));
}

TEST(Polyhedron, Assignments) {
  Polyhedron p = initial(3);
  p.delay();
  ASSERT_TRUE(p.meet(upper(1, 4, true)));
  p.assignValue(2, 7);  // x2 := 7, x1 in [0, 4]
  EXPECT_TRUE(p.satisfies(upper(2, 7, true)) && p.satisfies(lower(2, 7, true)));
  // Assigning x2 leaves x1 its full range up to 4, so x1 <= 3 is not entailed.
  EXPECT_FALSE(p.satisfies(upper(1, 3, true)));
  p.assignClock(1, 2);  // x1 := x2
  EXPECT_TRUE(p.satisfies(upper(1, 7, true)) && p.satisfies(lower(1, 7, true)));
  p.delay();
  // Both clocks were 7 before the delay, so they advance together and stay equal.
  EXPECT_TRUE(p.satisfies(difference(1, 2, 0, true)) && p.satisfies(difference(2, 1, 0, true)));
}

TEST(Polyhedron, CopiesAreIndependent) {
  Polyhedron p = initial(3);
  p.delay();
  Polyhedron copy = p;
  EXPECT_FALSE(copy.meet(difference(1, 2, -1, true)));  // x1 - x2 <= -1 on the diagonal: empty
  EXPECT_FALSE(p.isEmpty());
  EXPECT_TRUE(p.meet(upper(1, 2, true)));
  // Copy assignment replaces the value emptied above with x1 <= 2; moving p to x1 = 5 afterwards
  // must not reach it.
  copy = p;
  p.assignValue(1, 5);
  EXPECT_TRUE(copy.satisfies(upper(1, 2, true)));
  EXPECT_FALSE(p.satisfies(upper(1, 2, true)));
  EXPECT_EQ(copy.dimension(), 3u);
  Polyhedron none;
  Polyhedron noneCopy = none;
  EXPECT_EQ(noneCopy.dimension(), 0u);
  // Copying a polyhedron without a value is allowed and gives another one without a value; only
  // operations that need the value throw.
  EXPECT_THROW(noneCopy.isEmpty(), Bug);
}

TEST(Polyhedron, ReleaseAndMisuse) {
  Polyhedron p = initial(2);
  p.release();
  // The second call finds no value and returns at once.
  p.release();
  EXPECT_EQ(p.dimension(), 0u);
  EXPECT_THROW(p.isEmpty(), Bug);
  EXPECT_THROW(p.meet(upper(1, 1, true)), Bug);
  Polyhedron q = initial(2);
  // Dimensions are 0 and 1 here, so the library itself rejects index 5; the wrapper makes no check
  // of its own.
  EXPECT_THROW(q.meet(upper(5, 1, true)), std::exception);  // clock beyond the dimension
}

TEST(Polyhedron, LeavesTheRoundingModeAlone) {
  const int before = std::fegetround();
  Polyhedron p = initial(4);
  p.delay();
  p.meet(upper(3, 2, false));
  EXPECT_EQ(std::fegetround(), before);
  // Nearest is the process default, so this also shows that the mode was given back when the
  // library started up, not just after each call.
  EXPECT_EQ(before, FE_TONEAREST);
}

}  // namespace
