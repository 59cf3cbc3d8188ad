#pragma once
// DelayPieces: a range of delays cut into pieces on which given conditions (guards, invariants)
// keep their answers: single delays, where an answer may turn, and the open intervals between
// them. Each condition is evaluated along a DelayLine, which notes the exact turns of the clock
// constraints it meets; cutting at those turns and looking again at every piece (compiled code may
// meet other constraints elsewhere) settles every constraint exactly.
//
// Compiled code that reads a moving clock's value (x >= 1.5 is such a read, compared as a double)
// hides where its answer turns. Within a piece where a condition did, the condition is looked at
// every read step (as a stochastic simulation looks at such code) up to a bounded number of steps,
// then at doubling distances; between two looks that differ, bisection finds two neighbouring
// floating-point delays with different answers, and the cut goes at the one of the two written
// with fewer digits: the bound the code compares with is a number of the model, so x >= 1.5 from
// x = 0.3 is cut at 1.2, closed, and x > 1.5 at 1.2, open. A turn between two looks that agree is
// not found.
//
//   DelayPieces pieces(line, DelayRange::from(0), readStep);
//   pieces.cut({[&] { return guard->evaluate(view) != 0; }});
//   for (const DelayPiece& piece : pieces.pieces()) { line.moveTo(piece.inside()); ... }

#include <functional>
#include <map>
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

// The delays from `from` to `to` (+infinity for no end), each end included or not. A turn within
// `toTolerance` of `to` is `to` itself: an end found as the turn of a constraint is as close as
// its tolerance tells, and code that reaches the same bound by reading clock values turns there.
struct DelayRange {
  double from;
  bool fromIncluded;
  double to;
  bool toIncluded;
  double toTolerance = 0;

  // [from, +infinity).
  static DelayRange startingAt(double from);
};

class DelayPieces {
 public:
  // Evaluated with the line at the delay to look at; true when the condition holds there.
  using Condition = std::function<bool()>;

  // Neither the line nor anything the conditions use is owned. `readStep` (> 0) is the distance
  // between looks at code that reads a moving clock.
  DelayPieces(DelayLine& line, DelayRange range, double readStep);

  // Cuts until every condition answers alike all over each piece, as far as it can tell.
  void cut(const std::vector<Condition>& conditions);
  // Cuts at the turn; false when it lies outside the range's interior or already is a cut, as the
  // larger tolerance of the two tells.
  bool addCut(const DelayTurn& turn);
  // The pieces of the range in increasing order; an open interval holding no floating-point
  // delay is left out.
  std::vector<DelayPiece> pieces() const;
  // How close another turn must be to the cut at `delay` to count as the same; 0 where there is
  // no cut.
  double toleranceAt(double delay) const;

 private:
  // Looks along one open piece for the turns of a condition that reads a moving clock; true when
  // it cut. `complete` is false when it stopped at a constraint the piece's own delay did not show,
  // where the next round cuts first.
  bool search(const DelayPiece& piece, const Condition& condition, bool& complete);
  // The delays at which a piece is looked at, in increasing order.
  std::vector<double> looks(const DelayPiece& piece) const;
  // Evaluates the condition at `delay`, cutting at the exact turns it meets inside the piece;
  // `cut` tells whether it did.
  bool answerAt(double delay, const DelayPiece& piece, const Condition& condition, bool& cut);

  DelayLine& line;
  DelayRange range;
  double step;
  std::map<double, double> cuts;  // delay -> tolerance
};
