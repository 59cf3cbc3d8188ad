#pragma once
// Test support for the state tests: expressions that stand in for compiled guards and updates, and
// a small System built through its own API (clocks x and y, integers a and b, a meta variable,
// two processes P and Q), so that the real state classes can be exercised.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/clock_expr.h"
#include "model/network_test_support.h"
#include "model/system.h"
#include "model/trivial_expressions.h"

namespace model_test {

inline ObjectRef<Expression> constant(int32_t v) { return ObjectRef<Expression>(new Constant(v)); }

// x_i - x_j < b (strict) or <= b, from plain constants.
inline ObjectRef<Expression> clockGuard(uint32_t i, uint32_t j, int32_t b, bool strict) {
  ClockConstraintTerm t;
  t.clockI = constant(static_cast<int32_t>(i));
  t.clockJ = constant(static_cast<int32_t>(j));
  t.bound = constant(b);
  t.strict = strict;
  if (i != 0) t.clocksI = {i};
  if (j != 0) t.clocksJ = {j};
  t.boundLow = t.boundHigh = b;
  return ObjectRef<Expression>(new ClockExpr(t));
}

// Integer cell dst := integer cell src, read through the read-only cells as compiled code does.
class AssignCell : public TrivialExpression {
 public:
  AssignCell(uint32_t targetCell, uint32_t sourceCell, std::string* evaluationLog = nullptr,
             char logMark = ' ')
      : dst(targetCell), src(sourceCell), log(evaluationLog), mark(logMark) {}
  void accept(ExpressionVisitor&) override {}
  int32_t evaluate(PublicState& state) override {
    if (log != nullptr) *log += mark;
    const int32_t value = std::as_const(state).integers()[src];
    state.integers()[dst] = value;
    return value;
  }

 private:
  uint32_t dst;
  uint32_t src;
  std::string* log;
  char mark;
};

inline ObjectRef<Expression> assign(uint32_t dst, uint32_t src, std::string* log = nullptr,
                                    char mark = ' ') {
  return ObjectRef<Expression>(new AssignCell(dst, src, log, mark));
}

// Resets a clock to a value.
class ResetClock : public TrivialExpression {
 public:
  ResetClock(uint32_t clockIndex, int32_t resetValue) : clock(clockIndex), value(resetValue) {}
  void accept(ExpressionVisitor&) override {}
  int32_t evaluate(PublicState& state) override {
    state.resetClock(clock, value);
    return 1;
  }

 private:
  uint32_t clock;
  int32_t value;
};

// Clocks t(0), x (1), y (2); integers a (cell 0, 0..10, initially 2) and b (cell 1, 0..10,
// initially 7); meta variables m (1) and "#hidden" (4); process P with idle (invariant x <= 5) and
// busy, process Q with q0 and q1. Edges are added by the tests before `finish`.
struct SmallNetwork {
  SmallNetwork() : system(new System) {
    system->addClock("t(0)", false, 0.0);
    system->addClock("x", false, 0.0);
    system->addClock("y", false, 0.0);
    a = system->addVariable("a", 0, 10, 2, false);
    b = system->addVariable("b", 0, 10, 7, false);
    m = system->addMetaVariable("m", 0, 5, 1);
    system->addMetaVariable("#hidden", 0, 5, 4);
    system->reserveLocations(8);
    p = std::make_unique<ProcessBuilder>(*system, "P", std::vector<std::string>{"idle", "busy"});
    p->location(0)->setInvariant(clockGuard(1, 0, 5, false), "x <= 5");
    q = std::make_unique<ProcessBuilder>(*system, "Q", std::vector<std::string>{"q0", "q1"}, false,
                                         "", 1);
  }

  // Registers both processes and finalises the System.
  void finish() {
    p->finish();
    q->finish();
    system->finalizeProcesses();
  }

  ObjectRef<System> system;
  Variable* a;
  Variable* b;
  Variable* m;
  std::unique_ptr<ProcessBuilder> p;
  std::unique_ptr<ProcessBuilder> q;
};

}  // namespace model_test
