#pragma once
// A transition taken from a concrete state after a delay, as a concrete step takes it, with every
// question its code asks about clocks answered along the delay, so that a caller cutting the
// delays into pieces (delay_pieces.h) sees where the answer of the step turns.
//
// The successor's clocks are lines in the delay t before the transition: a clock the updates leave
// follows the state's own line, one they reset or set to a number stays there, one they copy
// follows the copied clock. The updates, the invariants of the locations the transition leads to
// and the check that no clock is below 0 ask about those lines through the state's DelayLine,
// which notes each turn met, wherever in the updates a value read from a clock (x >= 2 ? 5 : 0)
// decides what follows. A value computed from a moving clock's value (x = y * y, d = 1.0 / (x
// - 2.0)) is no line: it is read, and what it decides is compared, at the delay looked at, and the
// read is noted, so that the caller looks along the delay there.
//
//   DelayLine line = DelayLine::following(system, state);
//   TakenTransition transition(system, state, line, edges);
//   line.moveTo(1.5);
//   transition.admissible();   // a step after a delay of 1.5 would be taken; line.turns() tell
//                              // where that answer may turn

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/clock_turn.h"
#include "model/concrete_state.h"
#include "model/state_decorators.h"
#include "server/delay_line.h"

class Edge;
class System;

// A concrete state whose clocks are lines in the delay of a DelayLine, or, where no line is known
// (a clock set from a value that moves along none), the values the state holds for the line's
// current delay. Clock constraints are answered along the lines through the DelayLine, and by
// value where a clock has none, which notes a moving read so that the caller looks along the
// delay; clock writes go to the state and give the clock the line the written value moves on.
// While the updates run, a clock reads as the value the step computes at the line's delay, which
// the state holds (x = y / 3.0 from the y a client sends), and a constraint at its turn is decided
// on those values; once they are done (`settle`), as its line's value written in six digits. Code
// evaluated on it follows moving values (along_delay.h). Owns neither the state nor the line.
class ClocksAlong : public AlongDelay {
 public:
  // Every clock of the state on the line's own lines, its value set to the one at the line's
  // current delay: the state before the updates run on it.
  ClocksAlong(ConcreteState& state, DelayLine& line);
  // A state the updates are done with: the clocks without a line are the state's own values
  // (`lines` may be shorter than the clocks).
  ClocksAlong(ConcreteState& state, DelayLine& line, std::vector<std::optional<ClockLine>> lines);

  bool constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) override;
  bool tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  bool constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) override;
  bool constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  bool compareClocks(uint32_t i, uint32_t j, bool strict, double bound) override;
  void resetClock(uint32_t clock, int32_t value) override;
  void copyClock(uint32_t x, uint32_t y) override;
  void setClock(uint32_t clock, double value) override;
  void getClock(uint32_t clock, double& value) override;
  uint64_t dynamicProcessCount() override { return values.dynamicProcessCount(); }
  MovingValue clockValue(uint32_t clock) override;
  void writeClock(uint32_t clock, const MovingValue& value) override;

  // The updates are done: the clocks are taken as the step writes them.
  void settle();
  // Every clock is a finite number, as the reader requires of the states a client sends back: a
  // clock on a line is one wherever the line is, and one on none is read at the line's delay.
  bool clocksFinite();
  // No clock is below 0, as a step requires of the states it reaches.
  bool clocksAtLeastZero();
  const std::vector<std::optional<ClockLine>>& clockLines() const { return lines; }

 protected:
  std::optional<ClockLine> lineOf(uint32_t clock) override;
  DelayLine& delays() { return line; }
  DelayLine::Tally start() const { return since; }

 private:
  bool compare(uint32_t i, uint32_t j, bool strict, double bound);
  // The clock still follows the state's own line.
  bool followsOwnLine(uint32_t clock) const;
  void write(uint32_t clock, std::optional<ClockLine> written, double value);

  ConcreteState& values;
  std::vector<std::optional<ClockLine>> lines;
  // What the line had noted before the updates ran.
  DelayLine::Tally since;
  // The updates are done: a clock on a line is read from it, as the step writes the successor.
  bool settled = false;
};

// The invariants of the current locations of the processes created at run time hold on the state.
// System::checkInvariants asks those of the model's own processes.
bool createdProcessesHold(System& system, PublicState& state);

// One transition of a concrete state, taken at the delays a DelayLine of the state is moved to. A
// process it creates is compiled into the System once, and created again from there at the other
// delays (compiling one leaves it in the System, which a caller serving a request drops, see
// ModelKeptAsLoaded); one with arguments whose creation came after the code met anything that
// depends on the delay is compiled afresh, as its arguments may differ. Neither the System, the
// state nor the line is owned.
class TakenTransition {
 public:
  TakenTransition(System& system, ConcreteState& state, DelayLine& line, Edge* const* edges);

  // Whether a step of the transition at the line's delay is taken: the successor, with the values
  // the updates left and as the client holds it (doubles and system-wide values at their initial
  // values, no created processes), has finite clocks, none below 0, meets its invariants (a created
  // process's own included), and its clock rates are valid. Guards are not tested: the caller knows
  // they hold. An error the code raises at this delay only (after meeting a turn or reading a
  // moving clock) answers false; one it would raise at every delay passes. Leaves the system-wide
  // values at their initial values.
  bool admissible();

 private:
  // The system-wide values back at their initial values when the scope ends, whatever the updates
  // wrote to them.
  class SystemValuesRestarted {
   public:
    explicit SystemValuesRestarted(System& owner) : system(owner) {}
    SystemValuesRestarted(const SystemValuesRestarted&) = delete;
    SystemValuesRestarted& operator=(const SystemValuesRestarted&) = delete;
    ~SystemValuesRestarted();

   private:
    System& system;
  };

  // Runs the updates on the successor (a copy of the state) and checks it with the values they
  // leave; `lines` receives the lines its clocks follow.
  bool successorHolds(ConcreteState& successor, std::vector<std::optional<ClockLine>>& lines);

  System& system;
  ConcreteState& state;
  DelayLine& line;
  Edge* const* edges;
  // The records of created processes each take starts from: the state's live processes, and the
  // processes created so far, retired for the next take to revive.
  std::shared_ptr<const InstanceTable> created;
  // For each record, whether its dynamic template has parameters.
  std::vector<bool> withParameters;
  // The successor of the last take as the client holds it, kept to be filled again.
  std::unique_ptr<ConcreteState> held;
  // Whether the last take's updates met anything that depends on the delay.
  bool moved = false;
};
