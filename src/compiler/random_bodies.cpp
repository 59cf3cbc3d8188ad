/*
 * Writes the text of a random model from a seed: fixed globals, a few functions with random
 * bodies, and one process whose edges call them. Expressions and statements are built by mutually
 * recursive methods that draw a weighted alternative and pass a smaller depth down. What they may
 * read or write comes from the globals and the current scope, filtered by an effects level. A
 * function's settings are reset before its body is generated, and the function becomes callable
 * only once its text is complete. All draws come from one engine, so an added or moved draw
 * changes everything generated after it.
 */
#include "compiler/random_bodies.h"

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace compiler_test {
namespace {

// What a value or a storage holds.
enum class Of { kInt, kBool, kDouble, kClock, kIntArray, kBoolArray, kDoubleArray };

// What generated code may change: nothing (guards, initialisers, assertions, loop bounds), only the
// locals of the function being generated (the body of a pure function), or anything.
enum class Effects { kNone, kLocal, kAny };

// function() uses these values as indices into kResultTypes, so the order here and there must
// agree.
enum class Result { kVoid, kInt, kBool, kDouble };

// A name generated code may use.
struct Name {
  std::string text;
  // An array has an array kind here and its element type in `type`; the two are matched separately
  // when an argument is chosen.
  Of of;
  std::string type;  // the declared type (of the elements, for an array), as a parameter writes it
  int size = 0;      // arrays: the number of elements, indexed from 0
  bool writable = true;
  bool local = false;  // writing it changes nothing outside the function being generated
};

// The name is kept as the body sees it, so function() can copy it into the scope unchanged, while
// callers match arguments against its type and size.
struct Parameter {
  Name name;
  bool byReference = false;
};

// The kinds of parameter a function may take, with the weight each is drawn with; a pure
// function takes nothing by reference, since writing through it would change its caller.
struct ParameterKind {
  int weight;
  Of of;
  const char* type;
  bool byReference = false;
  int size = 0;
  bool writable = true;
};
// A clock is passed only by reference, so a pure function never has a clock parameter. The types
// are compared as text with those of the variables, so each reference or array kind needs a global
// with exactly the same type and size; argument() picks from an empty list otherwise.
constexpr ParameterKind kParameterKinds[] = {
    {20, Of::kInt, "int"},
    {8, Of::kInt, "int[-5,5]"},
    {10, Of::kBool, "bool"},
    {12, Of::kDouble, "double"},
    {6, Of::kInt, "const int", false, 0, false},
    {12, Of::kInt, "int[-20,20]", true},
    {6, Of::kDouble, "double", true},
    {6, Of::kClock, "clock", true},
    {6, Of::kIntArray, "int[-20,20]", false, 4},
    {4, Of::kDoubleArray, "double", false, 3},
    {3, Of::kBoolArray, "bool", false, 3},
};

// What a later call needs to know of a finished function: its name, its result, how to fill its
// parameters, and whether code with restricted effects may call it.
struct Function {
  std::string name;
  Result result = Result::kVoid;
  std::vector<Parameter> parameters;
  bool pure = true;  // writes only its own locals and calls only pure functions
};

constexpr int kExpressionDepth = 3;
constexpr int kStatementDepth = 3;
// Loops run at most three times each, so two nested loops run the innermost body at most 9 times
// per entry. The limit also bounds the counters a function declares, c0 and c1.
constexpr int kLoopNesting = 2;

// One object makes one model: globals and functions are appended to and not cleared, so a second
// call of model() would declare the globals twice in the lists and reuse function names.
class Generator {
 public:
  explicit Generator(uint32_t seed) : engine(seed) {}

  std::string model() {
    std::string text = declareGlobals();
    // The order matters here: globals must be recorded before any function body can name them, and
    // functions before the edges can call them. This draws 3 to 6 functions.
    const int functionCount = 3 + below(4);
    for (int i = 0; i < functionCount; ++i) text += function(i);
    text += "process P() {\n  state s;\n  init s;\n  trans ";
    const int edgeCount = 3 + below(5);
    for (int i = 0; i < edgeCount; ++i) {
      if (i > 0) text += ",\n        ";
      text += "s -> s { ";
      // A guard is generated with no effects, so it can call pure functions only and contains no
      // assignment.
      if (chance(60)) text += "guard " + boolean(2, Effects::kNone) + "; ";
      text += "assign " + update() + "; }";
    }
    // Every function is called at least once, and its result kept where the states show it.
    for (const Function& f : functions) {
      text += ",\n        s -> s { assign " + keptResult(f) + "; }";
    }
    return text + ";\n}\nsystem P;\n";
  }

 private:
  // ------------------------------------------------------------------ randomness

  int below(int n) { return static_cast<int>(engine() % static_cast<uint32_t>(n)); }
  // Draws 0 to 99, so chance(60) is true for the 60 values 0 to 59; chance(0) would never be true.
  bool chance(int percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    // The list must not be empty, as below(0) would take a remainder by zero; callers test for
    // that or know the list has entries. The result refers into the list, so with a temporary list
    // it must be copied within the same expression.
    return from[static_cast<size_t>(below(static_cast<int>(from.size())))];
  }
  // The index of the alternative chosen with the given weights.
  int choose(std::initializer_list<int> weights) { return chooseFrom(weights); }
  template <class Weights>
  int chooseFrom(const Weights& weights) {
    // Subtracts weights from the draw until it falls inside one. With {70, 15, 15} a draw of 75
    // passes the first weight, leaves 5 and picks index 1. A weight of zero is never picked, which
    // is how callers switch an alternative off, but the sum must be above zero.
    int total = 0;
    for (int w : weights) total += w;
    int draw = below(total);
    int i = 0;
    for (int w : weights) {
      if (draw < w) return i;
      draw -= w;
      ++i;
    }
    return i - 1;
  }

  // ------------------------------------------------------------------ names

  std::string declareGlobals() {
    // These entries and the declaration text returned below describe the same variables and have
    // to be changed together: a wrong type or size here yields calls, copies or indices that do
    // not fit the model.
    const auto add = [&](const std::string& text, Of of, const std::string& type, int size = 0) {
      globals.push_back(Name{text, of, type, size, true, false});
    };
    for (const char* n : {"n0", "n1", "n2"}) add(n, Of::kInt, "int[-20,20]");
    add("m0", Of::kInt, "int");
    add("b0", Of::kBool, "bool");
    add("b1", Of::kBool, "bool");
    add("d0", Of::kDouble, "double");
    add("d1", Of::kDouble, "double");
    add("x0", Of::kClock, "clock");
    add("x1", Of::kClock, "clock");
    add("a0", Of::kIntArray, "int[-20,20]", 4);
    add("a1", Of::kIntArray, "int[-20,20]", 4);
    add("ba", Of::kBoolArray, "bool", 3);
    add("da", Of::kDoubleArray, "double", 3);
    add("db", Of::kDoubleArray, "double", 3);
    return "int[-20,20] n0 = 1, n1 = -3, n2;\n"
           "int m0 = 5;\n"
           "bool b0 = true, b1;\n"
           "double d0 = 1.5, d1 = -0.25;\n"
           "clock x0, x1;\n"
           "int[-20,20] a0[4] = {1, -2, 3, 4}, a1[4];\n"
           "bool ba[3] = {true, false, true};\n"
           "double da[3] = {0.5, 2.0, -1.0}, db[3];\n";
  }

  // The names of what code of these effects may read (or write) that hold `of`.
  std::vector<const Name*> names(Of of, bool writing, Effects effects) const {
    // The pointers lead into globals and scope, so they are good only until a name is added to or
    // removed from those vectors. Expression methods do neither; loop() and block() change the
    // scope between statements.
    std::vector<const Name*> found;
    const auto consider = [&](const Name& n) {
      if (n.of != of) return;
      // Reading is not restricted by the effects, so even a pure function may read globals. For
      // writing, a name must be writable, and under kLocal it must also be local, which excludes
      // globals and reference parameters.
      if (writing &&
          (!n.writable || effects == Effects::kNone || (effects == Effects::kLocal && !n.local))) {
        return;
      }
      found.push_back(&n);
    };
    for (const Name& n : globals) consider(n);
    for (const Name& n : scope) consider(n);
    return found;
  }

  // Meaningful for array kinds only: every other kind falls through to kDouble, so callers check
  // the size or the kind first.
  static Of elementOf(Of array) {
    return array == Of::kIntArray ? Of::kInt : array == Of::kBoolArray ? Of::kBool : Of::kDouble;
  }
  // The inverse of elementOf for int, bool and double. A clock would be taken for a double, which
  // is why assignment() deals with clocks before it asks for storage.
  static Of arrayOf(Of element) {
    return element == Of::kInt    ? Of::kIntArray
           : element == Of::kBool ? Of::kBoolArray
                                  : Of::kDoubleArray;
  }

  // An index into `array`: mostly in range, sometimes any integer.
  std::string indexInto(const Name& array, int depth, Effects effects) {
    // The literal is in range for the array's size. A loop variable may still miss it, since a
    // range loop can start at -1, and the last alternative is any integer expression.
    switch (choose({70, 15, 15})) {
      case 0: return std::to_string(below(array.size));
      case 1: {
        const std::vector<const Name*> counters = loopNames();
        if (!counters.empty()) return pick(counters)->text;
        return std::to_string(below(array.size));
      }
      default: return integer(depth - 1, effects);
    }
  }

  // Loop variables are recognised as integers that cannot be written. A const int parameter fits
  // that test too, so it can be used as an index in the same way.
  std::vector<const Name*> loopNames() const {
    std::vector<const Name*> found;
    for (const Name& n : scope) {
      if (n.of == Of::kInt && !n.writable) found.push_back(&n);
    }
    return found;
  }

  // A variable or an array element holding `of` (int, bool or double) that code of these effects
  // may read or write; empty when there is none.
  std::string storage(Of of, bool writing, int depth, Effects effects) {
    // For int, bool and double the globals always offer something to read, and something to write
    // under kAny. An empty result therefore comes only from writing under kNone, or under kLocal
    // when no local of that kind exists.
    std::vector<const Name*> plain = names(of, writing, effects);
    std::vector<const Name*> arrays = names(arrayOf(of), writing, effects);
    if (plain.empty() && arrays.empty()) return "";
    if (arrays.empty() || (!plain.empty() && chance(60))) return pick(plain)->text;
    const Name& array = *pick(arrays);
    return array.text + "[" + indexInto(array, depth, effects) + "]";
  }

  // ------------------------------------------------------------------ expressions

  std::string integerLiteral() {
    // One literal in ten is near or beyond the limits of int[-20,20]: 20 is its top, while -21
    // lies just below it. The others run from -3 to 9.
    if (chance(10)) return pick(std::vector<std::string>{"20", "100", "-21", "32767"});
    return std::to_string(below(13) - 3);
  }

  // Zero is among these, so real() draws literal divisors from a list of its own.
  std::string doubleLiteral() {
    return pick(std::vector<std::string>{"0.0", "0.5", "1.25", "-2.0", "3.0", "0.1", "-0.75"});
  }

  std::string integer(int depth, Effects effects) {
    // The depth can arrive below zero, because indexInto() passes on its depth minus one. At this
    // level an integer is a literal or a read; an array read may still bring in another index
    // expression, so nesting ends by chance there and not by the depth.
    if (depth <= 0) {
      if (chance(40)) return integerLiteral();
      std::string read = storage(Of::kInt, false, 0, effects);
      return read.empty() ? integerLiteral() : read;
    }
    const int d = depth - 1;
    // The weights sum to 108 and their positions are the case numbers, so a new alternative needs
    // both a weight and a case. Binary and conditional results are wrapped in parentheses, so they
    // nest without regard to operator precedence.
    switch (choose({10, 20, 30, 8, 5, 4, 5, 4, 6, 8, 2, 6})) {
      case 0: return integerLiteral();
      case 1: {
        std::string read = storage(Of::kInt, false, d, effects);
        return read.empty() ? integerLiteral() : read;
      }
      case 2:
        return "(" + integer(d, effects) + pick(std::vector<std::string>{" + ", " - ", " * "}) +
               integer(d, effects) + ")";
      case 3: {
        // Three divisors in four are literals from 1 to 4; the rest are arbitrary integer
        // expressions, whose value may be zero.
        const std::string divisor = chance(75) ? std::to_string(1 + below(4)) : integer(d, effects);
        return "(" + integer(d, effects) + (chance(50) ? " / " : " % ") + divisor + ")";
      }
      case 4:
        return "(" + integer(d, effects) + pick(std::vector<std::string>{" & ", " | ", " ^ "}) +
               integer(d, effects) + ")";
      case 5:
        // The range analysis computes shifts in wrapping 32-bit arithmetic, where a computed
        // count can make a single value of a range that holds many; the counts stay small.
        return "(" + integer(d, effects) + (chance(50) ? " << " : " >> ") +
               std::to_string(below(4)) + ")";
      case 6:
        return "(" + integer(d, effects) + (chance(50) ? " <? " : " >? ") + integer(d, effects) +
               ")";
      // The parentheses keep a negative literal apart from the sign: -3 becomes -(-3), where --3
      // would read as a decrement.
      case 7: return "-(" + integer(d, effects) + ")";
      case 8:
        return "(" + boolean(d, effects) + " ? " + integer(d, effects) + " : " +
               integer(d, effects) + ")";
      // There may be no function to call, as in the first function generated, and then a literal
      // takes the place of the call.
      case 9: {
        std::string made = call(Result::kInt, d, effects);
        return made.empty() ? integerLiteral() : made;
      }
      case 10: return "(" + boolean(d, effects) + ")";
      default: {
        std::string changed = changedInteger(d, effects);
        return changed.empty() ? integerLiteral() : changed;
      }
    }
  }

  // An assignment or increment used for its value; empty when these effects write nothing.
  std::string changedInteger(int depth, Effects effects) {
    // The target is drawn with the caller's effects, so a pure function changes only its own
    // locals here, and a guard or initialiser gets the empty string, which integer() replaces by a
    // literal.
    const std::string target = storage(Of::kInt, true, depth, effects);
    if (target.empty()) return "";
    switch (below(4)) {
      case 0: return "(" + target + " = " + integer(depth, effects) + ")";
      case 1: return "(" + target + " += " + integer(depth, effects) + ")";
      case 2: return target + (chance(50) ? "++" : "--");
      default: return (chance(50) ? "++" : "--") + target;
    }
  }

  std::string comparison() {
    return pick(std::vector<std::string>{" < ", " <= ", " == ", " != ", " >= ", " > "});
  }

  std::string boolean(int depth, Effects effects) {
    if (depth <= 0) {
      if (chance(25)) return chance(50) ? "true" : "false";
      std::string read = storage(Of::kBool, false, 0, effects);
      return read.empty() ? "true" : read;
    }
    const int d = depth - 1;
    // Each alternative that can come back empty falls back to a constant, so the result is a
    // complete expression whatever the effects allow.
    switch (choose({5, 15, 20, 8, 4, 4, 12, 3, 6, 3})) {
      case 0: return chance(50) ? "true" : "false";
      case 1: {
        std::string read = storage(Of::kBool, false, d, effects);
        return read.empty() ? "false" : read;
      }
      case 2: return "(" + integer(d, effects) + comparison() + integer(d, effects) + ")";
      case 3: return "(" + real(d, effects) + comparison() + real(d, effects) + ")";
      case 4: return "(" + integer(d, effects) + comparison() + real(d, effects) + ")";
      case 5: return "!(" + boolean(d, effects) + ")";
      case 6:
        return "(" + boolean(d, effects) + (chance(50) ? " && " : " || ") + boolean(d, effects) +
               ")";
      case 7:
        return "(" + boolean(d, effects) + " ? " + boolean(d, effects) + " : " +
               boolean(d, effects) + ")";
      case 8: {
        std::string made = call(Result::kBool, d, effects);
        return made.empty() ? "true" : made;
      }
      default: {
        const Of of = pick(std::vector<Of>{Of::kIntArray, Of::kDoubleArray, Of::kBoolArray});
        const std::vector<const Name*> arrays = names(of, false, effects);
        // Two names are needed for a comparison, although both picks may give the same one. Sizes
        // are not compared: integer arrays all have 4 elements, bool and double arrays 3. An array
        // of another size would need a check here.
        if (arrays.size() < 2) return "true";
        return "(" + pick(arrays)->text + (chance(50) ? " == " : " != ") + pick(arrays)->text + ")";
      }
    }
  }

  // Names a global clock only; clock parameters are reached through names() when a clock is
  // assigned or passed by reference.
  std::string clockName() { return chance(50) ? "x0" : "x1"; }

  std::string real(int depth, Effects effects) {
    if (depth <= 0) {
      if (chance(40)) return doubleLiteral();
      std::string read = storage(Of::kDouble, false, 0, effects);
      return read.empty() ? doubleLiteral() : read;
    }
    const int d = depth - 1;
    // The weights add up to 100, so each is the percentage of its case.
    switch (choose({8, 15, 20, 8, 4, 4, 4, 6, 3, 3, 2, 3, 6, 6, 6, 2})) {
      case 0: return doubleLiteral();
      case 1: {
        std::string read = storage(Of::kDouble, false, d, effects);
        return read.empty() ? doubleLiteral() : read;
      }
      case 2: {
        // At least one operand is a double; the other may be an integer.
        std::string left = real(d, effects);
        std::string right = chance(30) ? integer(d, effects) : real(d, effects);
        // The left operand is the one sure to be real, so the swap lets the integer appear on
        // either side.
        if (chance(50)) std::swap(left, right);
        return "(" + left + pick(std::vector<std::string>{" + ", " - ", " * "}) + right + ")";
      }
      case 3: {
        // The optimiser folds a division of constants, and one by zero refuses the model: a
        // divisor is a literal other than zero or reads a variable.
        const std::string divisor =
            chance(70)
                ? pick(std::vector<std::string>{"0.5", "-2.0", "3.0", "0.1"})
                : "(" + storage(Of::kDouble, false, d, effects) + " - " + real(d, effects) + ")";
        return "(" + real(d, effects) + " / " + divisor + ")";
      }
      case 4:
        return "(" + real(d, effects) + (chance(50) ? " <? " : " >? ") + real(d, effects) + ")";
      case 5: return "-(" + real(d, effects) + ")";
      case 6: return "fabs(" + real(d, effects) + ")";
      case 7: return (chance(50) ? "floor(" : "ceil(") + real(d, effects) + ")";
      // The fabs keeps the argument of the root from being negative; the power of 0.5 and the
      // logarithm below are guarded the same way.
      case 8: return "sqrt(fabs(" + real(d, effects) + "))";
      // The exponent is a whole number from -1 to 3, so a negative base still has a real power.
      case 9: return "pow(" + real(d, effects) + ", " + std::to_string(below(5) - 1) + ")";
      case 10: return "pow(fabs(" + real(d, effects) + "), 0.5)";
      case 11:
        switch (below(4)) {
          case 0: return "ln(1.0 + fabs(" + real(d, effects) + "))";
          // The negated fabs keeps the exponent at or below zero, so the result does not exceed 1
          // and large operands cannot make it overflow.
          case 1: return "exp(-fabs(" + real(d, effects) + "))";
          case 2: return "sin(" + real(d, effects) + ")";
          default: return "cos(" + real(d, effects) + ")";
        }
      case 12:
        return "(" + boolean(d, effects) + " ? " + real(d, effects) + " : " + real(d, effects) +
               ")";
      case 13: {
        std::string made = call(Result::kDouble, d, effects);
        return made.empty() ? doubleLiteral() : made;
      }
      case 14:
        // A clock enters each form together with a double literal, for instance (x0 * 1.25), or as
        // a difference of clocks to which 0.0 is added.
        switch (below(3)) {
          case 0: return "(" + clockName() + " + " + std::to_string(below(3)) + ") * 1.0";
          case 1: return "(" + clockName() + " * " + doubleLiteral() + ")";
          default: return "((" + clockName() + " - " + clockName() + ") + 0.0)";
        }
      default: {
        const std::string target = storage(Of::kDouble, true, d, effects);
        if (target.empty()) return doubleLiteral();
        return "(" + target + " = " + real(d, effects) + ")";
      }
    }
  }

  // A value of any kind, computed for its effect or for nothing, as an expression statement, a
  // loop clause or the left operand of a comma hold it.
  std::string dropped(int depth, Effects effects) {
    // Assignments are tried in the last case; when the effects or the drawn kind leave nothing to
    // assign, an integer expression stands in, so the result is never empty.
    switch (choose({20, 10, 20, 5, 5, 10, 10})) {
      case 0: return integer(depth, effects);
      case 1: return boolean(depth, effects);
      case 2: return real(depth, effects);
      case 3: return clockName();
      case 4: return clockName() + " + " + std::to_string(below(3));
      case 5: {
        std::string made = call(
            pick(std::vector<Result>{Result::kVoid, Result::kInt, Result::kBool, Result::kDouble}),
            depth, effects);
        return made.empty() ? doubleLiteral() : made;
      }
      default: {
        std::string changed = assignment(depth, effects);
        return changed.empty() ? integer(depth, effects) : changed;
      }
    }
  }

  // A call of a function declared so far returning `result` that code of these effects may make;
  // empty when there is none.
  std::string call(Result result, int depth, Effects effects) {
    std::vector<const Function*> candidates;
    for (const Function& f : functions) {
      // A function that is not pure may write globals or its arguments, so only code with kAny
      // effects may call it. Since the list holds finished functions only, a body can call earlier
      // functions but not itself, and no recursion arises.
      if (f.result == result && (f.pure || effects == Effects::kAny)) candidates.push_back(&f);
    }
    if (candidates.empty()) return "";
    return call(*pick(candidates), depth, effects);
  }

  std::string call(const Function& f, int depth, Effects effects) {
    std::string text = f.name + "(";
    for (size_t i = 0; i < f.parameters.size(); ++i) {
      if (i > 0) text += ", ";
      text += argument(f.parameters[i], depth, effects);
    }
    return text + ")";
  }

  std::string argument(const Parameter& p, int depth, Effects effects) {
    // References need something that can be written through, so an expression will not do, and a
    // whole array is passed by its name. Reference parameters occur only in functions that are not
    // pure, which are called under kAny alone, so the effects need not be tested for the target.
    if (p.byReference || p.name.size > 0) {
      // The storage itself: a name of the same declared type (an element, for a scalar).
      std::vector<const Name*> same;
      std::vector<const Name*> arrays;
      for (const std::vector<Name>* list : {&globals, &scope}) {
        for (const Name& n : *list) {
          // The comparison is by declared type and not by kind: an int does not match int[-20,20],
          // although both hold integers.
          if (n.type != p.name.type) continue;
          if (n.of == p.name.of && n.size == p.name.size && (n.writable || !p.byReference)) {
            same.push_back(&n);
          }
          // An element can stand for a scalar reference, as a0[2] for an int[-20,20] parameter.
          // This list stays empty for array parameters, and for clocks, as no array holds them.
          if (p.name.size == 0 && n.size > 0 && elementOf(n.of) == p.name.of) arrays.push_back(&n);
        }
      }
      if (!arrays.empty() && (same.empty() || chance(40))) {
        const Name& array = *pick(arrays);
        return array.text + "[" + indexInto(array, depth, effects) + "]";
      }
      // Each reference or array kind in kParameterKinds has a global of its type and size, so
      // there is a candidate to pick. A new kind needs a global to match.
      return pick(same)->text;
    }
    switch (p.name.of) {
      case Of::kInt: return integer(depth, effects);
      case Of::kBool: return chance(80) ? boolean(depth, effects) : integer(depth, effects);
      default: return real(depth, effects);
    }
  }

  // ------------------------------------------------------------------ statements

  // An assignment, compound assignment or increment of something these effects may write; empty
  // when there is nothing.
  std::string assignment(int depth, Effects effects) {
    // Listing kInt twice gives plain integers two chances in eight, where the other kinds have one
    // each.
    const Of of = pick(std::vector<Of>{Of::kInt, Of::kInt, Of::kBool, Of::kDouble, Of::kClock,
                                       Of::kIntArray, Of::kDoubleArray, Of::kBoolArray});
    if (of == Of::kClock) {
      // Neither global clocks nor clock references count as local, so this list is empty in a pure
      // function.
      const std::vector<const Name*> clocks = names(Of::kClock, true, effects);
      if (clocks.empty()) return "";
      const std::string target = pick(clocks)->text;
      switch (below(4)) {
        case 0: return target + " = " + integer(depth, effects);
        case 1: return target + " = " + real(depth, effects);
        case 2: return target + " = " + clockName();
        default: return target + " = " + clockName() + " + " + std::to_string(below(3));
      }
    }
    if (of == Of::kIntArray || of == Of::kDoubleArray || of == Of::kBoolArray) {
      const std::vector<const Name*> targets = names(of, true, effects);
      const std::vector<const Name*> sources = names(of, false, effects);
      if (targets.empty()) return "";
      const Name& target = *pick(targets);
      // Whatever can be written can also be read, so the sources include at least the target, and
      // a copy onto itself is possible. The tries are bounded because a random source might not
      // fit; with the present types and sizes the first one does.
      for (int tries = 0; tries < 4; ++tries) {
        const Name& source = *pick(sources);
        if (source.type == target.type && source.size == target.size) {
          return target.text + " = " + source.text;
        }
      }
      return "";
    }
    const std::string target = storage(of, true, depth, effects);
    if (target.empty()) return "";
    if (of == Of::kBool) {
      return target + " = " + (chance(75) ? boolean(depth, effects) : integer(depth, effects));
    }
    if (of == Of::kDouble) {
      switch (choose({60, 25, 8, 7})) {
        case 0: return target + " = " + real(depth, effects);
        case 1: return target + " = " + integer(depth, effects);
        case 2: return target + " = " + clockName();
        default: return target + " = " + clockName() + " + " + std::to_string(below(3));
      }
    }
    switch (choose({45, 35, 20})) {
      case 0: return target + " = " + integer(depth, effects);
      case 1: {
        const std::string op = pick(std::vector<std::string>{
            " += ", " -= ", " *= ", " /= ", " %= ", " &= ", " |= ", " ^= ", " <<= ", " >>= "});
        const bool dividing = op == " /= " || op == " %= ";
        const bool shifting = op == " <<= " || op == " >>= ";
        std::string value = integer(depth, effects);
        // Most divisors and shift counts are replaced by a literal from 1 to 3; the remaining 30
        // percent keep the drawn expression.
        if ((dividing || shifting) && chance(70)) value = std::to_string(1 + below(3));
        return target + op + value;
      }
      default:
        return chance(50) ? target + (chance(50) ? "++" : "--")
                          : (chance(50) ? "++" : "--") + target;
    }
  }

  std::string statement(int depth, Effects effects, const std::string& indent) {
    const int d = depth - 1;
    const bool nested = depth > 0;
    // A zero weight removes the forms that contain statements once the depth is used up, and loops
    // once two are nested, so the recursion ends. In a void function an early return is possible
    // in 30 percent of the draws only; elsewhere its weight is 3.
    switch (choose({30, 12, 10, nested ? 14 : 0, nested && loopDepth < kLoopNesting ? 12 : 0,
                    nested ? 3 : 0, 2, returning != Result::kVoid || chance(30) ? 3 : 0})) {
      case 0: {
        std::string made = assignment(kExpressionDepth - 1, effects);
        return indent + (made.empty() ? dropped(1, effects) : made) + ";\n";
      }
      case 1: return indent + dropped(kExpressionDepth - 1, effects) + ";\n";
      case 2: {
        std::string made = call(
            pick(std::vector<Result>{Result::kVoid, Result::kVoid, Result::kInt, Result::kDouble}),
            kExpressionDepth - 1, effects);
        return indent + (made.empty() ? dropped(1, effects) : made) + ";\n";
      }
      case 3: {
        std::string text =
            indent + "if (" + condition(effects) + ")\n" + statement(d, effects, indent + "  ");
        if (chance(40)) text += indent + "else\n" + statement(d, effects, indent + "  ");
        return text;
      }
      case 4: return loop(d, effects, indent);
      case 5: return block(d, effects, indent);
      // The asserted condition is built without effects, so evaluating it does not change the
      // variables that the rest of the body works on.
      case 6: return indent + "assert(" + boolean(1, Effects::kNone) + ");\n";
      default:
        if (returning == Result::kVoid) return indent + "return;\n";
        return indent + "return " + resultValue() + ";\n";
    }
  }

  // A condition, sometimes after a value dropped by a comma.
  std::string condition(Effects effects) {
    // The condition comes last after the comma, since the last operand gives the value of a comma
    // expression.
    std::string cond = boolean(2, effects);
    if (chance(15)) cond = dropped(1, effects) + ", " + cond;
    return cond;
  }

  std::string resultValue() {
    // Only kInt, kBool and kDouble are expected: both callers handle a void function themselves.
    // Integers may be returned as bool or double, and a clock as a double, so conversions of
    // results occur as well.
    switch (returning) {
      case Result::kInt: return integer(2, effects());
      case Result::kBool: return chance(80) ? boolean(2, effects()) : integer(2, effects());
      default:
        switch (choose({75, 20, 5})) {
          case 0: return real(2, effects());
          case 1: return integer(2, effects());
          default: return clockName();
        }
    }
  }

  // The effects allowed in the function being generated. Methods with a parameter named effects
  // hide this one and pass their own argument on, which may be stricter.
  Effects effects() const { return generatingPure ? Effects::kLocal : Effects::kAny; }

  // A block with a local of its own and a few statements.
  std::string block(int depth, Effects effects, const std::string& indent) {
    const size_t mark = scope.size();
    // The number is not reused within a function, so blocks inside or after one another have
    // different locals.
    const std::string name = "z" + std::to_string(nextLocal++);
    std::string text =
        indent + "{\n" + indent + "  int " + name + " = " + integer(1, Effects::kNone) + ";\n";
    // The name is added after its initialiser has been written, so the initialiser cannot read it,
    // and is removed by the resize once the block is closed.
    scope.push_back(Name{name, Of::kInt, "int", 0, true, true});
    const int count = 1 + below(3);
    for (int i = 0; i < count; ++i) text += statement(depth, effects, indent + "  ");
    scope.resize(mark);
    return text + indent + "}\n";
  }

  // A loop that runs at most three times: its counter is written by its own clauses only.
  std::string loop(int depth, Effects effects, const std::string& indent) {
    // Counters are named by nesting: c0 outside, c1 inside. Loops that follow one another share a
    // counter, which works because each of them starts by setting it to 0.
    const std::string counter = "c" + std::to_string(loopDepth);
    // The bound is at most 3 in both forms, as a remainder by 4 lies between -3 and 3. It may read
    // variables that the body changes, but the loop still ends when the counter reaches 3. It is
    // drawn before the counter enters the scope.
    const std::string bound =
        chance(70) ? std::to_string(below(4)) : "(" + integer(1, Effects::kNone) + " % 4)";
    const std::string inner = indent + "  ";
    const size_t mark = scope.size();
    ++loopDepth;
    // function() declares as many counters as this maximum says. It is raised for range loops too,
    // so a declared counter can remain unused.
    usedLoopDepth = std::max(usedLoopDepth, loopDepth);
    std::string text;
    switch (below(4)) {
      case 0: {
        // Marked as not writable, so no generated assignment, increment or reference argument can
        // alter the counter and keep the loop from ending; the body may read it or index with it.
        scope.push_back(Name{counter, Of::kInt, "int", 0, false, true});
        std::string cond = counter + " < " + bound;
        if (chance(20)) cond = dropped(1, effects) + ", " + cond;
        text = indent + "{\n" + inner + counter + " = 0;\n" + inner + "while (" + cond + ") {\n" +
               body(depth, effects, inner + "  ") + inner + "  " + counter + "++;\n" + inner +
               "}\n" + indent + "}\n";
        break;
      }
      case 1: {
        scope.push_back(Name{counter, Of::kInt, "int", 0, false, true});
        // The test follows the body, so this form runs once even when the bound is zero or
        // negative.
        text = indent + "{\n" + inner + counter + " = 0;\n" + inner + "do {\n" +
               body(depth, effects, inner + "  ") + inner + "  " + counter + "++;\n" + inner +
               "} while (" + counter + " < " + bound + ");\n" + indent + "}\n";
        break;
      }
      case 2: {
        scope.push_back(Name{counter, Of::kInt, "int", 0, false, true});
        std::string init = counter + " = 0";
        std::string step = counter + "++";
        // Dropped values are placed before or after the counter's own clauses and may have
        // effects, though none on the counter.
        if (chance(30)) init += ", " + dropped(1, effects);
        if (chance(30)) step = dropped(1, effects) + ", " + step;
        if (chance(20)) step += ", " + dropped(1, effects);
        text = indent + "for (" + init + "; " + counter + " < " + bound + "; " + step + ") {\n" +
               body(depth, effects, inner) + indent + "}\n";
        break;
      }
      default: {
        const std::string variable = "k" + std::to_string(loopDepth);
        const int lower = below(3) - 1;
        // One range in ten is empty, for example int[0,-1], and its body does not run. The others
        // hold one to three values: a lower bound of -1 with a draw of 2 gives int[-1,1].
        const int upper = chance(10) ? lower - 1 : lower + below(3);
        scope.push_back(Name{variable, Of::kInt, "int", 0, false, true});
        text = indent + "for (" + variable + " : int[" + std::to_string(lower) + "," +
               std::to_string(upper) + "]) {\n" + body(depth, effects, inner) + indent + "}\n";
        break;
      }
    }
    // Lowered only after the body has been generated, so that loops inside it see the deeper level
    // and take the next counter.
    --loopDepth;
    scope.resize(mark);
    return text;
  }

  std::string body(int depth, Effects effects, const std::string& indent) {
    std::string text;
    const int count = 1 + below(2);
    for (int i = 0; i < count; ++i) text += statement(depth, effects, indent);
    return text;
  }

  // ------------------------------------------------------------------ functions and edges

  Parameter parameter(int number, bool pure) {
    // For a pure function the reference kinds get weight zero, so chooseFrom() passes over them
    // while the table indices stay the same.
    std::vector<int> weights;
    for (const ParameterKind& kind : kParameterKinds)
      weights.push_back(pure && kind.byReference ? 0 : kind.weight);
    const ParameterKind& kind = kParameterKinds[chooseFrom(weights)];
    Parameter p;
    p.name.text = "p" + std::to_string(number);
    p.name.of = kind.of;
    p.name.type = kind.type;
    p.name.size = kind.size;
    p.name.writable = kind.writable;
    p.byReference = kind.byReference;
    // A write through a reference changes the caller's storage.
    p.name.local = !kind.byReference;
    return p;
  }

  static std::string declaration(const Parameter& p) {
    // The size follows the name, as in int[-20,20] p1[4], and a reference reads clock &p0.
    std::string text = p.name.type + (p.byReference ? " &" : " ") + p.name.text;
    if (p.name.size > 0) text += "[" + std::to_string(p.name.size) + "]";
    return text;
  }

  std::string function(int number) {
    Function f;
    f.name = "f" + std::to_string(number);
    f.pure = chance(40);
    f.result = pick(std::vector<Result>{Result::kVoid, Result::kVoid, Result::kInt, Result::kBool,
                                        Result::kDouble});
    const int parameterCount = below(4);
    for (int i = 0; i < parameterCount; ++i) f.parameters.push_back(parameter(i, f.pure));

    // The shared state has to be set before anything of the body is drawn: statements look up the
    // parameters in the scope, returns depend on the result, and effects() depends on purity.
    // Local and counter numbers start again, as each function has names of its own.
    scope.clear();
    for (const Parameter& p : f.parameters) scope.push_back(p.name);
    returning = f.result;
    generatingPure = f.pure;
    loopDepth = 0;
    usedLoopDepth = 0;
    nextLocal = 0;

    std::string locals;
    const int localCount = below(4);
    for (int i = 0; i < localCount; ++i) {
      const std::string name = "l" + std::to_string(i);
      // Initialisers are built without effects, and each local joins the scope after its own text
      // is made, so it can read parameters and earlier locals but not itself or later ones.
      switch (below(6)) {
        case 4:
          locals += "  double " + name + "[3] = {" + real(1, Effects::kNone) + ", " +
                    real(1, Effects::kNone) + ", " + real(1, Effects::kNone) + "};\n";
          scope.push_back(Name{name, Of::kDoubleArray, "double", 3, true, true});
          break;
        case 5:
          locals += "  bool " + name + "[3] = {" + boolean(1, Effects::kNone) + ", " +
                    boolean(1, Effects::kNone) + ", " + boolean(1, Effects::kNone) + "};\n";
          scope.push_back(Name{name, Of::kBoolArray, "bool", 3, true, true});
          break;
        case 0:
          locals += "  int " + name + " = " + integer(2, Effects::kNone) + ";\n";
          scope.push_back(Name{name, Of::kInt, "int", 0, true, true});
          break;
        case 1:
          locals += "  bool " + name + " = " + boolean(2, Effects::kNone) + ";\n";
          scope.push_back(Name{name, Of::kBool, "bool", 0, true, true});
          break;
        case 2:
          locals += "  double " + name + " = " + real(2, Effects::kNone) + ";\n";
          scope.push_back(Name{name, Of::kDouble, "double", 0, true, true});
          break;
        default:
          locals += "  int[-20,20] " + name + "[4] = {" + integer(1, Effects::kNone) + ", " +
                    integer(1, Effects::kNone) + ", 0, " + integer(1, Effects::kNone) + "};\n";
          scope.push_back(Name{name, Of::kIntArray, "int[-20,20]", 4, true, true});
          break;
      }
    }
    std::string statements;
    const int statementCount = 1 + below(4);
    for (int i = 0; i < statementCount; ++i) {
      statements += statement(kStatementDepth, effects(), "  ");
    }
    // Ends every function that has a result with a return, so a path through the body that met no
    // earlier return still yields a value.
    if (f.result != Result::kVoid) statements += "  return " + resultValue() + ";\n";

    std::string counters;
    // The number of counters is known only after the statements have been generated, although the
    // declarations are placed before them in the text.
    for (int i = 0; i < usedLoopDepth; ++i) counters += "  int c" + std::to_string(i) + " = 0;\n";

    static const char* const kResultTypes[] = {"void", "int", "bool", "double"};
    std::string text = std::string(kResultTypes[static_cast<int>(f.result)]) + " " + f.name + "(";
    for (size_t i = 0; i < f.parameters.size(); ++i) {
      if (i > 0) text += ", ";
      text += declaration(f.parameters[i]);
    }
    text += ") {\n" + locals + counters + statements + "}\n";
    // The edges are generated after the functions and must find globals only, so the parameters
    // and locals are dropped here.
    scope.clear();
    // Adding the function last keeps it out of the candidates for calls in its own body.
    functions.push_back(f);
    return text;
  }

  // The result of a call stored where the comparison of the states sees it; empty when no
  // function gives such a result.
  std::string keptResult() {
    std::vector<const Function*> valued;
    for (const Function& f : functions) {
      if (f.result != Result::kVoid) valued.push_back(&f);
    }
    // The list is tested first, because all functions drawn so far may be void; update() replaces
    // the empty result.
    return valued.empty() ? "" : keptResult(*pick(valued));
  }

  std::string keptResult(const Function& f) {
    // The scope is empty by the time the edges are made, so the targets below are globals. Under
    // kAny a writable one exists for every result kind, and the text before the equals sign is
    // never empty.
    const std::string made = call(f, 2, Effects::kAny);
    switch (f.result) {
      case Result::kVoid: return made;
      case Result::kInt: return storage(Of::kInt, true, 1, Effects::kAny) + " = " + made;
      case Result::kBool: return storage(Of::kBool, true, 1, Effects::kAny) + " = " + made;
      default: return storage(Of::kDouble, true, 1, Effects::kAny) + " = " + made;
    }
  }

  // A comma list of assignments, calls and dropped values over the globals.
  std::string update() {
    std::string text;
    const int count = 1 + below(4);
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ", ";
      std::string item;
      switch (choose({30, 20, 20, 30})) {
        case 0: item = assignment(2, Effects::kAny); break;
        case 3: item = keptResult(); break;
        case 1:
          item = call(pick(std::vector<Result>{Result::kVoid, Result::kInt, Result::kBool,
                                               Result::kDouble}),
                      2, Effects::kAny);
          break;
        default: item = dropped(2, Effects::kAny); break;
      }
      // An empty item would leave two commas side by side, so a plain assignment fills the place.
      // Items are empty when no function has the wanted result, for instance.
      text += item.empty() ? "n0 = 0" : item;
    }
    return text;
  }

  std::mt19937 engine;
  std::vector<Name> globals;
  std::vector<Name> scope;  // the parameters, locals, counters and loop variables in reach
  // Finished functions in the order of their declaration, which is the order that lets every call
  // refer to something already declared.
  std::vector<Function> functions;
  Result returning = Result::kVoid;
  bool generatingPure = false;
  int loopDepth = 0;
  // The deepest nesting reached in the current function; unlike loopDepth it does not fall when a
  // loop ends.
  int usedLoopDepth = 0;
  int nextLocal = 0;
};

}  // namespace

// A new generator for each call keeps models independent: nothing but the seed is carried in, so a
// failing model can be made again from its seed with the same build.
std::string randomBodiesModel(uint32_t seed) { return Generator(seed).model(); }

}  // namespace compiler_test
