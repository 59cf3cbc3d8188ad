#pragma once
// CSPTransitionFilter: the transition stage for models synchronising in CSP style, where every
// process that lists a channel in its input/output declaration must take part in a step on it.
//
// A channel listed by at least two processes is a CSP channel; an edge that sends on one waits for
// every process that lists it, and the transitions are all combinations of one enabled edge per
// participating process (process order, process 0's choice changing fastest). Every other edge is
// internal and is emitted during the scan under the committed rule of TransitionFilter.
//
//   CSPTransitionFilter t;
//   t.setProperty(pipeline::kPropertySystem, system);
//   t.prepare();
//   t.put(state);                      // internal edges, CSP combinations, then the end item

#include <cstdint>
#include <memory>
#include <vector>

#include "pipeline/transition_filter.h"

class CSPTransitionFilter : public TransitionFilter {
 public:
  static std::unique_ptr<CSPTransitionFilter> create() {
    return std::unique_ptr<CSPTransitionFilter>(new CSPTransitionFilter);
  }

  void prepare() override;
  bool put(SymbolicState* state) override;

 private:
  bool isCspChannel(uint32_t id) const;
  bool scanProcesses(SymbolicState* state, bool committed);
  void emitChannel(SymbolicState* state, uint32_t channel, bool committed);

  std::vector<uint32_t> cspChannels;  // bit id set for the CSP channels
  std::vector<uint64_t> rowStart;     // scratch: per process, its first edge in the region
};
