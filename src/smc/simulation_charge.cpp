#include "smc/simulation_charge.h"

#include <algorithm>
#include <utility>

#include "checker/simulation_trajectories.h"

namespace {

// What the experiment holds, in bytes. The lists of series, pending samples, stored trajectories
// and points all grow by doubling, so each entry may take up to twice its size.
constexpr uint64_t kHeldPerSeries = 2 * (sizeof(SimulationSeries) + sizeof(PendingSample));
constexpr uint64_t kHeldPerStored = 2 * sizeof(RecordedRun);
constexpr uint64_t kHeldPerPoint = 2 * sizeof(std::pair<double, double>);

}  // namespace

void SimulationCharge::setRunsPerSeries(int64_t runs) {
  runsPerSeries = static_cast<uint64_t>(std::max<int64_t>(runs, 0));
  chargeGrowth();
}

void SimulationCharge::addSeries(const std::string& label) {
  ++series;
  // Every series holds its label, and its first record shows it with its dots doubled.
  const auto dots = static_cast<uint64_t>(std::count(label.begin(), label.end(), '.'));
  seriesBytes += 2 * label.size() + dots;
  chargeGrowth();
}

void SimulationCharge::addStored(uint64_t trajectories, uint64_t added) {
  if (trajectories == 0 && added == 0) return;
  stored += trajectories;
  points += added;
  chargeGrowth();
}

void SimulationCharge::dropStored(uint64_t trajectories, uint64_t dropped) {
  stored -= std::min(trajectories, stored);
  points -= std::min(dropped, points);
}

SimulationCharge::Bytes SimulationCharge::need() const {
  const Bytes perSeries =
      Bytes(runsPerSeries) * SimulationTrajectories::kEmptyRunBytes + kHeldPerSeries;
  return Bytes(series) * perSeries + seriesBytes + Bytes(stored) * kHeldPerStored +
         Bytes(points) * (SimulationTrajectories::kPointBytes + kHeldPerPoint);
}

void SimulationCharge::chargeGrowth() {
  const Bytes now = need();
  if (now <= charged) return;
  if (budget != nullptr) {
    const Bytes growth = now - charged;
    budget->charge(growth > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(growth), 1);
  }
  charged = now;
}
