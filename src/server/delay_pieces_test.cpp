#include "server/delay_pieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "server/delay_line.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// "[a]" for a single delay, "(a,b)" for an open interval.
std::string text(const std::vector<DelayPiece>& pieces) {
  std::string result;
  for (const DelayPiece& piece : pieces) {
    const auto number = [](double v) {
      std::string s = std::to_string(v);
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
      return v == kInfinity ? std::string("inf") : s;
    };
    result += piece.single() ? "[" + number(piece.from) + "]"
                             : "(" + number(piece.from) + "," + number(piece.to) + ")";
  }
  return result;
}

struct Cutting {
  DelayLine line{{0, 0.3}, {0, 1}};  // x runs from 0.3
  double x() { return line.value(1); }
  bool upTo(double bound) { return line.holds(1, 0, false, bound); }
  bool from(double bound) { return line.holds(0, 1, false, -bound); }
};

TEST(DelayPieces, CutsWhereAnswersTurn) {
  struct Case {
    const char* name;
    std::function<bool(Cutting&)> condition;
    DelayRange range;
    const char* pieces;
  };
  const Case cases[] = {
      {"a bound", [](Cutting& c) { return c.upTo(2); }, DelayRange::startingAt(0),
       "[0](0,1.7)[1.7](1.7,inf)"},
      {"two bounds", [](Cutting& c) { return c.from(1) && c.upTo(2); }, DelayRange::startingAt(0),
       "[0](0,0.7)[0.7](0.7,1.7)[1.7](1.7,inf)"},
      // The second bound is met only where the first fails: found when looking again.
      {"a bound behind another", [](Cutting& c) { return c.upTo(1) || c.upTo(3); },
       DelayRange::startingAt(0), "[0](0,0.7)[0.7](0.7,2.7)[2.7](2.7,inf)"},
      {"a closed range", [](Cutting& c) { return c.upTo(2); }, DelayRange{0, true, 1, true},
       "[0](0,1)[1]"},
      {"an open range", [](Cutting& c) { return c.upTo(2); }, DelayRange{1, false, 3, false},
       "(1,1.7)[1.7](1.7,3)"},
      // Values read and compared by code: cut where the delay as written answers as the cut.
      {"a value read", [](Cutting& c) { return c.x() >= 1.5; }, DelayRange::startingAt(0),
       "[0](0,1.2)[1.2](1.2,inf)"},
      {"two values read", [](Cutting& c) { return c.x() > 1.5 && c.x() <= 2.5; },
       DelayRange::startingAt(0), "[0](0,1.2)[1.2](1.2,2.2)[2.2](2.2,inf)"},
      {"a value read far off", [](Cutting& c) { return c.x() >= 1000.5; },
       DelayRange::startingAt(0), "[0](0,1000.2)[1000.2](1000.2,inf)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cutting cutting;
    DelayPieces pieces(cutting.line, c.range, 0.01);
    pieces.cut({[&] { return c.condition(cutting); }});
    EXPECT_EQ(text(pieces.pieces()), c.pieces);
  }
}

// x >= 1.5 holds from 1.2 on; x > 1.5 from just after it: the cut keeps the side of the code.
TEST(DelayPieces, ValueReadsKeepTheirStrictness) {
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "x > 1.5" : "x >= 1.5");
    Cutting cutting;
    const auto condition = [&] { return strict ? cutting.x() > 1.5 : cutting.x() >= 1.5; };
    DelayPieces pieces(cutting.line, DelayRange::startingAt(0), 0.01);
    pieces.cut({condition});
    cutting.line.moveTo(1.2);
    EXPECT_EQ(condition(), !strict);
  }
}

// sqrt(x) > 1.5 from x = 1 turns between two neighbouring delays just above 1.25, where 1 + d is
// still 2.25: a client stepping at 1.25 as written finds it false, so the window opens after the
// cut; sqrt(x) >= 1.5 holds at 1.25, so the window begins there.
TEST(DelayPieces, ProbedTurnsAnswerAsTheDelayAsWritten) {
  for (const bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "sqrt(x) > 1.5" : "sqrt(x) >= 1.5");
    DelayLine line{{0, 1}, {0, 1}};
    const auto condition = [&] {
      const double root = std::sqrt(line.value(1));
      return strict ? root > 1.5 : root >= 1.5;
    };
    DelayPieces pieces(line, DelayRange::startingAt(0), 0.01);
    pieces.cut({condition});
    EXPECT_EQ(text(pieces.pieces()), "[0](0,1.25)[1.25](1.25,inf)");
    const DelayPiece cut = pieces.pieces()[2];
    line.moveTo(cut.from);
    EXPECT_EQ(condition(), !strict);
    line.moveTo(1.25);
    EXPECT_EQ(condition(), !strict);
  }
}

// A probed turn is cut at the delay as written nearest it, which answers as the clock values
// written there do, whichever side of the turn they fall on: from x = 1.269, x * x < 1.69 fails at
// 0.031, where x is written 1.3, though 1.269 + 0.031 is 1.2999999999999998; from 0.683, x * x <=
// 0.48999999999999994 holds at 0.017, where x is written 0.7, though 0.683 + 0.017 is
// 0.7000000000000001.
TEST(DelayPieces, ProbedTurnsAreCutWhereTheValuesAsWrittenTurn) {
  struct Case {
    double x;
    double bound;
    bool strict;
    const char* pieces;
    bool atCut;
  };
  const Case cases[] = {
      {1.269, 1.69, true, "[0](0,0.031)[0.031](0.031,inf)", false},
      {0.683, 0.48999999999999994, false, "[0](0,0.017)[0.017](0.017,inf)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    DelayLine line{{0, c.x}, {0, 1}};
    const auto condition = [&] {
      const double x = line.value(1);
      return c.strict ? x * x < c.bound : x * x <= c.bound;
    };
    DelayPieces pieces(line, DelayRange::startingAt(0), 0.01);
    pieces.cut({condition});
    EXPECT_EQ(text(pieces.pieces()), c.pieces);
    line.moveTo(pieces.pieces()[2].from);
    EXPECT_EQ(condition(), c.atCut);
  }
}

// A window that lies between two looks is narrowed to its own ends from a cut another condition
// makes inside it: from x = 0, sqrt(x) from 54 to 55 holds from 2916 to 3025, between the looks at
// 2560 and 5120, and x >= 3000 cuts at 3000.
TEST(DelayPieces, AWindowAnotherConditionCutsIntoIsNarrowedToItsOwnEnds) {
  DelayLine line{{0, 0}, {0, 1}};
  const DelayPieces::Condition window = [&] {
    const double root = std::sqrt(line.value(1));
    return DelayPieces::Answer{root >= 54 && root <= 55};
  };
  const DelayPieces::Condition bound = [&] {
    return DelayPieces::Answer{line.holds(0, 1, false, -3000)};
  };
  DelayPieces alone(line, DelayRange::startingAt(0), 0.01);
  alone.cut({window});
  EXPECT_EQ(text(alone.pieces()), "[0](0,inf)");
  DelayPieces beside(line, DelayRange::startingAt(0), 0.01);
  beside.cut({bound, window});
  EXPECT_EQ(text(beside.pieces()), "[0](0,2916)[2916](2916,3000)[3000](3000,3025)[3025](3025,inf)");
}

// A turn between the last evenly spaced look and the end of the range is looked for too.
TEST(DelayPieces, TurnsCloseToTheEndAreFound) {
  DelayLine line{{0, 0.3}, {0, 1}};
  const auto condition = [&] { return std::sqrt(line.value(1)) >= std::sqrt(29.5); };
  DelayPieces pieces(line, DelayRange{0, true, 29.7, true}, 7);
  pieces.cut({condition});
  EXPECT_EQ(text(pieces.pieces()), "[0](0,29.2)[29.2](29.2,29.7)[29.7]");
}

TEST(DelayPieces, OpenIntervalsWithoutADelayAreLeftOut) {
  Cutting cutting;
  DelayPieces pieces(cutting.line, DelayRange::startingAt(1), 0.01);
  EXPECT_TRUE(pieces.addCut({2, 0}));
  EXPECT_TRUE(pieces.addCut({std::nextafter(2.0, 3.0), 0}));
  EXPECT_FALSE(pieces.addCut({2, 0}));
  EXPECT_FALSE(pieces.addCut({1, 0}));
  EXPECT_FALSE(pieces.addCut({0.5, 0}));
  EXPECT_EQ(pieces.pieces().size(), 5u);  // [1] (1,2) [2] [2+] (2+,inf)
}

// Two turns stand for one instant when within the smaller of their tolerances; a turn a probe
// found, which has none, when within the other's: next to a constraint's instant, code reading
// values may answer otherwise too. The ends of a range are instants as well.
TEST(DelayPieces, TurnsMergeWithinTheWidthOfOneInstant) {
  Cutting cutting;
  DelayPieces pieces(cutting.line, DelayRange::startingAt(0), 0.01);
  EXPECT_TRUE(pieces.addCut({5, 0.1}));
  EXPECT_FALSE(pieces.addCut({5.05, 0.2}));
  EXPECT_TRUE(pieces.addCut({5.3, 0.5}));
  EXPECT_FALSE(pieces.addCut({4.95, 0}));
  EXPECT_TRUE(pieces.addCut({4.85, 0}));
  EXPECT_EQ(pieces.toleranceAt(5), 0.1);
  EXPECT_EQ(pieces.toleranceAt(5.05), 0);

  DelayPieces open(cutting.line, {1, false, 3, false, 0.2, 0.1}, 0.01);
  EXPECT_FALSE(open.addCut({1.05, 0}));
  EXPECT_FALSE(open.addCut({2.9, 0}));
  EXPECT_TRUE(open.addCut({1.2, 0}));
  EXPECT_EQ(open.toleranceAt(1), 0.1);
  EXPECT_EQ(open.toleranceAt(3), 0.2);
}

// A condition that tells more than whether it holds: the value a gantt row shows. From x = 0.3:
// 2 up to 1.7, then 1 (x >= 2) up to 3.7 (x <= 4, by a value read), then nothing.
TEST(AnsweredWindows, OneWindowForEachAnswerKeptWithoutABreak) {
  constexpr DelayPieces::Answer kNone = -1;
  Cutting cutting;
  const DelayPieces::Condition shown = [&]() -> DelayPieces::Answer {
    if (cutting.x() > 4) return kNone;
    return cutting.from(2) ? 1 : 2;
  };
  const std::vector<AnsweredWindow> windows =
      answeredWindows(cutting.line, DelayRange::startingAt(0), 0.01, shown, kNone);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].answer, 2);
  EXPECT_EQ(windows[0].window.lower, 0);
  EXPECT_FALSE(windows[0].window.lowerStrict);
  EXPECT_NEAR(windows[0].window.upper, 1.7, 1e-12);
  EXPECT_TRUE(windows[0].window.upperStrict);
  EXPECT_EQ(windows[1].answer, 1);
  EXPECT_EQ(windows[1].window.lower, windows[0].window.upper);
  EXPECT_FALSE(windows[1].window.lowerStrict);
  EXPECT_NEAR(windows[1].window.upper, 3.7, 1e-12);
  EXPECT_FALSE(windows[1].window.upperStrict);
}

}  // namespace
