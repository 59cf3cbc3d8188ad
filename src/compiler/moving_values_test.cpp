// Code run on a state that follows values along a delay: every double carries how it moves, the
// state is asked about each decision on a moving value, and the values computed are those a plain
// run computes on the same clock values.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/program.h"
#include "compiler/program_test_support.h"
#include "model/clock_turn.h"
#include "model/concrete_state.h"
#include "model/moving_value.h"
#include "model/state_decorators.h"
#include "model/variable.h"

namespace {

using compiler_test::doublePush;
using compiler_test::evaluationError;
using compiler_test::Instruction;
using compiler_test::Machine;
using compiler_test::OptimiserSetting;

constexpr double kOriginX = 2.0;
constexpr double kOriginY = 0.5;

// The machine's state after a delay t, its clocks x and y running from kOriginX and kOriginY.
// Every decision is answered by the values, as a plain run decides, and kept.
class Along : public StateDecorator, public ValueLines {
 public:
  Along(ConcreteState& state, double delay) : StateDecorator(state), t(delay) {
    lines = this;
    state.clockValues()[1] = kOriginX + t;
    state.clockValues()[2] = kOriginY + t;
  }

  struct Question {
    MovingValue a;
    MovingValue b;
    bool strict;
  };

  MovingValue clockValue(uint32_t clock) override {
    const double origin = clock == 1 ? kOriginX : clock == 2 ? kOriginY : 0;
    const double rate = clock == 0 ? 0 : 1;
    return {origin + rate * t, {origin, rate}, true};
  }
  void writeClock(uint32_t clock, const MovingValue& value) override {
    clocks[clock] = value;
    wrapped->setClock(clock, value.value);
  }
  MovingValue load(Variable& variable) override {
    const auto found = doubles.find(&variable);
    if (found != doubles.end()) return found->second;
    if (auto* clock = dynamic_cast<ClockVariable*>(&variable)) {
      return clockValue(clock->getClockIndex());
    }
    return MovingValue::fixed(variable.getDouble(*wrapped));
  }
  void store(Variable& variable, const MovingValue& value) override {
    if (auto* clock = dynamic_cast<ClockVariable*>(&variable)) {
      writeClock(clock->getClockIndex(), value);
      return;
    }
    variable.setDouble(*wrapped, value.value);
    doubles[&variable] = value;
    if (dynamic_cast<FPVariable*>(&variable) == nullptr && value.moves()) ++crooked;
  }
  void readAsInteger(Variable&) override {}
  void writtenAsInteger(Variable& variable) override { doubles.erase(&variable); }
  bool below(const MovingValue& a, const MovingValue& b, bool strict) override {
    questions.push_back({a, b, strict});
    if (!a.straight || !b.straight) ++crooked;
    return strict ? a.value < b.value : a.value <= b.value;
  }
  bool clockBelow(uint32_t i, uint32_t j, bool strict, const MovingValue& bound) override {
    questions.push_back({clockValue(i), bound, strict});
    return clockConstraintHolds(clockValue(i).value, clockValue(j).value, strict, bound.value);
  }
  void noteCrookedRead() override { ++crooked; }

  double t;
  std::map<const Variable*, MovingValue> doubles;
  std::map<uint32_t, MovingValue> clocks;
  std::vector<Question> questions;
  int crooked = 0;
};

std::vector<Instruction> join(std::vector<Instruction> first,
                              const std::vector<Instruction>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

const std::vector<Instruction> kX = {{opPush, 1}, {opClockLoad}};
const std::vector<Instruction> kY = {{opPush, 2}, {opClockLoad}};
const double kDelays[] = {0.0, 0.75, 3.5};

// The double that `code` leaves, stored into f: as a plain run computes it, and with how it moves
// as the run along the delay finds it.
TEST(MovingValues, ArithmeticFollowsLinesAndComputesWhatAPlainRunComputes) {
  struct Case {
    const char* name;
    std::vector<Instruction> code;
    bool moves;
    bool straight;
  };
  const Case cases[] = {
      {"x * 2.0 + 1.0",
       join(join(kX, {doublePush(2)}), {{opDoubleMul}, doublePush(1), {opDoublePlus}}), true, true},
      {"(x - y) / 4.0", join(join(kX, kY), {{opDoubleMinus}, doublePush(4), {opDoubleDiv}}), false,
       true},
      {"-x + 0.5", join(kX, {{opDoubleNeg}, doublePush(0.5), {opDoublePlus}}), true, true},
      {"2.0 * x - y",
       join(join({doublePush(2)}, kX), join({{opDoubleMul}}, join(kY, {{opDoubleMinus}}))), true,
       true},
      {"fabs(y - 1.0)", join(kY, {doublePush(1), {opDoubleMinus}, {opDoubleFAbs}}), true, true},
      {"min(x, y + 1.0)", join(join(kX, kY), {doublePush(1), {opDoublePlus}, {opDoubleMin}}), true,
       true},
      {"max(x, y + 1.0)", join(join(kX, kY), {doublePush(1), {opDoublePlus}, {opDoubleMax}}), true,
       true},
      {"x * y", join(join(kX, kY), {{opDoubleMul}}), true, false},
      {"sqrt(x)", join(kX, {{opDoubleSqrt}}), true, false},
      {"floor(x)", join(kX, {{opDoubleFloor}}), true, false},
      {"sqrt(4.0) + 7 / 2",
       {doublePush(4),
        {opDoubleSqrt},
        {opPush, 7},
        {opPush, 2},
        {opRational2Double},
        {opDoublePlus}},
       false,
       true},
  };
  OptimiserSetting off(false);
  for (const Case& c : cases) {
    for (const double t : kDelays) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(t));
      Machine m;
      const int32_t f = Machine::number(m.f);
      const uint32_t entry = m.assemble(join(join({{opPush, f}}, c.code), {{opDoubleStore}}));
      Along along(*m.state, t);
      m.runAt(entry);
      const double plain = m.f->getDouble(*m.state);
      m.runAt(entry, &along);
      ASSERT_EQ(along.doubles.count(m.f), 1u);
      const MovingValue found = along.doubles.at(m.f);
      EXPECT_EQ(found.value, plain);
      EXPECT_EQ(m.f->getDouble(*m.state), plain);
      EXPECT_EQ(found.moves(), c.moves);
      EXPECT_EQ(found.straight, c.straight);
      if (found.straight) {
        EXPECT_NEAR(found.line.at(t), plain, 1e-12 * (1 + std::abs(plain)));
      }
      // Nothing decides on the value: storing it asks nothing.
      EXPECT_EQ(along.crooked, 0);
    }
  }
}

// Comparisons and failure checks of moving values are the state's to answer, with their lines;
// one of values that do not move is not; a decision on a value on no line is noted.
TEST(MovingValues, DecisionsOnMovingValuesAreAskedOfTheState) {
  struct Case {
    const char* name;
    std::vector<Instruction> code;
    size_t questions;
    bool crooked;
    ClockLine line;  // of the first question's left side, where there is one
  };
  const Case cases[] = {
      {"x <= 4.0", join(kX, {doublePush(4), {opDoubleLE}}), 1, false, {kOriginX, 1}},
      {"y - 1.0 < 0.0",
       join(kY, {doublePush(1), {opDoubleMinus}, doublePush(0), {opDoubleLT}}),
       1,
       false,
       {kOriginY - 1, 1}},
      {"x == y + 1.5",
       join(join(kX, kY), {doublePush(1.5), {opDoublePlus}, {opDoubleEQ}}),
       2,
       false,
       {kOriginX, 1}},
      {"2.0 <= 3.0", {doublePush(2), doublePush(3), {opDoubleLE}}, 0, false, {}},
      {"x * y < 3.0",
       join(join(kX, kY), {{opDoubleMul}, doublePush(3), {opDoubleLT}}),
       1,
       true,
       {}},
      {"sqrt(x - 1.0) >= 1.0",
       join(kX, {doublePush(1), {opDoubleMinus}, {opDoubleSqrt}, doublePush(1), {opDoubleLE}}),
       2,
       true,
       {kOriginX - 1, 1}},
  };
  OptimiserSetting off(false);
  for (const Case& c : cases) {
    for (const double t : kDelays) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(t));
      Machine m;
      const uint32_t entry = m.assemble(c.code);
      Along along(*m.state, t);
      const std::vector<int32_t> plain = m.runAt(entry);
      EXPECT_EQ(m.runAt(entry, &along), plain);
      EXPECT_EQ(along.questions.size() >= 1, c.questions >= 1);
      EXPECT_LE(along.questions.size(), c.questions);
      EXPECT_EQ(along.crooked > 0, c.crooked);
      if (c.questions > 0 && !c.crooked) {
        EXPECT_EQ(along.questions[0].a.line.origin, c.line.origin);
        EXPECT_EQ(along.questions[0].a.line.rate, c.line.rate);
      }
    }
  }
}

TEST(MovingValues, FailureChecksOfMovingValuesFailWhereThePlainRunFails) {
  struct Case {
    const char* name;
    std::vector<Instruction> code;
  };
  const Case cases[] = {
      {"ln(3.0 - x)", join({doublePush(3)}, join(kX, {{opDoubleMinus}, {opDoubleLn}}))},
      {"1.0 / (x - 2.0)",
       join({doublePush(1)}, join(kX, {doublePush(2), {opDoubleMinus}, {opDoubleDiv}}))},
      {"sqrt(2.5 - x)", join({doublePush(2.5)}, join(kX, {{opDoubleMinus}, {opDoubleSqrt}}))},
  };
  OptimiserSetting off(false);
  for (const Case& c : cases) {
    for (const double t : {0.0, 0.5, 1.0, 1.5}) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(t));
      Machine m;
      const uint32_t entry = m.assemble(c.code);
      Along along(*m.state, t);
      const std::string plain = evaluationError([&] { m.runAt(entry); });
      EXPECT_EQ(evaluationError([&] { m.runAt(entry, &along); }), plain);
      EXPECT_FALSE(along.questions.empty());
      EXPECT_EQ(along.crooked, 0);
    }
  }
}

// A double variable keeps how the value written to it moves, for the code that reads it; a clock
// written from a value takes its line; an integer cut from a moving value is a decision no line
// tells.
TEST(MovingValues, VariablesKeepHowTheirValuesMove) {
  OptimiserSetting off(false);
  Machine m;
  const int32_t f = Machine::number(m.f);
  const int32_t a = Machine::number(m.a);
  Along along(*m.state, 1.0);
  const uint32_t stored =
      m.assemble(join(join({{opPush, f}}, kX), {doublePush(2), {opDoubleMul}, {opDoubleStore}}));
  m.runAt(stored, &along);
  const uint32_t compared = m.assemble({{opPush, f}, {opDoubleLoad}, doublePush(8), {opDoubleLE}});
  EXPECT_EQ(m.runAt(compared, &along), std::vector<int32_t>{1});
  ASSERT_EQ(along.questions.size(), 1u);
  EXPECT_EQ(along.questions[0].a.line.origin, 2 * kOriginX);
  EXPECT_EQ(along.questions[0].a.line.rate, 2);

  const uint32_t clock =
      m.assemble(join(join({{opPush, 1}}, kY), {doublePush(1), {opDoubleMinus}, {opClockStore}}));
  m.runAt(clock, &along);
  ASSERT_EQ(along.clocks.count(1), 1u);
  EXPECT_EQ(along.clocks[1].line.origin, kOriginY - 1);
  EXPECT_EQ(along.clocks[1].line.rate, 1);
  EXPECT_EQ(m.state->clockValues()[1], kOriginY + 1.0 - 1);

  EXPECT_EQ(along.crooked, 0);
  m.runAt(m.assemble(join(join({{opPush, a}}, kX), {{opDoubleStore}})), &along);
  EXPECT_EQ(along.crooked, 1);
  EXPECT_EQ(m.value(m.a), 3);
}

}  // namespace
