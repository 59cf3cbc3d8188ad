// Query formulas over the instances of a dynamic template, cross-checked against the direct
// evaluator. Formulas generated from a small grammar (members read through a bound variable;
// forall, exists and sum over the live instances; numOf; clocks compared with integers, doubles,
// double variables and constants and with other clocks, in both operand orders and under !, && and
// ||) are compiled as the model checker compiles the predicates of statistical queries, and
// evaluated on states whose instances the model's compiled updates spawned and ended, with every
// clock set to sampled values.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/direct_evaluator.h"
#include "language/exceptions.h"
#include "language/parser/parser.h"
#include "language/parser/query_collector_test_support.h"
#include "language/parser/statement_builder.h"
#include "language/typechecker/entry_points.h"
#include "language/typechecker/type_checker.h"
#include "model/concrete_state.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/variable.h"

namespace compiler_test {
namespace {

constexpr uint32_t kGrammarSeed = 4811;
constexpr uint32_t kWalkSeed = 9377;
constexpr int kGeneratedFormulas = 1000;
constexpr int kWalkSteps = 24;
constexpr int kSamplesPerStep = 4;
// Clocks are drawn from [0, kClockRange): the bounds the grammar writes lie inside, and a value
// drawn from a continuous range lands on none of them.
constexpr double kClockRange = 4.5;

// The forms in which faults were seen; the generated ones add to them.
const char* const kNamedForms[] = {
    "exists (c : Child) (c.y < 1.7)",
    "exists (c : Child) (c.y <= 1.7)",
    "exists (c : Child) (1.7 > c.y)",
    "exists (c : Child) (1.5 <= c.y)",
    "exists (c : Child) (c.y > 1.5 && c.y < 1.7)",
    "exists (c : Child) (c.y < 1.0 * 2)",
    "exists (c : Child) (c.y - x < 1.7)",
    "exists (c : Child) (c.y < x + 1.7)",
    "exists (c : Child) (c.y > 1.5 && c.y < d)",
    "forall (c : Child) (c.y < cd || c.y >= 2)",
    "forall (c : Child) (!(c.y <= c.w))",
    "exists (c : Child) (1.5 <= c.y + 1)",
    "1.5 <= P.y + 1",
    "P.y < 1.7",
    "exists (c : Child) (c.y < 2)",
    "numOf(Child) >= 2 && exists (c : Child) (c.B && c.id == 1)",
    "sum (c : Child) (c.y) > 2.5",
    "d < P.y + 2",
    "exists (c : Child) (c.y != 1.5)",
    "exists (c : Child) (c.y != 2)",
    "exists (c : Child) (c.y - x != 1) || x != 3",
    "exists (c : Child) (c.y != x)",
    "exists (c : Child) (x != c.y + 1)",
    "forall (c : Child) (!(c.y + 1 != P.y))",
    "exists (c : Child) (exists (e : Child) (c.y != e.y - 2))",
};

// A seeded generator of formulas over the model's Child instances, the global clock x, the
// process P's clock y, the double d, the constant cd and the integer n.
class FormulaGrammar {
 public:
  explicit FormulaGrammar(uint32_t seed) : random(seed) {}

  std::string formula(int depth) {
    std::vector<std::string> bound;
    switch (depth > 0 ? pick(7) : pick(4)) {
      case 0: return quantified(bound, depth);
      case 1: return "numOf(Child) " + relation() + " " + std::to_string(pick(5));
      case 2: return "sum (c : Child) (" + summand() + ") " + relation() + " " + number();
      case 3: return clockComparison(bound);
      case 4: return "!(" + formula(depth - 1) + ")";
      case 5: return "(" + formula(depth - 1) + ") && (" + formula(depth - 1) + ")";
      default: return "(" + formula(depth - 1) + ") || (" + formula(depth - 1) + ")";
    }
  }

 private:
  // exists or forall binding the next free name; `bound` is restored on return.
  std::string quantified(std::vector<std::string>& bound, int depth) {
    const std::string name = bound.empty() ? "c" : "e";
    const std::string binder = pick(2) == 0 ? "exists" : "forall";
    bound.push_back(name);
    const std::string text = binder + " (" + name + " : Child) (" + body(bound, depth) + ")";
    bound.pop_back();
    return text;
  }

  std::string body(std::vector<std::string>& bound, int depth) {
    const int choices = depth > 0 ? (bound.size() < 2 ? 9 : 8) : 5;
    switch (pick(static_cast<uint32_t>(choices))) {
      case 0:
      case 1: return clockComparison(bound);
      case 2: return integerComparison(bound);
      case 3: return member(bound) + (pick(2) == 0 ? ".A" : ".B");
      case 4:
        return bound.size() == 2 ? bound[0] + (pick(2) == 0 ? " == " : " != ") + bound[1]
                                 : member(bound) + ".w " + relation() + " " + doubleBound();
      case 5: return "!(" + body(bound, depth - 1) + ")";
      case 6: return "(" + body(bound, depth - 1) + ") && (" + body(bound, depth - 1) + ")";
      case 7: return "(" + body(bound, depth - 1) + ") || (" + body(bound, depth - 1) + ")";
      default: return quantified(bound, depth - 1);
    }
  }

  // A clock side against a bound, either way round, or two clocks apart by a bound. A clock never
  // meets itself: x <= x + (n - 1) sits on its boundary whenever n is 1.
  std::string clockComparison(const std::vector<std::string>& bound) {
    const bool real = pick(2) == 0;
    const std::string limit = real ? doubleBound(bound) : integerBound(bound);
    if (pick(5) == 0) {
      const auto [a, b] = twoClocks(bound);
      return a + " " + relation() + " " + b + (pick(2) == 0 ? " + (" : " - (") + limit + ")";
    }
    const std::string side = clockSide(bound);
    const std::string op = relation();
    return pick(2) == 0 ? side + " " + op + " " + limit : limit + " " + op + " " + side;
  }

  std::string clockSide(const std::vector<std::string>& bound) {
    switch (pick(4)) {
      case 0: {
        const auto [a, b] = twoClocks(bound);
        return a + " - " + b;
      }
      case 1: return clock(bound) + " + " + std::to_string(pick(2) + 1);
      default: return clock(bound);
    }
  }

  std::string clock(const std::vector<std::string>& bound) {
    if (bound.empty() || pick(3) == 0) return pick(2) == 0 ? "x" : "P.y";
    return member(bound) + ".y";
  }

  std::pair<std::string, std::string> twoClocks(const std::vector<std::string>& bound) {
    std::vector<std::string> clocks{"x", "P.y"};
    for (const std::string& name : bound) clocks.push_back(name + ".y");
    const auto first = pick(static_cast<uint32_t>(clocks.size()));
    const auto second =
        (first + 1 + pick(static_cast<uint32_t>(clocks.size() - 1))) % clocks.size();
    return {clocks[first], clocks[second]};
  }

  std::string integerBound(const std::vector<std::string>& bound) {
    switch (pick(3)) {
      case 0: return std::to_string(pick(4));
      case 1: return bound.empty() ? "n" : member(bound) + (pick(2) == 0 ? ".id" : ".k");
      default: return bound.empty() ? "n - 1" : member(bound) + ".id + 1";
    }
  }

  // A double literal, expression, variable, constant or instance member.
  std::string doubleBound(const std::vector<std::string>& bound = {}) {
    static const char* const kForms[] = {"1.7", "0.5",     "2.25",   "1.0 * 2", "d",
                                         "cd",  "d + 0.5", "cd * 2", "0.3 + n"};
    const uint32_t forms = sizeof(kForms) / sizeof(kForms[0]);
    if (!bound.empty() && pick(forms + 1) == forms) return member(bound) + ".w";
    return kForms[pick(forms)];
  }

  std::string integerComparison(const std::vector<std::string>& bound) {
    const std::string left = member(bound) + (pick(2) == 0 ? ".id" : ".k");
    const std::string right =
        pick(2) == 0 ? std::to_string(pick(4)) : member(bound) + (pick(2) == 0 ? ".id" : ".k");
    return left + " " + relation() + " " + right;
  }

  std::string summand() {
    static const char* const kForms[] = {"c.id", "c.k", "c.w", "c.y", "c.y - x", "c.B"};
    return kForms[pick(6)];
  }

  std::string number() { return pick(2) == 0 ? std::to_string(pick(6)) : doubleBound(); }

  std::string member(const std::vector<std::string>& bound) {
    return bound[pick(static_cast<uint32_t>(bound.size()))];
  }

  std::string relation() {
    static const char* const kRelations[] = {"<", "<=", ">", ">=", "==", "!="};
    // Equalities of real values hold only where clocks are equal: they come less often.
    if (pick(10) < 8) return kRelations[pick(4)];
    return kRelations[4 + pick(2)];
  }

  uint32_t pick(uint32_t n) { return static_cast<uint32_t>(random() % n); }

  std::mt19937 random;
};

// One formula: its typed tree, and the runtime expressions of it and of its negation.
struct Query {
  std::string text;
  QELT::expression_t formula;
  ObjectRef<Expression> compiled;
  ObjectRef<Expression> negated;
  int disagreements = 0;
  std::set<bool> outcomes;
};

class DynamicModel {
 public:
  DynamicModel() {
    const std::string path = std::string(KORVEL_CORPUS_DIR) + "/dynamic_instance_clocks.xml";
    if (QELT::parseXMLFile(path.c_str(), &parsed, true) != 0 || parsed.hasErrors()) {
      for (const QELT::error_t& error : parsed.getErrors()) ADD_FAILURE() << error.message;
      throw std::runtime_error("cannot load " + path);
    }
    compiler = new Compiler(&parsed);
    system = compiler->compile();
    direct = std::make_unique<DirectEvaluator>(parsed, *system);
  }

  // The formula as the path formula of a probability query, typed and compiled; a refusal of the
  // type checker is a failure, since the grammar writes only what the language accepts.
  std::unique_ptr<Query> compile(const std::string& text) {
    QueryCollector collector(&parsed);
    const std::string query = "Pr[<=10](<> " + text + ")";
    if (QELT::parsePropertyBuffer(query.c_str(), &collector) != 0 || parsed.hasErrors() ||
        collector.properties.size() != 1) {
      return refused(text);
    }
    QELT::TypeChecker checker(&parsed);
    checker.checkProperty(collector.properties.front());
    if (parsed.hasErrors()) return refused(text);
    auto q = std::make_unique<Query>();
    q->text = text;
    q->formula = collector.properties.front()[3];
    try {
      q->compiled = compiler->buildExpression(q->formula, nullptr);
      q->negated = compiler->buildExpression(q->formula, nullptr)->negate();
    } catch (const std::exception& e) {
      ADD_FAILURE() << text << " is not compiled: " << e.what();
      return nullptr;
    }
    return q;
  }

  // The guard of the model edge that a compiled edge of an ordinary process stands for.
  const QELT::expression_t& parsedGuard(const Process& process, const Edge& edge) {
    for (QELT::template_t& t : parsed.getTemplates()) {
      if (t.uid.getName() != process.templateName) continue;
      for (const QELT::edge_t& e : t.edges) {
        if (static_cast<uint32_t>(e.nr) == edge.getIds().front().edgeNumber) return e.guard;
      }
    }
    throw std::logic_error("no model edge for an edge of " + process.getName());
  }

  QELT::TimedAutomataSystem parsed;
  ObjectRef<Compiler> compiler;
  ObjectRef<System> system;
  std::unique_ptr<DirectEvaluator> direct;

 private:
  std::unique_ptr<Query> refused(const std::string& text) {
    std::string messages;
    for (const QELT::error_t& error : parsed.getErrors()) messages += " " + error.message;
    ADD_FAILURE() << text << " is refused:" << messages;
    parsed.clearErrors();
    return nullptr;
  }
};

// Drives the Parent and the children through their compiled edges, so that instances are spawned
// with computed arguments, move, exit and are revived, and samples the clocks of a state.
class InstanceWalk {
 public:
  explicit InstanceWalk(System& compiled)
      : system(compiled), state(compiled.makeInitialConcreteState()), random(kWalkSeed) {}

  // Takes one enabled edge of the Parent or of a live child, chosen at random.
  void step() {
    std::vector<std::pair<int32_t, Edge*>> enabled;
    for (int32_t number : candidates()) {
      Process* process = system.getProcess(static_cast<uint64_t>(number));
      const Location* at = state->getLocation(static_cast<uint32_t>(number));
      for (const ObjectRef<Edge>& edge : process->getEdges()) {
        if (edge->source == at && edge->evaluateGuard(*state)) {
          enabled.emplace_back(number, edge.get());
        }
      }
    }
    ASSERT_FALSE(enabled.empty());
    const auto [number, edge] = enabled[random() % enabled.size()];
    // The target first: an exit in the update empties the slot again.
    state->setLocation(static_cast<uint32_t>(number), edge->target);
    edge->getUpdate()->evaluate(*state);
    const InstanceTable* table = state->instances();
    if (table == nullptr) return;
    const TemplateInstances& children = table->front();
    maxLive = std::max<uint64_t>(maxLive, children.liveCount);
    if (children.processes.size() > children.liveCount) ++retiredSeen;
  }

  // Gives every clock and the double d a new value. A clock takes the value of another now and
  // then, as clocks reset together do: equal clocks are no boundary for a comparison whose bound is
  // not 0, and one whose bound is 0 is decided exactly either way.
  void sample() {
    std::vector<Variable*> clocks;
    for (const ObjectRef<Variable>& v : system.getVariables()) {
      auto* clock = dynamic_cast<ClockVariable*>(v.get());
      if (clock != nullptr && clock->getClockIndex() != 0) clocks.push_back(clock);
    }
    for (int32_t number : liveChildren()) {
      for (Variable* clock : system.getProcess(static_cast<uint64_t>(number))->clocks) {
        clocks.push_back(clock);
      }
    }
    std::uniform_real_distribution<double> clockValue(0, kClockRange);
    std::vector<double> taken;
    for (Variable* clock : clocks) {
      const bool equal = !taken.empty() && random() % 4 == 0;
      taken.push_back(equal ? taken[random() % taken.size()] : clockValue(random));
      clock->setDouble(*state, taken.back());
    }
    system.findVariable("d")->setDouble(*state, clockValue(random));
  }

  // The live instances with their location, parameter and members, then the globals.
  std::string describe() {
    std::ostringstream out;
    out.precision(17);
    for (int32_t number : liveChildren()) {
      Process* child = system.getProcess(static_cast<uint64_t>(number));
      out << "process " << number << " (" << child->getName() << ") at "
          << state->getLocation(static_cast<uint32_t>(number))->getName() << ":";
      for (Variable* v : child->parameters) out << " id=" << v->getValue(*state);
      for (const auto* list : {&child->integerVariables, &child->doubleVariables, &child->clocks}) {
        for (Variable* v : *list) {
          out << " " << v->getName().substr(child->getName().size() + 1) << "="
              << v->getDouble(*state);
        }
      }
      out << "; ";
    }
    for (const char* name : {"x", "P.y", "d", "n"}) {
      out << name << "=" << system.findVariable(name)->getDouble(*state) << " ";
    }
    return out.str();
  }

  ConcreteState& current() { return *state; }
  uint64_t maxLive = 0;
  int retiredSeen = 0;

 private:
  std::vector<int32_t> liveChildren() {
    const InstanceTable* table = state->instances();
    if (table == nullptr) return {};
    return table->front().numbers;
  }

  std::vector<int32_t> candidates() {
    std::vector<int32_t> numbers = liveChildren();
    for (const ObjectRef<Process>& process : system.getProcesses()) {
      if (process->getName() == "Parent") numbers.push_back(process->getNumber());
    }
    return numbers;
  }

  System& system;
  std::unique_ptr<ConcreteState> state;
  std::mt19937 random;
};

std::vector<std::string> formulaTexts() {
  std::vector<std::string> texts(std::begin(kNamedForms), std::end(kNamedForms));
  std::set<std::string> seen(texts.begin(), texts.end());
  FormulaGrammar grammar(kGrammarSeed);
  while (texts.size() < std::size(kNamedForms) + kGeneratedFormulas) {
    std::string text = grammar.formula(3);
    if (seen.insert(text).second) texts.push_back(std::move(text));
  }
  return texts;
}

// Whether the compiled formula holds on the state; a run-time error counts as not holding and is
// reported in `fault`.
bool compiledHolds(Expression& e, ConcreteState& state, std::string& fault) {
  try {
    return e.evaluate(state) != 0;
  } catch (const CannotEvaluateExpression& error) {
    fault = error.what();
    return false;
  }
}

// Runs `check` on every sampled state of the walk, and checks that the walk met what the checks
// are about: several live instances, and retired ones.
template <class Check>
void forEachSampledState(System& system, Check check) {
  InstanceWalk walk(system);
  for (int s = 0; s < kWalkSteps; ++s) {
    walk.step();
    for (int k = 0; k < kSamplesPerStep; ++k) {
      walk.sample();
      check(walk);
    }
  }
  EXPECT_GE(walk.maxLive, 3u);
  EXPECT_GT(walk.retiredSeen, 0);
}

TEST(DynamicQueries, CompiledFormulasAgreeWithTheParsedTreesAtSampledClocks) {
  DynamicModel model;
  // Every formula is compiled before the first spawn: an instance compiles the members that the
  // formulas compiled so far read when it is created.
  std::vector<std::unique_ptr<Query>> queries;
  for (const std::string& text : formulaTexts()) {
    if (auto q = model.compile(text)) queries.push_back(std::move(q));
  }
  forEachSampledState(*model.system, [&](InstanceWalk& walk) {
    ConcreteState& state = walk.current();
    for (const auto& q : queries) {
      bool expected = false;
      try {
        expected = model.direct->holds(q->formula, state);
      } catch (const Unsupported& e) {
        ADD_FAILURE() << q->text << ": the direct evaluator declines: " << e.what();
        continue;
      }
      q->outcomes.insert(expected);
      std::string fault;
      const bool holds = compiledHolds(*q->compiled, state, fault);
      const bool negationHolds = compiledHolds(*q->negated, state, fault);
      if (holds == expected && negationHolds == !expected && fault.empty()) continue;
      // The first disagreement of a formula shows it; the rest would repeat it.
      if (q->disagreements++ > 0) continue;
      ADD_FAILURE() << q->text << ": compiled " << holds << ", negated " << negationHolds
                    << ", direct " << expected << (fault.empty() ? "" : ", fault " + fault)
                    << "\n  state: " << walk.describe();
    }
  });
  // Samples that never change a formula's value check little of it.
  const auto varying = std::count_if(queries.begin(), queries.end(),
                                     [](const auto& q) { return q->outcomes.size() == 2; });
  EXPECT_GT(varying * 2, static_cast<int64_t>(queries.size()));
}

// The model's own guards over the instances (P's reads their clocks and members), checked on the
// same states.
TEST(DynamicQueries, GuardsOverInstancesAgreeWithTheParsedTreesAtSampledClocks) {
  DynamicModel model;
  // The outcomes of each guard, by its process and text; a guard's first disagreement is shown.
  std::map<std::string, std::set<bool>> outcomes;
  std::set<std::string> shown;
  forEachSampledState(*model.system, [&](InstanceWalk& walk) {
    ConcreteState& state = walk.current();
    for (const ObjectRef<Process>& process : model.system->getProcesses()) {
      model.direct->enterProcess(*process);
      for (const ObjectRef<Edge>& edge : process->getEdges()) {
        const QELT::expression_t& guard = model.parsedGuard(*process, *edge);
        const std::string key = process->getName() + ": " + guard.toString();
        const bool expected = model.direct->guard(guard, state);
        const bool holds = edge->evaluateGuard(state) && edge->evaluateClockGuard(state);
        outcomes[key].insert(expected);
        if (holds != expected && shown.insert(key).second) {
          ADD_FAILURE() << key << ": compiled " << holds << ", direct " << expected
                        << "\n  state: " << walk.describe();
        }
      }
    }
  });
  // The guard that reads the instances' clocks must have been met both ways.
  const auto clockGuard = std::find_if(outcomes.begin(), outcomes.end(), [](const auto& entry) {
    return entry.first.rfind("P: ", 0) == 0;
  });
  ASSERT_NE(clockGuard, outcomes.end());
  EXPECT_EQ(clockGuard->second.size(), 2u);
}

}  // namespace
}  // namespace compiler_test
