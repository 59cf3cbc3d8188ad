#pragma once
// Test support for the search tests: a model compiled from text, a job that counts its ticks, and
// a registry set up as the model checker sets it up for a search (progress stage, passed/waiting
// list of a chosen representation and order, optional random sorting stage).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/abstract_job.h"
#include "checker/filter_configuration.h"
#include "checker/job_progress_filter.h"
#include "checker/list_factories.h"
#include "compiler/compiler.h"
#include "language/typechecker/entry_points.h"
#include "model/channel_table.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "pipeline/sorting_filter.h"

namespace search_test {

class TestJob : public AbstractJob {
 public:
  explicit TestJob(PropertyKind kind)
      : AbstractJob({1, 0, kind}, QELT::expression_t::createConstant(1)) {}
  void resetLoadStatistic() override {}
  void tick() override { ++ticks; }
  void fail(const std::string&) override {}
  int ticks = 0;
};

// A model in the textual syntax, compiled into a System whose state pool is warmed, so that a run
// that allocates no more states than the pool holds shows by the pool count that every state
// came back.
struct CompiledNetwork {
  static constexpr int kPoolSize = 200;

  explicit CompiledNetwork(const std::string& text) {
    clearChannels();
    clearInternedEdgeVectors();
    if (!QELT::parseXTABuffer(text.c_str(), &parsed, true)) {
      for (const QELT::error_t& error : parsed.getErrors()) ADD_FAILURE() << error.message;
    }
    compiler = new Compiler(&parsed);
    system = compiler->compile();
    system->finalizeProcesses();
    std::vector<SymbolicState*> warm;
    for (int i = 0; i < kPoolSize; ++i) warm.push_back(system->allocateState());
    for (SymbolicState* s : warm) s->recycle();
  }
  ~CompiledNetwork() {
    clearChannels();
    clearInternedEdgeVectors();
  }

  // A query expression compiled against the model.
  ObjectRef<Expression> expression(const std::string& text) {
    QELT::expression_t e = QELT::parseExpression(text.c_str(), &parsed, true);
    for (const QELT::error_t& error : parsed.getErrors()) ADD_FAILURE() << text << ": " << error.message;
    parsed.clearErrors();
    return compiler->makeRuntimeExpression(e);
  }
  int32_t value(const std::string& name, SymbolicState& state) {
    return system->findVariable(name)->getValue(state);
  }
  // The name of process 0's location in the state.
  static std::string location(SymbolicState& state) {
    return state.getLocation(0)->getName();
  }

  QELT::TimedAutomataSystem parsed;
  ObjectRef<Compiler> compiler;
  ObjectRef<System> system;
};

// How a search is configured: the representation and search order options, and whether progress
// reports are on (the progress stage is then in the chain and ticks the job once per expanded
// state).
struct SearchOptions {
  const char* name;
  int32_t representation = 0;
  int32_t order = 0;
  bool sorting = false;
  bool silent = false;
};

inline void configureSearch(FilterConfiguration& registry, const SearchOptions& options,
                            const System& system) {
  registry.set("progress-filter", createJobProgressFilter);
  const int32_t representation = options.representation;
  const int32_t order = options.order;
  const System* model = &system;
  registry.set("passed-waiting-list", [=](FilterConfiguration&) {
    return createPassedWaitingListFor(representation, order, model);
  });
  if (options.sorting) {
    registry.set("sorting-filter", [](FilterConfiguration&) -> pipeline::Connectable* {
      return RandomSortingFilter::create();
    });
  }
}

}  // namespace search_test
