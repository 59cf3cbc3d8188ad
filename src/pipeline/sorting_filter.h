#pragma once
// Sorting filters: hold back every successor of the state being expanded and release them all, in
// the filter's own order, when the expansion ends. The search heads its chain with an
// ObservableFilter of SymbolicState whose observer is the sorting filter; its `after` is the flush.
//
// RandomSortingFilter shuffles with the process-wide lrand48 sequence; CostSortingFilter orders by
// (cost, tie) with a random tie drawn at put, and hands the largest on first, so that a waiting
// list used as a stack explores the cheapest next.
//
//   CostSortingFilter sort;
//   sort.setProperty(pipeline::kPropertyPruning, &cost);
//   pipeline::ObservableFilter<SymbolicState> head(&sort);
//   head.connect(&transitions); ...; successors.connect(&sort); sort.connect(&delay);
//   head.put(s);                   // successors of s buffered, then flushed in cost order

#include <cstdint>
#include <memory>
#include <vector>

#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class SortingFilter : public pipeline::AbstractFilter<Successor, Successor>,
                      public pipeline::ObservableFilter<SymbolicState>::Observer {
 public:
  // Hands every buffered successor on in the filter's order (their answers are ignored) and
  // empties the buffer. When a put throws, the states of the successors not yet handed on are
  // recycled before the exception leaves.
  virtual bool flush(bool result) = 0;
  bool after(bool result) override { return flush(result); }
};

class RandomSortingFilter : public SortingFilter {
 public:
  static std::unique_ptr<RandomSortingFilter> create() {
    return std::unique_ptr<RandomSortingFilter>(new RandomSortingFilter);
  }

  // Buffers the successor (a null item is ignored); true.
  bool put(Successor* item) override;
  // Recycles the states of successors left buffered by an interrupted expansion.
  void cleanup() override;
  // True whatever `result` was.
  bool flush(bool result) override;

 private:
  std::vector<Successor> buffered;
};

// The cost of a state, as given with kPropertyPruning.
using CostFunction = int32_t (*)(SymbolicState*);

class CostSortingFilter : public SortingFilter {
 public:
  static std::unique_ptr<CostSortingFilter> create() {
    return std::unique_ptr<CostSortingFilter>(new CostSortingFilter);
  }

  using pipeline::Connectable::setProperty;
  // kPropertyPruning: the cost function (the pointer is the function itself).
  void setProperty(const char* key, const void* value) override;
  // Draws the tie, then computes the cost and buffers the successor; without a cost function
  // every cost is 0 (ties alone decide). A null item is ignored. True.
  bool put(Successor* item) override;
  void cleanup() override;
  // `result` unchanged.
  bool flush(bool result) override;

 private:
  struct Entry {
    int32_t cost;
    int32_t tie;
    Successor successor;
  };

  std::vector<Entry> buffered;
  CostFunction cost = nullptr;
};
