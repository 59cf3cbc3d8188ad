#pragma once
// CSSBitStateHashingPassedWaitingList: the bit-state passed/waiting list (state representation 2),
// an under-approximation that stores waiting states exactly in the run's CSS but remembers passed
// states only as bits of a BitTable.
//
// Released states leave the store: one kept as passed sets its member's bit, and a later element
// whose bit is set is dropped by get (its entry stays in the store, covering later successors and
// counting in size, until clear). put tests only the stored waiting entries, never the bits. The
// list cannot enumerate and keeps no trace numbers.
//
//   list->setProperty(pipeline::kPropertyPassedSize, &exponent);
//   list->prepare();                      // makes the table
//   list->put(&s); list->get(&ref); ref->getState(*t); ref->release(false);   // bit set
//   list->put(&s2);                       // same state again: stored, but get skips it

#include <cstdint>
#include <memory>

#include "base/object.h"
#include "storage/bit_table.h"
#include "storage/css.h"
#include "storage/passed_waiting_list.h"
#include "storage/state_order.h"
#include "storage/statistics.h"

class CSSBitStateHashingPassedWaitingList : public CompoundPassedWaitingList,
                                            public AbstractStatisticsProvider,
                                            public SymbolicStateReference {
 public:
  struct Element {
    uint32_t bit;
    int32_t keepFlag;
    CSS::Node* entry;
  };

  static std::unique_ptr<CSSBitStateHashingPassedWaitingList> create() {
    return std::unique_ptr<CSSBitStateHashingPassedWaitingList>(
        new CSSBitStateHashingPassedWaitingList);
  }
  ~CSSBitStateHashingPassedWaitingList() override;

  // Restores locations, variables, zone and the keep flag; the trace number is left as it was.
  void getState(SymbolicState& out) override;
  using SymbolicStateReference::release;
  void release(bool discard) override;
  bool put(Successor* item) override;
  bool get(SymbolicStateReference** out) override;
  uint64_t size() override;
  // 1: waiting entries; Bug "Unknown statistics ID" otherwise.
  int32_t get(int32_t id) override;

  using pipeline::Connectable::setProperty;
  void setProperty(const char* key, const void* value) override;
  void prepare() override;
  std::unique_ptr<pipeline::Source<SymbolicStateReference*>> enumerate() override {
    return nullptr;
  }
  void clear() override;
  const BitTable& bits() const { return table; }

 private:
  CSSBitStateHashingPassedWaitingList() = default;

  void checkConfigured() const;
  void setStore(CSS* value);
  void dropAll();

  ObjectRef<CSS> store;
  BitTable table;
  StateOrder<Element>* order = nullptr;  // owned by parts
  Element current{0, 0, nullptr};
  int32_t bestCost = kNoBestCost;
  StateFunction cost = nullptr;
  uint32_t owner = 0;
  CSS::OwnerSet owners;
};
