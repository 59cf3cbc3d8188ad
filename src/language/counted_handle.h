#pragma once
// QELT::CountedHandle: the counted pointer beneath the model-language value handles.
//
// A CountedHandle holds one counted reference to a Record, or nothing. Copying takes a new
// reference, destroying or overwriting drops one, and moving hands the reference over without
// touching the count: the moved-from handle is empty. Invariant: every non-empty handle owns
// exactly one reference to its record, so a record lives while any handle points at it.
// Counting is the record's policy: `Counting::retain(Record*)` adds a reference and
// `Counting::release(Record*)` drops one and frees the record with the last; both are called
// with a non-null record only. Record may stay incomplete wherever the handle is used, as long
// as Counting's functions are defined where it is complete.
//
//   struct Node;  struct NodeCounting { static void retain(Node*); static void release(Node*); };
//   CountedHandle<Node, NodeCounting> a(new Node);   // adopts the record's first reference
//   CountedHandle<Node, NodeCounting> b = a;         // retain: two references
//   CountedHandle<Node, NodeCounting> c = std::move(a);   // no count change; a is empty
//   b = {};                                          // release: c holds the last reference

#include <compare>
#include <utility>

namespace QELT {

template <class Record, class Counting>
class CountedHandle {
 public:
  CountedHandle() = default;
  // Adopts one reference the caller already holds (a fresh record starts with one).
  explicit CountedHandle(Record* adopted) noexcept : record(adopted) {}
  // A handle taking a new reference to `shared`; empty for null.
  static CountedHandle share(Record* shared) {
    if (shared != nullptr) Counting::retain(shared);
    return CountedHandle(shared);
  }

  CountedHandle(const CountedHandle& other) : record(other.record) {
    if (record != nullptr) Counting::retain(record);
  }
  CountedHandle(CountedHandle&& other) noexcept : record(std::exchange(other.record, nullptr)) {}
  ~CountedHandle() {
    if (record != nullptr) Counting::release(record);
  }

  // The new reference is taken before the old one is dropped, so assigning a handle to itself, or
  // a handle reached through the record it is about to drop, never frees the record too early.
  CountedHandle& operator=(const CountedHandle& other) {
    if (other.record != nullptr) Counting::retain(other.record);
    dropAfter(other.record);
    return *this;
  }
  // The record is taken from `other` before the old one is dropped, for the same reason. Moving a
  // handle into itself changes nothing.
  CountedHandle& operator=(CountedHandle&& other) noexcept {
    if (this != &other) dropAfter(std::exchange(other.record, nullptr));
    return *this;
  }

  bool empty() const { return record == nullptr; }
  Record* get() const { return record; }
  Record* operator->() const { return record; }

  // Identity: two handles are equal when they point at the same record.
  bool operator==(const CountedHandle& other) const = default;
  std::strong_ordering operator<=>(const CountedHandle& other) const {
    return std::compare_three_way{}(record, other.record);
  }

 private:
  // Points at `replacement` (whose reference is already held) and then drops the old one; the
  // handle is in its new state before the release can run any destructor.
  void dropAfter(Record* replacement) noexcept {
    Record* old = std::exchange(record, replacement);
    if (old != nullptr) Counting::release(old);
  }

  Record* record = nullptr;
};

}  // namespace QELT
