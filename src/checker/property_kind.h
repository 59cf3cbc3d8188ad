#pragma once
// PropertyKind: the numbering of query forms, as the query builder assigns it, and the predicates
// over it that the model checker, the statistical checkers and the server ask. Every set of kinds
// that some code tests lives here, once, under a name that says what the set is for.
//
// The builder assigns only the enumerators below; 15 to 40 and 43 are never assigned. Two sets of
// statistical kinds differ on purpose: MITL is answered by simulation like kinds 7 to 14, but the
// query builder's model checks for statistical queries apply to kinds 7 to 14 only.
//
//   if (answeredBySimulation(job.kind)) return;          // no symbolic support checks
//   if (needsStatisticalModelChecks(added.kind)) ...     // priorities, broadcast channels

#include <cstdint>

enum class PropertyKind : int32_t {
  kAlways = 0,          // A[]
  kReach = 1,           // E<>
  kPossiblyAlways = 2,  // E[]
  kEventually = 3,      // A<>
  kLeadsTo = 4,
  kAlwaysStar = 5,  // A[]*
  kReachStar = 6,   // E<>*
  kHypothesisBox = 7,
  kHypothesisDiamond = 8,
  kEstimateBox = 9,
  kEstimateDiamond = 10,
  kCompare = 11,
  kExpectedValue = 12,
  kSimulate = 13,
  kSimulateReach = 14,
  kSup = 41,
  kInf = 42,
  kScenario = 44,
  kMitl = 45,
};

// A[], E<>, A[]* and E<>*: a search for a state that satisfies (or refutes) one predicate.
constexpr bool isReachabilityKind(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::kAlways:
    case PropertyKind::kReach:
    case PropertyKind::kAlwaysStar:
    case PropertyKind::kReachStar: return true;
    default: return false;
  }
}

// A[]* and E<>*: searches that let clocks drift, and so may reach what no exact path reaches.
constexpr bool isRobustKind(PropertyKind kind) {
  return kind == PropertyKind::kAlwaysStar || kind == PropertyKind::kReachStar;
}

// A[] and E<>: the kinds whose exploration a later query of these kinds may reuse.
constexpr bool isReusableSearchKind(PropertyKind kind) {
  return kind == PropertyKind::kAlways || kind == PropertyKind::kReach;
}

// E[], A<> and leads-to: answered by a search for cycles.
constexpr bool isLivenessKind(PropertyKind kind) {
  return kind == PropertyKind::kPossiblyAlways || kind == PropertyKind::kEventually ||
         kind == PropertyKind::kLeadsTo;
}

// The kinds whose checker searches for a counterexample: finding one refutes the property.
constexpr bool searchesCounterexample(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::kAlways:
    case PropertyKind::kEventually:
    case PropertyKind::kLeadsTo:
    case PropertyKind::kAlwaysStar:
    case PropertyKind::kScenario: return true;
    default: return false;
  }
}

// The kinds whose trace ends in a state that satisfies the job's first compiled expression.
constexpr bool traceEndsInQueryState(PropertyKind kind) {
  return isReachabilityKind(kind) || kind == PropertyKind::kPossiblyAlways ||
         kind == PropertyKind::kEventually;
}

// Every kind numbered after leads-to: with automatic extrapolation it gets local extrapolation.
constexpr bool prefersLocalExtrapolation(PropertyKind kind) {
  return static_cast<int32_t>(kind) > static_cast<int32_t>(PropertyKind::kLeadsTo);
}

// sup and inf: a search that records the bounds of listed expressions.
constexpr bool isSupOrInfKind(PropertyKind kind) {
  return kind == PropertyKind::kSup || kind == PropertyKind::kInf;
}

// Kinds 7 to 14 and MITL: answered by stochastic simulation, never by a symbolic search, so the
// symbolic support checks (a statistical-only model, clock guards on urgent edges) skip them.
constexpr bool answeredBySimulation(PropertyKind kind) {
  return (kind >= PropertyKind::kHypothesisBox && kind <= PropertyKind::kSimulateReach) ||
         kind == PropertyKind::kMitl;
}

// Kinds 7 to 14, not MITL: the query builder refuses them on a model with priorities or with a
// channel that is not broadcast.
constexpr bool needsStatisticalModelChecks(PropertyKind kind) {
  return kind >= PropertyKind::kHypothesisBox && kind <= PropertyKind::kSimulateReach;
}

// Hypothesis test and estimation over [] φ (the others are over <> φ).
constexpr bool isBoxProbabilityKind(PropertyKind kind) {
  return kind == PropertyKind::kHypothesisBox || kind == PropertyKind::kEstimateBox;
}

// The two estimations of a probability.
constexpr bool isEstimationKind(PropertyKind kind) {
  return kind == PropertyKind::kEstimateBox || kind == PropertyKind::kEstimateDiamond;
}

// The kinds whose answer draws the sample plots of the values their experiment sampled: all but
// the box estimation, whose answer is its interval alone.
constexpr bool drawsSamplePlots(PropertyKind kind) { return kind != PropertyKind::kEstimateBox; }

// The diamond estimation: its sample plots include the confidence bands of the density and of the
// probability of each bucket.
constexpr bool drawsConfidenceBands(PropertyKind kind) {
  return kind == PropertyKind::kEstimateDiamond;
}

// The two simulations that record expression values.
constexpr bool isSimulationKind(PropertyKind kind) {
  return kind == PropertyKind::kSimulate || kind == PropertyKind::kSimulateReach;
}
