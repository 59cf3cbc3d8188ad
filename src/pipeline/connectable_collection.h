#pragma once
// Connectable, the one part every pipeline stage shares, and ConnectableCollection, the owning list
// of stages through which a whole pipeline is configured, prepared, cleaned up and destroyed.
//
// The collection holds its members newest first: `add` links a member in front, and every
// broadcast and the destruction walk the list from the front. Stage destructors must not throw.
//
//   ConnectableCollection stages;
//   stages.add(a); stages.add(b);                  // b, a
//   stages.setProperty(kPropertyStop, &stop);      // b first, then a
//   // ~ConnectableCollection deletes b, then a

namespace pipeline {

class Connectable {
 public:
  virtual ~Connectable() = default;
  // Once, after every property is set and every stage connected; may be called again for another
  // run and then rebuilds what it built before.
  virtual void prepare() {}
  // Once after a run.
  virtual void cleanup() {}
  // `key` is one of the shared key constants, compared by address; keys a stage does not use are
  // ignored. The type behind `value` is fixed per key.
  virtual void setProperty(const char* /*key*/, const void* /*value*/) {}
};

class ConnectableCollection {
 public:
  ConnectableCollection() = default;
  ConnectableCollection(const ConnectableCollection&) = delete;
  ConnectableCollection& operator=(const ConnectableCollection&) = delete;
  ~ConnectableCollection();

  // Takes ownership of the stage and puts it in front; a null stage is skipped.
  void add(Connectable* stage);
  // Each operation reaches every member, newest first.
  void setProperty(const char* key, const void* value);
  void prepare();
  void cleanup();
  // Deletes every member, newest first; the collection stays usable.
  void clear();
  bool empty() const { return first == nullptr; }

 private:
  struct Node {
    Node* next;
    Connectable* member;  // owned
  };

  Node* first = nullptr;
};

// Puts a stage into `owner` and hands it out as a `Stage`: null when the stage is null or not a
// `Stage` (a stage of another kind still joins the collection, which deletes it).
template <class Stage>
Stage* adoptStage(ConnectableCollection& owner, Connectable* stage) {
  if (stage == nullptr) return nullptr;
  owner.add(stage);
  return dynamic_cast<Stage*>(stage);
}

}  // namespace pipeline
