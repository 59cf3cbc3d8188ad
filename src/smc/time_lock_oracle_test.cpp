// Random networks of two to four processes that wait for one another: guards over shared integers,
// array elements and a boolean that other processes write, edges that receive broadcasts others
// send, beside invariants that end, and urgent and committed locations. Every location is asked as
// an estimate bounded in time and in steps, and judged by two oracles that share nothing with the
// stochastic runs:
//  - a time-lock report must name a state that is really time-locked, as the network's own
//    description, read here, tells: time cannot pass there (an invariant closes, or a process is
//    urgent or committed) and no transition can be taken (in a committed state, none that involves
//    a committed process); and the symbolic engine must find a deadlock reachable;
//  - where the symbolic engine finds a location unreachable (E<> F), no run may reach it.
// Other ends of an experiment (a run that takes no time for ever) are let pass; every answer is
// exact, so no check fails by chance.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker/random_network_test_support.h"
#include "smc/statistical_test_support.h"

namespace {

using random_network::Draw;
using smc_test::QueryJob;
using smc_test::StatisticalSession;
using smc_test::ZenoStepsLowered;

// The shared variables, in the order a report prints them: v, a[0], a[1] (0 to 2) and b.
const char* const kVariables[] = {"v", "a[0]", "a[1]", "b"};
constexpr int kVariableCount = 4;
constexpr int kChannels = 2;
// How far below an invariant's bound a clock may lie where the invariant closes: the runs stop
// short of a strict bound by 1e-9.
constexpr double kNear = 1e-8;
// How far past a guard's non-strict bound a clock may lie where the guard still holds.
constexpr double kTolerance = 1e-12;

enum class Kind { kNormal, kUrgent, kCommitted };

// `variable == value` (for b, b or !b); absent when variable is -1.
struct Test {
  int variable = -1;
  int value = 0;
};

// The process's clock x against a bound; absent when op is 0. op is one of "<=", "<", ">=", ">".
struct Bound {
  const char* op = nullptr;
  int value = 0;
};

struct Location {
  Kind kind = Kind::kNormal;
  Bound invariant;  // "<=" or "<"
  int rate = 0;     // the exit rate of a normal location without an invariant
};

struct Edge {
  int source = 0;
  int target = 0;
  Test guard;
  Bound clockGuard;
  int channel = -1;  // none
  bool send = true;
  Test update;
  bool reset = false;
};

struct Process {
  std::vector<Location> locations;
  std::vector<Edge> edges;
};

struct Network {
  std::vector<Process> processes;
};

// --- Drawing a network ---------------------------------------------------------------------------

Test drawTest(Draw& draw) {
  Test test;
  test.variable = draw.below(kVariableCount);
  test.value = draw.below(test.variable == 3 ? 2 : 3);
  return test;
}

Bound drawBound(Draw& draw, const char* const* ops, int count) {
  return {ops[draw.below(count)], draw.between(1, 6)};
}

Location drawLocation(Draw& draw) {
  static const char* const kUpper[] = {"<=", "<"};
  Location location;
  const int kind = draw.below(100);
  location.kind = kind < 15 ? Kind::kUrgent : kind < 30 ? Kind::kCommitted : Kind::kNormal;
  if (location.kind != Kind::kNormal) return location;
  if (draw.chance(70)) {
    location.invariant = drawBound(draw, kUpper, draw.chance(80) ? 1 : 2);
  } else {
    location.rate = draw.between(1, 3);
  }
  return location;
}

// Edges leave urgent and committed locations only for normal ones; a location receives on a
// channel along one edge at most (another would break input determinism), and with no clock guard
// (which the symbolic deadlock predicate cannot take); every edge into an invariant resets the
// clock, so that no transition enters a violated invariant.
void drawEdges(Process& process, Draw& draw) {
  const int count = static_cast<int>(process.locations.size());
  for (int source = 0; source < count; ++source) {
    std::vector<bool> receives(kChannels, false);
    const bool hurried = process.locations[static_cast<size_t>(source)].kind != Kind::kNormal;
    for (int k = draw.between(source == 0 ? 1 : 0, 2); k > 0; --k) {
      static const char* const kGuards[] = {">=", "<=", ">", "<"};
      Edge edge;
      edge.source = source;
      edge.target = draw.below(count);
      if (hurried && process.locations[static_cast<size_t>(edge.target)].kind != Kind::kNormal) {
        edge.target = 0;
        if (process.locations[0].kind != Kind::kNormal) continue;
      }
      if (draw.chance(50)) edge.guard = drawTest(draw);
      if (draw.chance(40)) edge.clockGuard = drawBound(draw, kGuards, 4);
      if (draw.chance(45)) {
        edge.channel = draw.below(kChannels);
        edge.send = draw.chance(50);
        if (!edge.send && receives[static_cast<size_t>(edge.channel)]) edge.channel = -1;
        if (edge.channel >= 0 && !edge.send) {
          receives[static_cast<size_t>(edge.channel)] = true;
          edge.clockGuard = Bound();
        }
      }
      if (draw.chance(50)) edge.update = drawTest(draw);
      edge.reset = draw.chance(50) ||
                   process.locations[static_cast<size_t>(edge.target)].invariant.op != nullptr;
      process.edges.push_back(edge);
    }
  }
}

Network drawNetwork(uint64_t seed) {
  Draw draw(seed);
  Network network;
  for (int p = draw.between(2, 4); p > 0; --p) {
    Process process;
    for (int l = draw.between(2, 4); l > 0; --l) process.locations.push_back(drawLocation(draw));
    drawEdges(process, draw);
    network.processes.push_back(process);
  }
  return network;
}

// --- Writing it ----------------------------------------------------------------------------------

std::string testText(const Test& test, bool assign) {
  const std::string name = kVariables[test.variable];
  if (test.variable == 3) {
    if (assign) return std::string("b = ") + (test.value != 0 ? "true" : "false");
    return test.value != 0 ? "b" : "!b";
  }
  return name + (assign ? " = " : " == ") + std::to_string(test.value);
}

std::string boundText(const Bound& bound) {
  return std::string("x ") + bound.op + " " + std::to_string(bound.value);
}

std::string edgeText(const Edge& edge) {
  std::ostringstream out;
  out << "L" << edge.source << " -> L" << edge.target << " {";
  std::vector<std::string> guard;
  if (edge.guard.variable >= 0) guard.push_back(testText(edge.guard, false));
  if (edge.clockGuard.op != nullptr) guard.push_back(boundText(edge.clockGuard));
  for (size_t i = 0; i < guard.size(); ++i) out << (i == 0 ? " guard " : " && ") << guard[i];
  if (!guard.empty()) out << ";";
  if (edge.channel >= 0) out << " sync c" << edge.channel << (edge.send ? "!" : "?") << ";";
  std::vector<std::string> updates;
  if (edge.update.variable >= 0) updates.push_back(testText(edge.update, true));
  if (edge.reset) updates.push_back("x = 0");
  for (size_t i = 0; i < updates.size(); ++i) out << (i == 0 ? " assign " : ", ") << updates[i];
  if (!updates.empty()) out << ";";
  out << " }";
  return out.str();
}

std::string processText(const Process& process, size_t number) {
  std::ostringstream out;
  out << "process P" << number << "() { clock x; state ";
  for (size_t l = 0; l < process.locations.size(); ++l) {
    const Location& location = process.locations[l];
    out << (l == 0 ? "" : ", ") << "L" << l;
    if (location.invariant.op != nullptr) out << " { " << boundText(location.invariant) << " }";
    if (location.rate > 0) out << "[" << location.rate << "]";
  }
  out << ";";
  for (const auto& [kind, word] : {std::pair{Kind::kUrgent, "urgent"},
                                   std::pair{Kind::kCommitted, "commit"}}) {
    std::vector<std::string> marked;
    for (size_t l = 0; l < process.locations.size(); ++l) {
      if (process.locations[l].kind == kind) marked.push_back("L" + std::to_string(l));
    }
    for (size_t i = 0; i < marked.size(); ++i) {
      out << (i == 0 ? std::string(" ") + word + " " : ", ") << marked[i];
    }
    if (!marked.empty()) out << ";";
  }
  out << " init L0;";
  for (size_t e = 0; e < process.edges.size(); ++e) {
    out << (e == 0 ? "\n  trans " : ",\n        ") << edgeText(process.edges[e]);
  }
  out << (process.edges.empty() ? "" : ";") << " }\n";
  return out.str();
}

std::string modelText(const Network& network) {
  std::ostringstream out;
  out << "int[0,2] v;\nint[0,2] a[2];\nbool b;\nbroadcast chan c0, c1;\n";
  for (size_t p = 0; p < network.processes.size(); ++p) {
    out << processText(network.processes[p], p);
  }
  out << "system ";
  for (size_t p = 0; p < network.processes.size(); ++p) out << (p == 0 ? "P" : ", P") << p;
  out << ";\n";
  return out.str();
}

// --- The state a report names, and whether it is time-locked -------------------------------------

struct NamedState {
  std::vector<int> locations;  // per process
  std::vector<double> clocks;  // per process
  std::map<std::string, int> variables;
};

// The state of "State\n( P0.L1 P1.L0 )\n[ P0.x=5 P1.x=3 #time=5 ]\nv=0 ... \nis time-locked.\n".
bool readReport(const std::string& message, size_t processes, NamedState& state) {
  std::istringstream in(message);
  std::string head, locations, clocks, variables;
  if (!std::getline(in, head) || head != "State" || !std::getline(in, locations) ||
      !std::getline(in, clocks) || !std::getline(in, variables)) {
    return false;
  }
  state.locations.assign(processes, -1);
  state.clocks.assign(processes, -1);
  std::istringstream words(locations + " " + clocks + " " + variables);
  for (std::string word; words >> word;) {
    const size_t dot = word.find('.');
    const size_t equals = word.find('=');
    if (word.rfind("P", 0) == 0 && dot != std::string::npos) {
      const size_t p = std::stoul(word.substr(1, dot - 1));
      if (p >= processes) return false;
      if (equals == std::string::npos) {
        state.locations[p] = std::stoi(word.substr(dot + 2));
      } else {
        state.clocks[p] = std::strtod(word.c_str() + equals + 1, nullptr);
      }
    } else if (equals != std::string::npos && word[0] != '#') {
      state.variables[word.substr(0, equals)] = std::stoi(word.substr(equals + 1));
    }
  }
  for (size_t p = 0; p < processes; ++p) {
    if (state.locations[p] < 0 || state.clocks[p] < 0) return false;
  }
  return state.variables.size() == kVariableCount;
}

bool holds(const Test& test, const NamedState& state) {
  return test.variable < 0 || state.variables.at(kVariables[test.variable]) == test.value;
}

bool holds(const Bound& bound, double x) {
  const std::string op = bound.op == nullptr ? "" : bound.op;
  if (op == ">=") return x >= bound.value - kTolerance;
  if (op == "<=") return x <= bound.value + kTolerance;
  if (op == ">") return x > bound.value;
  if (op == "<") return x < bound.value;
  return true;
}

const Location& locationOf(const Network& network, const NamedState& state, size_t p) {
  return network.processes[p].locations[static_cast<size_t>(state.locations[p])];
}

bool timeCanPass(const Network& network, const NamedState& state) {
  for (size_t p = 0; p < network.processes.size(); ++p) {
    const Location& location = locationOf(network, state, p);
    if (location.kind != Kind::kNormal) return false;
    const Bound& bound = location.invariant;
    if (bound.op != nullptr && state.clocks[p] >= bound.value - kNear) return false;
  }
  return true;
}

// The edges of process p that can be taken in the state, receiving ones included.
std::vector<const Edge*> enabledEdges(const Network& network, const NamedState& state, size_t p) {
  std::vector<const Edge*> enabled;
  for (const Edge& edge : network.processes[p].edges) {
    if (edge.source == state.locations[p] && holds(edge.guard, state) &&
        holds(edge.clockGuard, state.clocks[p])) {
      enabled.push_back(&edge);
    }
  }
  return enabled;
}

// What makes the state not time-locked, or empty when it is.
std::string whyNotLocked(const Network& network, const NamedState& state) {
  if (timeCanPass(network, state)) return "time can pass";
  const size_t n = network.processes.size();
  std::vector<bool> committedReceives(kChannels, false);
  bool committed = false;
  for (size_t p = 0; p < n; ++p) {
    if (locationOf(network, state, p).kind != Kind::kCommitted) continue;
    committed = true;
    for (const Edge* edge : enabledEdges(network, state, p)) {
      if (edge->channel >= 0 && !edge->send) {
        committedReceives[static_cast<size_t>(edge->channel)] = true;
      }
    }
  }
  for (size_t p = 0; p < n; ++p) {
    const bool isCommitted = locationOf(network, state, p).kind == Kind::kCommitted;
    for (const Edge* edge : enabledEdges(network, state, p)) {
      if (edge->channel >= 0 && !edge->send) continue;
      const bool takesACommittedOne =
          edge->channel >= 0 && committedReceives[static_cast<size_t>(edge->channel)];
      if (!committed || isCommitted || takesACommittedOne) {
        return "P" + std::to_string(p) + " can take " + edgeText(*edge);
      }
    }
  }
  return "";
}

// --- The check -----------------------------------------------------------------------------------

void checkNetwork(uint64_t seed) {
  const Network network = drawNetwork(seed);
  const std::string model = modelText(network);
  SCOPED_TRACE("seed " + std::to_string(seed) + ":\n" + model);
  StatisticalSession session(model.c_str());
  const bool deadlockReachable = session.run("E<> deadlock")->status == JobStatus::kSatisfied;
  for (size_t p = 0; p < network.processes.size(); ++p) {
    for (size_t l = 0; l < network.processes[p].locations.size(); ++l) {
      const std::string target = "P" + std::to_string(p) + ".L" + std::to_string(l);
      const bool reachable =
          session.run("E<> " + target)->status == JobStatus::kSatisfied;
      for (const std::string& query :
           {"Pr[<=12](<> " + target + ")", "Pr[#<=12](<> " + target + ")",
            "Pr(<>[0;12] " + target + ")"}) {
        SCOPED_TRACE(query);
        ObjectRef<QueryJob> job;
        try {
          job = session.run(query);
        } catch (const std::exception& e) {
          ADD_FAILURE() << "refused: " << e.what();
          continue;
        }
        const std::string message = session.checker->getMessage();
        if (job->status == JobStatus::kSatisfied) {
          if (!reachable) {
            EXPECT_EQ(job->probability, 0) << message;
            EXPECT_EQ(job->intervalLow, 0) << message;
          }
          continue;
        }
        if (message.find("probably Zeno behavior.") != std::string::npos) continue;
        ASSERT_NE(message.find("is time-locked."), std::string::npos) << message;
        EXPECT_TRUE(deadlockReachable) << message;
        NamedState state;
        ASSERT_TRUE(readReport(message, network.processes.size(), state)) << message;
        EXPECT_EQ(whyNotLocked(network, state), "") << message;
      }
    }
  }
}

// Runs that take no time for ever are let pass: few steps find them.
constexpr int64_t kFewZenoSteps = 2000;

TEST(TimeLockOracle, ReportsNameStatesThatAreReallyTimeLocked) {
  const ZenoStepsLowered lowered(kFewZenoSteps);
  for (uint64_t seed = 1; seed <= 60; ++seed) checkNetwork(seed);
}

// Many more networks: labelled slow in the CTest registry.
TEST(TimeLockOracle, DISABLED_Sweep) {
  const ZenoStepsLowered lowered(kFewZenoSteps);
  for (uint64_t seed = 1000; seed < 4000; ++seed) checkNetwork(seed);
}

}  // namespace
