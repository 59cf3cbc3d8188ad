#pragma once
// Minimal constraint graphs of closed DBMs: the smallest set of entries whose closure gives the
// zone back. Zone storage keeps only these entries, the zone printer prints them and federation
// subtraction splits zones along them.
//
// The graph is an n x n bit matrix of (n * n + 31) / 32 words; entry (i, j) is bit i * n + j.
// Clocks whose difference is fixed form a class joined by one cycle; between the classes'
// representatives only the entries that no third representative implies are kept. The cleaned
// graph also drops the lower bounds x >= 0, which every clock satisfies anyway.
//
//   uint32_t graph[dbm_bitMatrixWords(n)];
//   uint32_t count = dbm_analyzeMinimalGraph(d, n, graph);
//   count = dbm_cleanMinimalGraph(d, n, graph, count);   // what the encoders store

#include <cstdint>

#include "zones/bound.h"

inline constexpr uint32_t dbm_bitMatrixWords(uint32_t n) { return (n * n + 31) / 32; }

// Fills `bitMatrix` (cleared first) with the minimal graph of a closed, non-empty DBM; returns
// the number of marked entries.
uint32_t dbm_analyzeMinimalGraph(const dbm::raw_bound_t* dbm, uint32_t n, uint32_t* bitMatrix);

// Clears the bits (0, k) whose entry is (0, <=); returns the new count. Cleaning twice changes
// nothing.
uint32_t dbm_cleanMinimalGraph(const dbm::raw_bound_t* dbm, uint32_t n, uint32_t* bitMatrix,
                               uint32_t count);

// Adds back to a cleaned graph the lower bounds that cleaning removed, giving the full minimal
// graph; returns the new count.
uint32_t dbm_restoreTrivialLowerBounds(const dbm::raw_bound_t* dbm, uint32_t n, uint32_t* bitMatrix,
                                       uint32_t count);

// Writes the positions of the first `count` set bits, in bit order, as i | (j << 16).
void dbm_bitMatrixToCouples(const uint32_t* bitMatrix, uint32_t n, uint32_t count,
                            uint32_t* couples);
