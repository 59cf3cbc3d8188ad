// Forms that read a clock's value against the constraint forms they stand for, on random networks:
// a small random network of the integer-time oracle's generator, made stochastic (exit rates,
// guards at the invariants' bounds that leave for a dead end, sometimes a bound far ahead), is
// asked the same queries as a copy in which every invariant, query atom and stop condition is
// written at random in a form that reads the clock's value (x <= 3 as 3.0 >= x, x * 1.0 <= 3,
// !(x * 1.0 > 3) or x <= 3.0), under one of several time steps. The copy must answer as the
// original within the statistics: the times at which runs first satisfy a predicate, bounded in
// time, by a two-sample Kolmogorov-Smirnov test, and the probabilities of queries bounded in steps
// or with a stop condition by a two-sample test of proportions, each failing by chance with a
// probability below 1e-5; a report or an error must be the same on both.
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

const Scale kDefault = {{1, 0.5, 0.1, 0.01}, 2000, 300, 0.05};
const Scale kSweep = {{1, 0.5, 0.1, 0.01, 0.002}, 200000, 1000, 0.03};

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

// --- Forms that read a clock's value -------------------------------------------------------------

const char* opText(Comparison op) {
  switch (op) {
    case Comparison::kLess: return "<";
    case Comparison::kLessEqual: return "<=";
    case Comparison::kGreaterEqual: return ">=";
    case Comparison::kGreater: return ">";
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
    default: return op;
  }
}

// x op c, or x - y op c, as a constraint.
std::string constraintText(const ClockAtom& atom) {
  std::string term = random_network::clockName(atom.clock);
  if (atom.other >= 0) term += " - " + random_network::clockName(atom.other);
  return term + " " + opText(atom.op) + " " + std::to_string(atom.bound);
}

// The same comparison in a form drawn at random, each reading the clock's value but the last,
// which compares with a double bound.
std::string valueReadText(const ClockAtom& atom, Draw& draw) {
  std::string value = random_network::clockName(atom.clock) + " * 1.0";
  if (atom.other >= 0) value += " - " + random_network::clockName(atom.other);
  const std::string c = std::to_string(atom.bound);
  switch (draw.below(atom.other >= 0 ? 3 : 4)) {
    case 0: return value + " " + opText(atom.op) + " " + c;
    case 1: return c + ".0 " + opText(mirrored(atom.op)) + " " + value;
    case 2: return "!(" + value + " " + opText(negated(atom.op)) + " " + c + ")";
    default: return random_network::clockName(atom.clock) + " " + opText(atom.op) + " " + c + ".0";
  }
}

// The network with every invariant written in a form drawn at random.
Network rewritten(Network network, Draw& draw) {
  for (random_network::Template& each : network.templates) {
    for (random_network::Location& location : each.locations) {
      std::string text;
      for (ClockAtom bound : location.invariant) {
        if (!text.empty()) text += " && ";
        text += valueReadText(bound, draw);
      }
      location.invariantText = text;
    }
  }
  return network;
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
  ClockAtom atom = drawAtom(network, draw, largest);
  if (kind == 1) {
    if (lateOnly) {
      atom.op = draw.chance(50) ? Comparison::kGreater : Comparison::kGreaterEqual;
      atom.bound = std::max(atom.bound, 1);
    }
    return {initial + " && " + constraintText(atom), initial + " && " + valueReadText(atom, draw)};
  }
  const int from = lateOnly ? 1 : 0;
  const int location = from + draw.below(static_cast<int>(each.locations.size()) - from);
  const std::string at = process.name + "." + each.locations[static_cast<size_t>(location)].name;
  if (kind == 2) return {at, at};
  return {at + " && " + constraintText(atom), at + " && " + valueReadText(atom, draw)};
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

// One random network, its queries in both forms, each form in a session of its own; the number of
// informative comparisons.
int checkNetwork(uint64_t seed, const Scale& scale) {
  Draw draw(seed);
  const double step =
      scale.steps[static_cast<size_t>(draw.below(static_cast<int>(scale.steps.size())))];
  Network network = random_network::generate(seed);
  makeStochastic(network, draw, step, scale.farSteps);
  const Network copy = rewritten(network, draw);
  const std::vector<Query> queries = drawQueries(network, draw, scale.runs);
  VerifierOptions options;
  options.epsilon = scale.epsilon;
  options.timeStep = step;
  SCOPED_TRACE("network " + std::to_string(seed) + " at step " + number(step) + "\n" +
               random_network::toXml(copy));
  StatisticalSession original(random_network::toXml(network).c_str(), options,
                              static_cast<uint32_t>(seed), smc_test::ModelSyntax::kXml);
  StatisticalSession changed(random_network::toXml(copy).c_str(), options,
                             static_cast<uint32_t>(seed) + 1, smc_test::ModelSyntax::kXml);
  int telling = 0;
  for (const Query& query : queries) {
    const Answer first = answer(original, query, query.original);
    compare(query, first, answer(changed, query, query.rewritten));
    telling += informative(query, first) ? 1 : 0;
  }
  return telling;
}

// About one comparison in three can tell forms apart; the oracle must not pass for want of them.
void checkNetworks(uint64_t first, uint64_t count, const Scale& scale) {
  int telling = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) telling += checkNetwork(seed, scale);
  EXPECT_GE(telling, static_cast<int>(count));
}

TEST(ValueReadOracle, RandomNetworksAnswerAsTheirConstraintForms) {
  checkNetworks(1, 24, kDefault);
}

// Many more networks, finer steps, bounds farther ahead and more runs: labelled slow in the CTest
// registry.
TEST(ValueReadOracle, DISABLED_Sweep) { checkNetworks(1000, 300, kSweep); }

}  // namespace
