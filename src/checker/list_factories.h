#pragma once
// The passed and passed/waiting lists of a search, chosen from the state representation and
// search order options. The model checker registers `createPassedList` and
// `createPassedWaitingList` under "passed-list" and "passed-waiting-list"; they read the search
// context that every full preparation sets (the options and the System of the search).
//
// Representations: DBM and compact the compact store (CSS), under-approximation bit-state
// hashing, over-approximation convex hulls. Search orders: breadth first; depth first, random depth
// first and depth first by cost as a stack; by criterion and by distance by priority.
//
//   setSearchContext(options, system);
//   registry.set("passed-waiting-list", createPassedWaitingList);
//   auto list = registry.create("passed-waiting-list");    // e.g. a CSSPassedWaitingList

#include <cstdint>
#include <memory>

#include "base/object.h"
#include "checker/verifier_options.h"
#include "pipeline/connectable_collection.h"

class FilterConfiguration;
class System;

// True when "KORVEL_DISABLE_SWEEPLINE" (resp. "KORVEL_DISABLE_SYMMETRY") was in the environment at
// start-up, whatever its value (the process-wide settings).
bool sweepLineDisabled();
bool symmetryDisabled();

// The "verifier:STATE_ORDER" of a search order: 0 breadth first, 1 depth first, 2 by priority.
// Throws Bug "Order not supported" for an unknown order.
int32_t stateOrderFor(SearchOrder searchOrder);

// A new passed list. Throws Bug "Representation not supported".
std::unique_ptr<pipeline::Connectable> createPassedListFor(Representation representation);

// A new passed/waiting list with its state order set. The sweep-line lists
// are used when the System has a progress measure and sweep lines are not disabled; without a
// System there is no progress measure. Throws Bug "Order not supported" or "Representation not
// supported".
std::unique_ptr<pipeline::Connectable> createPassedWaitingListFor(Representation representation,
                                                                  SearchOrder searchOrder,
                                                                  const System* system);

// The options and the System of the current search, read by the two factories below. Releasing
// drops the System reference.
void setSearchContext(const VerifierOptions& options, ObjectRef<System> system);
void releaseSearchContext();
const VerifierOptions& searchOptions();

// The registry factories: the lists for the options and the System of the search context. Before
// any context is set they use the default options and no System.
std::unique_ptr<pipeline::Connectable> createPassedList(FilterConfiguration& registry);
std::unique_ptr<pipeline::Connectable> createPassedWaitingList(FilterConfiguration& registry);
