#pragma once
// DirectEvaluator: a second, independent reading of guards, updates and query formulas for the
// compiler tests. It walks the parsed expression trees (and the statements of the functions they
// call) and reads and writes a compiled System's state through its variables, found by their
// printed names ("n", "m[1][0]", "rs[0].x", "P(2).loc[1]"): no bytecode, no layout tree, no
// compile-time evaluation. Its invariant is that it shares nothing with the compiler beyond those
// names, so a state where the two disagree shows a fault in one of them.
//
// The instances of a dynamic template are found the same way: the live ones are the process
// numbers the concrete state's instance records list for the template, an instance's variables are
// those its Process lists under "<instance name>.<member>" ("Child(1).y"; instances spawned with
// equal arguments share that name, so the System-wide lookup cannot tell them apart), and its
// parameters are the unnamed variables its Process lists as parameters, in declaration order (an
// instance revived by a later spawn keeps the name of its first one, not its arguments).
//
//   compiler_test::DirectEvaluator direct(parsed, system);
//   direct.enterProcess(*system.getProcess(0));
//   direct.bindSelect(edge.select, {1});
//   bool enabled = direct.guard(edge.guard, state);
//   direct.update(edge.assign, state);   // throws EvaluationFault for an out-of-range write
//   bool holds = direct.holds(query, state);   // outside any process
//
// Interpreted: integer, Boolean and floating-point arithmetic (xor included) and the math
// functions but random, clocks in comparisons, in arithmetic and as the targets of integer and real
// values, arrays and records (also as whole values), constants, quantifiers,
// template parameters (constant, by reference and by value), select variables, meta variables,
// functions whose bodies use blocks, the three loops, if, assert and return (the language has no
// break, continue or switch), members of processes (variables and locations), numOf, and forall,
// exists and sum over the live instances of a dynamic template with the members read through the
// bound variable. Comparisons with a clock or a double compare the real values exactly: a state
// must keep its clocks off the comparison boundaries, where concrete states allow a tolerance.
// Anything else (spawn, exit, random, members of process sets) throws Unsupported.

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "language/expression.h"
#include "language/statement.h"
#include "language/system.h"
#include "model/concrete_state.h"
#include "model/process.h"
#include "model/system.h"

namespace compiler_test {

// What the model itself makes impossible: a write outside the declared range, an index outside its
// array, a division by zero, a failed assertion. The compiled code must refuse the same states.
class EvaluationFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A construct the direct evaluator does not interpret; the caller leaves the expression unchecked.
class Unsupported : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An integer, a real number (a clock or a double) or an aggregate (the elements of an array in
// index order, or the fields of a record in declaration order).
struct DirectValue {
  int32_t number = 0;
  double real = 0;
  bool isReal = false;
  std::vector<DirectValue> elements;

  bool operator==(const DirectValue& other) const;
  double asReal() const { return isReal ? real : number; }
};

class DirectEvaluator {
 public:
  // Both must outlive the evaluator; the System is only used to find variables by name.
  DirectEvaluator(QELT::TimedAutomataSystem& model, System& runtime);

  // Binds the names of one process of the system line: the values of its set parameters (read from
  // its name), its template parameters and its local declarations. Forgets select bindings.
  void enterProcess(const Process& process);
  // Binds the select variables of the edge about to be evaluated.
  void bindSelect(const QELT::frame_t& select, const std::vector<int32_t>& values);

  // An empty guard holds.
  bool guard(const QELT::expression_t& e, ConcreteState& state);
  // A query formula: evaluated in the global scope, outside any process.
  bool holds(const QELT::expression_t& formula, ConcreteState& state);
  void update(const QELT::expression_t& e, ConcreteState& state);

 private:
  // Storage: a state variable path (with the type it is declared with) or a local value.
  struct Place {
    std::string path;
    DirectValue* local = nullptr;
    QELT::type_t type;
  };
  // A name: its own storage, or an alias of some place (references).
  struct Binding {
    DirectValue value;
    std::optional<Place> alias;
    QELT::type_t type;
  };
  using Frame = std::map<QELT::symbol_t, Binding>;
  enum class Flow { kNormal, kReturn };

  DirectValue eval(const QELT::expression_t& e);
  int32_t evalInt(const QELT::expression_t& e) { return eval(e).number; }
  DirectValue evalBinary(const QELT::expression_t& e);
  DirectValue evalComparison(const QELT::expression_t& e);
  DirectValue evalAssignment(const QELT::expression_t& e);
  // Makes an assignment, a compound assignment or a prefix step; the storage written.
  Place assigned(const QELT::expression_t& e);
  DirectValue evalQuantifier(const QELT::expression_t& e);
  DirectValue call(const QELT::expression_t& e);
  // fabs, ceil, floor, cos, sin, exp, sqrt, ln, log and pow.
  DirectValue evalMath(const QELT::expression_t& e);
  static int32_t arithmetic(QELT::kind_t kind, int32_t a, int32_t b);
  static double realArithmetic(QELT::kind_t kind, double a, double b);
  static double integerPower(double x, int32_t n);

  // Processes and the instances of dynamic templates.
  DirectValue evalDynamicQuantifier(const QELT::expression_t& e);
  // The value of `member` (an identifier of the template's scope) in the instance of that number.
  DirectValue instanceMember(const QELT::expression_t& member, int32_t number);
  // The process numbers of the live instances of the named dynamic template.
  std::vector<int32_t> liveInstances(const std::string& templateName);
  // Whether P.loc holds, for a member of a process that is a location.
  bool inLocation(const QELT::expression_t& e);
  int32_t processNumber(const std::string& name);

  Place place(const QELT::expression_t& e);
  Place resolve(const QELT::symbol_t& symbol);
  Place element(const Place& array, int32_t index, const QELT::type_t& elementType);
  Place member(const Place& record, int32_t field, const QELT::type_t& fieldType);
  DirectValue read(const Place& p);
  DirectValue readState(const std::string& path, const QELT::type_t& type);
  DirectValue readVariable(Variable* v, const QELT::type_t& type);
  void write(const Place& p, const DirectValue& v);
  void writeState(const std::string& path, const QELT::type_t& type, const DirectValue& v);
  DirectValue checked(const QELT::type_t& type, DirectValue v);
  Variable* variable(const std::string& path);

  // The bounds of a ranged integer, Boolean or scalar type; none for an unbounded one. The
  // builders give a plain int its default range; an int without one (a constant) is unbounded.
  std::optional<std::pair<int32_t, int32_t>> rangeOf(const QELT::type_t& type);
  std::pair<int32_t, int32_t> indexRange(const QELT::type_t& arrayType);
  DirectValue zeroOf(const QELT::type_t& type);
  DirectValue initialValue(const QELT::symbol_t& symbol);
  void declare(Frame& frame, const QELT::symbol_t& symbol);
  Binding* find(const QELT::symbol_t& symbol);

  Flow exec(QELT::Statement* statement);
  // `skipped` leading symbols of the block's frame are bound already (a function's parameters).
  Flow execBlock(QELT::BlockStatement* block, uint32_t skipped = 0);

  QELT::TimedAutomataSystem& parsed;
  System& system;
  ConcreteState* state = nullptr;
  std::string processName;
  // Innermost last: the process, the select variables, then function calls, blocks, loops and
  // quantifiers. Bindings never move while their frame lives.
  std::list<Frame> frames;
  // Global constants, evaluated from their initialisers when first named.
  Frame constants;
  DirectValue returned;
};

}  // namespace compiler_test
