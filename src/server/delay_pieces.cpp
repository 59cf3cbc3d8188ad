#include "server/delay_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>

#include "server/delay_line.h"
#include "server/written_values.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Rounds of cutting and looking again: each round only cuts where code met constraints it had not
// met before, which few guards do more than once.
constexpr int kRounds = 16;
// Looks one read step apart, before the looks go on at doubling distances.
constexpr int kSteppedLooks = 2000;
// Room for the looks at doubling distances and the few merged in.
constexpr int kExtraLooks = 80;
// Doubling distances end here. Farther, clock values no longer keep the six digits after the
// point that a delay on the wire has, and two moving clocks whose difference the delay leaves as it
// is read as a difference that moves: z - x <= 12.5 with z - x at 12.616497 would seem to hold
// after a delay of 2^50, where the clocks are rounded to quarters.
constexpr double kFarthest = 0x1p52 * 1e-6;
// Turns narrowed down between two neighbouring looks: a condition whose answer turns more often
// between two looks than this (a value read from a clock and cut to an integer) is cut at these.
constexpr int kTurnsBetweenLooks = 8;
// How far along the delays as written the steps' own turn is looked for beside the turn a probe
// narrowed down, in doublings of a millionth: up to 1.8e7 time units, the spacing of clock values
// about 7.5e22.
constexpr int kWrittenBracketDoublings = 64;
// Where the comparisons a condition decides on moving values come closer to turning at one look
// than at the looks on either side, a gap between the looks is looked for with up to this many
// more looks, each narrowing the place of the least margin by golden sections: a window of about
// 1e-8 of the looks' distance is found. A search looks for that many gaps at most.
constexpr int kGapLooks = 40;
constexpr int kGapSearches = 64;
constexpr double kGoldenPart = 0.3819660112501051;  // (3 - sqrt(5)) / 2

bool holdsNoDelay(double from, double to) { return std::nextafter(from, to) >= to; }

// How close two turns lie that stand for one instant: within the smaller of their tolerances, or
// within the one there is where a probe found a turn, which has no tolerance of its own (at the
// neighbouring delays of a constraint's instant, code reading values may change its answer too).
double instantWidth(double tolerance, double other) {
  return tolerance == 0 || other == 0 ? std::max(tolerance, other) : std::min(tolerance, other);
}

}  // namespace

double DelayPiece::inside() const {
  if (single()) return from;
  if (to == kInfinity) {
    // Within the reach of the looks where the piece starts there: what a piece answers is what
    // its code answers where the looks have been.
    const double ahead = std::max(1.0, from);
    return from < kFarthest ? from + std::min(ahead, (kFarthest - from) / 2) : from + ahead;
  }
  return from + (to - from) / 2;
}

DelayRange DelayRange::startingAt(double from) { return {from, true, kInfinity, false}; }

DelayPieces::DelayPieces(DelayLine& delayLine, DelayRange delays, double readStep)
    : line(delayLine), range(delays), step(readStep) {}

bool DelayPieces::addCut(const DelayTurn& turn) {
  const double delay = turn.delay;
  const double fromEnd = std::max(turn.tolerance, range.fromTolerance);
  const double toEnd = instantWidth(turn.tolerance, range.toTolerance);
  if (!(delay - fromEnd > range.from && delay + toEnd < range.to)) return false;
  // The same cut when within the width of one instant: the nearest cut on each side decides, as
  // cuts lie farther apart than their tolerances.
  const auto after = cuts.lower_bound(delay);
  if (after != cuts.end() && after->first - delay <= instantWidth(turn.tolerance, after->second)) {
    return false;
  }
  if (after != cuts.begin()) {
    const auto before = std::prev(after);
    if (delay - before->first <= instantWidth(turn.tolerance, before->second)) return false;
  }
  cuts.emplace(delay, turn.tolerance);
  return true;
}

std::vector<DelayPiece> DelayPieces::pieces() const {
  std::vector<DelayPiece> result;
  if (range.fromIncluded) result.push_back({range.from, range.from});
  double from = range.from;
  for (const auto& [cut, tolerance] : cuts) {
    if (!holdsNoDelay(from, cut)) result.push_back({from, cut});
    result.push_back({cut, cut});
    from = cut;
  }
  if (from < range.to && !holdsNoDelay(from, range.to)) result.push_back({from, range.to});
  if (range.toIncluded && range.to < kInfinity && range.to > range.from) {
    result.push_back({range.to, range.to});
  }
  return result;
}

void DelayPieces::cut(const std::vector<Condition>& conditions) {
  // The open pieces already searched for each condition: a piece cut out of one of them has been
  // looked along as closely as a new search would, unless the answer at one of its ends reaches
  // into it (see spills), as a window that lay between two looks does from a cut inside it.
  std::vector<std::vector<DelayPiece>> searched(conditions.size());
  for (int round = 0; round < kRounds; ++round) {
    bool changed = false;
    const std::vector<DelayPiece> all = pieces();
    std::vector<std::vector<size_t>> readers(all.size());
    std::vector<std::vector<Answer>> answers(all.size());
    for (size_t p = 0; p < all.size(); ++p) {
      line.moveTo(all[p].inside());
      for (size_t k = 0; k < conditions.size(); ++k) {
        line.forget();
        answers[p].push_back(conditions[k]());
        for (const DelayTurn& turn : line.turns()) changed = addCut(turn) || changed;
        if (line.readMovingClock() && !all[p].single()) readers[p].push_back(k);
      }
    }
    if (changed) continue;
    for (size_t p = 0; p < all.size() && !changed; ++p) {
      for (size_t k : readers[p]) {
        const auto holding = [&](const DelayPiece& done) {
          return done.from <= all[p].from && all[p].to <= done.to;
        };
        const auto same = [&](const DelayPiece& done) {
          return done.from == all[p].from && done.to == all[p].to;
        };
        if (std::any_of(searched[k].begin(), searched[k].end(), same)) continue;
        if (std::any_of(searched[k].begin(), searched[k].end(), holding) &&
            !spills(all, answers, p, k, conditions[k], changed)) {
          continue;
        }
        bool complete = false;
        changed = search(all[p], conditions[k], complete) || changed;
        if (complete) searched[k].push_back(all[p]);
      }
    }
    if (!changed) return;
  }
}

bool DelayPieces::spills(const std::vector<DelayPiece>& all,
                         const std::vector<std::vector<Answer>>& answers, size_t p, size_t k,
                         const Condition& condition, bool& cut) {
  for (const bool atFrom : {true, false}) {
    if (atFrom ? p == 0 : p + 1 == all.size()) continue;
    const Answer atEnd = answers[atFrom ? p - 1 : p + 1][k];
    if (atEnd != answers[p][k] && answerBeside(all[p], atFrom, condition, cut) == atEnd) {
      return true;
    }
  }
  return false;
}

std::optional<DelayPieces::Answer> DelayPieces::answerBeside(const DelayPiece& piece, bool atFrom,
                                                             const Condition& condition,
                                                             bool& cut) {
  // The delay as written nearest the end past the instant it stands for: between the end and it
  // no client steps, and a probe's own turn narrowed down next to its cut lies there.
  const double end =
      atFrom ? piece.from + toleranceAt(piece.from) : piece.to - toleranceAt(piece.to);
  const double written = kWrittenDelayUnit * (atFrom ? 1 : -1);
  double delay = asWritten(end);
  for (int k = 0; k < 2 && (atFrom ? delay <= end : delay >= end); ++k) {
    delay = asWritten(delay + written);
  }
  if (!(delay > piece.from && delay < piece.to)) return std::nullopt;
  return answerAt(delay, piece, condition, cut);
}

double DelayPieces::toleranceAt(double delay) const {
  const auto found = cuts.find(delay);
  if (found != cuts.end()) return found->second;
  if (delay == range.from) return range.fromTolerance;
  return delay == range.to ? range.toTolerance : 0;
}

std::vector<double> DelayPieces::looks(const DelayPiece& piece) const {
  // Evenly spaced, then at doubling distances: in increasing order as they come (far out a step
  // may be lost in rounding, and a delay come twice).
  std::vector<double> delays;
  delays.reserve(kSteppedLooks + kExtraLooks);
  const auto add = [&](double delay) {
    if (delays.empty() || delay > delays.back()) delays.push_back(delay);
  };
  double distance = 0;
  for (int k = 1; k <= kSteppedLooks; ++k) {
    distance = step * k;
    if (piece.from + distance >= piece.to) break;
    add(piece.from + distance);
  }
  while (distance > 0) {
    distance *= 2;
    const double delay = piece.from + distance;
    if (delay >= piece.to || delay > kFarthest) break;
    add(delay);
  }
  // The piece's own delay; the first and the last delay of the piece past the instants its ends
  // stand for, so that a turn close to an end is looked for too; and as far as the looks reach,
  // whatever the read step. Merged in, as a few among thousands.
  const auto merge = [&](double delay) {
    const auto at = std::lower_bound(delays.begin(), delays.end(), delay);
    if (at == delays.end() || *at != delay) delays.insert(at, delay);
  };
  merge(piece.inside());
  const double first = std::nextafter(piece.from + toleranceAt(piece.from), piece.to);
  if (first < piece.to) merge(first);
  if (piece.to < kInfinity) {
    const double last = std::nextafter(piece.to - toleranceAt(piece.to), piece.from);
    if (last > piece.from) merge(last);
  }
  if (piece.from < kFarthest && kFarthest < piece.to) merge(kFarthest);
  return delays;
}

DelayPieces::Answer DelayPieces::answerAt(double delay, const DelayPiece& piece,
                                          const Condition& condition, bool& cut) {
  line.moveTo(delay);
  line.forget();
  const Answer answer = condition();
  for (const DelayTurn& turn : line.turns()) {
    if (turn.delay > piece.from && turn.delay < piece.to) cut = addCut(turn) || cut;
  }
  return answer;
}

std::optional<double> DelayPieces::writtenCut(double low, double high, Answer after,
                                              const DelayPiece& piece, const Condition& condition,
                                              bool& exact) {
  // A client steps at the delay as written nearest the turn, with the clock values written there,
  // and the single piece there answers as its step does, whichever side of the turn those values
  // fall on: from x = 1.269, x * x < 1.69 turns a few floating-point delays past 0.031, where the
  // client holds x = 1.3, which fails it. No other delay as written lies between the two. Cut
  // there, another constraint turning at the same written delay (x >= 1.0 beside sqrt(y) <= 1.0,
  // both at 0.361) cuts at the same instant.
  const double delay = asWritten(high);
  if (delay > piece.from && delay < piece.to) {
    return writtenTurnNear(delay, after, piece, condition, exact);
  }
  // That delay is not inside the piece: no delay as written lies between the turn and the piece's
  // end on its side. Where the piece's own delay lies on the other side, the piece answers as
  // every delay a client steps at in it already (x * x <= 0.48999999999999994 from 0.683 turns a
  // few delays before 0.017, where the invariant's cut lies and x = 0.7 meets it).
  if (delay >= high ? piece.inside() <= low : piece.inside() >= high) return std::nullopt;
  // Elsewhere the cut takes the answer a client finds at that delay.
  return answerAt(delay, piece, condition, exact) == after ? high : low;
}

double DelayPieces::writtenTurnNear(double near, Answer after, const DelayPiece& piece,
                                    const Condition& condition, bool& exact) {
  // The steps at the delays as written answer along them as a function of their own: each sends
  // its clocks as the written values plus the delay, added in decimal, which the floating-point
  // delays the probes narrowed down do not hold, and far out many of them share one clock value.
  // Their turn may lie a written delay or more from `near`: bracketed at doubling distances and
  // halved down to two neighbouring delays as written.
  const auto answers = [&](double delay) {
    return answerAt(delay, piece, condition, exact) == after;
  };
  const auto inside = [&](double delay) { return delay > piece.from && delay < piece.to; };
  double before = near;
  double first = near;
  const bool nearAnswers = answers(near);
  bool bracketed = false;
  for (int k = 0; k < kWrittenBracketDoublings && !exact && !bracketed; ++k) {
    const double gap = std::ldexp(kWrittenDelayUnit, k);
    const double delay = asWritten(near + (nearAnswers ? -gap : gap));
    if (!inside(delay)) {
      // Every delay as written on that side within the piece answers alike: the turn lies at
      // the piece's end there, or no step turns here.
      if (!nearAnswers) return near;
      before = piece.from;
      bracketed = true;
    } else if (answers(delay) != nearAnswers) {
      (nearAnswers ? before : first) = delay;
      bracketed = true;
    } else {
      (nearAnswers ? first : before) = delay;
    }
  }
  if (!bracketed) return near;
  while (!exact) {
    const double middle = asWritten(before + (first - before) / 2);
    if (middle <= before || middle >= first) break;
    (answers(middle) ? first : before) = middle;
  }
  // On the side of the turn where `near` lies, which is `near` itself where it neighbours the
  // turn.
  if (exact) return near;
  return nearAnswers ? first : before;
}

bool DelayPieces::search(const DelayPiece& piece, const Condition& condition, bool& complete) {
  // A constraint met at one of the looks but not at the piece's own delay ends the search: the
  // next round cuts there first.
  bool exact = false;
  bool cut = false;
  const std::vector<double> delays = looks(piece);
  Answer answer = answerAt(delays.front(), piece, condition, exact);
  // The margins at the last two looks, and whether they fell from the one before, which
  // answered alike.
  double earlier = kInfinity;
  double previous = line.closestMargin();
  bool falling = false;
  int gaps = kGapSearches;
  for (size_t k = 1; k < delays.size() && !exact; ++k) {
    const Answer next = answerAt(delays[k], piece, condition, exact);
    const double margin = line.closestMargin();
    if (next != answer) {
      if (!exact) {
        cut =
            cutBetween({delays[k - 1], answer}, {delays[k], next}, piece, condition, exact) || cut;
      }
      falling = false;
    } else {
      if (falling && previous < margin && gaps > 0 && !exact) {
        --gaps;
        const std::optional<Look> gap =
            gapNear({delays[k - 2], earlier}, {delays[k - 1], previous}, {delays[k], margin},
                    answer, piece, condition, exact);
        if (gap) {
          cut = cutBetween({delays[k - 2], answer}, *gap, piece, condition, exact) || cut;
          cut = cutBetween(*gap, {delays[k], answer}, piece, condition, exact) || cut;
        }
      }
      falling = margin < previous;
    }
    earlier = previous;
    previous = margin;
    answer = next;
  }
  complete = !exact;
  return cut || exact;
}

std::optional<DelayPieces::Look> DelayPieces::gapNear(Margin before, Margin least, Margin after,
                                                      Answer answer, const DelayPiece& piece,
                                                      const Condition& condition, bool& exact) {
  // Golden sections of the part that is the larger, each keeping the least margin inside.
  for (int k = 0; k < kGapLooks && !exact; ++k) {
    const bool right = after.delay - least.delay > least.delay - before.delay;
    const double delay = right ? least.delay + kGoldenPart * (after.delay - least.delay)
                               : least.delay - kGoldenPart * (least.delay - before.delay);
    if (!(before.delay < delay && delay < after.delay) || delay == least.delay) break;
    const Answer there = answerAt(delay, piece, condition, exact);
    if (there != answer) return exact ? std::nullopt : std::optional<Look>({delay, there});
    const Margin found{delay, line.closestMargin()};
    if (found.margin < least.margin) {
      (right ? before : after) = least;
      least = found;
    } else {
      (right ? after : before) = found;
    }
  }
  return std::nullopt;
}

bool DelayPieces::cutBetween(Look from, Look to, const DelayPiece& piece,
                             const Condition& condition, bool& exact) {
  // Past the first turn the answer may not yet be the later look's (a gantt row's value turning
  // between the looks that cut its condition, a guard that fails to evaluate between the delays
  // where it holds and where it fails): each turn is narrowed down from the last.
  bool cut = false;
  for (int turn = 0; turn < kTurnsBetweenLooks && from.answer != to.answer && !exact; ++turn) {
    // Narrowed to two neighbouring delays.
    double low = from.delay;
    Look high = to;
    while (!exact) {
      const double middle = low + (high.delay - low) / 2;
      if (middle <= low || middle >= high.delay) break;
      const Answer there = answerAt(middle, piece, condition, exact);
      if (there == from.answer) {
        low = middle;
      } else {
        high = {middle, there};
      }
    }
    const std::optional<double> at =
        exact ? std::nullopt : writtenCut(low, high.delay, high.answer, piece, condition, exact);
    if (at) cut = addCut({*at, 0}) || cut;
    from = high;
  }
  return cut;
}

bool touches(const DelayPiece& earlier, const DelayPiece& later) {
  return earlier.to == later.from || std::nextafter(earlier.to, later.from) >= later.from;
}

DelayWindow spanning(const DelayPiece& first, const DelayPiece& last) {
  return {first.from, !first.single(), last.to, !last.single()};
}

std::vector<DelayWindow> holdingWindows(DelayLine& line, DelayRange range, double readStep,
                                        const DelayPieces::Condition& condition) {
  std::vector<DelayWindow> windows;
  const DelayPieces::Condition holds = [&] { return DelayPieces::Answer{condition() != 0}; };
  for (const AnsweredWindow& held : answeredWindows(line, range, readStep, holds, 0)) {
    windows.push_back(held.window);
  }
  return windows;
}

std::vector<AnsweredWindow> answeredWindows(DelayLine& line, DelayRange range, double readStep,
                                            const DelayPieces::Condition& condition,
                                            DelayPieces::Answer none) {
  DelayPieces pieces(line, range, readStep);
  pieces.cut({condition});
  std::vector<AnsweredWindow> windows;
  std::vector<DelayPiece> run;
  DelayPieces::Answer kept = none;
  const auto close = [&] {
    if (!run.empty()) windows.push_back({spanning(run.front(), run.back()), kept});
    run.clear();
  };
  for (const DelayPiece& piece : pieces.pieces()) {
    line.moveTo(piece.inside());
    const DelayPieces::Answer answer = condition();
    if (!run.empty() && (answer != kept || !touches(run.back(), piece))) close();
    if (answer == none) continue;
    kept = answer;
    run.push_back(piece);
  }
  close();
  return windows;
}
