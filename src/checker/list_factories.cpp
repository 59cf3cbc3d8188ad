/*
 * Maps the search options to storage classes: the representation and the sweep-line choice pick
 * the class, and the search order becomes a number set on the passed/waiting list. The two
 * registry factories are given no options, so they read one shared context; setSearchContext must
 * run before them for each new search, or they build lists for the previous one. Values that no
 * case covers end in a Bug.
 */
#include "checker/list_factories.h"

#include <memory>
#include <utility>

#include "base/settings.h"
#include "model/exceptions.h"
#include "model/system.h"
#include "pipeline/property_keys.h"
#include "storage/bitstate_passed_waiting_list.h"
#include "storage/ch_passed_waiting_list.h"
#include "storage/css_passed_waiting_list.h"
#include "storage/passed_list.h"
#include "storage/sweepline_passed_waiting_list.h"

namespace {

struct SearchContext {
  VerifierOptions options;
  ObjectRef<System> system;
};

// Built on first use and shared by the whole process: a second setSearchContext replaces the first
// for every registry.
SearchContext& searchContext() {
  static SearchContext context;
  return context;
}

std::unique_ptr<pipeline::Connectable> createList(Representation representation, bool sweepLine) {
  switch (representation) {
    case Representation::kDbm:
    case Representation::kCompact:
      if (sweepLine) return CSSSweepLinePassedWaitingList::create();
      return CSSPassedWaitingList::create();
    // The sweep-line flag has no effect here: bit-state hashing gets the same list with or without
    // progress measures.
    case Representation::kUnderApproximation: return CSSBitStateHashingPassedWaitingList::create();
    case Representation::kOverApproximation:
      if (sweepLine) return CHSweepLinePassedWaitingList::create();
      return CHPassedWaitingList::create();
    // setOptions refuses a representation outside these.
    default: throw Bug("Representation not supported");
  }
}

}  // namespace

bool sweepLineDisabled() { return base::settings().disableSweepLine; }
bool symmetryDisabled() { return base::settings().disableSymmetry; }

// Orders share numbers, so the number alone does not tell a list which search runs: kDepthFirst
// and kRandomDepthFirst both give 1.
int32_t stateOrderFor(SearchOrder searchOrder) {
  switch (searchOrder) {
    case SearchOrder::kBreadthFirst: return 0;
    case SearchOrder::kDepthFirst:
    case SearchOrder::kRandomDepthFirst:
    case SearchOrder::kDepthFirstByCost: return 1;
    case SearchOrder::kByCriterion:
    case SearchOrder::kByDistance: return 2;
    // setOptions stores only these orders.
    default: throw Bug("Order not supported");
  }
}

std::unique_ptr<pipeline::Connectable> createPassedListFor(Representation representation) {
  switch (representation) {
    case Representation::kDbm:
    case Representation::kCompact: return CSSPassedList::create();
    case Representation::kUnderApproximation: return BitStatePassedList::create();
    case Representation::kOverApproximation: return CHPassedList::create();
    // setOptions refuses a representation outside these.
    default: throw Bug("Representation not supported");
  }
}

std::unique_ptr<pipeline::Connectable> createPassedWaitingListFor(Representation representation,
                                                                  SearchOrder searchOrder,
                                                                  const System* system) {
  // Taken first, so an unknown order throws before a list is built, even when the representation
  // is unknown too.
  const int order = stateOrderFor(searchOrder);
  // The null test must come before the call on system. With kDbm and sweep lines allowed, a System
  // with one measure gives CSSSweepLinePassedWaitingList; no System, or one without measures,
  // gives CSSPassedWaitingList.
  const bool sweepLine =
      !sweepLineDisabled() && system != nullptr && !system->getProgressMeasures().empty();
  std::unique_ptr<pipeline::Connectable> list = createList(representation, sweepLine);
  list->setProperty(pipeline::kPropertyStateOrder, &order);
  return list;
}

void setSearchContext(const VerifierOptions& options, ObjectRef<System> system) {
  searchContext().options = options;
  searchContext().system = std::move(system);
}

// The options stay, so a passed/waiting list created after this keeps the same order but has no
// sweep line.
void releaseSearchContext() { searchContext().system.reset(); }

const VerifierOptions& searchOptions() { return searchContext().options; }

std::unique_ptr<pipeline::Connectable> createPassedList(FilterConfiguration&) {
  return createPassedListFor(searchContext().options.representation);
}

std::unique_ptr<pipeline::Connectable> createPassedWaitingList(FilterConfiguration&) {
  const SearchContext& context = searchContext();
  return createPassedWaitingListFor(context.options.representation, context.options.searchOrder,
                                    context.system.get());
}
