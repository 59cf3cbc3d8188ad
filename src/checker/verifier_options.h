#pragma once
// `VerifierOptions`: the server's option record. The client sets it with "setOptions"; every model
// checker copies it when it is built, so a stored value reaches exploration only through a model
// checker built afterwards.
//
// A default-constructed record holds every start value, the statistical ones included, so the
// server's record is ready before the first command is read. Note that the defaults announced to
// the client by "getOptionsInfo" differ in three places (representation, reuse, resolution).
//
//   VerifierOptions options;             // representation 1, reduction 1, hash exponent 27, ...
//   options.searchOrder = 1;             // what "setOptions" does for "order 1"
//   VerifierOptions snapshot = options;  // each model checker works on its own copy

#include <cstdint>

struct VerifierOptions {
  int32_t representation = 1;     // 0 DBM, 1 compact, 2 under-, 3 over-approximation
  int32_t searchOrder = 0;        // 0 breadth first, 1 depth first, 2 random depth first
  int32_t traceKind = 0;          // 0 no trace, 1 some trace, 2 optimised trace
  int32_t traceOptimisation = 0;  // with trace kind 2: 3 shortest, 1 fastest; else 0
  int32_t reduction = 1;          // 0 none, 1 conservative, 2 aggressive, 3 extreme
  int32_t hashSizeExponent = 27;  // the state hash table has 2^hashSizeExponent entries; 5 to 32
  bool reuse = false;             // reuse the previous exploration where possible
  bool progress = false;          // progress reports; the checkers receive its negation as silent
  bool smcParametric = true;      // published as "verifier:CMPPARAM"
  bool coverage = false;          // published as "verifier:SMCCOVER"
  bool simulationLog = false;     // published as "verifier:SMCLOG"
  bool polyhedra = false;         // published as "verifier:USE_POLYHEDRA"
  bool modest = false;            // simultaneous assignment of the updates of a transition
  bool measureMitlDepth = false;  // published as "verifier:MEASUREMITLDEPTH"
  int32_t extrapolation = 0;      // 0 automatic, 1 none, 2 difference, 3 local, 4 lower/upper
  double deltaMinus = 0.01;       // lower indifference distance of hypothesis tests
  double deltaPlus = 0.01;        // upper indifference distance
  double timeStep = 0.01;         // time step of statistical simulations
  double alpha = 0.05;            // probability of a false negative; intervals have 1 - alpha
  double beta = 0.05;             // probability of a false positive
  double epsilon = 0.05;          // half-width of probability estimations
  double u0 = 0.9;                // lower ratio of probability comparisons
  double u1 = 1.1;                // upper ratio of probability comparisons
  double bucketWidth = 0;         // histogram bucket width; 0: chosen from the count or sample
  int32_t bucketCount = 0;        // histogram bucket count; 0: chosen from the sample
  int32_t resolution = 4000;      // points per simulation plot
  const char* simulationLogFileName = nullptr;  // not owned; published as "verifier:SMCLOGFILENAME"
  double samplingTime = 0;                      // published as "verifier:SMCSAMPLINGTIME"
};
