#pragma once
// Real clock valuations against a zone: how long time may or must pass from a point.
//
// A valuation is an array of n doubles, entry 0 the reference clock. Strict bounds are met by
// stepping just inside them (2e-6 at first), so a delay is a concrete, reachable amount of time;
// the optional outputs give the exact bound behind it and whether that bound is strict (written
// only when both pointers are given).
//
//   double p[2] = {0, 1};
//   double delay;
//   dbm_getMaxDelay(zone, p, 2, &delay, nullptr, nullptr, nullptr);   // 3 under x <= 4

#include <cstdint>

#include "zones/dbm_handle.h"

// Earliest delay after which the point (stopped clocks not advancing) lies in the zone; false
// when there is none (delay +infinity).
bool dbm_getMinDelay(const dbm::dbm_t& zone, const double* point, uint32_t n, double* delay,
                     double* exact, bool* strict, const uint32_t* stopped);
// Latest delay until which the point stays within the upper bounds of the running clocks; false
// when empty or already beyond an upper bound. The point itself is not tested for membership.
bool dbm_getMaxDelay(const dbm::dbm_t& zone, const double* point, uint32_t n, double* delay,
                     double* exact, bool* strict, const uint32_t* stopped);
// How far back in time (at most `limit`) the point may go and stay in the zone; true when the
// result is positive.
bool dbm_getMaxBackDelay(const dbm::dbm_t& zone, const double* point, uint32_t n, double* delay,
                         double limit);
