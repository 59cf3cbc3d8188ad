#include "compiler/model_agreement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <sstream>

#include "model/exceptions.h"
#include "model/variable.h"

namespace compiler_test {
namespace {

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

// The variables two evaluations may write and the test compares: integers, Booleans, doubles,
// meta variables and clocks of the ordinary processes.
bool isCompared(Variable* v) {
  if (v->isDynamic()) return false;
  return dynamic_cast<StateVariable*>(v) != nullptr ||
         dynamic_cast<StateBitVariable*>(v) != nullptr ||
         dynamic_cast<StateMetaVariable*>(v) != nullptr ||
         dynamic_cast<StateMetaBitVariable*>(v) != nullptr ||
         dynamic_cast<FPVariable*>(v) != nullptr || dynamic_cast<ClockVariable*>(v) != nullptr;
}

// Two computations of one value agree when they are equal or both not a number.
bool same(double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); }

// The variables on which two states differ, as "name: a vs b".
std::string differences(System& system, ConcreteState& a, ConcreteState& b) {
  std::ostringstream out;
  for (const ObjectRef<Variable>& v : system.getVariables()) {
    if (!isCompared(v.get())) continue;
    const double x = v->getDouble(a);
    const double y = v->getDouble(b);
    if (!same(x, y)) out << v->getName() << ": " << x << " vs " << y << "; ";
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

void randomise(System& system, ConcreteState& s, std::mt19937& engine) {
  static const double kClockValues[] = {0, 0.5, 1, 2, 3.5, 5};
  // Most share their integer part, so that what compares or copies doubles as integers shows.
  static const double kDoubleValues[] = {-1, -0.5, 0, 0.25, 0.5, 1.25};
  for (const ObjectRef<Variable>& v : system.getVariables()) {
    if (!isCompared(v.get())) continue;
    if (auto* clock = dynamic_cast<ClockVariable*>(v.get())) {
      // Clock 0 is the reference every constraint is measured from: it stays 0.
      if (clock->getClockIndex() != 0) v->setDouble(s, kClockValues[engine() % 6]);
      continue;
    }
    if (dynamic_cast<FPVariable*>(v.get()) != nullptr) {
      v->setDouble(s, kDoubleValues[engine() % 6]);
      continue;
    }
    // Mostly small values, sometimes the bounds, so that increments may leave the range.
    const int32_t lower = std::max(v->getLower(), -3);
    const int32_t upper = std::min(v->getUpper(), 6);
    int32_t value = lower + static_cast<int32_t>(engine() % (upper - lower + 1));
    if (engine() % 4 == 0) value = engine() % 2 == 0 ? v->getLower() : v->getUpper();
    v->setValue(s, value);
  }
}

// What `run` comes to: its value, or the fault of the model it raises as a `Fault`.
template <class Fault, class Run>
Outcome outcomeOf(Run run) {
  Outcome o;
  try {
    o.value = run();
  } catch (const Fault& e) {
    o.fault = true;
    o.message = e.what();
  }
  return o;
}

}  // namespace

ModelAgreement::ModelAgreement(QELT::TimedAutomataSystem& model) : parsed(model) {
  compiler = new Compiler(&parsed);
  system = compiler->compile();
  direct = std::make_unique<DirectEvaluator>(parsed, *system);
  metaNames = declaredMetaNames(parsed);
}

void ModelAgreement::checkReachedStates(size_t count) {
  std::deque<std::unique_ptr<ConcreteState>> waiting;
  waiting.push_back(system->makeInitialConcreteState());
  size_t seen = 0;
  while (!waiting.empty() && seen < count) {
    std::unique_ptr<ConcreteState> s = std::move(waiting.front());
    waiting.pop_front();
    ++seen;
    for (auto& successor : checkState(*s)) waiting.push_back(std::move(successor));
  }
}

void ModelAgreement::checkRandomStates(uint32_t seed, int count) {
  std::mt19937 engine(seed);
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<ConcreteState> s = system->makeInitialConcreteState();
    randomise(*system, *s, engine);
    checkState(*s);
  }
}

std::vector<std::unique_ptr<ConcreteState>> ModelAgreement::checkState(ConcreteState& s) {
  std::vector<std::unique_ptr<ConcreteState>> successors;
  for (const ObjectRef<Process>& process : system->getProcesses()) {
    for (const ObjectRef<Edge>& edge : process->getEdges()) {
      checkEdge(*process, *edge, s, successors);
    }
  }
  return successors;
}

const QELT::edge_t* ModelAgreement::parsedEdge(const Process& process, const Edge& edge) {
  for (QELT::template_t& t : parsed.getTemplates()) {
    if (t.uid.getName() != process.templateName) continue;
    for (const QELT::edge_t& e : t.edges) {
      if (static_cast<uint32_t>(e.nr) == edge.getIds().front().edgeNumber) return &e;
    }
  }
  return nullptr;
}

void ModelAgreement::checkEdge(const Process& process, Edge& edge, ConcreteState& s,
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
    const Outcome compiled = outcomeOf<CannotEvaluateExpression>(
        [&] { return edge.evaluateGuard(forGuard) && edge.evaluateClockGuard(forGuard) ? 1 : 0; });
    const Outcome expected =
        outcomeOf<EvaluationFault>([&] { return direct->guard(source->guard, forGuard) ? 1 : 0; });
    ASSERT_TRUE(compiled.agrees(expected))
        << "guard " << source->guard.toString() << ": compiled " << describe(compiled)
        << ", direct " << describe(expected);
    ++checkedEdges;
    if (compiled.fault || compiled.value == 0) return;
    auto afterCompiled = std::make_unique<ConcreteState>(s);
    ConcreteState afterDirect(s);
    const SystemMetaValues before(*system, s, metaNames);
    const Outcome compiledUpdate = outcomeOf<CannotEvaluateExpression>([&] {
      if (edge.getUpdate().get() != nullptr) edge.getUpdate()->evaluate(*afterCompiled);
      return 0;
    });
    const SystemMetaValues metasCompiled(*system, s, metaNames);
    before.restore(s);
    const Outcome directUpdate = outcomeOf<EvaluationFault>([&] {
      direct->update(source->assign, afterDirect);
      return 0;
    });
    const SystemMetaValues metasDirect(*system, s, metaNames);
    ASSERT_TRUE(compiledUpdate.agrees(directUpdate))
        << "update " << source->assign.toString() << ": compiled " << describe(compiledUpdate)
        << ", direct " << describe(directUpdate);
    if (compiledUpdate.fault) return;
    const std::string diff =
        differences(*system, *afterCompiled, afterDirect) + metasCompiled.differences(metasDirect);
    ASSERT_EQ(diff, "") << "update " << source->assign.toString() << " (compiled vs direct)";
    successors.push_back(std::move(afterCompiled));
  } catch (const Unsupported& e) {
    skipped.push_back(process.getName() + " " + source->toString() + ": " + e.what());
  }
}

}  // namespace compiler_test
