#pragma once
// The stages that the server adds to the symbolic successor pipeline to answer the enabled
// transitions of a client's state. `SourceFilter` sits after the copy stage: it splits each
// successor into one item per member zone of its state and keeps, in its recorded source, the part
// of that zone from which the successor stage takes the transition. `DroppedTransitionFilter`
// follows the successor stage: a transition that the later stages drop while its source part is
// not empty is written there as a "2" block, the source part and the transition line, also for a
// broadcast, which the successor stage takes only once the source state's transitions are all in.
// Once a successor has been dealt with, it puts the system-wide values back at their initial
// values, those of a client's state, so that no transition listed reads what another one's
// updates wrote there.
// `PrintTransitionSink` ends the pipeline and writes, per member zone of each target, a "0" block:
// the recorded source, the transition line and the target state.
//
//   SourceFilter source(system, out, zoneFormat);        // copy-filter -> source
//   DroppedTransitionFilter dropped(source);             //   -> successor-filter -> dropped
//   PrintTransitionSink print(source);                   //   -> delay-filter -> print
//   successorFilter->setProperty(pipeline::kPropertyRecordSource, source.recordedSource());

#include <cstdint>
#include <ostream>

#include "model/owned_state.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class SymbolicState;
class System;

class SourceFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  // Takes the recorded source from the system's pool, which has it back with the filter.
  SourceFilter(System& system, std::ostream& output, int32_t zoneFormat);

  // A null item is passed on with the next stage's answer. Otherwise one item per member zone
  // goes on, each with its own state, the recorded source emptied before each; true when the next
  // stage accepted any of them. The state the item brought in goes back to the pool.
  bool put(Successor* item) override;

  // The state that the successor stage fills with the part of the source it takes a transition
  // from (its "verifier:RECORD_SOURCE"); owned by the filter.
  SymbolicState* recordedSource() const { return recorded.get(); }
  std::ostream& output() const { return out; }
  int32_t zoneFormat() const { return format; }

 private:
  OwnedState recorded;
  std::ostream& out;
  int32_t format;
};

class DroppedTransitionFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  explicit DroppedTransitionFilter(const SourceFilter& sourceFilter) : source(sourceFilter) {}

  // Passes the item on with the next stage's answer; a dropped item whose recorded source is not
  // empty is written as a "2" block. A null item is passed on. The System's system-wide values are
  // restarted after each item.
  bool put(Successor* item) override;

 private:
  const SourceFilter& source;
};

class PrintTransitionSink : public pipeline::Sink<Successor> {
 public:
  explicit PrintTransitionSink(const SourceFilter& sourceFilter) : source(sourceFilter) {}

  // Writes the "0" blocks of the item and gives its state back to the pool; answers true. A null
  // item answers true.
  bool put(Successor* item) override;

 private:
  const SourceFilter& source;
};
