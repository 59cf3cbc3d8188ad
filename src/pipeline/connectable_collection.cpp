#include "pipeline/connectable_collection.h"

#include <cstddef>
#include <utility>

namespace pipeline {

ConnectableCollection::~ConnectableCollection() { clear(); }

void ConnectableCollection::push(std::unique_ptr<Connectable> stage) {
  if (stage != nullptr) members.push_back(std::move(stage));
}

// By index from the newest: a member added while a broadcast runs is not reached by it, and
// adding does not disturb the walk.
template <class Operation>
void ConnectableCollection::newestFirst(Operation operation) {
  for (std::size_t i = members.size(); i-- > 0;) operation(*members[i]);
}

void ConnectableCollection::setProperty(const char* key, const void* value) {
  newestFirst([&](Connectable& member) { member.setProperty(key, value); });
}

void ConnectableCollection::prepare() {
  newestFirst([](Connectable& member) { member.prepare(); });
}

void ConnectableCollection::cleanup() {
  newestFirst([](Connectable& member) { member.cleanup(); });
}

void ConnectableCollection::clear() {
  // The members are detached first, so a member's destructor that reaches back into the
  // collection sees it empty.
  std::vector<std::unique_ptr<Connectable>> detached = std::exchange(members, {});
  while (!detached.empty()) detached.pop_back();
}

}  // namespace pipeline
