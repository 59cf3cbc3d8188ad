// The program verifier on hand-assembled code: balanced pieces pass, and each kind of stack fault
// is found with the message that says where and why.
#include "compiler/program_verifier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/settings_test_support.h"
#include "compiler/program_test_support.h"
#include "model/exceptions.h"

namespace {

using compiler_test::Instruction;
using compiler_test::Machine;
using compiler_test::OptimiserSetting;

constexpr int32_t kOnePoint5High = 0x3ff80000;  // the high word of 1.5; its low word is 0

// The code index of each instruction of `code` laid out from `entry`, and one past the last.
std::vector<uint32_t> layout(uint32_t entry, const std::vector<Instruction>& code) {
  std::vector<uint32_t> starts{entry};
  for (const Instruction& i : code) {
    starts.push_back(starts.back() + 1 + static_cast<uint32_t>(operandCountOf(i.opcode)));
  }
  return starts;
}

// Emits `code` exactly as written, but for a jump's target, which is given as the number of the
// instruction it goes to (the instruction count for the end of the code) and kept as it stands
// beyond that. The piece it makes, from the first instruction to the end.
CodePiece assemble(Machine& m, const std::vector<Instruction>& code, bool functionBody,
                   std::optional<StackDepths> left) {
  const uint32_t entry = static_cast<uint32_t>(m.program->label());
  const std::vector<uint32_t> starts = layout(entry, code);
  for (const Instruction& i : code) {
    int32_t a = i.a;
    if ((i.opcode == opJmp || i.opcode == opJmpz) && a >= 0 &&
        static_cast<size_t>(a) < starts.size()) {
      a = static_cast<int32_t>(starts[static_cast<size_t>(a)]);
    }
    m.program->emit(QELT::position_t(), i.opcode, a, i.b, i.c);
  }
  if (functionBody) return CodePiece::function(entry, starts.back());
  return CodePiece::halting(entry, starts.back(), left);
}

struct VerifierCase {
  const char* name;
  std::vector<Instruction> code;
  std::string fault;  // after "Stack fault in the code from index 0: "; empty when sound
};

void expectVerdicts(const std::vector<VerifierCase>& cases, bool functionBody,
                    std::optional<StackDepths> left) {
  OptimiserSetting off(false);
  for (const VerifierCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    const CodePiece piece = assemble(m, c.code, functionBody, left);
    const std::string expected =
        c.fault.empty() ? "" : "Stack fault in the code from index 0: " + c.fault;
    EXPECT_EQ(findStackFault(*m.program, piece), expected);
  }
}

TEST(ProgramVerifier, IntegerExpressions) {
  expectVerdicts(
      {
          {"a sum", {{opPush, 1}, {opPush, 2}, {opPlus}, {opHalt}}, ""},
          {"a branch whose arms agree",
           {{opLid, 3}, {opJmpz, 4}, {opPush, 1}, {opJmp, 5}, {opPush, 2}, {opHalt}},
           ""},
          {"a loop that keeps its depth",
           {{opLid, 3}, {opJmpz, 3}, {opJmp, 0}, {opPush, 1}, {opHalt}},
           ""},
          {"a spawn that drops its argument",
           {{opPush, 7}, {opPush, 0}, {opSpawn}, {opSwap}, {opPop}, {opHalt}},
           ""},
          {"a spawn that leaves its argument under its value",
           {{opPush, 7}, {opPush, 0}, {opSpawn}, {opHalt}},
           "index 5 (halt) leaves 2 integers and 0 doubles where its caller reads 1 integer and 0 "
           "doubles"},
          {"a call counts what it takes", {{opPush, 9}, {opPush, 12}, {opCall}, {opHalt}}, ""},
          {"an unreachable tail is not looked at",
           {{opPush, 1}, {opHalt}, {opPlus}, {opDoubleRet}},
           ""},
          {"integer underflow",
           {{opPush, 1}, {opPlus}, {opHalt}},
           "index 2 (plus) takes 2 integers with 1 on the stack"},
          {"double underflow",
           {{opDoublePush, 0, kOnePoint5High}, {opDoublePlus}, {opPush, 1}, {opHalt}},
           "index 3 (doublePlus) takes 2 doubles with 1 on the stack"},
          // A clock compared with a double bound: the bound went to the double stack, the
          // constraint takes three integers.
          {"a clock constraint over a double bound",
           {{opPush, 0}, {opPush, 2}, {opDoublePush, 0, kOnePoint5High}, {opCexpr, 1}, {opHalt}},
           "index 7 (cexpr) takes 3 integers with 2 on the stack"},
          {"a clock constraint with its bound on the double stack",
           {{opPush, 0}, {opPush, 2}, {opDoublePush, 0, kOnePoint5High}, {opCexprd, 1}, {opHalt}},
           ""},
          {"a call without its function's cell",
           {{opCall}, {opPush, 1}, {opHalt}},
           "index 0 (call) takes 1 integer with 0 on the stack"},
          {"arms that disagree at the join",
           {{opLid, 3}, {opJmpz, 5}, {opPush, 1}, {opPush, 2}, {opJmp, 6}, {opPush, 3}, {opHalt}},
           "index 8 (jmp) comes to index 12 with 2 integers and 0 doubles, another path with 1 "
           "integer and 0 doubles"},
          {"a loop that grows the stack",
           {{opPush, 1}, {opLid, 3}, {opJmpz, 0}, {opHalt}},
           "index 4 (jmpz) comes to index 0 with 1 integer and 0 doubles, another path with 0 "
           "integers and 0 doubles"},
          {"a value left on the wrong stack",
           {{opPush, 1}, {opInt2Double}, {opHalt}},
           "index 3 (halt) leaves 0 integers and 1 double where its caller reads 1 integer and 0 "
           "doubles"},
          {"a double left behind",
           {{opPush, 1}, {opDoublePush, 0, kOnePoint5High}, {opHalt}},
           "index 5 (halt) leaves 1 integer and 1 double where its caller reads 1 integer and 0 "
           "doubles"},
          {"a jump out of the code",
           {{opJmp, 5}, {opHalt}},
           "index 0 (jmp) jumps to 5, outside the code [0, 3)"},
          {"no halt at the end",
           {{opPush, 1}},
           "index 0 (push) runs past the end of the code at 2"},
          {"a return outside a function",
           {{opPush, 1}, {opReturn}},
           "index 2 (return) returns from code that is no function body"},
          {"a negative count",
           {{opPush, 3}, {opLoadN, -1}, {opPush, 1}, {opHalt}},
           "index 2 (loadN) has the negative count -1"},
      },
      false, StackDepths{1, 0});
}

TEST(ProgramVerifier, JumpsLandOnInstructions) {
  OptimiserSetting off(false);
  Machine m;
  // push 1 occupies words 0 and 1: word 1 is its operand.
  const CodePiece piece =
      assemble(m, {{opPush, 1}, {opJmpz, 3}, {opPush, 2}, {opHalt}}, false, StackDepths{1, 0});
  m.program->patch(3, 1);
  EXPECT_EQ(findStackFault(*m.program, piece),
            "Stack fault in the code from index 0: index 2 (jmpz) jumps to 1, inside an "
            "instruction");
}

TEST(ProgramVerifier, DoubleExpressionsHandTheirValueOver) {
  expectVerdicts(
      {
          {"doubleRet takes the value",
           {{opDoublePush, 0, kOnePoint5High}, {opDoubleRet}, {opHalt}},
           ""},
          {"the value kept",
           {{opDoublePush, 0, kOnePoint5High}, {opHalt}},
           "index 3 (halt) leaves 0 integers and 1 double where its caller reads 0 integers and "
           "0 doubles"},
      },
      false, StackDepths{0, 0});
}

TEST(ProgramVerifier, InitialisersLeaveWhatTheyGive) {
  expectVerdicts(
      {
          {"ints and doubles",
           {{opPush, 1}, {opPush, 2}, {opDoublePush, 0, kOnePoint5High}, {opHalt}},
           ""},
          {"still no underflow",
           {{opPop}, {opHalt}},
           "index 0 (pop) takes 1 integer with 0 on the stack"},
      },
      false, std::nullopt);
}

TEST(ProgramVerifier, FunctionBodies) {
  expectVerdicts(
      {
          // return e: lid return cell; e; store; return, the cell left for the return to cut.
          {"a result through the return cell",
           {{opLid, 4}, {opPush, 5}, {opStore}, {opReturn}},
           ""},
          {"both arms return, nothing after them",
           {{opLid, 3}, {opJmpz, 3}, {opReturn}, {opPush, 1}, {opReturn}},
           ""},
          {"a body below its frame",
           {{opPop}, {opReturn}},
           "index 0 (pop) takes 1 integer with 0 on the stack"},
          {"a double left at the return",
           {{opDoublePush, 0, kOnePoint5High}, {opReturn}},
           "index 3 (return) leaves 1 double that the return does not remove"},
          {"a path off the end of the body",
           {{opLid, 3}, {opJmpz, 3}, {opReturn}, {opPush, 1}, {opPop}},
           "index 7 (pop) runs past the end of the code at 8"},
          {"a halt in a body",
           {{opPush, 1}, {opHalt}},
           "index 2 (halt) ends the run inside a function body"},
      },
      true, std::nullopt);
}

// Only with the check on does the compiler's hook refuse faulty code, and then with Bug.
TEST(ProgramVerifier, TheCheckThrowsBugOnlyWhenItIsOn) {
  OptimiserSetting off(false);
  Machine m;
  const CodePiece piece = assemble(m, {{opPlus}, {opHalt}}, false, StackDepths{1, 0});
  base::Settings chosen = base::settings();
  for (const bool on : {false, true}) {
    chosen.verifyBytecode = on;
    const base::ScopedSettings scope(chosen);
    if (on) {
      EXPECT_THROW(verifyCompiledCode(*m.program, piece), Bug);
    } else {
      EXPECT_NO_THROW(verifyCompiledCode(*m.program, piece));
    }
  }
}

}  // namespace
