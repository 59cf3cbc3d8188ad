#pragma once
// The fuzzed front ends of the server, each an entry that takes one arbitrary input as bytes: a
// model document read and type-checked, a model in the textual grammar, a query over a fixed
// model, a symbolic state read against that model, and a whole client transcript served by the
// command loop on an in-memory stream, also in a cheaper mode for many more inputs an hour.
//
// Each entry must be called on a stack as large as the server's (base::runOnLargeStack), so that
// the deepest expressions the server accepts are walked as they would be there: the libFuzzer
// targets run their whole driver on one, the replay test each kept input.
//
// Invariant: an entry returns normally for every input. Problems of the input become error records
// or protocol errors inside it; a crash, a sanitizer report, a hang or a `Bug` (which the entry
// turns into an abort) is a fault of the server. The libFuzzer targets and the replay test of kept
// inputs call the same entries:
//
//   for (const FuzzEntry& entry : fuzzEntries())
//     if (entry.name == "query") entry.run(data, size);

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

using EntryFunction = void (*)(const uint8_t* data, std::size_t size);

struct FuzzEntry {
  std::string_view name;  // also the folder of its kept inputs under tests/fuzz/regressions/
  EntryFunction run;
};

void xmlModel(const uint8_t* data, std::size_t size);
void textModel(const uint8_t* data, std::size_t size);
void query(const uint8_t* data, std::size_t size);
void symbolicState(const uint8_t* data, std::size_t size);
void commandLoop(const uint8_t* data, std::size_t size);
// The command loop in a cheaper mode: transcripts of at most 4 KiB, cut after their eighth command,
// with small budgets of evaluation steps and model memory.
void smallCommandLoop(const uint8_t* data, std::size_t size);

std::span<const FuzzEntry> fuzzEntries();

}  // namespace fuzz
