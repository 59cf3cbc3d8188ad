#pragma once
// Values drawn into the requests of a command-loop transcript, of kinds that byte-level mutations
// seldom make:
//  - a number where a statistical query takes a bound or a count (inside the brackets of Pr[..],
//    E[..; ..], Pr(<>[a;b] ..) and simulate [..], and simulate's number of runs): a double, a whole
//    number written as a double, zeros of either sign, the largest and the smallest doubles, and
//    values that are not finite (infinity, NaN and minus infinity written as arithmetic);
//  - a value of a client's state at and near the extremes: a value of a concrete state
//    (concreteGetSuccessor) at and near the largest and the smallest doubles, a bound of a symbolic
//    zone (getTransitions, modelCheckFromState) at and past the largest constant the reader takes;
//  - a symbolic or concrete state beyond an invariant: a clock at, just past or well past a number
//    read in an invariant label of the transcript's model.
// Each returns the transcript as it is when it holds nothing of the kind. The command-loop targets
// draw one of these, or a time step (drawn_time_steps.h), in a share of their mutations.
//
//   std::string mutated = fuzz::withDrawnValue(transcript, seed);

#include <cstdint>
#include <string>

namespace fuzz {

std::string withDrawnQueryNumber(const std::string& transcript, uint32_t seed);
std::string withDrawnStateValue(const std::string& transcript, uint32_t seed);
std::string withStateBeyondInvariant(const std::string& transcript, uint32_t seed);

// One of the three above or withDrawnTimeStep, chosen by the seed, each as often as the others.
std::string withDrawnValue(const std::string& transcript, uint32_t seed);

}  // namespace fuzz
