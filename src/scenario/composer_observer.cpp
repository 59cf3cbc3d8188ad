// The observer's cuts, locations and observing edges.
#include "scenario/composer.h"

#include <algorithm>

#include "language/exceptions.h"

namespace scenario {

using QELT::cut_t;
using QELT::expression_t;
using QELT::simregion_t;

namespace {

bool holdsRegion(const std::vector<simregion_t>& list, int32_t nr) {
  return std::any_of(list.begin(), list.end(), [nr](const simregion_t& r) { return r.nr == nr; });
}

// The location number of the explored cut equal to `cut`, or -1.
int32_t findCut(const std::map<cut_t, int32_t, CutNumberLess>& explored, const cut_t& cut) {
  // A lookup in the map would go by CutNumberLess, while the search is for equality of the cuts,
  // so the entries are compared one by one.
  for (const auto& [known, location] : explored) {
    if (known == cut) return location;
  }
  return -1;
}

}  // namespace

Composer::~Composer() = default;

void Composer::declareLocation(const std::string& name) {
  try {
    procState(name.c_str(), false, false);
  } catch (const QELT::TypeException& e) {
    handleErrorFormatted("%s", e.what());
  }
}

void Composer::addEdge(const std::string& source, const std::string& target,
                       const std::function<void(QELT::edge_t&)>& fill) {
  procEdgeBegin(source.c_str(), target.c_str(), false, "SKIP");
  if (currentEdge != nullptr) fill(*currentEdge);
  procEdgeEnd(source.c_str(), target.c_str());
}

expression_t Composer::inObserverScope(const expression_t& e) const {
  return e.cloneTo(currentTemplate->frame, QELT::frame_t());
}

// Returns the regions that may come next: those at the front of each line on which they lie, with
// the prechart finished before the main chart and silent regions taken before messages. The result
// is empty once the cut holds all regions.
std::vector<simregion_t> Composer::enabledRegions(const cut_t& cut) {
  std::vector<simregion_t> remaining;
  for (const simregion_t& r : regions) {
    if (!cut.contains(r.nr)) remaining.push_back(r);
  }
  std::vector<std::vector<simregion_t>> perLine;
  for (const QELT::instanceLine_t& line : chart().instanceLines) {
    perLine.push_back(QELT::getSimregionsOfInstance(&line, remaining));
  }
  std::vector<simregion_t> candidates;
  for (const auto& list : perLine) {
    if (!list.empty() && !holdsRegion(candidates, list.front().nr))
      candidates.push_back(list.front());
  }
  // A region waits while another region comes before it on one of its instance lines.
  const auto waits = [&perLine](const simregion_t& r) {
    for (const auto& list : perLine) {
      for (size_t i = 1; i < list.size(); ++i) {
        if (list[i].nr == r.nr) return true;
      }
    }
    return false;
  };
  // A message that is first on one line but second on another became a candidate through the first
  // line and is dropped here through the other.
  std::erase_if(candidates, waits);
  if (std::any_of(candidates.begin(), candidates.end(),
                  [](const simregion_t& r) { return r.isInPrechart(); })) {
    std::erase_if(candidates, [](const simregion_t& r) { return !r.isInPrechart(); });
  }
  if (std::any_of(candidates.begin(), candidates.end(),
                  [](const simregion_t& r) { return !r.hasMessage(); })) {
    std::erase_if(candidates, [](const simregion_t& r) { return r.hasMessage(); });
  }
  return candidates;
}

void Composer::commitIfSilentFirst(const simregion_t& region, int32_t location,
                                   const std::vector<simregion_t>& enabled) {
  // enabledRegions does not mix silent regions with messages, so the first one speaks for all.
  // Matching it also keeps the source from being committed once per region.
  if (!enabled.empty() && region.nr == enabled.front().nr && !region.hasMessage()) {
    procStateCommit(locationName(location).c_str());
  }
}

// Walks the cuts depth first and needs the given cut to be in exploredCuts already. The one cut
// object is extended before each descent and restored after it. A cut that is already known gets
// just another edge: if m then n has been explored, n then m leads to the same location.
void Composer::exploreCuts(cut_t& cut) {
  if (cut.simregions.size() == regions.size()) return;
  const std::vector<simregion_t> enabled = enabledRegions(cut);
  const int32_t source = findCut(exploredCuts, cut);
  const std::string sourceName = locationName(source);
  bool isMin = false;
  for (const simregion_t& region : enabled) {
    cut.simregions.push_back(region);
    std::string targetName;
    const int32_t known = findCut(exploredCuts, cut);
    if (known >= 0) {
      targetName = locationName(known);
    } else {
      commitIfSilentFirst(region, source, enabled);
      const bool isMax = cut.simregions.size() == regions.size();
      if (!isMax) {
        const std::vector<simregion_t> next = enabledRegions(cut);
        const bool nextInPrechart = !next.empty() && next.front().isInPrechart();
        // True at the boundary, where the cut still lies in the prechart but the next region
        // belongs to the main chart.
        isMin = !nextInPrechart && cut.isInPrechart();
      }
      const auto [name, number] = newLocationName(isMin, isMax);
      declareLocation(name);
      cut.number = static_cast<int32_t>(exploredCuts.size());
      // Registered before the recursion, which looks its source up here. As the edge is added
      // after the recursion, the edges of deeper cuts come first in the template.
      exploredCuts.emplace(cut, number);
      exploreCuts(cut);
      targetName = name;
    }
    addEdge(sourceName, targetName, [&](QELT::edge_t&) { fillEdgeFromRegion(region); });
    cut.erase(region.nr);
  }
}

void Composer::makeInitialLocation() {
  lminId = 0;
  lmaxId = 0;
  const std::string initial = initialLocationName();
  declareLocation(initial);
  procStateInit(initial.c_str());
  cut_t empty(0);
  exploredCuts.emplace(empty, 0);
  exploreCuts(empty);
  // Closes the cycle so that the chart can be observed again. Without regions the exploration
  // declares no lmax, and this edge and the commit below report errors.
  addEdge("lmax", initial, [](QELT::edge_t&) {});
  procStateCommit("lmax");
}

void Composer::fillEdgeFromRegion(const simregion_t& region) {
  QELT::edge_t& edge = *currentEdge;
  if (region.hasCondition()) edge.guard = region.condition->label;
  if (region.hasUpdate()) edge.assign = region.update->label;
  if (!region.hasMessage()) return;
  const QELT::message_t& message = *region.message;
  edge.guard = inObserverScope(combineWithCondition(edge.guard, messageGuard(message)));
  edge.sync = inObserverScope(message.label);
  // Back to 0, which is no process number, so that an old pair cannot satisfy a later guard.
  edge.assign = inObserverScope(appendUpdate(edge.assign, resetSourceAndTarget()));
}

}  // namespace scenario
