// The registry adapted to the model, the options and the job before a search.
#include "checker/model_checker.h"

#include <memory>
#include <utility>

#include "checker/job_progress_filter.h"
#include "checker/list_factories.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "pipeline/csp_transition_filter.h"
#include "pipeline/sorting_filter.h"
#include "pipeline/special_liveness_transition_filter.h"
#include "pipeline/successor_filter.h"
#include "pipeline/successor_filter_broadcast.h"
#include "pipeline/transition_filter.h"
#include "storage/symmetry_filter.h"

namespace {

// The value of System::synchronisationStyle that makes configureFilters install
// CSPTransitionFilter.
constexpr int32_t kCspStyle = 2;

// Gives a stage's create() the factory signature the registry takes, for stages that need nothing
// from the registry themselves.
template <class Stage>
std::unique_ptr<pipeline::Connectable> build(FilterConfiguration&) {
  return Stage::create();
}

// The liveness transition stage wraps the ordinary one. The wrapped stage is looked up when the
// factory runs, not here, so it is whatever "transition-filter" names by then: in a CSP-style
// model, CSPTransitionFilter.
FilterConfiguration::Factory livenessTransitions(bool priorities, bool broadcast) {
  return [priorities, broadcast](FilterConfiguration& registry) {
    // A stage of another kind is dropped: the filter then emits nothing.
    auto transitions = pipeline::stageAs<SpecialLivenessTransitionFilter::Transitions>(
        registry.create("transition-filter"));
    return SpecialLivenessTransitionFilter::create(priorities, broadcast, std::move(transitions));
  };
}

void selectExtrapolation(FilterConfiguration& filters, Extrapolation extrapolation) {
  switch (extrapolation) {
    // chooseExtrapolation has replaced the automatic choice by one of the others.
    case Extrapolation::kAutomatic: throw Bug("Unreachable");
    case Extrapolation::kNone: filters.remove("extrapolation-filter"); break;
    case Extrapolation::kDifference:
      filters.alias("extrapolation-filter", "difference-extrapolation-filter");
      break;
    case Extrapolation::kLocal:
      // Local bounds would merge the lower and upper bounds of the extra clock of fastest traces.
      filters.alias("extrapolation-filter", excludedClock() != -1 ? "lu-local-extrapolation-filter"
                                                                  : "local-extrapolation-filter");
      break;
    case Extrapolation::kLowerUpper:
      filters.alias("extrapolation-filter", "lu-local-extrapolation-filter");
      break;
    // Leaves the entry that the fresh registry came with.
    default: break;
  }
  // Tied to the first name after the switch, so that both names follow the choice just made.
  filters.alias("brix-extrapolation-filter", "extrapolation-filter");
}

}  // namespace

void ModelChecker::configureFilters(Extrapolation extrapolation) {
  // Starting from a fresh registry drops what an earlier call changed, such as a removed
  // extrapolation stage or the liveness stages of another job.
  filters = FilterConfiguration();
  filters.set("progress-filter", createJobProgressFilter);
  if (options.searchOrder == SearchOrder::kRandomDepthFirst) {
    filters.set("sorting-filter", build<RandomSortingFilter>);
  } else if (options.searchOrder == SearchOrder::kDepthFirstByCost) {
    filters.set("sorting-filter", build<CostSortingFilter>);
  }
  // A trace must replay the model's own states, which a permuted representative is not.
  if (compiler->hasScalarsets() && !symmetryDisabled() && options.traceKind == TraceKind::kNone) {
    filters.set("symmetry-filter", build<SymmetryFilter>);
  }
  // Whatever then asks this registry for the copy stage gets the priority stage, a DeadlockHelper
  // built over it included.
  if (system->hasPriorities) filters.alias("copy-filter", "priority-filter");
  if (system->hasBroadcastReceiveClockGuards) {
    filters.set("successor-filter", build<SuccessorFilterBroadcast>);
  }
  if (system->synchronisationStyle == kCspStyle) {
    filters.set("transition-filter", build<CSPTransitionFilter>);
    filters.set("transition-filter-liveness", build<CSPTransitionFilter>);
  }
  const bool special = system->hasPriorities || system->hasBroadcastReceiveClockGuards;
  // Has to follow the CSP block, since both set "transition-filter-liveness" and the later one
  // must win: a CSP-style model with priorities gets the special stage under that name, with the
  // CSP stage inside it. Without a job, or with one that is not a liveness job, the entries stay
  // as they are.
  if (job != nullptr && isLivenessKind(job->kind) && special) {
    filters.set("transition-filter-liveness",
                livenessTransitions(system->hasPriorities, system->hasBroadcastReceiveClockGuards));
    filters.set("successor-filter-liveness", build<BlockingSuccessorFilter>);
  }
  selectExtrapolation(filters, extrapolation);
  filters.set("passed-waiting-list", createPassedWaitingList);
  filters.set("passed-list", createPassedList);
}
