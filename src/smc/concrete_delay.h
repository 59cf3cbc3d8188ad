#pragma once
// ConcreteDelay: the first stage of a stochastic run. For each state it decides how long time
// passes before the next action and which process acts, by a race between the processes.
//
// Every process that can act proposes a delay: uniform between the earliest enabling time of its
// edges and its invariant bound, or, without a bound, the earliest enabling time plus an
// exponential delay with the location's exit rate. The smallest proposal wins; ties are broken
// uniformly. A process none of whose edges can start an action, now or by waiting, takes no part
// in the race; its invariant still bounds the delay. A process that must act at once (committed,
// urgent, at the boundary of its invariant) wins without a race and no time passes; where none of
// those can act, another process that can act at that instant does (in a committed state, by a
// broadcast that a committed process receives), and only where no process can is the run
// time-locked. A delay that another process's invariant cuts short of the smallest proposal lets
// no one act; no delay, however long the time step or the smallest proposal, passes the end of an
// invariant. The stage advances the clocks of the state in place and hands a ConcreteSuccessor
// (the same state and the winner, or -1) to the next stage. A drawn delay
// is kept, decreasing with time, until its process takes part in a transition (the transition
// stage clears its valid-sample bit), unless the model has global state or runs in stepped mode.
//
//   ConcreteDelay delay(false);
//   delay.setProperty(pipeline::kPropertySystem, system);
//   delay.connect(&transitions);
//   delay.resetSamples();
//   while (running) running = delay.put(state);

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/object.h"
#include "base/random_generator.h"
#include "model/concrete_state.h"
#include "model/expression.h"
#include "model/system.h"
#include "pipeline/pipeline.h"
#include "smc/compiled_turns.h"
#include "smc/kept_invariant_bounds.h"
#include "smc/simu_error.h"

// The channels an acting process may synchronise on: filled where a process acts at once in a
// committed state in place of committed processes that can only receive.
struct PermittedChannel {
  int32_t channel;
};

// Whether `permitted` (null: no restriction) lets an edge synchronise on `channel`.
bool permitsChannel(const std::vector<PermittedChannel>* permitted, int32_t channel);

// The item between the delay and the transition stage of a stochastic run.
struct ConcreteSuccessor {
  ConcreteState* state;  // the delayed run state; not owned
  // Ordinary processes first, then dynamic ones; -1 when no process acts.
  int64_t process;
  // The process was chosen among those that had to act at once: no time passed.
  bool forced;
  const std::vector<PermittedChannel>* permitted;  // null: no restriction
  // A forced process whose invariant reads clock values and ends closer than a read clock's
  // resolution acts where its clocks stand, short of that end: its edges whose guards hold at the
  // end, the state moved there, may be taken too. Null otherwise; not owned.
  ConcreteState* atEnd = nullptr;
};

class ConcreteDelay : public pipeline::AbstractFilter<ConcreteState, ConcreteSuccessor>,
                      public SimuError {
 public:
  // `boundedByExpression`: the query expression bounds each delay.
  explicit ConcreteDelay(bool boundedByExpression);
  ~ConcreteDelay() override;

  using pipeline::Connectable::setProperty;
  void setProperty(const char* key, const void* value) override;
  // Empty: the last clock of the state measures the run bound.
  void setBoundClock(ObjectRef<Expression> clock);
  // Forgets every kept delay; called before each run.
  void resetSamples();
  // One delay step. False after a sanity report; otherwise the answer of the stage that got the
  // state (the query sink) or the successor.
  bool put(ConcreteState* state) override;

  // Restarts the stream of draws, for reproducible runs.
  void seed(uint32_t value) { random.seed(value); }
  // One bit per process: its remaining delay may be used again. The transition stage clears the
  // bits of the processes that take part in a transition.
  std::vector<bool>& validSamples() { return valid; }

  // Written directly by the checkers (not owned).
  double runBound = 0;  // 0 or less: none
  pipeline::Sink<ConcreteState>* querySink = nullptr;
  bool* deadlock = nullptr;
  bool* stopConditionFlag = nullptr;
  bool timeBounded = false;
  // No bound in time ends the run (it is bounded in steps, or it follows an MITL formula): run in
  // steps, it ends as a deadlock once nothing can happen.
  bool endsWhenIdle = false;

 private:
  struct Race;
  // A process whose invariant's compiled code was followed up to `looked`, short of the bound of
  // its constraints, without a turn.
  struct PartlyFollowed {
    uint32_t process;
    double looked;
    double bound;
  };
  // A process that must act at the end of its invariant, `delay` ahead within a read's resolution.
  struct EndAhead {
    uint32_t process;
    double delay;
  };

  // One of the (non-empty) processes, uniformly.
  uint32_t pick(const std::vector<uint32_t>& processes);
  void computeRates(ConcreteState& state, std::vector<double>& rates, bool& stepped);
  // No time passes: one of the processes that must act at once acts, or another that can act at
  // this instant; false after the time-lock report where none can.
  bool actAtOnce(ConcreteState& state, const double* rates, bool committed);
  // How many transitions `process` can start now, synchronising only on `permitted` channels.
  uint32_t transitionsOf(ConcreteState& state, uint32_t process,
                         const std::vector<PermittedChannel>* permitted);
  // The channels on which a committed process can receive now.
  void committedReceptions(ConcreteState& state, std::vector<PermittedChannel>& channels);
  // Refuses the run: `clock` of `process`, in `location`, has a rate that is not a finite number,
  // after which a clock has no value (infinity times 0 is not a number). Throws SystemException.
  [[noreturn]] void refuseRate(ConcreteState& state, uint64_t process, const Location& location,
                               int32_t clock, double rate);
  // Step 5 for one process; false when the process was reported.
  bool raceProcess(ConcreteState& state, const double* rates, bool stepped, uint32_t i, Race& race);
  // A fresh draw of process i, with `bound` its invariant bound; false after a report.
  bool drawSample(ConcreteState& state, const double* rates, bool stepped, uint32_t i,
                  Location& location, double bound, double& sample, bool& skip);
  void advance(ConcreteState& state, const double* rates, double delay);
  // The delay after which the invariant of `location`, where `process` is, holding now, stops
  // holding; `closesNow`: it must be left at once. Where its compiled code may turn before the
  // bound of its constraints, the last delay before the first turn of the code (kept while the run
  // only delays), or the bound when nothing turns before it.
  double invariantBound(ConcreteState& state, const double* rates, uint32_t process,
                        Location& location, Race& race, bool& closesNow);
  // How long that compiled code goes on holding, looked for up to `horizon` or, for a process
  // without edges, up to the end of the run if that comes first.
  InvariantSpan compiledInvariantSpan(ConcreteState& state, const double* rates, uint32_t process,
                                      Location& location, double horizon);
  // The search of compiledInvariantSpan up to `horizon`, its span kept.
  InvariantSpan followInvariant(ConcreteState& state, const double* rates, uint32_t process,
                                Location& location, double horizon);
  // The state moved to the end of the invariant of `process`, when it must act short of that end;
  // null otherwise. Valid until the next step.
  ConcreteState* movedToEnd(ConcreteState& state, const double* rates, const Race& race,
                            uint32_t process);
  // `best`, or the earlier turn of an invariant followed only part of the way to it.
  double afterPartlyFollowed(ConcreteState& state, const double* rates, const Race& race,
                             double best);
  // When an edge that may start an action is enabled.
  struct Enabling {
    int32_t sync;  // the channel value of its synchronisation
    bool now;      // its guard holds now
    double lower;  // the earliest delay at which it holds; -1 or less when now or never
    bool closing;  // its guard's window closes now
  };
  // False when the edge cannot start an action: its discrete guard is false, it receives, or its
  // compiled code, deciding its clock comparisons, never lets it hold.
  bool enabling(ConcreteState& state, const double* rates, Edge& edge, Enabling& at);
  void checkInvariants(ConcreteState& state);
  // What evaluating a condition on the delay-bound decorator tells about the delays ahead.
  struct EnablingDelays {
    // After which its clock constraints hold; -1 or less when they hold already or never.
    double lower;
    // After which a clock constraint of its compiled code answers otherwise; +infinity for none.
    double change;
    // Its compiled code read a moving clock's value, which may turn its answer at any instant.
    bool reads;
    // The condition holds now.
    bool holds;
    // The first delay at which the condition may turn true; 0 or less for none.
    double earliest() const;
  };
  // `readStep`: how long a value read from a moving clock is trusted; 0 when such a read limits
  // nothing.
  EnablingDelays enablingDelays(ConcreteState& state, const double* rates, Expression& condition,
                                double readStep);
  // Where a delay of `best` ends for the query expression and the stop condition: at the first
  // instant the query holds (a hit), the stop condition holds (stop) or the stop condition's
  // compiled code may change its answer (decided again after the delay). The query's bound may be
  // met where the delay ends, within the tolerance of non-strict bounds, while its turn in exact
  // arithmetic lies a little beyond: the query is then decided again after the delay
  // (hitAfterDelay), so that a step that lands there is a hit.
  struct DelayEnd {
    double delay;
    bool hit;
    bool stop;
    bool stopAfterDelay;
    bool hitAfterDelay;
  };
  DelayEnd endOfDelay(ConcreteState& state, const double* rates, double best);
  // `condition` on `state` within the tolerance of non-strict bounds.
  bool holdsNow(ConcreteState& state, const double* rates, Expression& condition);
  // For a stepped run in which no process drew a delay: whether time changes something that may
  // still let one act (a clock or exit rate that reads a moving clock's value, a guard that uses
  // floating point and may turn).
  bool mayActLater(ConcreteState& state, const double* rates);
  double boundedDelay(ConcreteState& state, const double* rates, double best);
  // After a search for the turn of `what` (code that reads clock values) that stopped at the reach
  // of such searches: refuses the run when it goes on beyond, since what the code answers there
  // cannot be told.
  void refuseBeyondReach(ConcreteState& state, const double* rates, const std::string& what);

  ObjectRef<System> model;
  ObjectRef<Expression> expression;
  ObjectRef<Expression> stopCondition;
  ObjectRef<Expression> boundClock;
  bool useExpression;
  bool hasStopCondition = false;
  bool steppedModel = false;  // some invariant uses floating point or some clock rate is variable
  std::vector<bool> valid;
  std::vector<double> remaining;
  double* delayVariable = nullptr;
  RandomGenerator random;
  double deltaTime = 0.01;
  // Scratch of one step, kept to reuse its storage.
  std::vector<double> stepRates;
  std::unique_ptr<Race> stepRace;
  std::unique_ptr<ConcreteState> endState;
  CompiledTurns turns;
  KeptInvariantBounds keptBounds;
};
