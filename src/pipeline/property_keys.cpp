#include "pipeline/property_keys.h"

namespace pipeline {

const char kPropertySmcSamplingTime[] = "verifier:SMCSAMPLINGTIME";
const char kPropertyDbmOkPolNok[] = "verifier:DBM_OK_POL_NOK";
const char kPropertyUsePolyhedra[] = "verifier:USE_POLYHEDRA";
const char kPropertyOptionTrace[] = "verifier:OPTIONTRACE";
const char kPropertyDeltaTime[] = "verifier:DELTATIME";
const char kPropertySmcResolution[] = "verifier:SMCRESOLUTION";
const char kPropertyMeasureMitlDepth[] = "verifier:MEASUREMITLDEPTH";
const char kPropertySmcDelayVariable[] = "verifier:SMCDELAYVARIABLE";
const char kPropertySmcStopCondition[] = "verifier:SMCSTOPCONDITION";
const char kPropertySmcLogFileName[] = "verifier:SMCLOGFILENAME";
const char kPropertySmcLog[] = "verifier:SMCLOG";
const char kPropertySmcCover[] = "verifier:SMCCOVER";
const char kPropertyCmpParam[] = "verifier:CMPPARAM";
const char kPropertyRatioU1[] = "verifier:RATIO_U1";
const char kPropertyRatioU0[] = "verifier:RATIO_U0";
const char kPropertyNbRuns[] = "verifier:NBRUNS";
const char kPropertyFeedback[] = "verifier:FEEDBACK";
const char kPropertyHistoWidth[] = "verifier:HISTOWIDTH";
const char kPropertyHistoBars[] = "verifier:HISTOBARS";
const char kPropertyEpsilon[] = "verifier:EPSILON";
const char kPropertyBeta[] = "verifier:BETA";
const char kPropertyAlpha[] = "verifier:ALPHA";
const char kPropertyRunBound[] = "verifier:RUNBOUND";
const char kPropertyDeltaPlus[] = "verifier:DELTAPLUS";
const char kPropertyDeltaMinus[] = "verifier:DELTAMINUS";
const char kPropertyProbability[] = "verifier:PROBABILITY";
const char kPropertyActiveProc[] = "verifier:ACTIVEPROC";
const char kPropertyExtrapolatorFilter[] = "verifier:EXTRAPOLATOR_FILTER";
const char kPropertyTurnAction[] = "verifier:TURN_ACTION";
const char kPropertyRecordSource[] = "verifier:RECORD_SOURCE";
const char kPropertySupFeedback[] = "verifier:SUP_FEEDBACK";
const char kPropertyTargetOrder[] = "verifier:TARGET_ORDER";
const char kPropertyHalskDrift[] = "verifier:HALSK_DRIFT";
const char kPropertyStateOrder[] = "verifier:STATE_ORDER";
const char kPropertyColorStateSet[] = "verifier:COLOR_STATE_SET";
const char kPropertySpaceOpt[] = "verifier:SPACEOPT";
const char kPropertyScalarsetInfo[] = "verifier:SCALARSET_INFO";
const char kPropertyReuseKeys[] = "verifier:REUSE_KEYS";
const char kPropertyExtrapolateLu[] = "verifier:EXTRAPOLATE_LU";
const char kPropertyEdgeSelector[] = "verifier:EDGESELECTOR";
const char kPropertyStatistics[] = "verifier:STATISTICS";
const char kPropertyPriorityFunction[] = "verifier:PRIORITYFUNCTION";
const char kPropertyRandomise[] = "verifier:RANDOMISE";
const char kPropertyPassedSize[] = "verifier:PASSEDSIZE";
const char kPropertyReduce[] = "verifier:REDUCE";
const char kPropertyPruneSatisfyingStates[] = "verifier:PRUNE_SATISFYING_STATES";
const char kPropertyRemaining[] = "verifier:REMAINING";
const char kPropertyPruning[] = "verifier:PRUNING";
const char kPropertySupCost[] = "verifier:SUPCOST";
const char kPropertyInfCost[] = "verifier:INFCOST";
const char kPropertyJob[] = "verifier:JOB";
const char kPropertyMinCost[] = "verifier:MINCOST";
const char kPropertyExpression[] = "verifier:EXPRESSION";
const char kPropertyReuse[] = "verifier:REUSE";
const char kPropertySilent[] = "verifier:SILENT";
const char kPropertyCheckTrace[] = "verifier:CHECKTRACE";
const char kPropertyReachedState[] = "verifier:REACHEDSTATE";
const char kPropertyStop[] = "verifier:STOP";
const char kPropertyTraceStore[] = "verifier:TRACESTORE";
const char kPropertyExpressionInfo[] = "verifier:EXPRESSION_INFO";
const char kPropertySystem[] = "verifier:SYSTEM";

const char* const kVerifierProperties[kVerifierPropertyCount] = {
    kPropertySmcSamplingTime,
    kPropertyDbmOkPolNok,
    kPropertyUsePolyhedra,
    kPropertyOptionTrace,
    kPropertyDeltaTime,
    kPropertySmcResolution,
    kPropertyMeasureMitlDepth,
    kPropertySmcDelayVariable,
    kPropertySmcStopCondition,
    kPropertySmcLogFileName,
    kPropertySmcLog,
    kPropertySmcCover,
    kPropertyCmpParam,
    kPropertyRatioU1,
    kPropertyRatioU0,
    kPropertyNbRuns,
    kPropertyFeedback,
    kPropertyHistoWidth,
    kPropertyHistoBars,
    kPropertyEpsilon,
    kPropertyBeta,
    kPropertyAlpha,
    kPropertyRunBound,
    kPropertyDeltaPlus,
    kPropertyDeltaMinus,
    kPropertyProbability,
    kPropertyActiveProc,
    kPropertyExtrapolatorFilter,
    kPropertyTurnAction,
    kPropertyRecordSource,
    kPropertySupFeedback,
    kPropertyTargetOrder,
    kPropertyHalskDrift,
    kPropertyStateOrder,
    kPropertyColorStateSet,
    kPropertySpaceOpt,
    kPropertyScalarsetInfo,
    kPropertyReuseKeys,
    kPropertyExtrapolateLu,
    kPropertyEdgeSelector,
    kPropertyStatistics,
    kPropertyPriorityFunction,
    kPropertyRandomise,
    kPropertyPassedSize,
    kPropertyReduce,
    kPropertyPruneSatisfyingStates,
    kPropertyRemaining,
    kPropertyPruning,
    kPropertySupCost,
    kPropertyInfCost,
    kPropertyJob,
    kPropertyMinCost,
    kPropertyExpression,
    kPropertyReuse,
    kPropertySilent,
    kPropertyCheckTrace,
    kPropertyReachedState,
    kPropertyStop,
    kPropertyTraceStore,
    kPropertyExpressionInfo,
    kPropertySystem,
};

}  // namespace pipeline
