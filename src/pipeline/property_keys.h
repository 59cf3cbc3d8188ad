#pragma once
// The "verifier:" property keys: the fixed vocabulary with which stages are configured.
//
// Each key is one shared constant. A stage compares the key pointer it receives with the
// constant's address, never the text, so callers pass the constant itself; a string equal in text
// but stored elsewhere is not a key. The value type behind the untyped pointer is fixed per key
// (counted objects such as kPropertySystem are held by counted reference by the stages that keep
// them; pointers to numbers and flags may be valid only during the call, so stages copy the value,
// except for kPropertyDbmOkPolNok, kPropertyActiveProc and kPropertyRecordSource, whose targets
// the setter keeps alive for the run). The three "base:" keys live in base/property_keys.h.
//
//   void MyStage::setProperty(const char* key, const void* value) {
//     if (key == pipeline::kPropertySpaceOpt) reduction = *static_cast<const int*>(value);
//   }

#include <cstdint>

namespace pipeline {

extern const char kPropertySmcSamplingTime[];        // "verifier:SMCSAMPLINGTIME"
extern const char kPropertyDbmOkPolNok[];            // "verifier:DBM_OK_POL_NOK"
extern const char kPropertyUsePolyhedra[];           // "verifier:USE_POLYHEDRA"
extern const char kPropertyOptionTrace[];            // "verifier:OPTIONTRACE"
extern const char kPropertyDeltaTime[];              // "verifier:DELTATIME"
extern const char kPropertySmcResolution[];          // "verifier:SMCRESOLUTION"
extern const char kPropertyMeasureMitlDepth[];       // "verifier:MEASUREMITLDEPTH"
extern const char kPropertySmcDelayVariable[];       // "verifier:SMCDELAYVARIABLE"
extern const char kPropertySmcStopCondition[];       // "verifier:SMCSTOPCONDITION"
extern const char kPropertySmcLogFileName[];         // "verifier:SMCLOGFILENAME"
extern const char kPropertySmcLog[];                 // "verifier:SMCLOG"
extern const char kPropertySmcCover[];               // "verifier:SMCCOVER"
extern const char kPropertyCmpParam[];               // "verifier:CMPPARAM"
extern const char kPropertyRatioU1[];                // "verifier:RATIO_U1"
extern const char kPropertyRatioU0[];                // "verifier:RATIO_U0"
extern const char kPropertyNbRuns[];                 // "verifier:NBRUNS"
extern const char kPropertyFeedback[];               // "verifier:FEEDBACK"
extern const char kPropertyHistoWidth[];             // "verifier:HISTOWIDTH"
extern const char kPropertyHistoBars[];              // "verifier:HISTOBARS"
extern const char kPropertyEpsilon[];                // "verifier:EPSILON"
extern const char kPropertyBeta[];                   // "verifier:BETA"
extern const char kPropertyAlpha[];                  // "verifier:ALPHA"
extern const char kPropertyRunBound[];               // "verifier:RUNBOUND"
extern const char kPropertyDeltaPlus[];              // "verifier:DELTAPLUS"
extern const char kPropertyDeltaMinus[];             // "verifier:DELTAMINUS"
extern const char kPropertyProbability[];            // "verifier:PROBABILITY"
extern const char kPropertyActiveProc[];             // "verifier:ACTIVEPROC"
extern const char kPropertyExtrapolatorFilter[];     // "verifier:EXTRAPOLATOR_FILTER"
extern const char kPropertyTurnAction[];             // "verifier:TURN_ACTION"
extern const char kPropertyRecordSource[];           // "verifier:RECORD_SOURCE"
extern const char kPropertySupFeedback[];            // "verifier:SUP_FEEDBACK"
extern const char kPropertyTargetOrder[];            // "verifier:TARGET_ORDER"
extern const char kPropertyHalskDrift[];             // "verifier:HALSK_DRIFT"
extern const char kPropertyStateOrder[];             // "verifier:STATE_ORDER"
extern const char kPropertyColorStateSet[];          // "verifier:COLOR_STATE_SET"
extern const char kPropertySpaceOpt[];               // "verifier:SPACEOPT"
extern const char kPropertyScalarsetInfo[];          // "verifier:SCALARSET_INFO"
extern const char kPropertyReuseKeys[];              // "verifier:REUSE_KEYS"
extern const char kPropertyExtrapolateLu[];          // "verifier:EXTRAPOLATE_LU"
extern const char kPropertyEdgeSelector[];           // "verifier:EDGESELECTOR"
extern const char kPropertyStatistics[];             // "verifier:STATISTICS"
extern const char kPropertyPriorityFunction[];       // "verifier:PRIORITYFUNCTION"
extern const char kPropertyRandomise[];              // "verifier:RANDOMISE"
extern const char kPropertyPassedSize[];             // "verifier:PASSEDSIZE"
extern const char kPropertyReduce[];                 // "verifier:REDUCE"
extern const char kPropertyPruneSatisfyingStates[];  // "verifier:PRUNE_SATISFYING_STATES"
extern const char kPropertyRemaining[];              // "verifier:REMAINING"
extern const char kPropertyPruning[];                // "verifier:PRUNING"
extern const char kPropertySupCost[];                // "verifier:SUPCOST"
extern const char kPropertyInfCost[];                // "verifier:INFCOST"
extern const char kPropertyJob[];                    // "verifier:JOB"
extern const char kPropertyMinCost[];                // "verifier:MINCOST"
extern const char kPropertyExpression[];             // "verifier:EXPRESSION"
extern const char kPropertyReuse[];                  // "verifier:REUSE"
extern const char kPropertySilent[];                 // "verifier:SILENT"
extern const char kPropertyCheckTrace[];             // "verifier:CHECKTRACE"
extern const char kPropertyReachedState[];           // "verifier:REACHEDSTATE"
extern const char kPropertyStop[];                   // "verifier:STOP"
extern const char kPropertyTraceStore[];             // "verifier:TRACESTORE"
extern const char kPropertyExpressionInfo[];         // "verifier:EXPRESSION_INFO"
extern const char kPropertySystem[];                 // "verifier:SYSTEM"

// Every "verifier:" key, in declaration order.
inline constexpr uint64_t kVerifierPropertyCount = 61;
extern const char* const kVerifierProperties[kVerifierPropertyCount];

}  // namespace pipeline
