#pragma once
// JobProgressFilter: ticks the job once for every item that passes, so that the job can count the
// explored states and write its progress reports. Items pass unchanged; the answer is the
// downstream answer, and the tick happens even when downstream drops the item.
//
// The SymbolicState instance is the registry's "progress-filter" (createJobProgressFilter); the
// Successor and ConcreteState instances are built directly by the checkers that need them.
//
//   JobProgressFilter<ConcreteState> progress;
//   progress.setProperty(pipeline::kPropertyJob, job);
//   progress.connect(&checker);
//   progress.put(state);                        // job->tick(), then checker.put(state)

#include <memory>

#include "checker/abstract_job.h"
#include "pipeline/pipeline.h"
#include "pipeline/property_keys.h"

class FilterConfiguration;

template <class T>
class JobProgressFilter : public pipeline::AbstractFilter<T, T> {
 public:
  using pipeline::Connectable::setProperty;
  // Keeps the AbstractJob given with "verifier:JOB"; other keys are ignored.
  void setProperty(const char* key, const void* value) override {
    if (auto givenJob = base::matchProperty(pipeline::kPropertyJob, key, value)) job = *givenJob;
  }

  // Precondition: a job was given.
  bool put(T* item) override {
    job->tick();
    return this->next->put(item);
  }

 private:
  AbstractJob* job = nullptr;  // not owned: the job outlives the run
};

class SymbolicState;

// The registry's "progress-filter": a new JobProgressFilter<SymbolicState>.
inline std::unique_ptr<pipeline::Connectable> createJobProgressFilter(FilterConfiguration&) {
  return std::make_unique<JobProgressFilter<SymbolicState>>();
}
