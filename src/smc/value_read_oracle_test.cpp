// Forms that read a clock's value against the constraint forms they stand for, on random networks:
// a small random network of the integer-time oracle's generator, made stochastic (exit rates,
// guards at the invariants' bounds that leave for a dead end, sometimes a bound far ahead), or a
// race of two or three processes that leave at exit rates, uniform or fixed delays, is asked the
// same queries as a copy in which every invariant, clock guard, query atom and stop condition is
// written at random in a form that reads the clock's value (x <= 3 as 3.0 >= x, x * 1.0 <= 3,
// !(x * 1.0 > 3) or x <= 3.0), under one of several time steps, some of which divide no bound.
// Atoms may hold in narrow windows (x >= 3 && x <= 3.01) or at single instants (x == 3), and the
// copy may hold a process that makes its runs go in steps and changes nothing else. The copy must
// answer as the original within the statistics: the times at which runs first satisfy a
// predicate, bounded in time, by a two-sample Kolmogorov-Smirnov test, and the probabilities of
// queries bounded in steps, with a stop condition or of MITL formulas by a two-sample test of
// proportions, each failing by chance with a probability below 1e-5; a report or an error must be
// the same on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker/random_network_test_support.h"
#include "smc/statistical_test_support.h"

namespace {

using random_network::ClockAtom;
using random_network::Comparison;
using random_network::Network;
using smc_test::ksDistance;
using smc_test::ksThreshold;
using smc_test::QueryJob;
using smc_test::StatisticalSession;

constexpr double kNever = std::numeric_limits<double>::infinity();
// The resolution at which the times runs satisfy a predicate are compared.
constexpr double kResolution = 1e-6;

// How an experiment is drawn and how much it runs.
struct Scale {
  std::vector<double> steps;  // the time steps drawn from
  int farSteps;               // a bound far ahead lies up to this many steps away
  int runs;                   // runs of each simulation
  double epsilon;             // of each estimate
};

// Steps of 0.3, 0.7 and 0.13 divide no bound: a turn between two steps must be found all the same.
const Scale kDefault = {{1, 0.5, 0.1, 0.01, 0.3, 0.7, 0.13}, 2000, 300, 0.05};
const Scale kSweep = {{1, 0.5, 0.1, 0.01, 0.002, 0.3, 0.7, 0.13}, 200000, 1000, 0.03};

class Draw {
 public:
  explicit Draw(uint64_t seed) : engine(seed) {}
  int below(int n) { return static_cast<int>(engine() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::mt19937_64 engine;
};

std::string number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// --- Making a random network stochastic ----------------------------------------------------------

// Stochastic runs report what symbolic exploration passes over: a location that must be left but
// cannot be, an edge into a violated invariant, a process that could receive along two edges, and
// runs that take zero time for ever. The network is changed so that none of these can happen.

// Channels become broadcast (statistical runs take no other) and not urgent, clock copies go (only
// resets, which lower clocks, remain), a location keeps at most one edge receiving on a channel
// (none with a select), and every edge resets the clocks its target's invariant bounds.
void keepRunsSane(Network& network, random_network::Template& each) {
  for (random_network::Channel& channel : network.channels) {
    channel.broadcast = true;
    channel.urgent = false;
  }
  std::vector<std::vector<char>> receives(each.locations.size(),
                                          std::vector<char>(network.channels.size(), 0));
  for (random_network::Edge& edge : each.edges) {
    std::erase_if(edge.updates, [](const random_network::Assignment& a) {
      return a.kind == random_network::Assignment::Kind::kClockCopy;
    });
    if (edge.sync.channel >= 0 && !edge.sync.send) {
      char& seen =
          receives[static_cast<size_t>(edge.source)][static_cast<size_t>(edge.sync.channel)];
      if (seen || edge.selectUpper >= 0) edge.sync.channel = -1;
      seen = 1;
    }
    for (const ClockAtom& bound : each.locations[static_cast<size_t>(edge.target)].invariant) {
      random_network::Assignment reset;
      reset.kind = random_network::Assignment::Kind::kClockReset;
      reset.clock = bound.clock;
      edge.updates.push_back(reset);
    }
  }
}

// Now and then an invariant's bound lies far ahead: a thousand steps of the run and more.
void pushBoundsFar(random_network::Template& each, Draw& draw, double step, int farSteps) {
  for (random_network::Location& location : each.locations) {
    for (ClockAtom& bound : location.invariant) {
      if (!draw.chance(15)) continue;
      bound.bound = static_cast<int>(std::ceil(step * (1000 + draw.below(farSteps))));
      bound.constant = -1;
    }
  }
}

// Every location that must be left can leave for a dead end: at its invariant's bound, by a
// guard x >= c or x == c, or at once when urgent or committed. Locations without an invariant leave
// at exit rates.
void addWaysOut(random_network::Template& each, Draw& draw) {
  const int sink = static_cast<int>(each.locations.size());
  for (int l = 0; l < sink; ++l) {
    random_network::Location& location = each.locations[static_cast<size_t>(l)];
    if (location.invariant.empty()) location.exitRate = 1 + draw.below(3);
    for (const ClockAtom& bound : location.invariant) {
      random_network::Edge escape;
      escape.source = l;
      escape.target = sink;
      ClockAtom at = bound;
      at.op = draw.chance(50) ? Comparison::kGreaterEqual : Comparison::kEqual;
      escape.clockGuard.push_back(at);
      each.edges.push_back(escape);
    }
    if (location.kind != random_network::LocationKind::kNormal) {
      random_network::Edge escape;
      escape.source = l;
      escape.target = sink;
      each.edges.push_back(escape);
    }
  }
  random_network::Location end;
  end.name = "sink";
  each.locations.push_back(end);
}

void makeStochastic(Network& network, Draw& draw, double step, int farSteps) {
  // Statistical queries take no priorities.
  network.channelPriority.clear();
  network.processPriorities = false;
  for (random_network::Template& each : network.templates) {
    pushBoundsFar(each, draw, step, farSteps);
    keepRunsSane(network, each);
    addWaysOut(each, draw);
  }
}

// --- Races ---------------------------------------------------------------------------------------

random_network::Edge edgeBetween(int source, int target) {
  random_network::Edge edge;
  edge.source = source;
  edge.target = target;
  return edge;
}

ClockAtom clockAtom(int clock, Comparison op, int bound) {
  ClockAtom atom;
  atom.clock = clock;
  atom.op = op;
  atom.bound = bound;
  return atom;
}

// How a racer leaves a stage on its own clock: at an exit rate, at a time uniform between a
// guard's bound and its invariant's (strict or not), or at the invariant's bound.
void drawStage(random_network::Location& stage, random_network::Edge& leave, int clock,
               Draw& draw) {
  const int kind = draw.below(3);
  if (kind == 0) {
    stage.exitRate = 1 + draw.below(3);
    return;
  }
  const int upper = 1 + draw.below(6);
  // Left between a guard and the invariant's bound, the bound may be strict: the race then draws
  // up to 1e-9 short of it.
  const bool strict = kind == 1 && draw.chance(50);
  stage.invariant.push_back(
      clockAtom(clock, strict ? Comparison::kLess : Comparison::kLessEqual, upper));
  if (kind == 1) {
    leave.clockGuard.push_back(clockAtom(clock, Comparison::kGreaterEqual, draw.below(upper)));
  } else {
    const Comparison op = draw.chance(50) ? Comparison::kEqual : Comparison::kGreaterEqual;
    leave.clockGuard.push_back(clockAtom(clock, op, upper));
  }
}

// Racer `index` goes through one or two stages to "done", resetting its clock on each edge, and
// notes itself in `last` as it finishes. With `hurry`, it tells the others by a broadcast as it
// finishes, and a racer still in its first stage goes on to "done" when told, at once or once its
// clock has passed a bound.
random_network::Template racer(int index, bool hurry, Draw& draw) {
  random_network::Template each;
  each.name = "R" + std::to_string(index);
  const int stages = 1 + draw.below(2);
  for (int k = 0; k <= stages; ++k) {
    random_network::Location location;
    location.name = k == stages ? "done" : "l" + std::to_string(k);
    each.locations.push_back(location);
  }
  for (int k = 0; k < stages; ++k) {
    random_network::Edge leave = edgeBetween(k, k + 1);
    drawStage(each.locations[static_cast<size_t>(k)], leave, index, draw);
    random_network::Assignment reset;
    reset.kind = random_network::Assignment::Kind::kClockReset;
    reset.clock = index;
    leave.updates.push_back(reset);
    each.edges.push_back(leave);
  }
  random_network::Edge& finish = each.edges.back();
  random_network::Assignment note;
  note.target.kind = random_network::IntExpr::Kind::kVariable;
  note.value.value = index + 1;
  finish.updates.push_back(note);
  if (hurry) {
    finish.sync.channel = 0;
    random_network::Edge told = edgeBetween(0, stages);
    told.sync.channel = 0;
    told.sync.send = false;
    if (draw.chance(50)) told.clockGuard.push_back(clockAtom(index, Comparison::kGreaterEqual, 1));
    each.edges.push_back(told);
  }
  return each;
}

// Two or three racers, each on a clock of its own; `last` names the last to finish.
Network race(Draw& draw) {
  Network network;
  network.clocks = 2 + draw.below(2);
  random_network::IntVariable last;
  last.name = "last";
  last.upper = network.clocks;
  last.initial = {0};
  network.variables.push_back(last);
  const bool hurry = draw.chance(50);
  if (hurry) network.channels.push_back({"hurry", true, false, 0});
  for (int k = 0; k < network.clocks; ++k) {
    network.templates.push_back(racer(k, hurry, draw));
    random_network::Process process;
    process.name = "P" + std::to_string(k);
    process.templateIndex = k;
    network.processes.push_back(process);
  }
  return network;
}

// --- Forms that read a clock's value -------------------------------------------------------------

const char* opText(Comparison op) {
  switch (op) {
    case Comparison::kLess: return "<";
    case Comparison::kLessEqual: return "<=";
    case Comparison::kGreaterEqual: return ">=";
    case Comparison::kGreater: return ">";
    case Comparison::kNotEqual: return "!=";
    default: return "==";
  }
}

// The comparison the other way round (c op' x for x op c) and its negation.
Comparison mirrored(Comparison op) {
  switch (op) {
    case Comparison::kLess: return Comparison::kGreater;
    case Comparison::kLessEqual: return Comparison::kGreaterEqual;
    case Comparison::kGreaterEqual: return Comparison::kLessEqual;
    case Comparison::kGreater: return Comparison::kLess;
    default: return op;
  }
}
Comparison negated(Comparison op) {
  switch (op) {
    case Comparison::kLess: return Comparison::kGreaterEqual;
    case Comparison::kLessEqual: return Comparison::kGreater;
    case Comparison::kGreaterEqual: return Comparison::kLess;
    case Comparison::kGreater: return Comparison::kLessEqual;
    case Comparison::kEqual: return Comparison::kNotEqual;
    default: return Comparison::kEqual;
  }
}

// The bound of an atom: an integer, or the double `bound` + `fraction` (a narrow window's end).
std::string boundText(const ClockAtom& atom) {
  return atom.fraction == 0 ? std::to_string(atom.bound) : number(atom.bound + atom.fraction);
}

// x op c, or x - y op c, as a constraint.
std::string constraintText(const ClockAtom& atom) {
  std::string term = random_network::clockName(atom.clock);
  if (atom.other >= 0) term += " - " + random_network::clockName(atom.other);
  return term + " " + opText(atom.op) + " " + boundText(atom);
}

// The same comparison in a form drawn at random, each reading the clock's value but the last,
// which compares with a double bound.
std::string valueReadText(const ClockAtom& atom, Draw& draw) {
  std::string value = random_network::clockName(atom.clock) + " * 1.0";
  if (atom.other >= 0) value += " - " + random_network::clockName(atom.other);
  const std::string c = boundText(atom);
  const std::string real = atom.fraction == 0 ? c + ".0" : c;
  switch (draw.below(atom.other >= 0 ? 3 : 4)) {
    case 0: return value + " " + opText(atom.op) + " " + c;
    case 1: return real + " " + opText(mirrored(atom.op)) + " " + value;
    case 2: return "!(" + value + " " + opText(negated(atom.op)) + " " + c + ")";
    default: return random_network::clockName(atom.clock) + " " + opText(atom.op) + " " + real;
  }
}

std::string valueReadConjunction(const std::vector<ClockAtom>& atoms, Draw& draw) {
  std::string text;
  for (const ClockAtom& atom : atoms) {
    if (!text.empty()) text += " && ";
    text += valueReadText(atom, draw);
  }
  return text;
}

// Whether an edge synchronises on an urgent channel.
bool onUrgentChannel(const Network& network, const random_network::Edge& edge) {
  return edge.sync.channel >= 0 && network.channels[static_cast<size_t>(edge.sync.channel)].urgent;
}

// The network with every invariant written in a form drawn at random, and every clock guard of an
// edge on an urgent channel: a guard that uses floating point is a hybrid guard, which a run takes
// as soon as it holds, and which only an urgent channel may carry, as a constraint guard there is
// taken as soon as it holds too.
Network rewritten(Network network, Draw& draw) {
  for (random_network::Template& each : network.templates) {
    for (random_network::Location& location : each.locations) {
      location.invariantText = valueReadConjunction(location.invariant, draw);
    }
    for (random_network::Edge& edge : each.edges) {
      if (onUrgentChannel(network, edge)) {
        edge.clockGuardText = valueReadConjunction(edge.clockGuard, draw);
      }
    }
  }
  return network;
}

// A process that makes runs go in steps and changes nothing else: its one location has an
// invariant that holds for ever but reads a clock's value times 0, or gives a clock that nothing
// reads a rate held in a double variable. (An invariant sz <= dz, however far dz lies, is no such
// process: a run that nothing else can move on is time-locked at its bound.)
std::string withStepper(std::string document, Draw& draw) {
  const char* const invariants[] = {"sz * 0.0 &lt;= 1.0", "sz' == dr"};
  const std::string declarations = "clock sz;\ndouble dr = 2.0;\n";
  const std::string stepper =
      "  <template>\n    <name>Stepper</name>\n    <location id=\"Stepper_0\"><name>s</name>"
      "<label kind=\"invariant\">" +
      std::string(invariants[draw.below(2)]) +
      "</label></location>\n    <init ref=\"Stepper_0\"/>\n  </template>\n";
  document.insert(document.find("<declaration>") + std::string("<declaration>").size(),
                  declarations);
  document.insert(document.find("  <system>"), stepper);
  document.insert(document.rfind(";</system>"), ", Stepper");
  return document;
}

// --- Queries -------------------------------------------------------------------------------------

// One query in its two forms.
struct Query {
  std::string original;
  std::string rewritten;
  bool simulation;  // a simulation with a predicate, bounded in time: compare the first times
};

ClockAtom drawAtom(const Network& network, Draw& draw, int largest) {
  ClockAtom atom;
  atom.clock = draw.below(network.clocks);
  if (network.clocks >= 2 && draw.chance(20)) {
    atom.other = (atom.clock + 1 + draw.below(network.clocks - 1)) % network.clocks;
  }
  const Comparison ops[] = {Comparison::kLess, Comparison::kLessEqual, Comparison::kGreaterEqual,
                            Comparison::kGreater};
  atom.op = ops[draw.below(4)];
  atom.bound = draw.below(largest + 1);
  return atom;
}

// A clock atom in both its forms: a bound, a narrow window (x >= c && x <= c + 0.01) or a single
// instant (x == c). `lateOnly`: one that does not hold while the clocks are 0.
std::pair<std::string, std::string> drawClockAtom(const Network& network, Draw& draw, int largest,
                                                  bool lateOnly) {
  ClockAtom atom = drawAtom(network, draw, largest);
  const int kind = draw.below(4);
  if (kind >= 2) {
    if (lateOnly) {
      atom.op = draw.chance(50) ? Comparison::kGreater : Comparison::kGreaterEqual;
      atom.bound = std::max(atom.bound, 1);
    }
    return {constraintText(atom), valueReadText(atom, draw)};
  }
  atom.bound = std::max(atom.bound, 1);
  if (kind == 0) {
    atom.op = Comparison::kEqual;
    return {constraintText(atom), valueReadText(atom, draw)};
  }
  atom.op = Comparison::kGreaterEqual;
  ClockAtom end = atom;
  end.op = Comparison::kLessEqual;
  end.fraction = 0.01;
  return {constraintText(atom) + " && " + constraintText(end),
          valueReadText(atom, draw) + " && " + valueReadText(end, draw)};
}

// A predicate over one process in both its forms: that it has left its initial location, that it
// is still there when a clock atom holds, or that it is at a location drawn at random, alone or
// with an atom. `lateOnly`: one that does not hold initially (a simulation does not look at the
// initial state, so the first time it would see such a predicate is the first state it looks at).
std::pair<std::string, std::string> drawPredicate(const Network& network, Draw& draw, int largest,
                                                  bool lateOnly) {
  const random_network::Process& process =
      network
          .processes[static_cast<size_t>(draw.below(static_cast<int>(network.processes.size())))];
  const random_network::Template& each = network.templates[process.templateIndex];
  const std::string initial = process.name + "." + each.locations.front().name;
  const int kind = draw.below(4);
  if (kind == 0) return {"!" + initial, "!" + initial};
  if (kind == 1) {
    const auto [original, rewritten] = drawClockAtom(network, draw, largest, lateOnly);
    return {initial + " && " + original, initial + " && " + rewritten};
  }
  const int from = lateOnly ? 1 : 0;
  const int location = from + draw.below(static_cast<int>(each.locations.size()) - from);
  const std::string at = process.name + "." + each.locations[static_cast<size_t>(location)].name;
  if (kind == 2) return {at, at};
  const auto [original, rewritten] = drawClockAtom(network, draw, largest, false);
  return {at + " && " + original, at + " && " + rewritten};
}

// An MITL formula over predicates in both forms: eventually, always or until, in a window that is
// open from the start or opens later.
Query drawMitlQuery(const Network& network, Draw& draw, int horizon) {
  const int from = draw.chance(50) ? 0 : 1 + draw.below(horizon);
  const std::string window =
      "[" + std::to_string(from) + ";" + std::to_string(from + 1 + draw.below(horizon)) + "]";
  const auto [original, rewritten] = drawPredicate(network, draw, horizon, false);
  const int kind = draw.below(3);
  if (kind < 2) {
    const std::string op = (kind == 0 ? "<>" : "[]") + window;
    return {"Pr (" + op + " (" + original + "))", "Pr (" + op + " (" + rewritten + "))", false};
  }
  const auto [goal, rewrittenGoal] = drawPredicate(network, draw, horizon, false);
  return {"Pr ((" + original + ") U" + window + " (" + goal + "))",
          "Pr ((" + rewritten + ") U" + window + " (" + rewrittenGoal + "))", false};
}

std::vector<Query> drawQueries(const Network& network, Draw& draw, int runs) {
  std::vector<Query> queries;
  const int horizon = 2 + draw.below(7);
  const std::string inTime = "[<=" + std::to_string(horizon) + "]";
  for (int k = 0; k < 2; ++k) {
    const auto [original, rewritten] = drawPredicate(network, draw, horizon, true);
    const std::string simulate = "simulate " + std::to_string(runs) + " " + inTime + " {x} : ";
    queries.push_back({simulate + original, simulate + rewritten, true});
  }
  const std::string inSteps = "[#<=" + std::to_string(1 + draw.below(4)) + "]";
  for (int k = 0; k < 2; ++k) {
    const auto [original, rewritten] = drawPredicate(network, draw, horizon, false);
    queries.push_back({"Pr" + inSteps + "(<> " + original + ")",
                       "Pr" + inSteps + "(<> " + rewritten + ")", false});
  }
  // A stop condition: the left side of an until.
  const auto [original, rewritten] = drawPredicate(network, draw, horizon, false);
  const ClockAtom stay = drawAtom(network, draw, horizon);
  queries.push_back({"Pr" + inTime + "(" + constraintText(stay) + " U " + original + ")",
                     "Pr" + inTime + "(" + valueReadText(stay, draw) + " U " + rewritten + ")",
                     false});
  for (int k = 0; k < 2; ++k) queries.push_back(drawMitlQuery(network, draw, horizon));
  return queries;
}

// --- Answers -------------------------------------------------------------------------------------

// What a query answered: an error or a report (its kind), or a sample to compare.
struct Answer {
  std::string failure;         // empty when the query was answered
  std::vector<double> firsts;  // a simulation: the first time each run satisfied it, or kNever
  int64_t successes = 0;       // an estimate: runs that satisfied it, of `runs`
  int64_t runs = 0;
};

std::string failureKind(const std::string& message) {
  for (const char* kind : {"time-locked", "Zeno", "violates", "no positive rate"}) {
    if (message.find(kind) != std::string::npos) return kind;
  }
  return message;
}

Answer answer(StatisticalSession& session, const Query& query, const std::string& text) {
  Answer result;
  try {
    ObjectRef<QueryJob> job = session.run(text);
    if (job->status != JobStatus::kSatisfied && job->status != JobStatus::kNotSatisfied) {
      result.failure = failureKind(session.checker->getMessage());
      return result;
    }
    if (query.simulation) {
      const SimulationTrajectories& runs = job->trajectories;
      for (int64_t run = 0; run < runs.keptRuns; ++run) {
        const double first = runs.series.at(0).trajectoryAt(run).points.back().first;
        // A form decides a bound as the constraint does to within 1e-9 (a strict bound is met
        // that far past it), which the comparison must not tell apart.
        result.firsts.push_back(std::round(first / kResolution) * kResolution);
      }
      result.firsts.resize(static_cast<size_t>(runs.totalRuns), kNever);
      return result;
    }
    result.runs = session.runs();
    result.successes = std::llround(job->probability * static_cast<double>(result.runs));
  } catch (const std::exception& e) {
    result.failure = failureKind(e.what());
  }
  return result;
}

// Whether k1 of n1 and k2 of n2 may come from one proportion: a two-sample z-test whose two-sided
// false-failure probability is below 1e-5.
bool sameProportion(int64_t k1, int64_t n1, int64_t k2, int64_t n2) {
  const double pooled = static_cast<double>(k1 + k2) / static_cast<double>(n1 + n2);
  const double spread = std::sqrt(pooled * (1 - pooled) *
                                  (1 / static_cast<double>(n1) + 1 / static_cast<double>(n2)));
  const double difference = static_cast<double>(k1) / static_cast<double>(n1) -
                            static_cast<double>(k2) / static_cast<double>(n2);
  if (spread == 0) return difference == 0;
  return std::abs(difference) / spread < 4.42;
}

// Whether the original answer can tell forms apart: a sample of more than one value, a proportion
// strictly between 0 and 1.
bool informative(const Query& query, const Answer& original) {
  if (!original.failure.empty()) return false;
  if (query.simulation) {
    return std::any_of(original.firsts.begin(), original.firsts.end(),
                       [&](double first) { return first != original.firsts.front(); });
  }
  return original.successes > 0 && original.successes < original.runs;
}

void compare(const Query& query, const Answer& original, const Answer& rewritten) {
  SCOPED_TRACE(query.original + "\n  as " + query.rewritten);
  ASSERT_EQ(original.failure, rewritten.failure);
  if (!original.failure.empty()) return;
  if (query.simulation) {
    EXPECT_LE(ksDistance(original.firsts, rewritten.firsts),
              ksThreshold(static_cast<int>(original.firsts.size())));
  } else {
    EXPECT_TRUE(
        sameProportion(original.successes, original.runs, rewritten.successes, rewritten.runs))
        << original.successes << " of " << original.runs << " against " << rewritten.successes
        << " of " << rewritten.runs;
  }
}

// Where the networks come from: the integer-time oracle's generator, made stochastic, or races.
enum class Source { kGenerated, kRace };

Network drawNetwork(Source source, uint64_t seed, Draw& draw, double step, const Scale& scale) {
  if (source == Source::kRace) return race(draw);
  Network network = random_network::generate(seed);
  makeStochastic(network, draw, step, scale.farSteps);
  return network;
}

// One random network, its queries in both forms, each form in a session of its own; the number of
// informative comparisons.
int checkNetwork(Source source, uint64_t seed, const Scale& scale) {
  Draw draw(seed);
  const double step =
      scale.steps[static_cast<size_t>(draw.below(static_cast<int>(scale.steps.size())))];
  const Network network = drawNetwork(source, seed, draw, step, scale);
  const std::string copy = random_network::toXml(rewritten(network, draw));
  const std::string changedCopy = draw.chance(50) ? withStepper(copy, draw) : copy;
  const std::vector<Query> queries = drawQueries(network, draw, scale.runs);
  VerifierOptions options;
  options.epsilon = scale.epsilon;
  options.timeStep = step;
  SCOPED_TRACE("network " + std::to_string(seed) + " at step " + number(step) + "\n" + changedCopy);
  StatisticalSession original(random_network::toXml(network).c_str(), options,
                              static_cast<uint32_t>(seed), smc_test::ModelSyntax::kXml);
  StatisticalSession changed(changedCopy.c_str(), options, static_cast<uint32_t>(seed) + 1,
                             smc_test::ModelSyntax::kXml);
  int telling = 0;
  for (const Query& query : queries) {
    const Answer first = answer(original, query, query.original);
    compare(query, first, answer(changed, query, query.rewritten));
    telling += informative(query, first) ? 1 : 0;
  }
  return telling;
}

// About one comparison in three can tell forms apart; the oracle must not pass for want of them.
void checkNetworks(Source source, uint64_t first, uint64_t count, const Scale& scale) {
  int telling = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    telling += checkNetwork(source, seed, scale);
  }
  EXPECT_GE(telling, static_cast<int>(count));
}

TEST(ValueReadOracle, RandomNetworksAnswerAsTheirConstraintForms) {
  checkNetworks(Source::kGenerated, 1, 24, kDefault);
}

TEST(ValueReadOracle, RacesAnswerAsTheirConstraintForms) {
  checkNetworks(Source::kRace, 1, 12, kDefault);
}

// Many more networks and races, finer steps, bounds farther ahead and more runs: labelled slow in
// the CTest registry.
TEST(ValueReadOracle, DISABLED_Sweep) {
  checkNetworks(Source::kGenerated, 1000, 300, kSweep);
  checkNetworks(Source::kRace, 1000, 150, kSweep);
}

}  // namespace
