#pragma once
// Test support for the search tests: a model compiled from text, a job that counts its ticks, a
// registry set up as the model checker sets it up for a search (progress stage, passed/waiting
// list of a chosen representation and order, optional random sorting stage), the feeding of the
// initial state that cleans the search up on every exit, and a reachability search run over such a
// registry as the model checker runs it, under every exact search option.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "checker/abstract_job.h"
#include "checker/filter_configuration.h"
#include "checker/job_progress_filter.h"
#include "checker/list_factories.h"
#include "checker/reachability_filter.h"
#include "checker/run_sinks.h"
#include "compiler/compiler.h"
#include "language/typechecker/entry_points.h"
#include "model/channel_table.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "pipeline/pipeline.h"
#include "pipeline/property_keys.h"
#include "pipeline/sorting_filter.h"
#include "pipeline/successor.h"
#include "pipeline/trace_store.h"
#include "storage/css.h"

namespace search_test {

class TestJob : public AbstractJob {
 public:
  explicit TestJob(PropertyKind propertyKind)
      : AbstractJob({1, 0, propertyKind}, QELT::expression_t::createConstant(1)) {}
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
    for (int i = 0; i < kPoolSize; ++i) warm.push_back(system->allocateState().release());
    for (SymbolicState* s : warm) s->recycle();
  }
  ~CompiledNetwork() {
    clearChannels();
    clearInternedEdgeVectors();
  }

  // A query expression compiled against the model.
  ObjectRef<Expression> expression(const std::string& text) {
    QELT::expression_t e = QELT::parseExpression(text.c_str(), &parsed, true);
    for (const QELT::error_t& error : parsed.getErrors())
      ADD_FAILURE() << text << ": " << error.message;
    parsed.clearErrors();
    return compiler->makeRuntimeExpression(e);
  }
  int32_t value(const std::string& name, SymbolicState& state) {
    return system->findVariable(name)->getValue(state);
  }
  // The name of process 0's location in the state.
  static std::string location(SymbolicState& state) { return state.getLocation(0)->getName(); }

  QELT::TimedAutomataSystem parsed;
  ObjectRef<Compiler> compiler;
  ObjectRef<System> system;
};

// How a search is configured: the representation and search order options, and whether progress
// reports are on (the progress stage is then in the chain and ticks the job once per expanded
// state).
struct SearchOptions {
  const char* name;
  Representation representation = Representation::kDbm;
  SearchOrder order = SearchOrder::kBreadthFirst;
  bool sorting = false;
  bool silent = false;
};

// Feeds the initial successor to a prepared search and cleans the search up, also when it throws.
inline void putAndCleanUp(pipeline::Sink<Successor>& search, Successor& initial) {
  try {
    search.put(&initial);
  } catch (...) {
    search.cleanup();
    throw;
  }
  search.cleanup();
}

inline void configureSearch(FilterConfiguration& registry, const SearchOptions& options,
                            const System& system) {
  registry.set("progress-filter", createJobProgressFilter);
  const Representation representation = options.representation;
  const SearchOrder order = options.order;
  const System* model = &system;
  registry.set("passed-waiting-list", [=](FilterConfiguration&) {
    return createPassedWaitingListFor(representation, order, model);
  });
  if (options.sorting) {
    registry.set("sorting-filter",
                 [](FilterConfiguration&) { return RandomSortingFilter::create(); });
  }
}

// Every search option over the exact representations.
inline const SearchOptions kEveryExactOption[] = {
    {"breadth first", Representation::kDbm, SearchOrder::kBreadthFirst},
    {"depth first", Representation::kDbm, SearchOrder::kDepthFirst},
    {"random depth first through the sorting stage", Representation::kDbm,
     SearchOrder::kRandomDepthFirst, true},
    {"compact representation, depth first", Representation::kCompact, SearchOrder::kDepthFirst},
    {"silent, breadth first", Representation::kDbm, SearchOrder::kBreadthFirst, false, true},
};

// Whether a search keeps the trace of each state it stores, and whether it confirms each reached
// target by replaying its trace.
enum class Traces { kNone, kStored, kChecked };

// One reachability search over a registry configured by hand, as the model checker runs it. The
// stop sink may be replaced (after the filter, when a test rebuilds it from a changed registry).
struct ReachabilitySearch {
  ReachabilitySearch(CompiledNetwork& network, const SearchOptions& options, PropertyKind kind,
                     Traces traces = Traces::kNone)
      : net(network), job(new TestJob(kind)), css(new CSS(*network.system, false)) {
    configureSearch(registry, options, *network.system);
    filter = ReachabilityFilter::create(registry);
    stop = std::make_unique<StopSink>(filter.get(), nullptr);
    silent = options.silent;
    if (traces != Traces::kNone) store = new MemoryTraceStore;
    if (traces == Traces::kChecked) filter->setProperty(pipeline::kPropertyCheckTrace, nullptr);
  }

  // The job's expressions: the condition, then the listed expressions of a sup or inf query.
  void query(const std::string& condition, const std::vector<std::string>& listed = {}) {
    job->clearExpressions();
    job->addExpression(job->formula, net.expression(condition));
    for (const std::string& text : listed) job->addExpression(job->formula, net.expression(text));
  }

  // Publishes the search options once (a later run reuses the exploration, as after a search
  // preparation that could be reused), then the run's keys; prepares, feeds the initial state and
  // cleans up. True when the stop sink keeps a state.
  bool run(SupFeedbackEntry* feedback = nullptr) {
    ObjectRef<Expression> condition = job->getExpression(0);
    if (!published) {
      filter->setProperty(pipeline::kPropertySystem, net.system.get());
      filter->setProperty(pipeline::kPropertyColorStateSet, css.get());
      filter->setProperty(pipeline::kPropertySpaceOpt, &reduction);
      filter->setProperty(pipeline::kPropertySilent, &silent);
      if (store.get() != nullptr) filter->setProperty(pipeline::kPropertyTraceStore, store.get());
      published = true;
    }
    filter->connect(stop.get());
    filter->setProperty(pipeline::kPropertyJob, job.get());
    filter->setProperty(pipeline::kPropertySupFeedback, feedback);
    filter->setProperty(pipeline::kPropertyExpression, condition.get());
    filter->prepare();
    Successor initial{net.system->makeInitialState(nullptr).release(), noTransition(), nullptr};
    if (store.get() != nullptr) initial.state->traceNumber = store->add(noTransition(), -1);
    putAndCleanUp(*filter, initial);
    return stop->getState() != nullptr;
  }
  bool run(const std::string& condition) {
    query(condition);
    return run();
  }

  CompiledNetwork& net;
  FilterConfiguration registry;
  ObjectRef<TestJob> job;
  ObjectRef<CSS> css;
  ObjectRef<MemoryTraceStore> store;  // null unless traces are kept
  std::unique_ptr<ReachabilityFilter> filter;
  std::unique_ptr<StopSink> stop;  // destroyed first: it returns its state before the lists die
  int32_t reduction = 1;
  bool silent = false;
  bool published = false;
};

}  // namespace search_test
