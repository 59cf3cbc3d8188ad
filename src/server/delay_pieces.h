#pragma once
// DelayPieces: a range of delays cut into pieces on which given conditions (guards, invariants,
// the value a gantt row shows) keep their answers: single delays, where an answer may turn, and
// the open intervals between them. Each condition is evaluated along a DelayLine, which notes the
// exact turns of the clock constraints it meets; cutting at those turns and looking again at every
// piece (compiled code may meet other constraints elsewhere) settles every constraint exactly.
//
// Compiled code that reads a moving clock's value without a closed form (sqrt(x) > 2, x * y >= 3)
// hides where its answer turns. Within a piece where a condition did, the condition is looked at
// every read step (as a stochastic simulation looks at such code), at the first and last delays of
// the piece, up to a bounded number of steps, then at doubling distances up to some 4.5 billion
// time units, past which clock values no longer keep the six digits after the point that a delay
// on the wire has; between two looks that differ, bisection finds two neighbouring floating-point
// delays with different answers, and goes on from there where the answer past them is not yet the
// later look's (a gantt row's value turning between the looks that cut its condition), up to
// eight turns. A client steps at the delay it reads, with the clock values it sends there, each
// its written value plus the delay added in decimal: the cut goes at the delay as written nearest
// the two, whose single piece answers as the step there does, whichever side of the turn those
// values fall on. From x = 1.269, x * x < 1.69 is cut at 0.031, where x = 1.3 fails it though
// 1.269 + 0.031 is 1.2999999999999998; sqrt(y) <= 1.0 from y = 0.639 at 0.361, where it holds
// though 0.639 + d rounds to 1 a few delays further; sqrt(x) > 1.5 from x = 1 at 1.25, where it
// fails. Far out the steps turn a delay as written or more away from there (the sums in doubles
// are a millionth off past about 2^31, and past 2^33 many delays as written share one clock
// value): the cut moves along the delays as written to the one beside the steps' own turn, so
// that ln(x) <= 22.0 from x = 1102677074.765516 holds at 2482235771.366081, where the client
// sends 3584912846.131597, and fails a millionth later. A turn between two looks that agree is
// looked for where the comparisons the condition decides on moving values come closer to their
// bound at the look between them than at either (DelayLine::closestMargin, noted by the state's
// own guards, invariants and gantt rows): golden sections narrow down to where they come closest,
// so that fabs(x * x - 2.0) > 0.001 is cut where it fails, from 1.413860 to 1.414567, inside two
// looks a hundredth apart. Elsewhere it is not found, unless a cut made elsewhere lands inside its
// window: where the single delay of a cut answers otherwise than the piece beside it, and so does
// the delay as written next to it in the piece, the piece is looked along again from there, so
// that sqrt(x) >= 50000 && sqrt(x) <= 56234 beside x >= 1000000000 and sqrt(x) >= 51815 is cut at
// its own ends, 2.5e9 and 3162262756, though both lie between two looks.
//
//   DelayPieces pieces(line, DelayRange::startingAt(0), readStep);
//   pieces.cut({[&] { return guard->evaluate(view) != 0; }});
//   for (const DelayPiece& piece : pieces.pieces()) { line.moveTo(piece.inside()); ... }

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "server/delay_line.h"

// One single delay (from == to), or the open interval between from and to (to may be +infinity).
struct DelayPiece {
  double from;
  double to;

  bool single() const { return from == to; }
  // The delay at which the piece is looked at: the single delay, or one inside the interval.
  double inside() const;
};

// The delays from `from` to `to` (+infinity for no end), each end included or not. An end found as
// the turn of a constraint stands for the instant its tolerance tells: a turn within the tolerance
// of an end, as two tolerances make one (see DelayPieces::addCut), is that end itself.
struct DelayRange {
  double from;
  bool fromIncluded;
  double to;
  bool toIncluded;
  double toTolerance = 0;
  double fromTolerance = 0;

  // [from, +infinity).
  static DelayRange startingAt(double from);
};

// A window of delays as the wire gives it: its ends and whether each is left out.
struct DelayWindow {
  double lower = 0;
  bool lowerStrict = false;
  double upper = 0;  // +infinity when unbounded
  bool upperStrict = false;
};

class DelayPieces {
 public:
  // Evaluated with the line at the delay to look at: what the condition answers there, 1 (true)
  // or 0 (false) for one that holds or fails, any value for one that tells more. Pieces are cut
  // where the answer changes.
  using Answer = int64_t;
  using Condition = std::function<Answer()>;

  // Neither the line nor anything the conditions use is owned. `readStep` (> 0) is the distance
  // between looks at code that reads a moving clock.
  DelayPieces(DelayLine& line, DelayRange range, double readStep);

  // Cuts until every condition answers alike all over each piece, as far as it can tell.
  void cut(const std::vector<Condition>& conditions);
  // Cuts at the turn; false when it lies outside the range's interior or is a cut already, as the
  // smaller tolerance of the two tells (or the one there is, where a probe found the turn and it
  // has none of its own): turns that stand for one instant make one cut.
  bool addCut(const DelayTurn& turn);
  // The pieces of the range in increasing order; an open interval holding no floating-point
  // delay is left out.
  std::vector<DelayPiece> pieces() const;
  // The tolerance of the cut, or the end of the range, at `delay`; 0 where there is none.
  double toleranceAt(double delay) const;

 private:
  // Looks along one open piece for the turns of a condition that reads a moving clock; true when
  // it cut. `complete` is false when it stopped at a constraint the piece's own delay did not show,
  // where the next round cuts first.
  bool search(const DelayPiece& piece, const Condition& condition, bool& complete);
  // A delay looked at and what the condition answered there.
  struct Look {
    double delay;
    Answer answer;
  };
  // Cuts at the turns between two looks that answer differently, narrowed down one after the
  // other up to a bounded number; true when it cut. `exact` as answerAt's `cut`.
  bool cutBetween(Look from, Look to, const DelayPiece& piece, const Condition& condition,
                  bool& exact);
  // A delay looked at and the least margin of the comparisons the condition decided there on
  // values that move along no line (DelayLine::closestMargin).
  struct Margin {
    double delay;
    double margin;
  };
  // A delay between `before` and `after` at which the condition answers otherwise than
  // `answer`, which it gives at both and at `least`, whose margin is less than theirs: where the
  // comparisons come that close to turning, a window too narrow for the looks (where
  // fabs(x * x - 2.0) > 0.001 fails) may lie between them. None where none is found; `exact` as
  // answerAt's `cut`.
  std::optional<Look> gapNear(Margin before, Margin least, Margin after, Answer answer,
                              const DelayPiece& piece, const Condition& condition, bool& exact);
  // The delays at which a piece is looked at, in increasing order.
  std::vector<double> looks(const DelayPiece& piece) const;
  // Whether the condition k, which answers `answers[p][k]` on the open piece `all[p]` (the pieces
  // of a round and what each condition answered there), holds the answer of a single delay at an
  // end of the piece into it (answerBeside): its answer turns inside the piece, where an earlier
  // search that left the piece whole did not look. `cut` as answerAt.
  bool spills(const std::vector<DelayPiece>& all, const std::vector<std::vector<Answer>>& answers,
              size_t p, size_t k, const Condition& condition, bool& cut);
  // What the condition answers at the delay next to the piece's first end (`atFrom`) or last end,
  // inside it past the instant the end stands for (none where no delay lies there); `cut` as
  // answerAt. A condition whose answer there is that of the single delay at the end, not that of
  // the piece's own delay, holds that answer across the end: the cut there lies inside a window
  // of that answer, whose own end lies further in.
  std::optional<Answer> answerBeside(const DelayPiece& piece, bool atFrom,
                                     const Condition& condition, bool& cut);
  // Evaluates the condition at `delay`, cutting at the exact turns it meets inside the piece;
  // `cut` tells whether it did.
  Answer answerAt(double delay, const DelayPiece& piece, const Condition& condition, bool& cut);
  // Where to cut at a turn a search narrowed down to the neighbouring delays `low` and `high`,
  // where the answer after the turn is `after`; none where the piece needs no cut there.
  std::optional<double> writtenCut(double low, double high, Answer after, const DelayPiece& piece,
                                   const Condition& condition, bool& exact);
  // Of the two neighbouring delays as written inside the piece between which the condition turns
  // to `after` (from any other answer), the one on the side of `near` (a delay as written): `near`
  // where it neighbours the turn, or where the condition met a constraint (`exact`, as answerAt's
  // `cut`) or never answers `after` past it within the piece.
  double writtenTurnNear(double near, Answer after, const DelayPiece& piece,
                         const Condition& condition, bool& exact);

  DelayLine& line;
  DelayRange range;
  double step;
  std::map<double, double> cuts;  // delay -> tolerance
};

// No delay lies between the two pieces.
bool touches(const DelayPiece& earlier, const DelayPiece& later);
// The window from the first piece to the last.
DelayWindow spanning(const DelayPiece& first, const DelayPiece& last);
// The windows of the range in which the condition holds, each as long as it holds without a
// break, in increasing order.
std::vector<DelayWindow> holdingWindows(DelayLine& line, DelayRange range, double readStep,
                                        const DelayPieces::Condition& condition);

// A window of delays and the one answer a condition gives all over it.
struct AnsweredWindow {
  DelayWindow window;
  DelayPieces::Answer answer;
};

// The windows of the range in which the condition answers something other than `none`, each as
// long as it keeps one answer without a break, in increasing order.
std::vector<AnsweredWindow> answeredWindows(DelayLine& line, DelayRange range, double readStep,
                                            const DelayPieces::Condition& condition,
                                            DelayPieces::Answer none);
