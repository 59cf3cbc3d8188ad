#include "smc/instance_series.h"

#include <algorithm>

#include "model/process.h"
#include "model/system.h"
#include "model/trivial_expressions.h"

namespace {

const std::vector<int32_t> kNoInstances;

// The process numbers of the live instances of a dynamic template in `state`.
const std::vector<int32_t>& liveInstances(const ConcreteState& state, int32_t templateNumber) {
  const InstanceTable* table = state.instances();
  if (table == nullptr || templateNumber < 0 ||
      static_cast<uint64_t>(templateNumber) >= table->size()) {
    return kNoInstances;
  }
  return (*table)[static_cast<uint64_t>(templateNumber)].numbers;
}

bool contains(const std::vector<int32_t>& ids, int32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Whether process `id` is a live instance of the template in `state`. A run that spawns at every
// step asks this for every instance at every step, so the answer is found where the process says
// it stands among the template's instances; only when it stands elsewhere (it was retired) are
// the live numbers searched.
bool isLive(const ConcreteState& state, int32_t templateNumber, int32_t id) {
  const std::vector<int32_t>& live = liveInstances(state, templateNumber);
  const Process* process =
      id >= 0 ? state.getSystem()->getProcess(static_cast<uint64_t>(id)) : nullptr;
  if (process != nullptr && process->instancePosition >= 0) {
    const auto position = static_cast<uint64_t>(process->instancePosition);
    if (position < live.size() && live[position] == id) return true;
  }
  return contains(live, id);
}

}  // namespace

void InstanceSeries::follow(const ConcreteState& state, std::vector<SimulationSeries>& series,
                            std::vector<PendingSample>& pending) {
  // The copies are appended behind the prototypes: no series appended here is one.
  for (; looked < series.size(); ++looked) {
    if (series[looked].isPrototype()) prototypes.push_back(looked);
  }
  std::vector<bool> seen;
  for (size_t i : prototypes) {
    const int32_t templateNumber = series[i].perInstance->getTemplateNumber();
    if (templateNumber < 0) continue;
    const auto slot = static_cast<size_t>(templateNumber);
    if (live.size() <= slot) live.resize(slot + 1);
    if (seen.size() <= slot) seen.resize(slot + 1, false);
    seen[slot] = true;
    for (int32_t id : liveInstances(state, templateNumber)) {
      if (std::binary_search(live[slot].begin(), live[slot].end(), id)) continue;
      SimulationSeries copy = series[i];
      copy.instanceId = id;
      copy.ended = false;
      series.push_back(std::move(copy));
      pending.push_back(PendingSample{true, 0, 0});
    }
  }
  // Kept sorted, so that a step with many live instances finds the new ones in k log k.
  for (size_t slot = 0; slot < seen.size(); ++slot) {
    if (!seen[slot]) continue;
    live[slot] = liveInstances(state, static_cast<int32_t>(slot));
    std::sort(live[slot].begin(), live[slot].end());
  }
}

bool observes(const SimulationSeries& series, const ConcreteState& state) {
  if (series.perInstance == nullptr) return true;
  if (series.instanceId < 0 || series.ended) return false;
  return isLive(state, series.perInstance->getTemplateNumber(), series.instanceId);
}

double observe(SimulationSeries& series, ConcreteState& state) {
  if (series.perInstance != nullptr) series.perInstance->setVal(series.instanceId);
  series.expression->evaluate(state);
  return state.doubleResult;
}
