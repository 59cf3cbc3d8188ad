/*
 * Defines the key constants that the header declares, one text per key, and gathers the
 * "verifier:" ones into a table. Keys are matched by the address of their text, so each text must
 * have a single home that every stage and caller refers to. A second literal spelled the same need
 * not share that address, and would then match nothing. The constants are constant-initialized,
 * and the table copies their text pointers, so both are ready before any dynamic initializer runs
 * and a table entry compares equal to its constant's text.
 */
#include "pipeline/property_keys.h"

namespace pipeline {

// A constexpr variable at namespace scope would normally be private to its source file. The extern
// declarations in the included header give these constants external linkage, so a key defined here
// without one there could not be reached from other files.
constexpr PropertyKey<const double*> kPropertySmcSamplingTime{"verifier:SMCSAMPLINGTIME"};
// The pointer is to a non-const bool, so a stage can write its answer through it as well as read
// it. That is why the target has to outlive the setProperty call.
constexpr PropertyKey<bool*> kPropertyDbmOkPolNok{"verifier:DBM_OK_POL_NOK"};
constexpr PropertyKey<const bool*> kPropertyUsePolyhedra{"verifier:USE_POLYHEDRA"};
constexpr PropertyKey<const int32_t*> kPropertyOptionTrace{"verifier:OPTIONTRACE"};
constexpr PropertyKey<const double*> kPropertyDeltaTime{"verifier:DELTATIME"};
constexpr PropertyKey<const int32_t*> kPropertySmcResolution{"verifier:SMCRESOLUTION"};
constexpr PropertyKey<const bool*> kPropertyMeasureMitlDepth{"verifier:MEASUREMITLDEPTH"};
constexpr PropertyKey<double*> kPropertySmcDelayVariable{"verifier:SMCDELAYVARIABLE"};
constexpr PropertyKey<Expression*> kPropertySmcStopCondition{"verifier:SMCSTOPCONDITION"};
constexpr PropertyKey<const std::string*> kPropertySmcLogFileName{"verifier:SMCLOGFILENAME"};
constexpr PropertyKey<const bool*> kPropertySmcLog{"verifier:SMCLOG"};
constexpr PropertyKey<const bool*> kPropertySmcCover{"verifier:SMCCOVER"};
constexpr PropertyKey<const bool*> kPropertyCmpParam{"verifier:CMPPARAM"};
constexpr PropertyKey<const double*> kPropertyRatioU1{"verifier:RATIO_U1"};
constexpr PropertyKey<const double*> kPropertyRatioU0{"verifier:RATIO_U0"};
constexpr PropertyKey<const int32_t*> kPropertyNbRuns{"verifier:NBRUNS"};
constexpr PropertyKey<std::string*> kPropertyFeedback{"verifier:FEEDBACK"};
constexpr PropertyKey<const double*> kPropertyHistoWidth{"verifier:HISTOWIDTH"};
constexpr PropertyKey<const int32_t*> kPropertyHistoBars{"verifier:HISTOBARS"};
constexpr PropertyKey<const double*> kPropertyEpsilon{"verifier:EPSILON"};
constexpr PropertyKey<const double*> kPropertyBeta{"verifier:BETA"};
constexpr PropertyKey<const double*> kPropertyAlpha{"verifier:ALPHA"};
// With const void* the key's type says nothing about the object behind it, so setter and stage
// must agree on the real type themselves; the compiler cannot catch a mismatch. The same holds for
// the other const void* keys below.
constexpr PropertyKey<const void*> kPropertyRunBound{"verifier:RUNBOUND"};
constexpr PropertyKey<const double*> kPropertyDeltaPlus{"verifier:DELTAPLUS"};
constexpr PropertyKey<const double*> kPropertyDeltaMinus{"verifier:DELTAMINUS"};
constexpr PropertyKey<const double*> kPropertyProbability{"verifier:PROBABILITY"};
constexpr PropertyKey<const uint8_t*> kPropertyActiveProc{"verifier:ACTIVEPROC"};
constexpr PropertyKey<const void*> kPropertyExtrapolatorFilter{"verifier:EXTRAPOLATOR_FILTER"};
constexpr PropertyKey<Variable*> kPropertyTurnAction{"verifier:TURN_ACTION"};
// Mutable and kept by the stage beyond the call, unlike kPropertyReachedState, whose state is
// read-only to the receiver.
constexpr PropertyKey<SymbolicState*> kPropertyRecordSource{"verifier:RECORD_SOURCE"};
constexpr PropertyKey<SupFeedbackEntry*> kPropertySupFeedback{"verifier:SUP_FEEDBACK"};
// The nullptr_t type leaves no object to point to, so there is nothing to read through the value.
constexpr PropertyKey<std::nullptr_t> kPropertyTargetOrder{"verifier:TARGET_ORDER"};
constexpr PropertyKey<const bool*> kPropertyHalskDrift{"verifier:HALSK_DRIFT"};
constexpr PropertyKey<const int32_t*> kPropertyStateOrder{"verifier:STATE_ORDER"};
constexpr PropertyKey<CSS*> kPropertyColorStateSet{"verifier:COLOR_STATE_SET"};
constexpr PropertyKey<const int32_t*> kPropertySpaceOpt{"verifier:SPACEOPT"};
constexpr PropertyKey<const ScalarsetInfo*> kPropertyScalarsetInfo{"verifier:SCALARSET_INFO"};
constexpr PropertyKey<const bool*> kPropertyReuseKeys{"verifier:REUSE_KEYS"};
constexpr PropertyKey<const bool*> kPropertyExtrapolateLu{"verifier:EXTRAPOLATE_LU"};
constexpr PropertyKey<const void*> kPropertyEdgeSelector{"verifier:EDGESELECTOR"};
constexpr PropertyKey<StatisticsCollector*> kPropertyStatistics{"verifier:STATISTICS"};
// The value is the function's own address, so a stage calls it rather than reading through it, and
// may keep it, since a function outlives the call.
constexpr PropertyKey<StateFunction> kPropertyPriorityFunction{"verifier:PRIORITYFUNCTION"};
constexpr PropertyKey<const void*> kPropertyRandomise{"verifier:RANDOMISE"};
constexpr PropertyKey<const uint32_t*> kPropertyPassedSize{"verifier:PASSEDSIZE"};
constexpr PropertyKey<const bool*> kPropertyReduce{"verifier:REDUCE"};
constexpr PropertyKey<const void*> kPropertyPruneSatisfyingStates{
    "verifier:PRUNE_SATISFYING_STATES"};
constexpr PropertyKey<const void*> kPropertyRemaining{"verifier:REMAINING"};
constexpr PropertyKey<StateFunction> kPropertyPruning{"verifier:PRUNING"};
// This and the next key pass functions of a state, whereas kPropertyMinCost passes a pointer to
// one number.
constexpr PropertyKey<StateFunction> kPropertySupCost{"verifier:SUPCOST"};
constexpr PropertyKey<StateFunction> kPropertyInfCost{"verifier:INFCOST"};
constexpr PropertyKey<AbstractJob*> kPropertyJob{"verifier:JOB"};
constexpr PropertyKey<const int32_t*> kPropertyMinCost{"verifier:MINCOST"};
constexpr PropertyKey<Expression*> kPropertyExpression{"verifier:EXPRESSION"};
constexpr PropertyKey<const bool*> kPropertyReuse{"verifier:REUSE"};
constexpr PropertyKey<const bool*> kPropertySilent{"verifier:SILENT"};
constexpr PropertyKey<std::nullptr_t> kPropertyCheckTrace{"verifier:CHECKTRACE"};
constexpr PropertyKey<const SymbolicState*> kPropertyReachedState{"verifier:REACHEDSTATE"};
constexpr PropertyKey<const bool*> kPropertyStop{"verifier:STOP"};
constexpr PropertyKey<TraceStore*> kPropertyTraceStore{"verifier:TRACESTORE"};
constexpr PropertyKey<const ExtrapolationInfo*> kPropertyExpressionInfo{"verifier:EXPRESSION_INFO"};
constexpr PropertyKey<System*> kPropertySystem{"verifier:SYSTEM"};
// Its "pipeline:" prefix sets it apart, and it is left out of the table below, whose fixed size of
// 61 ends with kPropertySystem.
constexpr PropertyKey<const bool*> kPropertyGuardErrorsDisable{"pipeline:GUARD_ERRORS_DISABLE"};

// Same order as the definitions above, so kPropertySmcSamplingTime is entry 0 and kPropertySystem
// entry 60. A new "verifier:" key needs its declaration, its definition, an entry here and a
// higher kVerifierPropertyCount. One initializer too many does not compile, but one too few
// compiles and leaves a null pointer at the end, which a loop over the count would then meet.
const char* const kVerifierProperties[kVerifierPropertyCount] = {
    kPropertySmcSamplingTime.text,
    kPropertyDbmOkPolNok.text,
    kPropertyUsePolyhedra.text,
    kPropertyOptionTrace.text,
    kPropertyDeltaTime.text,
    kPropertySmcResolution.text,
    kPropertyMeasureMitlDepth.text,
    kPropertySmcDelayVariable.text,
    kPropertySmcStopCondition.text,
    kPropertySmcLogFileName.text,
    kPropertySmcLog.text,
    kPropertySmcCover.text,
    kPropertyCmpParam.text,
    kPropertyRatioU1.text,
    kPropertyRatioU0.text,
    kPropertyNbRuns.text,
    kPropertyFeedback.text,
    kPropertyHistoWidth.text,
    kPropertyHistoBars.text,
    kPropertyEpsilon.text,
    kPropertyBeta.text,
    kPropertyAlpha.text,
    kPropertyRunBound.text,
    kPropertyDeltaPlus.text,
    kPropertyDeltaMinus.text,
    kPropertyProbability.text,
    kPropertyActiveProc.text,
    kPropertyExtrapolatorFilter.text,
    kPropertyTurnAction.text,
    kPropertyRecordSource.text,
    kPropertySupFeedback.text,
    kPropertyTargetOrder.text,
    kPropertyHalskDrift.text,
    kPropertyStateOrder.text,
    kPropertyColorStateSet.text,
    kPropertySpaceOpt.text,
    kPropertyScalarsetInfo.text,
    kPropertyReuseKeys.text,
    kPropertyExtrapolateLu.text,
    kPropertyEdgeSelector.text,
    kPropertyStatistics.text,
    kPropertyPriorityFunction.text,
    kPropertyRandomise.text,
    kPropertyPassedSize.text,
    kPropertyReduce.text,
    kPropertyPruneSatisfyingStates.text,
    kPropertyRemaining.text,
    kPropertyPruning.text,
    kPropertySupCost.text,
    kPropertyInfCost.text,
    kPropertyJob.text,
    kPropertyMinCost.text,
    kPropertyExpression.text,
    kPropertyReuse.text,
    kPropertySilent.text,
    kPropertyCheckTrace.text,
    kPropertyReachedState.text,
    kPropertyStop.text,
    kPropertyTraceStore.text,
    kPropertyExpressionInfo.text,
    kPropertySystem.text,
};

}  // namespace pipeline
