#pragma once
// The instruction set of the bytecode machine: opcode numbers, operand counts and mnemonics.
//
// An instruction is one handler word followed by 0 to 3 operand words (32-bit values stored
// sign-extended in 64-bit words). The numbering is fixed: listings print it and the handler table
// of the interpreter is indexed by it, so a new instruction comes after the last one. Stack effects
// are written with I for the integer stack and D for the double stack, the top at the right; v, d,
// s are variable numbers of the System, c a clock number, value(v) the integer value of variable v.
// The table behind operandCountOf also holds each instruction's stack effect and control flow in
// numbers (stackEffectOf, controlFlowOf), which the program verifier reads, so the two cannot
// drift apart.
//
//   operandCount(opPush) == 1;  mnemonic(opStoreI) == "storeI"
//   program.emit(position, opPush, 5);   // I: -> 5
//   stackEffectOf(opLoadN, 3);           // takes 1 integer, leaves 3

#include <cstdint>

enum Opcode : int32_t {
  opPush = 0,         // c        I: -> c
  opLoad,             //          I: v -> value(v)
  opLoadN,            // n        I: v -> value(v) ... value(v+n-1)
  opLid,              // v        I: -> value(v)
  opPlus,             //          I: a b -> a+b (wrapping)
  opMinus,            //          I: a b -> a-b (wrapping)
  opMult,             //          I: a b -> a*b (wrapping)
  opDiv,              //          I: a b -> a/b, truncated; b = 0 fails
  opMod,              //          I: a b -> a%b, sign of a; b = 0 fails
  opBand,             //          I: a b -> a&b
  opBor,              //          I: a b -> a|b
  opBxor,             //          I: a b -> a^b
  opBlsh,             //          I: a b -> a<<(b mod 32); b < 0 fails
  opBrsh,             //          I: a b -> a>>(b mod 32), arithmetic; b < 0 fails
  opAnd,              //          I: a b -> (a!=0 && b!=0)
  opXor,              //          I: a b -> ((a!=0) != (b!=0))
  opLt,               //          I: a b -> a<b
  opLe,               //          I: a b -> a<=b
  opEq,               //          I: a b -> a==b
  opMin,              //          I: a b -> min(a,b)
  opMax,              //          I: a b -> max(a,b)
  opStore,            //          I: v x -> v; variable v := x
  opStoreN,           // n        I: v x0 ... xn-1 -> v; variable v+i := xi
  opStoreI,           // v c      I: -> v; variable v := c
  opStoreIPop,        // v c      variable v := c
  opAssignN,          // n        I: d s -> d; variable d+i := value(s+i)
  opIncrement,        //          I: v k -> v; variable v += k
  opCompareN,         // n        I: a b -> (value(a+i) == value(b+i) for all i < n)
  opUminus,           //          I: a -> -a (wrapping)
  opNot,              //          I: a -> (a==0)
  opCopy,             //          I: a -> a a
  opPop,              //          I: a ->
  opSwap,             //          I: a b -> b a
  opClockLoad,        //          I: c -> ; D: -> clock c
  opClockStore,       //          I: v -> v; D: x -> ; clock value(v) := x
  opClockLoadN,       // n        I: c -> ; D: -> clock c ... clock c+n-1
  opClockStoreN,      // n        I: v -> v; D: x0 ... xn-1 -> ; clock value(v+i) := xi
  opClockCopy,        //          I: v c -> v; clock value(v) := clock c
  opClockCopyN,       // n        I: d s -> d; clock value(d+i) := clock value(s+i)
  opCexpr,            // strict   I: i j b -> constrain(i, j, 2b+1 or 2b when strict)
  opCexpri,           // i j raw  I: -> constrain(i, j, raw)
  opArray,            // size st  I: base k -> base + k*st; k outside [0, size) fails
  opJmp,              // target   continue at target
  opJmpz,             // target   I: c -> ; continue at target when c == 0
  opHalt,             //          end of the run; yields the int stack depth
  opCall,             //          I: f -> r F; continue at value(f)
  opReturn,           //          I: ... r F ... -> ... ; continue at r
  opAssert,           //          I: c -> ; c == 0 fails
  opDoublePush,       // lo hi    D: -> x (bit pattern hi:lo)
  opDoubleStore,      //          I: v -> v; D: x -> ; variable v := x
  opDoublePlus,       //          D: x y -> x+y
  opDoubleMinus,      //          D: x y -> x-y
  opDoubleMul,        //          D: x y -> x*y
  opDoubleDiv,        //          D: x y -> x/y; |y| <= 2^-52 fails
  opDoubleNeg,        //          D: x -> -x
  opDoubleLoad,       //          I: v -> ; D: -> value of v as a double
  opInt2Double,       //          I: a -> ; D: -> a
  opDoubleRet,        //          D: x -> ; the state's double result := x
  opRational2Double,  //          I: a b -> ; D: -> a/b; b = 0 fails
  opDoubleCos,        //          D: x -> cos x
  opDoubleSin,        //          D: x -> sin x
  opDoubleExp,        //          D: x -> exp x
  opDoubleLn,         //          D: x -> ln x; x <= 0 fails
  opDoubleLog,        //          D: x -> log10 x; x <= 0 fails
  opDoubleSqrt,       //          D: x -> sqrt x; x < 0 fails
  opDoubleRandom,     //          D: x -> x*u, u uniform in [0, 1)
  opSpawn,            //          I: a1 ... an t -> a1 ... an t; new instance of template t
  opExit,             //          I: p -> 0; ends dynamic process p
  opNumOf,            //          I: t -> live instances of template t
  opDynamicEval,      //          I: e p -> value of expression e of process p
  opDynProcessIndex,  //          I: k t -> process number of instance k of t, or -1
  opDoublePow,        //          D: x y -> x^y; x < 0 with fractional y fails
  opDoubleInt,        //          I: n -> ; D: x -> x^n
  opDoubleFAbs,       //          D: x -> |x|
  opDoubleCeil,       //          D: x -> ceil x
  opDoubleFloor,      //          D: x -> floor x
  opDoubleEQ,         //          D: x y -> ; I: -> (x==y)
  opDoubleLT,         //          D: x y -> ; I: -> (x<y)
  opDoubleLE,         //          D: x y -> ; I: -> (x<=y)
  opDoubleMin,        //          D: x y -> min
  opDoubleMax,        //          D: x y -> max
  opDoubleLoadN,      // n        I: v -> ; D: -> value(v) ... value(v+n-1) as doubles
  opDoubleStoreN,     // n        I: v -> v; D: x0 ... xn-1 -> ; variable v+i := xi
  opDoubleAssignN,    // n        I: d s -> d; variable d+i := double value of s+i
  opNop,              //          nothing
  opCexprd,           // strict   I: i j -> ; D: b -> ; I: -> constrainDouble(i, j, b, strict)
  opDoublePop,        //          D: x ->
  opDoubleCompareN,   // n        I: a b -> (double of a+i == double of b+i for all i < n)
  opClockCompare,     // strict   I: i j -> ; D: b -> ; I: -> compareClocks(i, j, b, strict)
};

constexpr int32_t kOpcodeCount = 89;

// Number of operand words of `opcode` (0 to 3). Throws Bug "Unsupported operation" for an opcode
// outside 0..88.
int32_t operandCountOf(int32_t opcode);

// The word the listing prints for `opcode`; same failure as operandCountOf.
const char* mnemonic(int32_t opcode);

// Where control goes after an instruction.
enum class ControlFlow : int8_t {
  kNext,    // on to the next instruction
  kJump,    // to the code index in operand 0
  kBranch,  // to the code index in operand 0, or on to the next instruction
  kHalt,    // the run ends
  kReturn,  // back to the caller of the user function
};

// What an instruction does to the two value stacks: it takes the top `intsTaken` integers and
// leaves `intsLeft` in their place, and likewise on the double stack. A call counts with its effect
// once the function has returned (it takes f): the function's body is code of its own. opSpawn
// counts only t; the arguments below it stay as they are.
struct StackEffect {
  int32_t intsTaken;
  int32_t intsLeft;
  int32_t doublesTaken;
  int32_t doublesLeft;
};

// The instructions whose stack effect grows with their count, operand 0: loadN, storeN,
// clockLoadN, clockStoreN, doubleLoadN and doubleStoreN.
bool isCountedOpcode(int32_t opcode);

// The stack effect of `opcode`; `count` is its operand 0 where the opcode is counted and is
// ignored otherwise. Same failure as operandCountOf.
StackEffect stackEffectOf(int32_t opcode, int32_t count = 0);

// Same failure as operandCountOf.
ControlFlow controlFlowOf(int32_t opcode);
