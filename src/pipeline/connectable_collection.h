#pragma once
// Connectable, the one part every pipeline stage shares, and ConnectableCollection, the owning list
// of stages through which a whole pipeline is configured, prepared, cleaned up and destroyed.
//
// The collection holds its members newest first: `add` puts a member in front, and every broadcast
// and the destruction walk the members from the newest. Stage destructors must not throw.
//
//   ConnectableCollection stages;
//   A* a = stages.add(std::make_unique<A>());
//   B* b = stages.add(std::make_unique<B>());     // b, a
//   stages.setProperty(kPropertyStop, &stop);      // b first, then a
//   // ~ConnectableCollection deletes b, then a

#include <memory>
#include <type_traits>
#include <vector>

#include "base/property_keys.h"

namespace pipeline {

class Connectable {
 public:
  virtual ~Connectable() = default;
  // Once, after every property is set and every stage connected; may be called again for another
  // run and then rebuilds what it built before.
  virtual void prepare() {}
  // Once after a run.
  virtual void cleanup() {}
  // Sets a property; the value has the key's type. A stage that overrides the receiving operation
  // below and is configured through its own type brings this one back with a using-declaration.
  template <class T>
  void setProperty(const base::PropertyKey<T>& key, std::type_identity_t<T> value) {
    setProperty(key.text, base::untypedProperty<T>(value));
  }
  // What a stage receives: `key` is a key's text, compared by address, and `value` is read back
  // with base::matchProperty; keys a stage does not use are ignored. A stage forwards a key to
  // its inner stages as it received it.
  virtual void setProperty(const char* /*key*/, const void* /*value*/) {}
};

class ConnectableCollection {
 public:
  ConnectableCollection() = default;
  ConnectableCollection(const ConnectableCollection&) = delete;
  ConnectableCollection& operator=(const ConnectableCollection&) = delete;
  ~ConnectableCollection();

  // Takes the stage and puts it in front; a null stage is skipped. Answers the stage, which the
  // collection owns from now on.
  template <class Stage>
  Stage* add(std::unique_ptr<Stage> stage) {
    Stage* member = stage.get();
    push(std::move(stage));
    return member;
  }
  // Each operation reaches every member, newest first.
  template <class T>
  void setProperty(const base::PropertyKey<T>& key, std::type_identity_t<T> value) {
    setProperty(key.text, base::untypedProperty<T>(value));
  }
  void setProperty(const char* key, const void* value);
  void prepare();
  void cleanup();
  // Deletes every member, newest first; the collection stays usable.
  void clear();
  bool empty() const { return members.empty(); }

 private:
  void push(std::unique_ptr<Connectable> stage);
  template <class Operation>
  void newestFirst(Operation operation);

  // Oldest first: the back is the newest member.
  std::vector<std::unique_ptr<Connectable>> members;
};

// The stage as a `Stage`: null when the stage is null or not a `Stage` (and then it is deleted).
template <class Stage>
std::unique_ptr<Stage> stageAs(std::unique_ptr<Connectable> stage) {
  auto* typed = dynamic_cast<Stage*>(stage.get());
  if (typed == nullptr) return nullptr;
  stage.release();
  return std::unique_ptr<Stage>(typed);
}

// Puts a stage into `owner` and hands it out as a `Stage`: null when the stage is null or not a
// `Stage` (a stage of another kind still joins the collection, which deletes it).
template <class Stage>
Stage* adoptStage(ConnectableCollection& owner, std::unique_ptr<Connectable> stage) {
  return dynamic_cast<Stage*>(owner.add(std::move(stage)));
}

}  // namespace pipeline
