#pragma once
// The "verifier:" property keys: the fixed vocabulary with which stages are configured.
//
// Each key is one shared `base::PropertyKey` constant whose type says what its value points to.
// A stage compares the key it receives with the constant's text pointer, never the characters, so
// callers pass the constant itself. Pointers to numbers and flags may be valid only during the
// call, so stages copy the value, except for kPropertyDbmOkPolNok, kPropertyActiveProc and
// kPropertyRecordSource, whose targets the setter keeps alive for the run; counted objects such as
// kPropertySystem are held by counted reference by the stages that keep them. The three "base:"
// keys and the typed setting and reading live in base/property_keys.h. One key of the stages'
// own, kPropertyGuardErrorsDisable, is no "verifier:" key: no search sets it.
//
//   stages.setProperty(pipeline::kPropertySpaceOpt, &reduction);   // const int32_t*
//   void MyStage::setProperty(const char* key, const void* value) {
//     if (auto mode = base::matchProperty(pipeline::kPropertySpaceOpt, key, value)) use(**mode);
//   }

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/property_keys.h"

class AbstractJob;
class CSS;
class Expression;
class ExtrapolationInfo;
class ScalarsetInfo;
class StatisticsCollector;
struct SupFeedbackEntry;
class SymbolicState;
class System;
class TraceStore;
class Variable;

// A plain function of a state, as given with "verifier:PRIORITYFUNCTION" and "verifier:PRUNING":
// the value is the function pointer itself.
using StateFunction = int32_t (*)(SymbolicState*);

namespace pipeline {

using base::PropertyKey;

// In declaration order; the texts are in property_keys.cpp.
extern const PropertyKey<const double*> kPropertySmcSamplingTime;
extern const PropertyKey<bool*> kPropertyDbmOkPolNok;
extern const PropertyKey<const bool*> kPropertyUsePolyhedra;
extern const PropertyKey<const int32_t*> kPropertyOptionTrace;
extern const PropertyKey<const double*> kPropertyDeltaTime;
extern const PropertyKey<const int32_t*> kPropertySmcResolution;
extern const PropertyKey<const bool*> kPropertyMeasureMitlDepth;
extern const PropertyKey<double*> kPropertySmcDelayVariable;
extern const PropertyKey<Expression*> kPropertySmcStopCondition;
extern const PropertyKey<const std::string*> kPropertySmcLogFileName;
extern const PropertyKey<const bool*> kPropertySmcLog;
extern const PropertyKey<const bool*> kPropertySmcCover;
extern const PropertyKey<const bool*> kPropertyCmpParam;
extern const PropertyKey<const double*> kPropertyRatioU1;
extern const PropertyKey<const double*> kPropertyRatioU0;
extern const PropertyKey<const int32_t*> kPropertyNbRuns;
extern const PropertyKey<std::string*> kPropertyFeedback;
extern const PropertyKey<const double*> kPropertyHistoWidth;
extern const PropertyKey<const int32_t*> kPropertyHistoBars;
extern const PropertyKey<const double*> kPropertyEpsilon;
extern const PropertyKey<const double*> kPropertyBeta;
extern const PropertyKey<const double*> kPropertyAlpha;
extern const PropertyKey<const void*> kPropertyRunBound;
extern const PropertyKey<const double*> kPropertyDeltaPlus;
extern const PropertyKey<const double*> kPropertyDeltaMinus;
extern const PropertyKey<const double*> kPropertyProbability;
extern const PropertyKey<const uint8_t*> kPropertyActiveProc;
extern const PropertyKey<const void*> kPropertyExtrapolatorFilter;
extern const PropertyKey<Variable*> kPropertyTurnAction;
extern const PropertyKey<SymbolicState*> kPropertyRecordSource;
extern const PropertyKey<SupFeedbackEntry*> kPropertySupFeedback;
extern const PropertyKey<std::nullptr_t> kPropertyTargetOrder;
extern const PropertyKey<const bool*> kPropertyHalskDrift;
extern const PropertyKey<const int32_t*> kPropertyStateOrder;
extern const PropertyKey<CSS*> kPropertyColorStateSet;
extern const PropertyKey<const int32_t*> kPropertySpaceOpt;
extern const PropertyKey<const ScalarsetInfo*> kPropertyScalarsetInfo;
extern const PropertyKey<const bool*> kPropertyReuseKeys;
extern const PropertyKey<const bool*> kPropertyExtrapolateLu;
extern const PropertyKey<const void*> kPropertyEdgeSelector;
extern const PropertyKey<StatisticsCollector*> kPropertyStatistics;
extern const PropertyKey<StateFunction> kPropertyPriorityFunction;
extern const PropertyKey<const void*> kPropertyRandomise;
extern const PropertyKey<const uint32_t*> kPropertyPassedSize;
extern const PropertyKey<const bool*> kPropertyReduce;
extern const PropertyKey<const void*> kPropertyPruneSatisfyingStates;
extern const PropertyKey<const void*> kPropertyRemaining;
extern const PropertyKey<StateFunction> kPropertyPruning;
extern const PropertyKey<StateFunction> kPropertySupCost;
extern const PropertyKey<StateFunction> kPropertyInfCost;
extern const PropertyKey<AbstractJob*> kPropertyJob;
extern const PropertyKey<const int32_t*> kPropertyMinCost;
extern const PropertyKey<Expression*> kPropertyExpression;
extern const PropertyKey<const bool*> kPropertyReuse;
extern const PropertyKey<const bool*> kPropertySilent;
extern const PropertyKey<std::nullptr_t> kPropertyCheckTrace;
extern const PropertyKey<const SymbolicState*> kPropertyReachedState;
extern const PropertyKey<const bool*> kPropertyStop;
extern const PropertyKey<TraceStore*> kPropertyTraceStore;
extern const PropertyKey<const ExtrapolationInfo*> kPropertyExpressionInfo;
extern const PropertyKey<System*> kPropertySystem;

// The transition and successor stages take a guard that fails to evaluate on a state for one that
// does not hold there, instead of passing the error on (const bool*). A concrete listing asks the
// stages about one delay at a time, and a delay at which a guard cannot be evaluated (ln(3.0 - x)
// from x = 3 on) is one at which its edge is not enabled.
extern const PropertyKey<const bool*> kPropertyGuardErrorsDisable;

// Every "verifier:" key text, in declaration order.
inline constexpr uint64_t kVerifierPropertyCount = 61;
extern const char* const kVerifierProperties[kVerifierPropertyCount];

}  // namespace pipeline
