#pragma once
// The per-instance series of a simulation. A per-instance expression ("foreach (c : Child) (c.x)")
// is one prototype series (instance id -1) that records nothing itself; every instance of the
// template that becomes live during a run gets a copy of it with that id, which records while the
// instance lives and ends for good once the instance is gone. The series list thus grows during an
// experiment; each copy starts with the prototype's trajectories, all empty, none stored.
//
// An instance id is the process number of the instance, the value a per-instance expression binds
// before it evaluates its body. A series is only ever evaluated for an instance that is live in the
// state, so the body never reads an instance that does not exist.
//
//   InstanceSeries instances;               // one per experiment
//   instances.follow(state, series, pending);      // before the samples of every step
//   if (observes(series[i], state)) y = observe(series[i], state);

#include <cstdint>
#include <vector>

#include "checker/simulation_trajectories.h"
#include "model/concrete_state.h"

class InstanceSeries {
 public:
  // Appends, for every prototype in `series`, a copy for each instance of its template that is live
  // in `state` but was not live at the previous call, with a pending sample marked recorded; then
  // remembers the live instances. The memory carries over from one run to the next. Precondition:
  // `series` is the list of the previous call, maybe with series appended.
  void follow(const ConcreteState& state, std::vector<SimulationSeries>& series,
              std::vector<PendingSample>& pending);

 private:
  // Per dynamic template number, the instances live at the previous call, in ascending order.
  std::vector<std::vector<int32_t>> live;
  // The positions of the prototypes among the first `looked` series: a step looks at the
  // prototypes only, not at the copies, which outnumber them by far.
  std::vector<size_t> prototypes;
  size_t looked = 0;
};

// Whether `series` has a value on `state`: an ordinary series always, a per-instance series while
// it has not ended and its instance is live, a prototype never.
bool observes(const SimulationSeries& series, const ConcreteState& state);

// The observed value of `series` on `state`, its expression's floating-point result; a per-instance
// series first binds its instance. Precondition: observes(series, state).
double observe(SimulationSeries& series, ConcreteState& state);
