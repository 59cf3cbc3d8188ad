#pragma once
// The scenario step of the search preparation. A scenario query is answered on the model with an
// observer of its chart composed in. The composition belongs to the scenario layer, which builds
// on this one, so that layer hands its step to the model checker at program start; a model
// checker given a scenario query before that throws Bug.
//
// The step composes into the parsed model it is given and leaves the changes there: a scenario
// query is run by a model checker of its own over a copy of the client's model.
//
//   setScenarioComposition(&composeObserver);           // once, at start-up
//   ModelChecker checker(&copyOfModel, options);
//   checker.run(scenarioJob);                           // composes, then checks lmin --> lmax

#include <functional>

#include "compiler/compiler.h"
#include "language/instance.h"
#include "language/system.h"
#include "model/system.h"

// Composes the observer of the chart of `scenarioInstance` into `parsed`. `compiler` and `system`
// are those of the last successful compilation of `parsed`. Problems of the composition are
// records in `parsed`'s error list; a chart that does not fit the model throws.
using ScenarioComposition =
    std::function<void(QELT::TimedAutomataSystem& parsed, Compiler& compiler, System& system,
                       QELT::instance_t& scenarioInstance)>;

// Replaces the process-wide composition step; an empty one withdraws it.
void setScenarioComposition(ScenarioComposition composition);
