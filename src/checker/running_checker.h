#pragma once
// RunningChecker: points the model checker's current-checker slot at a stage for as long as the
// stage runs, and cleans the stage up however the run ends (an exception included), so that a
// stage never stays half-run and ModelChecker::stop never reaches a finished stage.
//
//   {
//     RunningChecker running(currentChecker, search);
//     search.prepare();
//     search.put(&initial);
//   }                                   // search.cleanup(), currentChecker = null

#include "pipeline/connectable_collection.h"

class RunningChecker {
 public:
  RunningChecker(pipeline::Connectable*& currentSlot, pipeline::Connectable& checker)
      : slot(currentSlot), stage(checker) {
    currentSlot = &checker;
  }
  ~RunningChecker() {
    slot = nullptr;
    stage.cleanup();
  }
  RunningChecker(const RunningChecker&) = delete;
  RunningChecker& operator=(const RunningChecker&) = delete;

 private:
  pipeline::Connectable*& slot;
  pipeline::Connectable& stage;
};
