#pragma once
// DelayFilter: finishes a symbolic successor. Time passes in the zone unless a selected process is
// in a committed or urgent location or an urgent synchronisation is enabled; then the invariants of
// the current locations must still hold somewhere, or the successor is dropped (its state goes back
// to the pool). The invariants are applied after the delay only.
//
//   DelayFilter d;
//   d.connect(&store);
//   d.put(&item);          // item.state: delayed and restricted by the invariants, or recycled

#include <cstdint>
#include <memory>

#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class DelayFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  static std::unique_ptr<DelayFilter> create() {
    return std::unique_ptr<DelayFilter>(new DelayFilter);
  }

  using pipeline::Connectable::setProperty;
  // kPropertyActiveProc keeps the byte mask (one byte per process, non-zero selects; owned by the
  // setter, alive for the run); null selects every process.
  void setProperty(const char* key, const void* value) override;
  // `item` must not be null. Errors of clock rates and expressions leave after the state has been
  // recycled.
  bool put(Successor* item) override;

 private:
  const uint8_t* activeProcesses = nullptr;  // not owned
};
