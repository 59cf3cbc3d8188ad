/*
 * Simulates compiled bytecode by tracking only how many integers and doubles lie on the stacks,
 * never their values. findStackFault builds a PathWalk for one piece, which first marks the
 * instruction starts and then takes indices from a worklist, applying each opcode's effect to the
 * depths recorded for that index. Successors receive the new depths through reach, which queues an
 * index only on first arrival, so loops in the code still end the walk. The first fault text stops
 * everything, and verifyCompiledCode turns it into an exception when the setting asks for that.
 */
#include "compiler/program_verifier.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "compiler/opcode.h"
#include "model/exceptions.h"

namespace {

std::string counted(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string describe(const StackDepths& depths) {
  return counted(depths.ints, "integer", "integers") + " and " +
         counted(depths.doubles, "double", "doubles");
}

// A depth-first walk over the paths of one piece, recording the depths each instruction is first
// reached with. The first fault ends it.
class PathWalk {
 public:
  PathWalk(const Program& code, const CodePiece& checked)
      : program(code),
        piece(checked),
        starts(checked.end - checked.entry, false),
        reached(checked.end - checked.entry) {}

  std::string faultOrEmpty() {
    if (piece.entry >= piece.end) {
      fail("the code holds no instruction");
    } else if (markInstructionStarts()) {
      // Depths count from the piece's entry, so taking a value at depth 0 would reach into what
      // lay on the stack before the piece.
      reached[0] = StackDepths{};
      pending.push_back(piece.entry);
      while (!pending.empty() && fault.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        step(index);
      }
    }
    if (fault.empty()) return fault;
    return std::string(kStackFaultText) + std::to_string(piece.entry) + ": " + fault;
  }

 private:
  // Both tables are indexed relative to the entry, so an index must be known to lie inside the
  // piece before it comes here.
  uint32_t slot(uint32_t index) const { return index - piece.entry; }
  uint32_t nextIndex(uint32_t index) const {
    return index + 1 + static_cast<uint32_t>(operandCountOf(program.opcodeAt(index)));
  }

  // "index 17 (cexpr)": where a fault is.
  std::string at(uint32_t index) const {
    std::string name = mnemonic(program.opcodeAt(index));
    if (name.back() == ' ') name.pop_back();
    return "index " + std::to_string(index) + " (" + name + ")";
  }

  // Returns false so that a bool caller can fail and return in one statement. It overwrites the
  // text, so callers must stop after the first failure.
  bool fail(std::string text) {
    fault = std::move(text);
    return false;
  }

  // Sweeps the code linearly before any path is followed, unreachable instructions included. With
  // a push at 0 and its operand at 1, slots 0 and 2 are marked and 1 stays false, which is how
  // reach recognises a jump into an operand.
  bool markInstructionStarts() {
    uint32_t index = piece.entry;
    while (index < piece.end) {
      starts[slot(index)] = true;
      const uint32_t next = nextIndex(index);
      // Ending exactly at piece.end is fine; beyond it, step could read operands that belong to
      // other code.
      if (next > piece.end) {
        return fail(at(index) + " has operands past the end of the code at " +
                    std::to_string(piece.end));
      }
      index = next;
    }
    return true;
  }

  // Control comes to `target` from the instruction at `from` with `depths`.
  bool reach(uint32_t from, uint32_t target, const StackDepths& depths) {
    // Targets are unsigned, so a negative jump operand arrives as a huge index and fails the upper
    // bound.
    if (target < piece.entry || target >= piece.end) {
      if (target == nextIndex(from)) {
        return fail(at(from) + " runs past the end of the code at " + std::to_string(piece.end));
      }
      return fail(at(from) + " jumps to " + std::to_string(target) + ", outside the code [" +
                  std::to_string(piece.entry) + ", " + std::to_string(piece.end) + ")");
    }
    if (!starts[slot(target)]) {
      return fail(at(from) + " jumps to " + std::to_string(target) + ", inside an instruction");
    }
    std::optional<StackDepths>& known = reached[slot(target)];
    if (!known) {
      known = depths;
      pending.push_back(target);
      return true;
    }
    // Equal depths need no second visit, since everything after this index would be found the
    // same.
    if (*known == depths) return true;
    return fail(at(from) + " comes to index " + std::to_string(target) + " with " +
                describe(depths) + ", another path with " + describe(*known));
  }

  void step(uint32_t index) {
    const int32_t opcode = program.opcodeAt(index);
    // The first operand doubles as the count of a counted opcode and as the target of a jump.
    const int32_t count = operandCountOf(opcode) > 0 ? program.operandAt(index, 0) : 0;
    if (isCountedOpcode(opcode) && count < 0) {
      fail(at(index) + " has the negative count " + std::to_string(count));
      return;
    }
    const StackEffect effect = stackEffectOf(opcode, count);
    // The slot is always filled here, because an index becomes pending only once its depths are
    // recorded.
    const StackDepths before = *reached[slot(index)];
    // Compared with what is taken, not the net effect: a plus on 1 integer would net to 0, yet it
    // reads two.
    if (before.ints < effect.intsTaken) {
      fail(at(index) + " takes " + counted(effect.intsTaken, "integer", "integers") + " with " +
           std::to_string(before.ints) + " on the stack");
      return;
    }
    if (before.doubles < effect.doublesTaken) {
      fail(at(index) + " takes " + counted(effect.doublesTaken, "double", "doubles") + " with " +
           std::to_string(before.doubles) + " on the stack");
      return;
    }
    const StackDepths after{before.ints - effect.intsTaken + effect.intsLeft,
                            before.doubles - effect.doublesTaken + effect.doublesLeft};
    switch (controlFlowOf(opcode)) {
      case ControlFlow::kNext: reach(index, nextIndex(index), after); break;
      case ControlFlow::kJump: reach(index, static_cast<uint32_t>(count), after); break;
      case ControlFlow::kBranch:
        // The jump target is queued last and so walked first, which decides the fault reported
        // when both arms have one.
        if (reach(index, nextIndex(index), after)) {
          reach(index, static_cast<uint32_t>(count), after);
        }
        break;
      case ControlFlow::kHalt: halt(index, after); break;
      case ControlFlow::kReturn: leaveFunction(index, after); break;
    }
  }

  void halt(uint32_t index, const StackDepths& left) {
    if (piece.functionBody) {
      fail(at(index) + " ends the run inside a function body");
    } else if (piece.left &&
               (left.ints != piece.left->ints || left.doubles != piece.left->doubles)) {
      fail(at(index) + " leaves " + describe(left) + " where its caller reads " +
           describe(*piece.left));
    }
  }

  // Integer depth is not compared, so the returns of one body may leave different numbers of
  // integers.
  void leaveFunction(uint32_t index, const StackDepths& left) {
    if (!piece.functionBody) {
      fail(at(index) + " returns from code that is no function body");
    } else if (left.doubles != 0) {
      fail(at(index) + " leaves " + counted(left.doubles, "double", "doubles") +
           " that the return does not remove");
    }
  }

  const Program& program;
  const CodePiece& piece;
  std::vector<bool> starts;
  // Empty until a path arrives, so it also serves as the visited mark.
  std::vector<std::optional<StackDepths>> reached;
  std::vector<uint32_t> pending;
  std::string fault;
};

}  // namespace

std::string findStackFault(const Program& program, const CodePiece& piece) {
  return PathWalk(program, piece).faultOrEmpty();
}

void verifyCompiledCode(const Program& program, const CodePiece& piece) {
  if (!base::settings().verifyBytecode) return;
  const std::string fault = findStackFault(program, piece);
  // A fault is the compiler's own: it checks its code only in the test and sanitizer builds.
  if (!fault.empty()) throw Bug(fault);
}
