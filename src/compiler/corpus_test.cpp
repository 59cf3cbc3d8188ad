// The language corpus: every model of testdata/corpus compiles, and on a set of states (the initial
// state, states reached through compiled updates and states with random values in range) every
// compiled guard and update of every process agrees with the direct evaluator, which interprets
// the parsed trees without the compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/direct_evaluator.h"
#include "language/typechecker/entry_points.h"
#include "model/concrete_state.h"
#include "model/exceptions.h"
#include "model/variable.h"

namespace compiler_test {
namespace {

// States explored by compiled updates from the initial one, then states with random values.
constexpr size_t kReachedStates = 40;
constexpr int kRandomStates = 12;

std::vector<std::string> corpusModels() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(KORVEL_CORPUS_DIR)) {
    if (entry.path().extension() == ".xml") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What evaluating a guard or an update came to: a value, or a fault of the model.
struct Outcome {
  bool fault = false;
  int32_t value = 0;
  std::string message;

  bool agrees(const Outcome& other) const {
    return fault == other.fault && (fault || value == other.value);
  }
};

std::string describe(const Outcome& o) {
  return o.fault ? "fault (" + o.message + ")" : std::to_string(o.value);
}

// The variables two evaluations may write and the test compares: integers, Booleans, meta
// variables and clocks of the ordinary processes.
bool isCompared(Variable* v) {
  if (v->isDynamic()) return false;
  return dynamic_cast<StateVariable*>(v) != nullptr ||
         dynamic_cast<StateBitVariable*>(v) != nullptr ||
         dynamic_cast<StateMetaVariable*>(v) != nullptr ||
         dynamic_cast<StateMetaBitVariable*>(v) != nullptr ||
         dynamic_cast<ClockVariable*>(v) != nullptr;
}

// The variables on which two states differ, as "name: a vs b".
std::string differences(System& system, ConcreteState& a, ConcreteState& b) {
  std::ostringstream out;
  for (const ObjectRef<Variable>& v : system.getVariables()) {
    if (!isCompared(v.get())) continue;
    const double x = v->getDouble(a);
    const double y = v->getDouble(b);
    if (x != y) out << v->getName() << ": " << x << " vs " << y << "; ";
  }
  return out.str();
}

// The names the model declares meta: function frames are meta cells too, but the direct evaluator
// keeps its frames to itself.
std::set<std::string> declaredMetaNames(QELT::TimedAutomataSystem& parsed) {
  std::set<std::string> names;
  const auto collect = [&](const QELT::frame_t& frame) {
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
      const QELT::symbol_t s = frame[static_cast<int32_t>(i)];
      if (s.getType().is(QELT::META)) names.insert(s.getName());
    }
  };
  collect(parsed.getGlobalFrame());
  for (QELT::template_t& t : parsed.getTemplates()) collect(t.frame);
  return names;
}

// "P(1).marks[0].x" names the declared variable "marks".
std::string rootName(const std::string& name) {
  const size_t paren = name.find(')');
  const size_t start = paren == std::string::npos ? 0 : paren + 2;
  return name.substr(start, name.find_first_of("[.", start) - start);
}

// Meta variables live in their Variable, not in states: both evaluations of one update must start
// from the same values, so they are saved before the first and put back before the second.
class SystemMetaValues {
 public:
  SystemMetaValues(System& system, PublicState& any, const std::set<std::string>& declared) {
    for (const ObjectRef<Variable>& v : system.getVariables()) {
      if (dynamic_cast<SystemMetaVariable*>(v.get()) != nullptr) {
        saved.emplace_back(v.get(), v->getValue(any));
        compared.push_back(declared.count(rootName(v->getName())) != 0);
      }
    }
  }
  void restore(PublicState& any) const {
    for (const auto& [variable, value] : saved) variable->setValue(any, value);
  }
  // The meta variables whose value now differs from `other`'s saved one.
  std::string differences(const SystemMetaValues& other) const {
    std::ostringstream out;
    for (size_t i = 0; i < saved.size(); ++i) {
      if (compared[i] && saved[i].second != other.saved[i].second) {
        out << saved[i].first->getName() << ": " << saved[i].second << " vs "
            << other.saved[i].second << "; ";
      }
    }
    return out.str();
  }

 private:
  std::vector<std::pair<Variable*, int32_t>> saved;
  std::vector<bool> compared;
};

class CorpusModel {
 public:
  explicit CorpusModel(const std::string& name)
      : path(std::string(KORVEL_CORPUS_DIR) + "/" + name + ".xml") {}

  // Parses and compiles; false (with failures added) when the model does not load.
  bool load() {
    if (QELT::parseXMLFile(path.c_str(), &parsed, true) != 0) {
      ADD_FAILURE() << "cannot read " << path;
      return false;
    }
    for (const QELT::error_t& error : parsed.getErrors()) ADD_FAILURE() << error.message;
    if (parsed.hasErrors()) return false;
    compiler = new Compiler(&parsed);
    system = compiler->compile();
    direct = std::make_unique<DirectEvaluator>(parsed, *system);
    metaNames = declaredMetaNames(parsed);
    return true;
  }

  void checkReachedStates() {
    std::deque<std::unique_ptr<ConcreteState>> waiting;
    waiting.push_back(system->makeInitialConcreteState());
    size_t seen = 0;
    while (!waiting.empty() && seen < kReachedStates) {
      std::unique_ptr<ConcreteState> s = std::move(waiting.front());
      waiting.pop_front();
      ++seen;
      for (auto& successor : checkState(*s)) waiting.push_back(std::move(successor));
    }
  }

  void checkRandomStates() {
    std::mt19937 random(20261214);
    for (int i = 0; i < kRandomStates; ++i) {
      std::unique_ptr<ConcreteState> s = system->makeInitialConcreteState();
      randomise(*s, random);
      checkState(*s);
    }
  }

  int checkedEdges = 0;
  std::vector<std::string> skipped;

 private:
  void randomise(ConcreteState& s, std::mt19937& random) {
    static const double kClockValues[] = {0, 0.5, 1, 2, 3.5, 5};
    for (const ObjectRef<Variable>& v : system->getVariables()) {
      if (!isCompared(v.get())) continue;
      if (auto* clock = dynamic_cast<ClockVariable*>(v.get())) {
        // Clock 0 is the reference every constraint is measured from: it stays 0.
        if (clock->getClockIndex() != 0) v->setDouble(s, kClockValues[random() % 6]);
        continue;
      }
      // Mostly small values, sometimes the bounds, so that increments may leave the range.
      const int32_t lower = std::max(v->getLower(), -3);
      const int32_t upper = std::min(v->getUpper(), 6);
      int32_t value = lower + static_cast<int32_t>(random() % (upper - lower + 1));
      if (random() % 4 == 0) value = random() % 2 == 0 ? v->getLower() : v->getUpper();
      v->setValue(s, value);
    }
  }

  // Checks every edge of every process on s; returns the states the agreeing updates led to.
  std::vector<std::unique_ptr<ConcreteState>> checkState(ConcreteState& s) {
    std::vector<std::unique_ptr<ConcreteState>> successors;
    for (const ObjectRef<Process>& process : system->getProcesses()) {
      for (const ObjectRef<Edge>& edge : process->getEdges()) {
        checkEdge(*process, *edge, s, successors);
      }
    }
    return successors;
  }

  const QELT::edge_t* parsedEdge(const Process& process, const Edge& edge) {
    for (QELT::template_t& t : parsed.getTemplates()) {
      if (t.uid.getName() != process.templateName) continue;
      for (const QELT::edge_t& e : t.edges) {
        if (static_cast<uint32_t>(e.nr) == edge.getIds().front().edgeNumber) return &e;
      }
    }
    return nullptr;
  }

  void checkEdge(const Process& process, Edge& edge, ConcreteState& s,
                 std::vector<std::unique_ptr<ConcreteState>>& successors) {
    const QELT::edge_t* source = parsedEdge(process, edge);
    ASSERT_NE(source, nullptr) << process.getName();
    SCOPED_TRACE(process.getName() + ": " + source->toString());
    std::ostringstream where;
    s.print(where);
    for (double clock : s.clockVector().values) where << " " << clock;
    SCOPED_TRACE("state " + where.str());
    try {
      direct->enterProcess(process);
      direct->bindSelect(source->select, edge.getIds().front().selectValues);
      ConcreteState forGuard(s);
      const Outcome compiled = compiledGuard(edge, forGuard);
      const Outcome expected = directGuard(source->guard, forGuard);
      ASSERT_TRUE(compiled.agrees(expected))
          << "guard " << source->guard.toString() << ": compiled " << describe(compiled)
          << ", direct " << describe(expected);
      ++checkedEdges;
      if (compiled.fault || compiled.value == 0) return;
      auto afterCompiled = std::make_unique<ConcreteState>(s);
      ConcreteState afterDirect(s);
      const SystemMetaValues before(*system, s, metaNames);
      const Outcome compiledUpdate = run(edge.getUpdate(), *afterCompiled);
      const SystemMetaValues metasCompiled(*system, s, metaNames);
      before.restore(s);
      const Outcome directUpdate = directRun(source->assign, afterDirect);
      const SystemMetaValues metasDirect(*system, s, metaNames);
      ASSERT_TRUE(compiledUpdate.agrees(directUpdate))
          << "update " << source->assign.toString() << ": compiled " << describe(compiledUpdate)
          << ", direct " << describe(directUpdate);
      if (compiledUpdate.fault) return;
      const std::string diff = differences(*system, *afterCompiled, afterDirect) +
                               metasCompiled.differences(metasDirect);
      ASSERT_EQ(diff, "") << "update " << source->assign.toString() << " (compiled vs direct)";
      successors.push_back(std::move(afterCompiled));
    } catch (const Unsupported& e) {
      skipped.push_back(process.getName() + " " + source->toString() + ": " + e.what());
    }
  }

  static Outcome compiledGuard(Edge& edge, ConcreteState& s) {
    Outcome o;
    try {
      o.value = edge.evaluateGuard(s) && edge.evaluateClockGuard(s) ? 1 : 0;
    } catch (const CannotEvaluateExpression& e) {
      o.fault = true;
      o.message = e.what();
    }
    return o;
  }

  Outcome directGuard(const QELT::expression_t& guard, ConcreteState& s) {
    Outcome o;
    try {
      o.value = direct->guard(guard, s) ? 1 : 0;
    } catch (const EvaluationFault& e) {
      o.fault = true;
      o.message = e.what();
    }
    return o;
  }

  static Outcome run(const ObjectRef<Expression>& update, ConcreteState& s) {
    Outcome o;
    try {
      if (update.get() != nullptr) update->evaluate(s);
    } catch (const CannotEvaluateExpression& e) {
      o.fault = true;
      o.message = e.what();
    }
    return o;
  }

  Outcome directRun(const QELT::expression_t& update, ConcreteState& s) {
    Outcome o;
    try {
      direct->update(update, s);
    } catch (const EvaluationFault& e) {
      o.fault = true;
      o.message = e.what();
    }
    return o;
  }

  std::string path;
  QELT::TimedAutomataSystem parsed;
  ObjectRef<Compiler> compiler;
  ObjectRef<System> system;
  std::unique_ptr<DirectEvaluator> direct;
  std::set<std::string> metaNames;
};

TEST(Corpus, HoldsAtLeastSixtyModels) { EXPECT_GE(corpusModels().size(), 60u); }

class CorpusAgreement : public testing::TestWithParam<std::string> {};

TEST_P(CorpusAgreement, CompiledGuardsAndUpdatesAgreeWithTheParsedTrees) {
  CorpusModel model(GetParam());
  ASSERT_TRUE(model.load());
  model.checkReachedStates();
  model.checkRandomStates();
  // A model whose every edge the direct evaluator declines would check nothing.
  EXPECT_GT(model.checkedEdges, 0);
  // What the direct evaluator left unchecked shows in the test report.
  RecordProperty("checked_edges", model.checkedEdges);
  std::set<std::string> reasons(model.skipped.begin(), model.skipped.end());
  std::string unchecked;
  for (const std::string& reason : reasons) unchecked += reason + "\n";
  RecordProperty("unchecked", unchecked);
}

INSTANTIATE_TEST_SUITE_P(Models, CorpusAgreement, testing::ValuesIn(corpusModels()),
                         [](const testing::TestParamInfo<std::string>& modelInfo) {
                           std::string name = modelInfo.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace compiler_test
