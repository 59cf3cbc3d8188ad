#pragma once
// ModelAgreement: test support that compiles a type-checked model and checks, on a set of concrete
// states, that every compiled guard and update of every process agrees with the direct evaluator
// (direct_evaluator.h), which reads the parsed trees without the compiler: the same guard value or
// the same fault, and after an update the same value of every integer, Boolean, clock and double
// state variable and of every meta variable the model declares.
//
//   ModelAgreement agreement(parsed);   // compiles; the code is verified as the tests run it
//   agreement.checkReachedStates(40);   // the initial state and those the compiled updates reach
//   agreement.checkRandomStates(7, 12); // states with random values in range, seed 7
//   EXPECT_GT(agreement.checkedEdges, 0);
//
// A disagreement is a GoogleTest failure that names the edge and the state. What the direct
// evaluator declines (Unsupported) is not checked; `skipped` says what and why.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/direct_evaluator.h"
#include "model/concrete_state.h"

namespace compiler_test {

class ModelAgreement {
 public:
  // `parsed` has no errors and must outlive this object.
  explicit ModelAgreement(QELT::TimedAutomataSystem& parsed);

  // Breadth first from the initial state through the compiled updates, `count` states at most.
  void checkReachedStates(size_t count);
  // `count` states with random values in range, drawn from `seed`.
  void checkRandomStates(uint32_t seed, int count);

  int checkedEdges = 0;
  std::vector<std::string> skipped;

 private:
  // Checks every edge of every process on s; returns the states the agreeing updates led to.
  std::vector<std::unique_ptr<ConcreteState>> checkState(ConcreteState& s);
  void checkEdge(const Process& process, Edge& edge, ConcreteState& s,
                 std::vector<std::unique_ptr<ConcreteState>>& successors);
  const QELT::edge_t* parsedEdge(const Process& process, const Edge& edge);

  QELT::TimedAutomataSystem& parsed;
  ObjectRef<Compiler> compiler;
  ObjectRef<System> system;
  std::unique_ptr<DirectEvaluator> direct;
  std::set<std::string> metaNames;
};

}  // namespace compiler_test
