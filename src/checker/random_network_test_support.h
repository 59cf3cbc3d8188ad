#pragma once
// Test support for the integer-time oracle: small random networks of timed automata, held in a
// description of their own (`random_network::Network`) and written out as the model document a
// client sends, so that the same network feeds the server and an explorer that shares nothing with
// the server's runtime model.
//
// Invariant: every network `generate` makes is accepted by the type checker and the compiler as it
// stands, never assigns a variable outside its range nor indexes an array outside its bounds, and
// uses closed clock constraints only; constraints whose negation the semantics takes (clock guards
// of broadcast receivers, and of transitions that may outrank others) are left out, so that the
// locations reachable with integer delays are those reachable with real ones. `Features` lifts
// these limits for the checks that do not need them (the simulation commands, the sup and inf
// oracle in half units) and shapes the network for them, each feature drawn after the network
// itself so that a seed gives the same network with and without it.
//
//   const random_network::Network network = random_network::generate(seed);
//   const std::string document = random_network::toXml(network);
//   for (const std::string& query : random_network::locationQueries(network)) ...

#include <cstdint>
#include <string>
#include <vector>

namespace random_network {

// splitmix64: a small generator whose streams are the same on every platform, unlike the
// distributions of the standard library.
class Draw {
 public:
  explicit Draw(uint64_t seed) : state(seed) {}
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  uint64_t state;
};

// An integer expression. Every value it can take is non-negative: variables range from 0 up,
// constants, literals, the parameter and the select variable are never negative.
struct IntExpr {
  enum class Kind { kLiteral, kConstant, kParameter, kSelect, kVariable, kSum, kModulo };
  Kind kind = Kind::kLiteral;
  int value = 0;  // literal value, constant or variable index, or the modulus
  std::vector<IntExpr>
      operands;  // kVariable: the element index of an array; kSum: two; kModulo: one
};

enum class Comparison { kLess, kLessEqual, kEqual, kNotEqual, kGreaterEqual, kGreater };

struct IntAtom {
  IntExpr left;
  Comparison op = Comparison::kEqual;
  IntExpr right;
};

// clock op bound, or clock - other op bound; op is <=, == or >= (<, > with strict bounds). The
// bound is written as the named constant when `constant` is not -1 (its value is `bound` all the
// same); with double bounds, as the double variable `real` when it is not -1, else as bound +
// fraction when the fraction is not 0.
struct ClockAtom {
  int clock = 0;
  int other = -1;
  Comparison op = Comparison::kLessEqual;
  int bound = 0;
  int constant = -1;
  double fraction = 0;
  int real = -1;
};

struct Assignment {
  // kDoubleStep: the stepped double variable grows by a half; kFromDouble: an integer variable
  // becomes 1 when the stepped double is above 1, else 0 (double updates only).
  enum class Kind { kInteger, kClockReset, kClockCopy, kDoubleStep, kFromDouble };
  Kind kind = Kind::kInteger;
  IntExpr target;  // kInteger, kFromDouble: a kVariable expression
  IntExpr value;   // kInteger: stays within the target's range
  int clock = 0;   // the clock reset, or the clock copied into
  int from = 0;    // kClockCopy: the clock copied
};

struct Sync {
  int channel = -1;  // none
  IntExpr index;     // the element of an array channel
  bool send = true;
};

struct Edge {
  int source = 0;
  int target = 0;
  int selectUpper = -1;  // "i : int[0,selectUpper]", or none
  std::vector<IntAtom> intGuard;
  std::vector<ClockAtom> clockGuard;
  // Written in place of the clock guard's atoms when not empty: the same constraint in another
  // form.
  std::string clockGuardText;
  Sync sync;
  std::vector<Assignment> updates;
};

enum class LocationKind { kNormal, kUrgent, kCommitted };

struct Location {
  std::string name;
  LocationKind kind = LocationKind::kNormal;
  std::vector<ClockAtom> invariant;  // upper bounds of single clocks only
  // Written in place of the invariant's atoms when not empty: the same invariant in another form.
  std::string invariantText;
  // The exit rate of a stochastic run, written when positive; `generate` leaves it 0.
  int exitRate = 0;
};

// The first location is the initial one. A template with a parameter declares "const int[0,1] id".
struct Template {
  std::string name;
  bool hasParameter = false;
  std::vector<Location> locations;
  std::vector<Edge> edges;
};

struct Constant {
  std::string name;
  int value = 0;
};

// int[0,upper], a scalar when size is 0, else an array of `size` elements.
struct IntVariable {
  std::string name;
  int upper = 1;
  int size = 0;
  std::vector<int> initial;  // one value per element (one for a scalar)
};

struct Channel {
  std::string name;
  bool broadcast = false;
  bool urgent = false;
  int size = 0;  // a scalar when 0, else an array of `size` channels
};

struct Process {
  std::string name;
  int templateIndex = 0;
  int argument = 0;  // the value of "id" when the template has the parameter
  int level = 0;     // process priority: a larger level is a higher priority
};

// One element of the channel priority declaration: a scalar channel, or the default level.
struct PriorityElement {
  int channel = -1;  // -1 stands for "default"
};

// "double name = initial;", never assigned when it bounds clocks.
struct DoubleVariable {
  std::string name;
  double initial = 0;
};

// What a network may hold beyond what the integer-time oracle judges.
struct Features {
  // Broadcast receivers and transitions that may outrank others keep their clock guards.
  bool negatedGuards = false;
  // Broadcast receivers keep their clock guards (urgent edges and priorities as without).
  bool receiverGuards = false;
  // Some clock constraints are strict.
  bool strictBounds = false;
  // Some bounds of single clocks are doubles: constants with a fraction, or double variables.
  bool doubleBounds = false;
  // A double variable that updates step and that other updates read into integers.
  bool doubleUpdates = false;
  // Every clock is x: the network's clocks merged into one, its difference constraints and copies
  // of clocks, which then say nothing, left out; drawn before the other features.
  bool oneClock = false;
  // Some edges with a clock guard come twice, the bounds of the copy's guard strict where the
  // edge's are weak and weak where they are strict, so that a location is reached with a clock
  // bounded at one value both ways.
  bool twinEdges = false;
  // Some edges count an integer up to the end of its range: taken only while it is below its
  // upper bound, they first add 1 to it, so that a step may end where running its update once
  // more would leave the range.
  bool counters = false;
  // Templates of a network without priorities hold hull traps: a location "hN" entered from an
  // earlier one at two values of a clock, a and a + 2k, and left for a location "tN" at a + k,
  // which no run reaches unless another process resets the clock meanwhile, yet the convex hull of
  // the two zones holds. With a second clock, which both entries reset, "hN" lets time pass up to
  // 1 on it and the trap needs it at 0; with one clock, "hN" is urgent. "hN" also leads back to the
  // earlier location.
  bool hullTraps = false;
};

struct Network {
  int clocks = 1;  // named x, y, z
  std::vector<Constant> constants;
  std::vector<IntVariable> variables;
  // The double variables of double bounds, then the stepped one ("w") with double updates.
  std::vector<DoubleVariable> doubles;
  std::vector<Channel> channels;
  // "chan priority g1 < g2 < ...": the groups from the lowest to the highest; empty for none.
  std::vector<std::vector<PriorityElement>> channelPriority;
  bool processPriorities = false;  // the system line orders the processes by their levels
  std::vector<Template> templates;
  std::vector<Process> processes;

  bool hasPriorities() const { return !channelPriority.empty() || processPriorities; }
  bool hasDiagonals() const;
  // Some clock atom has a double bound, or some update touches a double.
  bool hasDoubles() const;
  bool hasClockCopies() const;
  // Some edge receiving on a broadcast channel has a clock guard.
  bool hasGuardedReceivers() const;
  // The number of single channels: the scalar channels and the elements of the arrays.
  int channelElements() const;
  // The single channel of element `element` of channel `channel` (0 for a scalar), numbered from 0
  // in declaration order.
  int channelElement(int channel, int element) const;
};

// Which channel outranks which, as the priority declaration orders them. Index 0 stands for the
// default level, which transitions without a channel take; index e + 1 for single channel e.
class PriorityOrder {
 public:
  explicit PriorityOrder(const Network& network);
  bool above(int higher, int lower) const { return bits[higher * size + lower]; }
  int count() const { return size; }

 private:
  int size;
  std::vector<bool> bits;
};

std::string clockName(int clock);
std::string toText(const Network& network, const IntExpr& expr);
std::string toText(const Network& network, const ClockAtom& atom);

// The network drawn from `seed`; the same seed always gives the same network.
Network generate(uint64_t seed);
// The same network with the features drawn over it.
Network generate(uint64_t seed, const Features& features);

// The model document of the network.
std::string toXml(const Network& network);

// "E<> P.l" for every location of every process, processes and locations in order.
std::vector<std::string> locationQueries(const Network& network);

// "E<> P.l && x != y + 2": some reachable state at a location (at any, when `location` is -1)
// compares two clock terms. `atom` reads the comparison as a difference, clock - other == or !=
// bound; `text` writes it as two clock terms, in one of the forms the language has for them
// (either clock first, the integer added, subtracted or left out, an inequality written as a
// negated equality and the other way round), and `differenceText` writes the same query with the
// difference ("E<> P.l && x - y != 2").
struct ClockQuery {
  int process = 0;
  int location = -1;
  ClockAtom atom;
  std::string text;
  std::string differenceText;
};

// Comparisons of two clocks of the network drawn from `seed`; none when it has a single clock.
std::vector<ClockQuery> clockQueries(const Network& network, uint64_t seed);

}  // namespace random_network
