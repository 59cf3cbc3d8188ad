#pragma once
// Time steps drawn for the statistical runs of a command-loop transcript, longer than the time a
// run of its model takes to reach the end of an invariant: a run in steps of delta time must stop
// at such an end whatever the step, and byte-level mutations seldom turn the step of an option line
// into one that passes the end of an invariant of the model the transcript loads. The command-loop
// targets draw such a step in a share of their mutations (fuzz_target.cpp).
//
//   std::string mutated = fuzz::withDrawnTimeStep(transcript, seed);

#include <cstdint>
#include <string>

namespace fuzz {

// The statistical time step a mutation sets: `end` (a positive number read in an invariant) times a
// factor above 1 drawn from `seed`, from one unit of the last place beyond the end to a thousand
// times the end.
double drawnTimeStep(double end, uint32_t seed);

// `transcript` with the time step of its statistical options, before its first "modelCheck",
// drawn by drawnTimeStep from a number read in an invariant label of its model documents: the step
// of the last "statistical" option line before that command, or a "setOptions" command inserted
// before it with the other statistical options at their defaults. The transcript as it is when it
// checks no query or its models have no invariant with a positive number.
std::string withDrawnTimeStep(const std::string& transcript, uint32_t seed);

}  // namespace fuzz
