#pragma once
// LeadsToChecker: the search behind p --> q (and the scenario queries rewritten into one). The
// model checker's reachability stage explores the state space and hands every state where p holds
// (its zone narrowed to p) to one inner LivenessChecker, which looks from there for a maximal path
// on which q never holds. The first such path refutes the query; its pair of trace numbers is the
// output, and no further liveness search runs. One inner checker serves every state where p
// holds, so what an earlier liveness search explored completely is not explored again.
//
// The job gives both predicates: expression 0 is p, expression 1 the negation of q. Setting
// "verifier:JOB" rewires the reachability stage for the run (a plain search for p, its connected
// sink the inner checker), so whoever owns that stage must connect and configure it again before
// another search uses it.
//
//   std::unique_ptr<LeadsToChecker> checker = LeadsToChecker::create(reachability, registry);
//   TraceStopSink sink(checker.get());
//   checker->connect(&sink);
//   checker->setProperty(pipeline::kPropertyJob, job);
//   checker->prepare();  checker->put(&initial);  checker->cleanup();

#include <cstdint>
#include <memory>
#include <utility>

#include "checker/filter_configuration.h"
#include "checker/liveness_checker.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class LeadsToChecker : public pipeline::CompoundFilter<Successor, std::pair<int, int>> {
 public:
  // A new checker over the reachability stage (not owned; it must outlive the checker) and an
  // inner LivenessChecker from the registry.
  static std::unique_ptr<LeadsToChecker> create(
      pipeline::Filter<Successor, Successor>* reachability, FilterConfiguration& registry);

  using pipeline::Connectable::setProperty;
  // "verifier:JOB" first gives the reachability stage no sup records and p, and the inner checker
  // the negation of q. Every key then reaches the reachability stage and the inner checker;
  // "verifier:STOP" also ends the check.
  void setProperty(const char* key, const void* value) override;
  // Connects the reachability stage to the inner checker and that to the output; prepares both.
  void prepare() override;
  // Runs the whole check from the initial successor (taken over); the reachability stage's answer.
  bool put(Successor* initial) override;
  // Cleans up the reachability stage, then the inner checker.
  void cleanup() override;
  // The trace number of the state where p holds from which the liveness search that reported the
  // last path ran: the end of the reachability part of that path.
  int32_t livenessStart() const { return liveness->reportedRunStart(); }

 private:
  LeadsToChecker(pipeline::Filter<Successor, Successor>* reachabilityStage,
                 FilterConfiguration& registry);

  // Runs the liveness search from a state where p holds, unless the query is refuted already: the
  // reachability search goes on with the successors of the state it was expanding when the stop
  // came, and those go back to their pool unsearched.
  bool searchFrom(Successor* atP);

  pipeline::Filter<Successor, Successor>* reachability;  // not owned
  LivenessChecker* liveness;                             // owned by members
  pipeline::Sink<Successor>* handOver;                   // owned by members: calls searchFrom
  bool refuted = false;
};
