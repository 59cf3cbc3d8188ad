#pragma once
// ReachabilitySup and ReachabilityInf: the query stages of "sup" and "inf" queries. Each reached
// state that satisfies the query's condition (the job's expression 0) raises the running maximum
// (lowers the running minimum) of every listed expression (the job's expressions 1..) in the
// feedback records; the state goes on to the stop stage only when every record has reached the
// limit its expression can take, since no better value can then exist. Every other state goes back
// to its pool, so the search runs until the state space is exhausted.
//
//   SupFeedbackEntry feedback[] = {{0, 10, false}};     // sup of an int[0,10]
//   ReachabilitySup sup;
//   sup.setProperty(pipeline::kPropertyJob, job);
//   sup.setProperty(pipeline::kPropertySupFeedback, feedback);
//   sup.connect(&stop);
//   sup.put(&item);                   // feedback[0].supValue = max(value, supValue)

#include "checker/abstract_job.h"
#include "checker/sup_feedback.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class ReachabilitySup : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  using pipeline::Connectable::setProperty;
  // Keeps "verifier:JOB" and "verifier:SUP_FEEDBACK" (one record per listed expression, owned by
  // the caller for the run); other keys are ignored.
  void setProperty(const char* key, const void* value) override;
  // A new run: no state has completed the bounds yet.
  void prepare() override;
  // False (state recycled) where the condition fails, where some record can still improve, or
  // once an earlier state completed every bound (it alone goes on as the witness); otherwise the
  // downstream answer. Evaluation errors leave after the state has been recycled.
  bool put(Successor* item) override;

 protected:
  // The common step; `upward` raises the running maxima (sup), otherwise lowers the minima (inf).
  bool putBounded(Successor* item, bool upward);

 private:
  // The condition holds on the state (a clock condition narrows its zone).
  bool conditionHolds(SymbolicState& state);
  // Records the listed values of the state; true when every record has reached its limit.
  bool recordAll(SymbolicState& state, bool upward);

  AbstractJob* job = nullptr;            // not owned
  SupFeedbackEntry* feedback = nullptr;  // not owned
  bool limitsReached = false;
};

class ReachabilityInf : public ReachabilitySup {
 public:
  bool put(Successor* item) override;
};
