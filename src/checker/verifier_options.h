#pragma once
// `VerifierOptions`: the server's option record. The client sets it with "setOptions"; every model
// checker copies it when it is built, so a stored value reaches exploration only through a model
// checker built afterwards.
//
// A default-constructed record holds every start value, the statistical ones included, so the
// server's record is ready before the first command is read. Note that the defaults announced to
// the client by "getOptionsInfo" differ in three places (representation, reuse, resolution).
//
// The choices of an option are enumerations numbered as the client numbers them; "setOptions"
// translates the client's integers once, so a record filled by the server holds only the values
// named below.
//
//   VerifierOptions options;             // representation compact, reduction conservative, ...
//   options.searchOrder = SearchOrder::kDepthFirst;  // what "setOptions" does for "order 1"
//   VerifierOptions snapshot = options;  // each model checker works on its own copy

#include <cstdint>

enum class Representation : int32_t {
  kDbm = 0,
  kCompact = 1,
  kUnderApproximation = 2,  // bit-state hashing
  kOverApproximation = 3,   // convex hulls
};

// The client sets the first three; the model checker also runs the other three.
enum class SearchOrder : int32_t {
  kBreadthFirst = 0,
  kDepthFirst = 1,
  kRandomDepthFirst = 2,
  kByCriterion = 3,       // waiting states ordered by the optimality criterion
  kDepthFirstByCost = 4,  // depth first, the successors of a state sorted by cost
  kByDistance = 5,        // waiting states ordered by the distance variable "#dist"
};

enum class TraceKind : int32_t {
  kNone = 0,
  kSome = 1,
  kOptimised = 2,
};

// The optimality criterion of an optimised trace.
enum class TraceOptimisation : int32_t {
  kNone = 0,
  kFastest = 1,
  kSlowest = 2,
  kShortest = 3,
};

enum class Reduction : int32_t {
  kNone = 0,
  kConservative = 1,
  kAggressive = 2,
  kExtreme = 3,
};

enum class Extrapolation : int32_t {
  kAutomatic = 0,  // chosen from the model and the query
  kNone = 1,
  kDifference = 2,
  kLocal = 3,
  kLowerUpper = 4,  // lower and upper bounds
};

struct VerifierOptions {
  Representation representation = Representation::kCompact;
  SearchOrder searchOrder = SearchOrder::kBreadthFirst;
  TraceKind traceKind = TraceKind::kNone;
  // With an optimised trace: shortest or fastest; else none.
  TraceOptimisation traceOptimisation = TraceOptimisation::kNone;
  Reduction reduction = Reduction::kConservative;
  int32_t hashSizeExponent = 27;  // the state hash table has 2^hashSizeExponent entries; 5 to 32
  bool reuse = false;             // reuse the previous exploration where possible
  bool progress = false;          // progress reports; the checkers receive its negation as silent
  bool smcParametric = true;      // published as "verifier:CMPPARAM"
  bool coverage = false;          // published as "verifier:SMCCOVER"
  bool simulationLog = false;     // published as "verifier:SMCLOG"
  bool polyhedra = false;         // published as "verifier:USE_POLYHEDRA"
  bool modest = false;            // simultaneous assignment of the updates of a transition
  bool measureMitlDepth = false;  // published as "verifier:MEASUREMITLDEPTH"
  Extrapolation extrapolation = Extrapolation::kAutomatic;
  double deltaMinus = 0.01;   // lower indifference distance of hypothesis tests
  double deltaPlus = 0.01;    // upper indifference distance
  double timeStep = 0.01;     // time step of statistical simulations
  double alpha = 0.05;        // probability of a false negative; intervals have 1 - alpha
  double beta = 0.05;         // probability of a false positive
  double epsilon = 0.05;      // half-width of probability estimations
  double u0 = 0.9;            // lower ratio of probability comparisons
  double u1 = 1.1;            // upper ratio of probability comparisons
  double bucketWidth = 0;     // histogram bucket width; 0: chosen from the count or sample
  int32_t bucketCount = 0;    // histogram bucket count; 0: chosen from the sample
  int32_t resolution = 4000;  // points per simulation plot
  const char* simulationLogFileName = nullptr;  // not owned; published as "verifier:SMCLOGFILENAME"
  double samplingTime = 0;                      // published as "verifier:SMCSAMPLINGTIME"
};
