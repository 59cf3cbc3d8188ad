#pragma once
// The program verifier: follows every path through one piece of compiled code and checks how it
// uses the interpreter's two value stacks, so that a compiler fault which would make a run read or
// write outside them is found where the code is made instead of corrupting memory later.
//
// Along every path neither stack goes below the depth it had where the piece starts; paths that
// meet at an instruction meet with the same depths; a halt leaves exactly what the piece's caller
// reads; a user function's body leaves no double at a return (a return cuts only the integer
// stack back to the function's frame). Jumps stay inside the piece and land on instructions, no
// path runs off its end, a halt ends no function body and a return no halting code. A call counts with
// its net effect (it takes the function's cell); the body is a piece of its own. Code that no path
// reaches is not looked at. Each instruction's effect comes from the opcode table (opcode.h).
//
//   const uint32_t entry = program->label();
//   ... compile an integer expression ...; program->emit(pos, opHalt);
//   const CodePiece piece = CodePiece::halting(entry, program->size(), StackDepths{1, 0});
//   findStackFault(*program, piece);      // "" when the code keeps the discipline
//   verifyCompiledCode(*program, piece);  // throws Bug with that text, when the check is on

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compiler/program.h"

// How many values a stack holds above the depth where a piece started.
struct StackDepths {
  int64_t ints = 0;
  int64_t doubles = 0;
  friend bool operator==(const StackDepths&, const StackDepths&) = default;
};

// One piece of code: the instructions from `entry` up to `end` (one past its last code word).
struct CodePiece {
  uint32_t entry;
  uint32_t end;
  // A user function's body, which ends at its returns; otherwise the code ends at a halt.
  bool functionBody;
  // What the caller reads after a halt: the top `left->ints` integers and all `left->doubles`
  // doubles; none when it reads whatever the run left.
  std::optional<StackDepths> left;

  static CodePiece halting(uint32_t entry, uint32_t end, std::optional<StackDepths> left) {
    return {entry, end, false, left};
  }
  static CodePiece function(uint32_t entry, uint32_t end) {
    return {entry, end, true, std::nullopt};
  }
};

// How the text of every stack fault begins; the entry index follows.
inline constexpr std::string_view kStackFaultText = "Stack fault in the code from index ";

// The first fault found in the piece, as "Stack fault in the code from index E: " and what is
// wrong where (instruction index, mnemonic, depths); "" when there is none. Throws Bug when a
// word of the piece that should start an instruction holds no handler.
std::string findStackFault(const Program& program, const CodePiece& piece);

// When the process checks compiled code (base::settings().verifyBytecode: the test binaries and
// the sanitizer build's server), throws Bug with findStackFault's text if it is not empty;
// otherwise does nothing.
void verifyCompiledCode(const Program& program, const CodePiece& piece);
