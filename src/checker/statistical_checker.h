#pragma once
// StatisticalChecker: what the model checker sees of the checkers that answer the statistical query
// kinds by stochastic simulation, and the process-wide table of their factories.
//
// The checkers live in a library above this one, so the model checker cannot name them: whoever
// builds the process (the server) installs their factories once at start-up. A checker is a sink
// of concrete states and a generator of one verdict; it is driven in a fixed order: connect a
// sink, set properties, prepare, one put with the initial state (the whole experiment), cleanup.
// Invariant: after that put the checker has pushed exactly one verdict, and `concluded` says
// whether that verdict is a statistical conclusion at all.
//
//   installStatisticalCheckers({ProbaChecker::create, ProbaEChecker::create, ...});
//   std::unique_ptr<StatisticalChecker> checker = statisticalCheckers().probability(registry);
//   checker->connect(&stop);
//   ... properties, prepare, put(initial), cleanup ...
//   if (!checker->concluded()) ...   // a model-sanity report or a Zeno run ended the experiment

#include <memory>

#include "pipeline/pipeline.h"

class ConcreteState;
class FilterConfiguration;

class StatisticalChecker : public pipeline::CompoundFilter<ConcreteState, bool> {
 public:
  // False when the experiment was cut short (a model-sanity violation or a run that made no
  // progress in time) before the statistics decided: the false verdict pushed then means nothing,
  // and the model checker's message holds the report.
  virtual bool concluded() const = 0;
};

// Builds a new checker; the registry is given for checkers that take stages from it.
using StatisticalCheckerFactory = std::unique_ptr<StatisticalChecker> (*)(FilterConfiguration&);

// The factory of each statistical query family; null where none is installed (the kind is then
// refused as unsupported).
struct StatisticalCheckerFactories {
  StatisticalCheckerFactory probability = nullptr;  // hypothesis tests and estimations, kinds 7-10
  StatisticalCheckerFactory expectation = nullptr;  // expected values, kind 12
  StatisticalCheckerFactory comparison = nullptr;   // comparisons of two probabilities, kind 11
  StatisticalCheckerFactory simulation = nullptr;   // simulations, kinds 13 and 14
  StatisticalCheckerFactory mitl = nullptr;         // MITL formulas, kind 45
};

// Replaces the process-wide table; called once at start-up, before any query runs.
void installStatisticalCheckers(const StatisticalCheckerFactories& factories);
const StatisticalCheckerFactories& statisticalCheckers();
