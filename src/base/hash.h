#pragma once
// hashBytes: the one 64-bit hash of byte strings in Korvel.
//
// Every stored zone, state, interned edge vector and federation is keyed by this hash, usually
// cut to its low 32 bits. It is a multiply-xor hash in the MurmurHash64A family, but its per-word
// step and finalisation differ, so its values are its own: never swap in a library hash, or stored
// tables and traces keyed by it change.
//
//   uint64_t h = hashBytes("abc", 3, 0);                 // 0xbfdbe9adb176b06c
//   uint32_t h32 = static_cast<uint32_t>(hashBytes(v.data(), 4 * v.size(), seed));
//   uint64_t chained = hashBytes(ints, 4 * n, static_cast<uint32_t>(hashBytes(locs, 8 * p, 0)));

#include <cstddef>
#include <cstdint>

// Hash of `length` bytes at `data` (which may be null when length is 0). The empty string with
// seed 0 hashes to 0. No byte past data + length is read.
uint64_t hashBytes(const void* data, size_t length, uint32_t seed);
