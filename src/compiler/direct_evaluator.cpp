/*
 * Computes guards, updates and formulas by walking the parsed trees over a concrete state, as a
 * second opinion on the compiled code. For an edge, enterProcess binds the names of the process,
 * bindSelect adds the select values, and guard or update then sets the state that the recursive
 * evaluation shares; holds does its own set-up. A name leads to a place, which is either a path
 * looked up in the compiled System or a pointer to a local value, and reads and writes treat both
 * alike. EvaluationFault means that the model's own computation fails, Unsupported that the
 * evaluator declines, and std::logic_error that the compiled system does not match the model.
 */
#include "compiler/direct_evaluator.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "language/declarations.h"
#include "model/location.h"
#include "model/variable.h"

namespace compiler_test {

using QELT::expression_t;
using QELT::symbol_t;
using QELT::type_t;

namespace {

// Loops longer than this are taken for loops that never end on the chosen state.
constexpr int64_t kIterationLimit = 100000;

// Pops the frame it pushed, also when evaluation leaves by an exception.
template <class Frames>
class ScopedFrame {
 public:
  explicit ScopedFrame(Frames& stack) : frames(stack) { stack.emplace_back(); }
  ~ScopedFrame() { frames.pop_back(); }
  // A copy would pop the same frame a second time.
  ScopedFrame(const ScopedFrame&) = delete;
  ScopedFrame& operator=(const ScopedFrame&) = delete;
  // Gives the innermost frame, which is this scope's own as long as every scope opened later has
  // closed.
  auto& frame() { return frames.back(); }

 private:
  Frames& frames;
};

// The member of a process (not of a record) that a DOT node names.
bool isProcessMember(const expression_t& e) {
  return e.getKind() == QELT::DOT && e[0].getType().is(QELT::PROCESS);
}

// Whether e names storage (a variable, an element, a member, the target of an assignment or of a
// prefix step) rather than only giving a value.
bool designatesStorage(const expression_t& e) {
  // Lets a call decide when to read an argument. A postfix step is not storage, because its value
  // is the old one, which no cell holds any more.
  const QELT::kind_t kind = e.getKind();
  if (QELT::isAssignment(kind)) return true;
  switch (kind) {
    case QELT::IDENTIFIER:
    case QELT::ARRAY:
    case QELT::DOT:
    case QELT::PRE_INCREMENT:
    case QELT::PRE_DECREMENT: return true;
    // Both branches must name storage, since which one is taken is not known until evaluation.
    case QELT::INLINE_IF: return designatesStorage(e[1]) && designatesStorage(e[2]);
    case QELT::COMMA: return designatesStorage(e[1]);
    default: return false;
  }
}

// The operation behind a compound assignment, so that x += y goes through the same arithmetic as x
// + y.
QELT::kind_t operatorOf(QELT::kind_t compound) {
  switch (compound) {
    case QELT::ASSPLUS: return QELT::PLUS;
    case QELT::ASSMINUS: return QELT::MINUS;
    case QELT::ASSMULT: return QELT::MULT;
    case QELT::ASSDIV: return QELT::DIV;
    case QELT::ASSMOD: return QELT::MOD;
    case QELT::ASSAND: return QELT::BIT_AND;
    case QELT::ASSOR: return QELT::BIT_OR;
    case QELT::ASSXOR: return QELT::BIT_XOR;
    case QELT::ASSLSHIFT: return QELT::BIT_LSHIFT;
    case QELT::ASSRSHIFT: return QELT::BIT_RSHIFT;
    default: throw Unsupported("compound assignment " + std::to_string(compound));
  }
}

// Keeps the low 32 bits, which makes callers wrap: 2147483648 becomes -2147483648.
DirectValue integer(int64_t v) {
  DirectValue d;
  d.number = static_cast<int32_t>(v);
  return d;
}

DirectValue realValue(double v) {
  DirectValue d;
  d.isReal = true;
  d.real = v;
  return d;
}

// The values a process name carries: "P(1,4294967295)" holds 1 and -1, as the compiler prints them.
std::vector<int32_t> argumentsOf(const std::string& processName) {
  std::vector<int32_t> values;
  // Starts at the parenthesis and moves from comma to comma; the number parser stops by itself at
  // the next comma or the closing parenthesis. A name without a parenthesis gives no values.
  for (size_t at = processName.find('('); at != std::string::npos && at + 1 < processName.size();
       at = processName.find(',', at + 1)) {
    values.push_back(static_cast<int32_t>(std::strtoll(processName.c_str() + at + 1, nullptr, 10)));
  }
  return values;
}

}  // namespace

// An integer and a real are unequal here even when their values match; evalComparison converts
// mixed operands before it gets this far. Lists are compared element by element through this same
// operator.
bool DirectValue::operator==(const DirectValue& other) const {
  if (isReal != other.isReal || elements != other.elements) return false;
  return isReal ? real == other.real : number == other.number;
}

DirectEvaluator::DirectEvaluator(QELT::TimedAutomataSystem& model, System& runtime)
    : parsed(model), system(runtime) {}

// ---------------------------------------------------------------- processes and edges

void DirectEvaluator::enterProcess(const Process& process) {
  // Starts over with one base frame for the names of the process. It has to stay the lowest frame,
  // because bindSelect cuts the stack back to it.
  frames.clear();
  frames.emplace_back();
  processName = process.getName();
  // For "P(1,2)" the instance is looked up as P, and the values are 1 and 2.
  const std::string base = processName.substr(0, processName.find('('));
  const std::vector<int32_t> setValues = argumentsOf(processName);
  QELT::instance_t* instance = nullptr;
  for (QELT::instance_t& candidate : parsed.getProcesses()) {
    if (candidate.uid.getName() == base) instance = &candidate;
  }
  if (instance == nullptr || instance->templ == nullptr) throw Unsupported("no instance " + base);
  // The unbound parameters come first in the list, so the i-th value in the name belongs to the
  // i-th parameter.
  if (setValues.size() != instance->unbound) throw Unsupported("set values of " + processName);

  Frame& frame = frames.back();
  for (uint32_t i = 0; i < instance->parameters.getSize(); ++i) {
    const symbol_t s = instance->parameters[static_cast<int32_t>(i)];
    const type_t t = s.getType();
    Binding& b = frame[s];
    b.type = t;
    if (i < instance->unbound) {
      b.value = integer(setValues[i]);
    } else if (t.is(QELT::REF)) {
      // A reference parameter stands for the storage of its argument, so a write through it
      // reaches the original variable.
      b.alias = place(instance->mapping.at(s));
    } else if (t.isConstant()) {
      b.value = eval(instance->mapping.at(s));
    } else {
      // Any other parameter has a cell of its own in the compiled system, under a name such as
      // "P(1,2).x".
      b.alias = Place{processName + "." + s.getName(), nullptr, t};
    }
  }
  const QELT::frame_t& locals = instance->templ->frame;
  // The frame of a template lists its parameters first, and these are bound already.
  for (uint32_t i = instance->templ->parameters.getSize(); i < locals.getSize(); ++i) {
    const symbol_t s = locals[static_cast<int32_t>(i)];
    const type_t t = s.getType();
    // These names have no value to bind here: a function is reached through its symbol when
    // called, and a location is tested by inLocation.
    if (t.is(QELT::FUNCTION) || t.is(QELT::LOCATION) || t.is(QELT::BRANCHPOINT) ||
        t.getKind() == QELT::TYPEDEF || t.is(QELT::CHANNEL)) {
      continue;
    }
    Binding& b = frame[s];
    b.type = t;
    if (t.isConstant()) {
      // Constants are evaluated in declaration order, so an initialiser can use the parameters and
      // constants bound before it.
      b.value = initialValue(s);
    } else {
      b.alias = Place{processName + "." + s.getName(), nullptr, t};
    }
  }
}

void DirectEvaluator::bindSelect(const QELT::frame_t& select, const std::vector<int32_t>& values) {
  // Drops the select values of the edge before and keeps the frame of the process.
  frames.resize(1);
  Frame& frame = frames.emplace_back();
  for (uint32_t i = 0; i < select.getSize() && i < values.size(); ++i) {
    const symbol_t s = select[static_cast<int32_t>(i)];
    frame[s].value = integer(values[i]);
    frame[s].type = s.getType();
  }
}

// A missing guard holds. The names must have been bound by enterProcess, and by bindSelect when
// the edge has a select.
bool DirectEvaluator::guard(const expression_t& e, ConcreteState& on) {
  if (e.empty()) return true;
  state = &on;
  return evalInt(e) != 0;
}

// Clears the process and select names, so the formula sees globals and processes by name. Call
// enterProcess again before evaluating a guard or an update of a process.
bool DirectEvaluator::holds(const expression_t& formula, ConcreteState& on) {
  frames.clear();
  frames.emplace_back();
  processName.clear();
  state = &on;
  return evalInt(formula) != 0;
}

// Writes go straight into the given state, so an exception leaves the assignments made before it
// in place.
void DirectEvaluator::update(const expression_t& e, ConcreteState& on) {
  if (e.empty()) return;
  state = &on;
  eval(e);
}

// ---------------------------------------------------------------- values

DirectValue DirectEvaluator::eval(const expression_t& e) {
  const QELT::kind_t kind = e.getKind();
  // Whole families of kinds are sent off first and the switch takes single ones. Whatever remains
  // falls to evalBinary, which declines the kinds it does not know.
  if (QELT::isQuantifier(kind)) return evalQuantifier(e);
  if (QELT::isDynamicQuantifier(kind)) return evalDynamicQuantifier(e);
  if (QELT::isAssignment(kind) || QELT::isIncrement(kind)) return evalAssignment(e);
  if (QELT::isMathBuiltin(kind)) return evalMath(e);
  switch (kind) {
    case QELT::CONSTANT:
      if (e.getType().is(QELT::DOUBLE)) return realValue(e.getDoubleValue());
      return integer(e.getValue());
    case QELT::DOT:
      // A location of a process used as a value is a test: 1 when the process is in that location,
      // otherwise 0.
      if (isProcessMember(e) &&
          e[0].getType().getSub(static_cast<size_t>(e.getIndex())).is(QELT::LOCATION)) {
        return integer(inLocation(e));
      }
      return read(place(e));
    case QELT::IDENTIFIER:
    case QELT::ARRAY: return read(place(e));
    case QELT::NUMOF:
      return integer(static_cast<int64_t>(liveInstances(e[0].getSymbol().getName()).size()));
    case QELT::DYNAMIC_EVAL: return instanceMember(e[0], evalInt(e[1]));
    // The right side is evaluated only if the left does not settle the result, so its side effects
    // and faults may not occur; XOR below evaluates both sides.
    case QELT::AND: return integer(evalInt(e[0]) != 0 && evalInt(e[1]) != 0);
    case QELT::OR: return integer(evalInt(e[0]) != 0 || evalInt(e[1]) != 0);
    case QELT::XOR: return integer((evalInt(e[0]) != 0) != (evalInt(e[1]) != 0));
    case QELT::NOT: return integer(evalInt(e[0]) == 0);
    case QELT::UNARY_MINUS: {
      const DirectValue v = eval(e[0]);
      // Negation is done in 64 bits: -2147483648 becomes 2147483648, which wraps back to
      // -2147483648.
      return v.isReal ? realValue(-v.real) : integer(-static_cast<int64_t>(v.number));
    }
    case QELT::INLINE_IF: return evalInt(e[0]) != 0 ? eval(e[1]) : eval(e[2]);
    case QELT::COMMA: eval(e[0]); return eval(e[1]);
    case QELT::LIST: {
      DirectValue list;
      for (uint32_t i = 0; i < e.getSize(); ++i) list.elements.push_back(eval(e[i]));
      return list;
    }
    case QELT::FUNCALL: return call(e);
    default: return evalBinary(e);
  }
}

DirectValue DirectEvaluator::evalBinary(const expression_t& e) {
  const QELT::kind_t kind = e.getKind();
  if (QELT::isRelational(kind)) return evalComparison(e);
  switch (kind) {
    case QELT::PLUS:
    case QELT::MINUS:
    case QELT::MULT:
    case QELT::DIV:
    case QELT::MOD:
    case QELT::BIT_AND:
    case QELT::BIT_OR:
    case QELT::BIT_XOR:
    case QELT::BIT_LSHIFT:
    case QELT::BIT_RSHIFT:
    case QELT::MIN:
    case QELT::MAX: {
      // Separate statements fix the order, left before right, which matters when an operand has
      // side effects.
      const DirectValue a = eval(e[0]);
      const DirectValue b = eval(e[1]);
      // One real operand makes the whole operation real: 1 / 2.0 is 0.5, whereas 1 / 2 is 0.
      if (a.isReal || b.isReal) return realValue(realArithmetic(kind, a.asReal(), b.asReal()));
      return integer(arithmetic(kind, a.number, b.number));
    }
    default: throw Unsupported("expression kind " + std::to_string(kind) + ": " + e.toString());
  }
}

DirectValue DirectEvaluator::evalComparison(const expression_t& e) {
  const QELT::kind_t kind = e.getKind();
  const DirectValue a = eval(e[0]);
  const DirectValue b = eval(e[1]);
  // Converting both sides makes the integer 3 equal to 3.0.
  if (a.isReal || b.isReal) {
    const double x = a.asReal();
    const double y = b.asReal();
    switch (kind) {
      case QELT::LT: return integer(x < y);
      case QELT::LE: return integer(x <= y);
      case QELT::GE: return integer(x >= y);
      case QELT::GT: return integer(x > y);
      case QELT::EQ: return integer(x == y);
      default: return integer(x != y);
    }
  }
  switch (kind) {
    case QELT::LT: return integer(a.number < b.number);
    case QELT::LE: return integer(a.number <= b.number);
    case QELT::GE: return integer(a.number >= b.number);
    case QELT::GT: return integer(a.number > b.number);
    // Uses the operator of DirectValue, so whole arrays and records can be compared as well as
    // numbers.
    case QELT::EQ: return integer(a == b);
    default: return integer(!(a == b));
  }
}

DirectValue DirectEvaluator::evalMath(const expression_t& e) {
  const double x = eval(e[0]).asReal();
  switch (e.getKind()) {
    case QELT::FABS: return realValue(std::fabs(x));
    case QELT::CEIL: return realValue(std::ceil(x));
    case QELT::FLOOR: return realValue(std::floor(x));
    case QELT::COS: return realValue(std::cos(x));
    case QELT::SIN: return realValue(std::sin(x));
    case QELT::EXP: return realValue(std::exp(x));
    case QELT::SQRT:
      if (x < 0) throw EvaluationFault("square root of a negative number");
      return realValue(std::sqrt(x));
    case QELT::LN:
    case QELT::LOG:
      if (x <= 0) throw EvaluationFault("logarithm of a non-positive number");
      // The base 10 logarithm is a quotient of natural ones, which need not match std::log10 in
      // the last bit; exchanging the formula could change a comparison with the compiled result.
      return realValue(e.getKind() == QELT::LN ? std::log(x) : std::log(x) / std::log(10.0));
    case QELT::POW: {
      // The type of the exponent, not its value, picks the method: an integer 2 multiplies by
      // repeated squaring, a real 2.0 goes through std::pow.
      if (e[1].getType().isIntegral()) return realValue(integerPower(x, evalInt(e[1])));
      const double y = eval(e[1]).asReal();
      // (-8)^2.0 is allowed because the exponent is whole; (-8)^0.5 is a fault.
      if (x < 0 && y != std::trunc(y))
        throw EvaluationFault("fractional power of a negative number");
      return realValue(std::pow(x, y));
    }
    default: throw Unsupported("function kind " + std::to_string(e.getKind()));
  }
}

DirectValue DirectEvaluator::evalAssignment(const expression_t& e) {
  const QELT::kind_t kind = e.getKind();
  // The value of an assignment is read back from the target, so it is the value after conversion:
  // storing 5 in a Boolean gives 1.
  if (kind != QELT::POST_INCREMENT && kind != QELT::POST_DECREMENT) return read(assigned(e));
  const Place target = place(e[0]);
  const int32_t old = read(target).number;
  // The step is subject to the target's range: a variable of range [0,5] that holds 5 faults on an
  // increment.
  write(target, integer(static_cast<int64_t>(old) + (kind == QELT::POST_INCREMENT ? 1 : -1)));
  return integer(old);
}

DirectEvaluator::Place DirectEvaluator::assigned(const expression_t& e) {
  const QELT::kind_t kind = e.getKind();
  // The target comes first, so an index inside it is evaluated before the right side can change
  // anything.
  const Place target = place(e[0]);
  if (kind == QELT::ASSIGN) {
    write(target, eval(e[1]));
    return target;
  }
  if (kind == QELT::ASSPLUS || kind == QELT::ASSMINUS) {
    // An addition adds to what the target holds once the right side has been evaluated; the
    // other compound assignments combine what it held before.
    const int32_t step = evalInt(e[1]);
    write(target, integer(arithmetic(operatorOf(kind), read(target).number, step)));
    return target;
  }
  // Let x be 1 and f() set x to 10 and return 2. Then x *= f() gives 1 * 2 = 2, while x += f()
  // above gives 10 + 2 = 12.
  const int64_t old = read(target).number;
  switch (kind) {
    case QELT::PRE_INCREMENT: write(target, integer(old + 1)); break;
    case QELT::PRE_DECREMENT: write(target, integer(old - 1)); break;
    default:
      write(target,
            integer(arithmetic(operatorOf(kind), static_cast<int32_t>(old), evalInt(e[1]))));
      break;
  }
  return target;
}

DirectValue DirectEvaluator::evalQuantifier(const expression_t& e) {
  const symbol_t bound = e[0].getSymbol();
  const auto range = rangeOf(bound.getType());
  if (!range) throw Unsupported("quantifier without a range");
  ScopedFrame scope(frames);
  // One binding serves the whole range; the loop only exchanges its value.
  Binding& b = scope.frame()[bound];
  b.type = bound.getType();
  // Both sums run side by side, because whether any body is real is known only at the end. The
  // integer sum is wrapped to 32 bits when returned.
  int64_t sum = 0;
  double realSum = 0;
  bool real = false;
  // The 64-bit counter also gets past an upper end of 2147483647.
  for (int64_t v = range->first; v <= range->second; ++v) {
    b.value = integer(v);
    const DirectValue body = eval(e[1]);
    if (e.getKind() == QELT::FORALL && body.number == 0) return integer(0);
    if (e.getKind() == QELT::EXISTS && body.number != 0) return integer(1);
    real = real || body.isReal;
    sum += body.number;
    realSum += body.asReal();
  }
  if (e.getKind() == QELT::SUM) return real ? realValue(realSum) : integer(sum);
  // Reached when no value decided the matter, so an empty range gives 1 for FORALL and 0 for
  // EXISTS.
  return integer(e.getKind() == QELT::FORALL);
}

// ---------------------------------------------------------------- processes and instances

DirectValue DirectEvaluator::evalDynamicQuantifier(const expression_t& e) {
  const symbol_t bound = e[0].getSymbol();
  // The live instances are listed once, before any body is evaluated.
  const std::vector<int32_t> instances = liveInstances(e[1].getSymbol().getName());
  ScopedFrame scope(frames);
  Binding& b = scope.frame()[bound];
  b.type = bound.getType();
  const QELT::kind_t kind = e.getKind();
  double sum = 0;
  for (int32_t number : instances) {
    // The bound name holds the number of a process, through which the body reaches the members of
    // that instance.
    b.value = integer(number);
    if (kind == QELT::SUM_DYNAMIC) {
      // This sum is real even when every body is an integer, and 0.0 without live instances.
      sum += eval(e[2]).asReal();
      continue;
    }
    const bool body = evalInt(e[2]) != 0;
    if (kind == QELT::FORALL_DYNAMIC && !body) return integer(0);
    if (kind == QELT::EXISTS_DYNAMIC && body) return integer(1);
  }
  if (kind == QELT::SUM_DYNAMIC) return realValue(sum);
  return integer(kind == QELT::FORALL_DYNAMIC);
}

std::vector<int32_t> DirectEvaluator::liveInstances(const std::string& templateName) {
  const QELT::template_t* templ = parsed.getDynamicTemplate(templateName);
  if (templ == nullptr) throw Unsupported("no dynamic template " + templateName);
  const InstanceTable* table = state->instances();
  // Without a table, or without an entry for this template in it, no instance is alive; that is an
  // answer and not an error.
  if (table == nullptr || templ->dynindex < 0 ||
      static_cast<size_t>(templ->dynindex) >= table->size()) {
    return {};
  }
  const TemplateInstances& record = (*table)[static_cast<size_t>(templ->dynindex)];
  // The live instances occupy the first liveCount entries of the record.
  std::vector<int32_t> numbers;
  for (uint64_t i = 0; i < record.liveCount; ++i)
    numbers.push_back(record.processes[i]->getNumber());
  return numbers;
}

// Tries three ways in turn: a location is compared with the current one, a parameter is found by
// its position in the template, and any other member by its full name among the instance's
// variables.
DirectValue DirectEvaluator::instanceMember(const expression_t& member, int32_t number) {
  const Process* instance = system.getProcess(static_cast<uint64_t>(number));
  if (instance == nullptr) throw std::logic_error("no process " + std::to_string(number));
  const symbol_t s = member.getSymbol();
  const type_t t = s.getType();
  if (t.is(QELT::LOCATION)) {
    const Location* at = state->getLocation(static_cast<uint32_t>(number));
    return integer(at != nullptr && at->getName() == s.getName());
  }
  const QELT::template_t* templ = parsed.getDynamicTemplate(instance->templateName);
  if (templ == nullptr) throw std::logic_error(instance->getName() + " is no dynamic instance");
  const QELT::frame_t& parameters = templ->parameters;
  for (uint32_t i = 0; i < parameters.getSize(); ++i) {
    if (parameters[static_cast<int32_t>(i)] == s) {
      return integer(instance->parameters.at(i)->getValue(*state));
    }
  }
  // Variables of an instance are named after it, so the search compares "instance.member" with the
  // names in its three lists.
  const std::string path = instance->getName() + "." + s.getName();
  for (const auto* list :
       {&instance->clocks, &instance->integerVariables, &instance->doubleVariables}) {
    for (Variable* v : *list) {
      if (v->getName() == path) return readVariable(v, t);
    }
  }
  throw Unsupported("member " + path);
}

bool DirectEvaluator::inLocation(const expression_t& e) {
  if (e[0].getKind() != QELT::IDENTIFIER) throw Unsupported("member of a process set");
  const int32_t number = processNumber(e[0].getSymbol().getName());
  const Location* at = state->getLocation(static_cast<uint32_t>(number));
  // The parsed model and the compiled system share no location objects here, so the two are
  // matched by name.
  return at != nullptr &&
         at->getName() == e[0].getType().getRecordLabel(static_cast<size_t>(e.getIndex()));
}

int32_t DirectEvaluator::processNumber(const std::string& name) {
  for (const ObjectRef<Process>& process : system.getProcesses()) {
    if (process->getName() == name) return process->getNumber();
  }
  throw std::logic_error("the compiled system has no process " + name);
}

// ---------------------------------------------------------------- storage

DirectEvaluator::Place DirectEvaluator::place(const expression_t& e) {
  const QELT::kind_t kind = e.getKind();
  if (QELT::isAssignment(kind) || kind == QELT::PRE_INCREMENT || kind == QELT::PRE_DECREMENT) {
    // An assignment used as storage is carried out here, once, and then stands for its target.
    return assigned(e);
  }
  switch (kind) {
    case QELT::IDENTIFIER: return resolve(e.getSymbol());
    case QELT::ARRAY: {
      const Place array = place(e[0]);
      // The type travels with the place, because element and member need the bounds and labels of
      // the level they step into.
      return element(array, evalInt(e[1]), array.type.getSub());
    }
    case QELT::DOT: {
      if (isProcessMember(e)) {
        if (e[0].getKind() != QELT::IDENTIFIER) throw Unsupported("member of a process set");
        const auto member = static_cast<size_t>(e.getIndex());
        // A member of another process is addressed by its name in the compiled system, such as
        // "P.x".
        return Place{e[0].getSymbol().getName() + "." + e[0].getType().getRecordLabel(member),
                     nullptr, e[0].getType().getSub(member)};
      }
      if (!e[0].getType().is(QELT::RECORD)) throw Unsupported("member of a process");
      const Place record = place(e[0]);
      const auto field = static_cast<size_t>(e.getIndex());
      return member(record, e.getIndex(), record.type.getSub(field));
    }
    case QELT::INLINE_IF: return evalInt(e[0]) != 0 ? place(e[1]) : place(e[2]);
    case QELT::COMMA: eval(e[0]); return place(e[1]);
    default: throw Unsupported("storage of kind " + std::to_string(kind));
  }
}

DirectEvaluator::Binding* DirectEvaluator::find(const symbol_t& symbol) {
  // Searches from the innermost frame outwards, so a local hides a parameter or global of the same
  // name. Null means that no frame and no cached constant has the symbol.
  for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
    auto found = frame->find(symbol);
    if (found != frame->end()) return &found->second;
  }
  auto constant = constants.find(symbol);
  return constant == constants.end() ? nullptr : &constant->second;
}

DirectEvaluator::Place DirectEvaluator::resolve(const symbol_t& symbol) {
  Binding* b = find(symbol);
  if (b == nullptr) {
    const type_t t = symbol.getType();
    // A symbol that is bound nowhere and is not constant is a global variable, whose path is its
    // own name.
    if (!t.isConstant()) return Place{symbol.getName(), nullptr, t};
    Binding fresh;
    fresh.type = t;
    fresh.value = initialValue(symbol);
    // A global constant is evaluated on first use and then kept for later calls, across processes
    // and states.
    b = &constants.emplace(symbol, fresh).first->second;
  }
  if (b->alias) return *b->alias;
  return Place{"", &b->value, b->type};
}

DirectEvaluator::Place DirectEvaluator::element(const Place& array, int32_t index,
                                                const type_t& elementType) {
  // Bounds are checked before any access. In an array indexed from 2 to 5, index 3 is slot 3 - 2 =
  // 1 of a local value, while in the state it keeps its model index, as "a[3]".
  const auto [lower, upper] = indexRange(array.type);
  if (index < lower || index > upper) {
    throw EvaluationFault("index " + std::to_string(index) + " outside an array");
  }
  if (array.local != nullptr) {
    return Place{"", &array.local->elements.at(static_cast<size_t>(index - lower)), elementType};
  }
  return Place{array.path + "[" + std::to_string(index) + "]", nullptr, elementType};
}

// Fields of a local record are found by position, those in the state by label, as in "r.x".
DirectEvaluator::Place DirectEvaluator::member(const Place& record, int32_t field,
                                               const type_t& fieldType) {
  if (record.local != nullptr) {
    return Place{"", &record.local->elements.at(static_cast<size_t>(field)), fieldType};
  }
  return Place{record.path + "." + record.type.getRecordLabel(static_cast<size_t>(field)), nullptr,
               fieldType};
}

DirectValue DirectEvaluator::read(const Place& p) {
  if (p.local != nullptr) return *p.local;
  return readState(p.path, p.type);
}

// Builds the value of an array or record leaf by leaf. The paths have to be spelled as
// declareVariables names the cells, for example "r.cs[1]".
DirectValue DirectEvaluator::readState(const std::string& path, const type_t& type) {
  DirectValue v;
  if (type.is(QELT::ARRAY)) {
    const auto [lower, upper] = indexRange(type);
    for (int32_t i = lower; i <= upper; ++i) {
      v.elements.push_back(readState(path + "[" + std::to_string(i) + "]", type.getSub()));
    }
  } else if (type.is(QELT::RECORD)) {
    for (size_t i = 0; i < type.getRecordSize(); ++i) {
      v.elements.push_back(readState(path + "." + type.getRecordLabel(i), type.getSub(i)));
    }
  } else {
    v = readVariable(variable(path), type);
  }
  return v;
}

// Clocks come back as real values, so every comparison with a clock is a comparison of doubles.
DirectValue DirectEvaluator::readVariable(Variable* v, const type_t& type) {
  if (type.is(QELT::CLOCK) || type.is(QELT::DOUBLE)) return realValue(v->getDouble(*state));
  if (type.is(QELT::INT) || type.is(QELT::BOOL) || type.is(QELT::SCALAR)) {
    return integer(v->getValue(*state));
  }
  throw Unsupported("reading " + v->getName() + " of type " + type.toString());
}

void DirectEvaluator::write(const Place& p, const DirectValue& v) {
  // A local value is converted and checked as a whole before it replaces the old one; in the state
  // each leaf is checked just before it is written.
  if (p.local != nullptr) {
    *p.local = checked(p.type, v);
  } else {
    writeState(p.path, p.type, v);
  }
}

void DirectEvaluator::writeState(const std::string& path, const type_t& type,
                                 const DirectValue& v) {
  if (type.is(QELT::ARRAY)) {
    // Elements are written in index order, so a fault at one of them leaves the earlier ones
    // changed.
    const auto [lower, upper] = indexRange(type);
    for (int32_t i = lower; i <= upper; ++i) {
      writeState(path + "[" + std::to_string(i) + "]", type.getSub(),
                 v.elements.at(static_cast<size_t>(i - lower)));
    }
  } else if (type.is(QELT::RECORD)) {
    for (size_t i = 0; i < type.getRecordSize(); ++i) {
      writeState(path + "." + type.getRecordLabel(i), type.getSub(i), v.elements.at(i));
    }
  } else if (type.is(QELT::CLOCK)) {
    // A real value sets the clock as it is; an integer resets it, and the clock refuses a value
    // that no zone bound could hold.
    if (v.isReal) {
      variable(path)->setDouble(*state, v.real);
    } else if (v.number < 0 || !variable(path)->setValue(*state, v.number)) {
      throw EvaluationFault("clock value " + std::to_string(v.number) + " out of range");
    }
  } else if (type.is(QELT::DOUBLE)) {
    variable(path)->setDouble(*state, v.asReal());
  } else {
    // The declared range is checked first. If the variable still refuses the value, the compiled
    // range differs from the parsed one, which is an error of the system and not a fault of the
    // model.
    const DirectValue value = checked(type, v);
    if (!variable(path)->setValue(*state, value.number)) {
      throw std::logic_error(path + " refuses " + std::to_string(value.number) +
                             " although its declared type holds it");
    }
  }
}

// Turns a value into one of the given type: a Boolean becomes 0 or 1, a double becomes real, and
// an integer outside its range is a fault. A type without a range lets an integer through
// unchanged.
DirectValue DirectEvaluator::checked(const type_t& type, DirectValue v) {
  if (type.is(QELT::ARRAY)) {
    for (DirectValue& element : v.elements) element = checked(type.getSub(), element);
    return v;
  }
  if (type.is(QELT::RECORD)) {
    for (size_t i = 0; i < v.elements.size(); ++i)
      v.elements[i] = checked(type.getSub(i), v.elements[i]);
    return v;
  }
  if (type.is(QELT::DOUBLE)) return realValue(v.asReal());
  if (type.is(QELT::CLOCK) || v.isReal) return v;
  if (type.is(QELT::BOOL)) return integer(v.number != 0);
  if (const auto range = rangeOf(type)) {
    if (v.number < range->first || v.number > range->second) {
      throw EvaluationFault(std::to_string(v.number) + " outside " + type.toString());
    }
  }
  return v;
}

// Never returns null: a missing name means that the compiled system and the parsed model disagree.
Variable* DirectEvaluator::variable(const std::string& path) {
  Variable* v = system.findVariable(path);
  if (v == nullptr) throw std::logic_error("the compiled system has no variable " + path);
  return v;
}

// ---------------------------------------------------------------- types

std::optional<std::pair<int32_t, int32_t>> DirectEvaluator::rangeOf(const type_t& type) {
  // Peels prefixes, labels and references off until a range or a Boolean appears. A plain integer
  // has neither and gives no range, which callers must handle.
  type_t t = type;
  while (!t.empty()) {
    const QELT::kind_t kind = t.getKind();
    if (kind == QELT::RANGE) {
      const auto [lower, upper] = t.getRange();
      // The bounds are expressions evaluated in the current frames, so they may depend on
      // parameters of the process entered.
      return std::make_pair(evalInt(lower), evalInt(upper));
    }
    if (kind == QELT::BOOL) return std::make_pair(0, 1);
    const bool wrapper = t.isPrefix() || kind == QELT::LABEL || kind == QELT::REF;
    if (!wrapper || t.size() == 0) break;
    t = t[0];
  }
  return std::nullopt;
}

std::pair<int32_t, int32_t> DirectEvaluator::indexRange(const type_t& arrayType) {
  const auto range = rangeOf(arrayType.getArraySize());
  if (!range) throw Unsupported("array without a size range");
  return *range;
}

// Builds the nested element lists that the type calls for, so that element and member can later
// index into the value.
DirectValue DirectEvaluator::zeroOf(const type_t& type) {
  DirectValue v;
  if (type.is(QELT::ARRAY)) {
    const auto [lower, upper] = indexRange(type);
    for (int32_t i = lower; i <= upper; ++i) v.elements.push_back(zeroOf(type.getSub()));
  } else if (type.is(QELT::RECORD)) {
    for (size_t i = 0; i < type.getRecordSize(); ++i) v.elements.push_back(zeroOf(type.getSub(i)));
  } else if (type.is(QELT::CLOCK) || type.is(QELT::DOUBLE)) {
    v.isReal = true;
  }
  return v;
}

DirectValue DirectEvaluator::initialValue(const symbol_t& symbol) {
  const auto* declaration = static_cast<const QELT::variable_t*>(symbol.getData());
  // Symbols without a declaration record or an initialiser start from the zero of their type.
  if (declaration == nullptr || declaration->init.empty()) return zeroOf(symbol.getType());
  return eval(declaration->init);
}

// Gives a local its own value in the frame, checked against its type like any assignment. Type
// names and functions need no storage.
void DirectEvaluator::declare(Frame& frame, const symbol_t& symbol) {
  const type_t t = symbol.getType();
  if (t.getKind() == QELT::TYPEDEF || t.is(QELT::FUNCTION)) return;
  Binding& b = frame[symbol];
  b.type = t;
  b.value = checked(t, initialValue(symbol));
}

// ---------------------------------------------------------------- functions and statements

DirectValue DirectEvaluator::call(const expression_t& e) {
  symbol_t function = e[0].getSymbol();
  auto* record = static_cast<QELT::function_t*>(function.getData());
  if (record == nullptr || record->body == nullptr) throw Unsupported("function without body");
  const QELT::frame_t& parameters = record->body->frame;
  const auto count = static_cast<uint32_t>(e.getSize() - 1);
  // A value parameter given storage takes the value the storage holds once every argument has
  // been evaluated, so that a later argument's effect on it counts.
  Frame arguments;
  // Holds pointers into the frame of arguments, which therefore has to keep its bindings in place
  // while more are added. They are used before that frame is moved away.
  std::vector<std::pair<Binding*, Place>> readLate;
  for (uint32_t i = 0; i < count; ++i) {
    const symbol_t s = parameters[static_cast<int32_t>(i)];
    Binding& b = arguments[s];
    b.type = s.getType();
    if (b.type.is(QELT::REF)) {
      // A reference parameter shares the caller's storage, so writes in the body are visible after
      // the call.
      b.alias = place(e[i + 1]);
    } else if (designatesStorage(e[i + 1])) {
      readLate.emplace_back(&b, place(e[i + 1]));
    } else {
      b.value = checked(b.type, eval(e[i + 1]));
    }
  }
  for (const auto& [b, storage] : readLate) b->value = checked(b->type, read(storage));
  // Pushed only now, so that the arguments were evaluated among the caller's names. In a recursive
  // call they still see the caller's parameters and not the new ones.
  ScopedFrame scope(frames);
  scope.frame() = std::move(arguments);
  returned = DirectValue{};
  // The body's frame lists the parameters first; the call has bound them.
  execBlock(record->body.get(), count);
  // The result is stored as a value of the result type: a Boolean becomes 0 or 1, an integer
  // outside its range is refused.
  const type_t result = function.getType()[0];
  return result.is(QELT::VOID_TYPE) ? returned : checked(result, returned);
}

DirectEvaluator::Flow DirectEvaluator::execBlock(QELT::BlockStatement* block, uint32_t skipped) {
  // The frame disappears on every way out: at the end, on a return or by an exception.
  ScopedFrame scope(frames);
  // Locals are declared in order before the first statement runs, so an initialiser may use the
  // locals before it.
  for (uint32_t i = skipped; i < block->frame.getSize(); ++i) {
    declare(scope.frame(), block->frame[static_cast<int32_t>(i)]);
  }
  for (auto& statement : block->statements) {
    const Flow flow = exec(statement.get());
    // A return inside a nested statement ends this block as well and is passed up to the call.
    if (flow != Flow::kNormal) return flow;
  }
  return Flow::kNormal;
}

DirectEvaluator::Flow DirectEvaluator::exec(QELT::Statement* statement) {
  if (auto* s = dynamic_cast<QELT::ExprStatement*>(statement)) {
    if (!s->expr.empty()) eval(s->expr);
    return Flow::kNormal;
  }
  if (auto* s = dynamic_cast<QELT::AssertStatement*>(statement)) {
    if (evalInt(s->expr) == 0) throw EvaluationFault("assertion " + s->expr.toString());
    return Flow::kNormal;
  }
  if (auto* s = dynamic_cast<QELT::ForStatement*>(statement)) {
    int64_t rounds = 0;
    // A missing condition counts as true. The step runs after each completed round and not after a
    // return.
    for (eval(s->init); s->cond.empty() || evalInt(s->cond) != 0; eval(s->step)) {
      // The body runs up to 100000 times, and the next round gives up as Unsupported, not as a
      // fault, because a long loop is no proof that the model is wrong.
      if (++rounds > kIterationLimit) throw Unsupported("endless loop");
      if (exec(s->stat.get()) == Flow::kReturn) return Flow::kReturn;
    }
    return Flow::kNormal;
  }
  if (auto* s = dynamic_cast<QELT::IterationStatement*>(statement)) {
    // The range is evaluated once, before the first round.
    const auto range = rangeOf(s->symbol.getType());
    if (!range) throw Unsupported("iteration without a range");
    for (int64_t v = range->first; v <= range->second; ++v) {
      // Each round has a fresh frame, so a change that the body makes to the loop variable does
      // not carry over.
      ScopedFrame scope(frames);
      Binding& b = scope.frame()[s->symbol];
      b.type = s->symbol.getType();
      b.value = integer(v);
      if (exec(s->stat.get()) == Flow::kReturn) return Flow::kReturn;
    }
    return Flow::kNormal;
  }
  if (auto* s = dynamic_cast<QELT::WhileStatement*>(statement)) {
    int64_t rounds = 0;
    while (evalInt(s->cond) != 0) {
      if (++rounds > kIterationLimit) throw Unsupported("endless loop");
      if (exec(s->stat.get()) == Flow::kReturn) return Flow::kReturn;
    }
    return Flow::kNormal;
  }
  if (auto* s = dynamic_cast<QELT::DoWhileStatement*>(statement)) {
    int64_t rounds = 0;
    do {
      // Counted before the body, which runs at least once whatever the condition says.
      if (++rounds > kIterationLimit) throw Unsupported("endless loop");
      if (exec(s->stat.get()) == Flow::kReturn) return Flow::kReturn;
    } while (evalInt(s->cond) != 0);
    return Flow::kNormal;
  }
  if (auto* s = dynamic_cast<QELT::BlockStatement*>(statement)) return execBlock(s);
  if (auto* s = dynamic_cast<QELT::IfStatement*>(statement)) {
    if (evalInt(s->cond) != 0) return exec(s->trueCase.get());
    // Without an else part, a false condition does nothing.
    return s->falseCase ? exec(s->falseCase.get()) : Flow::kNormal;
  }
  if (auto* s = dynamic_cast<QELT::ReturnStatement*>(statement)) {
    // Calls inside the expression use the same member for their own results, so it is assigned
    // after the expression is complete.
    returned = s->value.empty() ? DirectValue{} : eval(s->value);
    return Flow::kReturn;
  }
  if (dynamic_cast<QELT::EmptyStatement*>(statement) != nullptr) return Flow::kNormal;
  // A kind of statement not handled above is declined, so that it is not silently skipped.
  throw Unsupported("statement " + statement->toString(""));
}

}  // namespace compiler_test
