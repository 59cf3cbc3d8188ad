#pragma once
// CostFunction: the cost of a symbolic state, a plain function `int32_t (*)(SymbolicState*)`, or
// null for none. The model checker installs its cost functions (fastest trace, depth) once per
// search preparation and hands them to the stages as the function pointer itself
// ("verifier:PRUNING", "verifier:INFCOST", "verifier:SUPCOST"), to the cost-ordered sorting stage
// and to the sinks that keep the cheapest reached state.
//
// The type is declared with the cost sorting stage, the lowest layer that calls one; this header
// is where the checker takes it from.
//
//   int32_t depth(SymbolicState* s) { return s->metas()[depthCell]; }
//   MinCostSink sink(search, depth);
//   search->setProperty(pipeline::kPropertyPruning, depth);

#include "pipeline/sorting_filter.h"
