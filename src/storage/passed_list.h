#pragma once
// Passed lists: filters that remember states without queueing them. `put` drops the part of a
// successor's zone the list already holds and passes the rest on, but never records; `add`
// records a state without testing it (the caller keeps the state). A list must be connected before
// its first put, which throws Bug (the successor's state recycled) without a sink.
//
// CSSPassedList stores exactly in the run's CSS under an owner of its own; CHPassedList keeps one
// convex hull per discrete state (an over-approximation); BitStatePassedList keeps one bit per
// member hash (an under-approximation: a collision drops a zone never seen). A CSS list removes
// its entries from the store when it gets another store or dies, so it must not outlive its store.
//
//   CSSPassedList* passed = CSSPassedList::create();
//   passed->setProperty(pipeline::kPropertyColorStateSet, css);
//   passed->connect(next);
//   passed->add(finished);          // remember
//   passed->put(&successor);        // forwards only what is new

#include <cstdint>
#include <memory>

#include "base/object.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "storage/bit_table.h"
#include "storage/css.h"

class PassedList : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  // Forgets every state.
  virtual void clear() = 0;
  // Records the state's zone; may change that zone (covered members dropped, or the hull taken).
  virtual void add(SymbolicState* state) = 0;

 protected:
  // The connected sink. Every put asks for it before it takes anything in, so a successor is never
  // accepted and then lost; Bug when none is connected.
  pipeline::Sink<Successor>& connectedSink() const;
  // Passes an accepted successor on and answers true.
  static bool forward(pipeline::Sink<Successor>& sink, Successor* item) {
    sink.put(item);
    return true;
  }
};

class CSSPassedList : public PassedList {
 public:
  static std::unique_ptr<CSSPassedList> create() {
    return std::unique_ptr<CSSPassedList>(new CSSPassedList);
  }
  ~CSSPassedList() override;

  using pipeline::Connectable::setProperty;
  // "verifier:COLOR_STATE_SET": clears, then takes the store and a new owner id from it.
  void setProperty(const char* key, const void* value) override;
  // Throws Bug without a store or a connected sink.
  bool put(Successor* item) override;
  void add(SymbolicState* state) override;
  void clear() override;

 protected:
  CSSPassedList() = default;
  void checkStore() const;
  // A new entry holding the member under the list's owner, not held by anyone.
  void storeMember(const CSS::Key& key, const dbm::dbm_t& member);

  ObjectRef<CSS> store;
  CSS::OwnerSet owners;
  const CSS::OwnerSet eliminating;  // always empty: put deletes nothing
  uint32_t owner = 0;
};

class CHPassedList : public CSSPassedList {
 public:
  static std::unique_ptr<CHPassedList> create() {
    return std::unique_ptr<CHPassedList>(new CHPassedList);
  }

  bool put(Successor* item) override;
  // Stores the hull of the state's zone and the entry it widens, unless the entry covers it; the
  // state's zone becomes its hull in any case.
  void add(SymbolicState* state) override;

 private:
  CHPassedList() = default;
};

class BitStatePassedList : public PassedList {
 public:
  static std::unique_ptr<BitStatePassedList> create() {
    return std::unique_ptr<BitStatePassedList>(new BitStatePassedList);
  }

  // Makes the table when there is none.
  void prepare() override;
  using pipeline::Connectable::setProperty;
  // "verifier:PASSEDSIZE": the table exponent (see BitTable::setExponent); prepare must follow.
  void setProperty(const char* key, const void* value) override;
  // Throws Bug before prepare or without a connected sink.
  bool put(Successor* item) override;
  void add(SymbolicState* state) override;
  void clear() override { table.zero(); }
  const BitTable& bits() const { return table; }

 private:
  BitStatePassedList() = default;

  BitTable table;
};
