#pragma once
// CopySource and RestoreSource: the two ends of an inner chain that must work on a copy of the
// source state while its results should carry the source state itself (the liveness transition
// stage). CopySource remembers the state it receives and sends a clone on; RestoreSource, bound to
// one CopySource, swaps every successor's state back for that source.
//
// The remembered source is valid during the CopySource's put, while the items made from it pass.
//
//   CopySource copy;  RestoreSource restore(&copy);
//   copy.connect(&inner);  innerLast.connect(&restore);  restore.connect(&next);
//   copy.put(s);           // inner works on a clone; next sees items carrying s itself

#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class CopySource : public pipeline::AbstractFilter<SymbolicState, SymbolicState> {
 public:
  // Sends a clone of `state` (discrete part copied, zone shared); `state` stays with the caller.
  bool put(SymbolicState* state) override;
  SymbolicState* getSource() const { return source; }

 private:
  SymbolicState* source = nullptr;  // not owned
};

class RestoreSource : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  explicit RestoreSource(CopySource* copyStage) : copySource(copyStage) {}

  // Recycles the item's state and forwards the item carrying the remembered source instead,
  // transition and constraint unchanged. A null item (the end of a group) is passed on as it is.
  bool put(Successor* item) override;

 private:
  CopySource* copySource;  // not owned
};
