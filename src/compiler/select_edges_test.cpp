// Edges unfolded from selects: the edges that share their compiled labels behave exactly like the
// edges compiled one by one, which the compiler still makes when a listing of the code is asked
// for. Each case is compiled both ways and every edge compared: identities, texts, channel and
// variable sets, and the guard, synchronisation and update run on every state of a small range.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "base/settings_test_support.h"
#include "compiler/compiler_test_support.h"
#include "compiler/program.h"
#include "compiler/select_comparison.h"
#include "model/edge.h"
#include "model/exceptions.h"

namespace compiler_test {
namespace {

const char* kDeclarations = R"(
clock x;
int[-2,6] n;
int[0,3] m;
int[0,9] a[4] = {3, 0, 2, 1};
chan c[3];
int twice(int k) { return 2 * k; }
int slow(int k) { int s = 0; while (s < 3 * k) s++; return s; }
int coin() { return random(1.0) < 0.5; }
int tossed() { return coin(); }
)";

std::string processWith(const std::string& labels) {
  return "process P() {\n  state s, t;\n  init s;\n  trans s -> t { " + labels +
         " };\n}\nsystem P;\n";
}

struct Compiled {
  Compiled(const std::string& labels, bool listing)
      : model(kDeclarations, false, processWith(labels)) {
    base::Settings chosen = base::settings();
    chosen.debugVm = listing;
    base::ScopedSettings scope(chosen);
    system = model.compiler->compile();
    system->finalizeProcesses();
    firstChannel = model.compiler->evaluate(model.parse("c[0]"));
  }
  const Process::EdgeList& edges() const { return system->getProcesses()[0]->getEdges(); }

  // Channel numbers count on in a table of the whole process, so each model's are compared
  // from its first.
  int32_t channel(int32_t signedNumber) const {
    if (signedNumber == 0) return 0;
    return signedNumber > 0 ? signedNumber - firstChannel + 1 : signedNumber + firstChannel - 1;
  }
  Edge::ChannelSet channels(const Edge& edge) const {
    Edge::ChannelSet numbers;
    for (int32_t c : edge.getChannels()) numbers.insert(channel(c));
    return numbers;
  }

  // Line and column of a position: offsets count on over every text parsed for the model, and
  // the edges compiled one by one parse more of them.
  std::string where(QELT::position_t position) const {
    const QELT::lineRecord& line = model.parsed.findPosition(static_cast<uint32_t>(position.start));
    return std::to_string(line.line) + ":" + std::to_string(position.start - line.position) + "-" +
           std::to_string(position.end - line.position);
  }

  CompiledModel model;
  ObjectRef<System> system;
  int32_t firstChannel = 0;
};

// What running one edge's labels on a state gives: the guard, the channel and the variables after
// the update, or the message of the error that stopped them.
std::string run(const Compiled& compiled, Edge& edge, int32_t n, int32_t m) {
  System& system = *compiled.system;
  std::unique_ptr<ConcreteState> state = system.makeInitialConcreteState();
  system.findVariable("n")->setValue(*state, n);
  system.findVariable("m")->setValue(*state, m);
  std::string out;
  try {
    out += "guard " + std::to_string(edge.evaluateGuard(*state));
    out += " sync " + std::to_string(compiled.channel(edge.getSync()->evaluate(*state)));
    edge.getUpdate()->evaluate(*state);
    for (const char* name : {"n", "m", "a[0]", "a[1]", "a[2]", "a[3]"}) {
      out += std::string(" ") + name + "=" +
             std::to_string(system.findVariable(name)->getValue(*state));
    }
  } catch (const CannotEvaluateExpression& e) {
    out += std::string(" error ") + e.what() + " at " + compiled.where(e.getPosition());
  } catch (const std::exception& e) {
    out += std::string(" error ") + e.what();
  }
  return out;
}

void expectSameEdges(const Compiled& shared, const Compiled& separate) {
  const Process::EdgeList& a = shared.edges();
  const Process::EdgeList& b = separate.edges();
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) {
    SCOPED_TRACE("edge " + std::to_string(k) + ": " + b[k]->getGuardText());
    const std::vector<EdgeId> idsA = a[k]->getIds();
    const std::vector<EdgeId> idsB = b[k]->getIds();
    ASSERT_EQ(idsA.size(), idsB.size());
    for (size_t i = 0; i < idsA.size(); ++i) {
      EXPECT_EQ(idsA[i].edgeNumber, idsB[i].edgeNumber);
      EXPECT_EQ(idsA[i].selectValues, idsB[i].selectValues);
    }
    EXPECT_EQ(a[k]->getGuardText(), b[k]->getGuardText());
    EXPECT_EQ(a[k]->getSyncText(), b[k]->getSyncText());
    EXPECT_EQ(a[k]->getUpdateText(), b[k]->getUpdateText());
    EXPECT_EQ(a[k]->getProbabilityText(), b[k]->getProbabilityText());
    EXPECT_EQ(shared.channels(*a[k]), separate.channels(*b[k]));
    EXPECT_EQ(a[k]->getGuard()->getReads(), b[k]->getGuard()->getReads());
    EXPECT_EQ(a[k]->collectReads(), b[k]->collectReads());
    EXPECT_EQ(a[k]->collectPossibleWrites(), b[k]->collectPossibleWrites());
    EXPECT_EQ(a[k]->getClockGuard()->isTrivial(), b[k]->getClockGuard()->isTrivial());
    for (int32_t n = -2; n <= 6; ++n) {
      for (int32_t m = 0; m <= 3; ++m) {
        EXPECT_EQ(run(shared, *a[k], n, m), run(separate, *b[k], n, m)) << "n=" << n << " m=" << m;
      }
    }
  }
}

TEST(SelectEdges, SharedEdgesBehaveLikeEdgesCompiledOneByOne) {
  const char* cases[] = {
      "select i : int[0,5]; guard n == i;",
      "select i : int[0,5]; guard i < n;",
      "select i : int[0,5]; guard n < i;",
      "select i : int[0,5]; guard n <= i;",
      "select i : int[0,5]; guard n >= i;",
      "select i : int[0,5]; guard n > i;",
      "select i : int[-1,5]; guard i <= n - m;",
      "select i : int[0,9]; guard a[n] == i;",
      "select i : int[0,3]; guard n != i; assign m = i;",
      "select i : int[0,3]; guard i > n; assign a[i] = m + i;",
      "select i : int[0,2], j : int[0,1]; guard j > m; sync c[i]!; assign n = i + j;",
      "select i : int[0,2], j : int[0,2]; guard m >= i; sync c[j]?;",
      "select i : int[0,4]; guard x >= i && n < i;",
      "select i : int[0,3]; guard n > 2 && n == i;",
      "select i : int[0,3]; guard i == 2;",
      "select i : int[0,3]; guard n == i * 2 - 1;",
      "select i : int[0,3]; sync c[i % 3]!;",
      "select i : int[0,9]; guard twice(n) >= i;",
      "select i : int[0,9]; guard i < twice(m);",
  };
  for (const char* labels : cases) {
    SCOPED_TRACE(labels);
    expectSameEdges(Compiled(labels, false), Compiled(labels, true));
  }
}

// A call that runs past the step budget (from m = 2 on, under a budget of 5 steps) is reported
// where the guard compiled for one value would report it: at its first instruction, which is the
// value's when the value is written on the left.
TEST(SelectEdges, ARunPastTheBudgetIsReportedWhereTheUnfoldedGuardReportsIt) {
  const int64_t steps = evaluationSteps();
  setEvaluationSteps(5);
  for (const char* labels :
       {"select i : int[0,9]; guard i < slow(m);", "select i : int[0,9]; guard slow(m) >= i;",
        "select i : int[0,9]; guard n == 1 && i == slow(m);"}) {
    SCOPED_TRACE(labels);
    expectSameEdges(Compiled(labels, false), Compiled(labels, true));
  }
  setEvaluationSteps(steps);
}

// The guard's value, or its error, when the edges of one state are looked at in order and share
// what they have already evaluated.
std::vector<std::string> guardsSharing(const Compiled& compiled, int32_t n, int32_t m) {
  System& system = *compiled.system;
  std::unique_ptr<ConcreteState> state = system.makeInitialConcreteState();
  system.findVariable("n")->setValue(*state, n);
  system.findVariable("m")->setValue(*state, m);
  SharedOperandValue known;
  std::vector<std::string> values;
  for (const ObjectRef<Edge>& edge : compiled.edges()) {
    try {
      values.push_back(std::to_string(edge->getGuard()->evaluateSharing(*state, known)));
    } catch (const CannotEvaluateExpression& e) {
      values.push_back(std::string(e.what()) + " at " + compiled.where(e.getPosition()));
    }
  }
  return values;
}

TEST(SelectEdges, GuardsThatShareAnOperandGiveWhatEachGivesAlone) {
  const int64_t steps = evaluationSteps();
  setEvaluationSteps(5);
  for (const char* labels :
       {"select i : int[0,9]; guard i == twice(n);", "select i : int[0,9]; guard a[m] > i;",
        "select i : int[0,9]; guard i < slow(m);"}) {
    SCOPED_TRACE(labels);
    const Compiled shared(labels, false);
    const Compiled separate(labels, true);
    for (int32_t n = -2; n <= 6; ++n) {
      for (int32_t m = 0; m <= 3; ++m) {
        EXPECT_EQ(guardsSharing(shared, n, m), guardsSharing(separate, n, m))
            << "n=" << n << " m=" << m;
      }
    }
  }
  setEvaluationSteps(steps);
}

TEST(SelectEdges, AComparisonWithTheSelectValueIsCompiledOnceForAllValues) {
  Compiled compiled("select i : int[0,999]; guard n == i; assign m = 1;", false);
  const Process::EdgeList& edges = compiled.edges();
  ASSERT_EQ(edges.size(), 1000u);
  for (size_t k = 1; k < edges.size(); ++k) {
    const auto* guard = dynamic_cast<const SelectComparison*>(edges[k]->getGuard().get());
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->getValue(), static_cast<int32_t>(k));
    EXPECT_EQ(edges[k]->getUpdate().get(), edges[0]->getUpdate().get());
    EXPECT_EQ(edges[k]->getClockGuard().get(), edges[0]->getClockGuard().get());
  }
  EXPECT_EQ(edges[999]->getGuardText(), "n == 999");
  EXPECT_EQ(edges[999]->getUpdateText(), "m = 1");
  std::unique_ptr<ConcreteState> state = compiled.system->makeInitialConcreteState();
  compiled.system->findVariable("n")->setValue(*state, 5);
  for (size_t k = 0; k < edges.size(); ++k) EXPECT_EQ(edges[k]->evaluateGuard(*state), k == 5);
}

TEST(SelectEdges, OnlyGuardsWithoutRandomDrawsAreSharedByTheEdges) {
  // The transition scan evaluates a guard that edges share once for all of them: where a guard
  // draws a random number, directly or in a function it calls, each edge must draw its own.
  struct Case {
    const char* labels;
    bool shared;
  };
  const Case cases[] = {
      {"select i : int[0,3]; guard m == twice(n);", true},
      {"select i : int[0,3]; guard random(1.0) < 0.5;", false},
      {"select i : int[0,3]; guard coin() == 1;", false},
      {"select i : int[0,3]; guard i == tossed();", false},
      {"select i : int[0,3]; guard i == twice(n);", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels);
    const Compiled compiled(c.labels, false);
    const Process::EdgeList& edges = compiled.edges();
    ASSERT_EQ(edges.size(), 4u);
    for (size_t k = 1; k < edges.size(); ++k) {
      const Expression* guard = edges[k]->getGuard().get();
      const bool sharesCode = guard == edges[0]->getGuard().get() ||
                              dynamic_cast<const SelectComparison*>(guard) != nullptr;
      EXPECT_EQ(sharesCode, c.shared) << "edge " << k;
    }
  }
}

}  // namespace
}  // namespace compiler_test
