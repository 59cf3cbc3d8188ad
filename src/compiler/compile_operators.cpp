// Quantifiers over ranges (unrolled), quantifiers over dynamic processes, clock comparisons and
// the dynamic-process operations of the expression compiler.
#include <boost/format.hpp>

#include "compiler/compiler.h"
#include "model/exceptions.h"

using QELT::expression_t;
using QELT::position_t;
using QELT::type_t;

namespace {

// Sets a counter for the rest of a scope and puts the old value back when it ends, also by an
// exception: a compiler that refused one expression goes on compiling others.
class ScopedCount {
 public:
  ScopedCount(uint64_t& counted, uint64_t value) : counter(counted), old(counted) {
    counted = value;
  }
  ~ScopedCount() { counter = old; }
  ScopedCount(const ScopedCount&) = delete;
  ScopedCount& operator=(const ScopedCount&) = delete;

 private:
  uint64_t& counter;
  uint64_t old;
};

}  // namespace

void Compiler::compileQuantifier(const expression_t& e) {
  const position_t pos = e.getPosition();
  const QELT::symbol_t bound = e[0].getSymbol();
  const auto [lo, hi] = evaluateRange(bound.getType());
  // The body is compiled once per value here, and this quantifier once per expansion of those
  // around it: the whole is refused up front, each part charged as it is compiled.
  constexpr uint64_t kBytesPerInstance = 256;
  const uint64_t values = hi >= lo ? uint64_t(int64_t(hi) - lo + 1) : 1;
  const uint64_t expansions = saturatingProduct(quantifierExpansions, values);
  memoryBudget.require(expansions, kBytesPerInstance);
  memoryBudget.charge(values, kBytesPerInstance);
  const ScopedCount nested(quantifierExpansions, expansions);
  const auto body = [&](int32_t v, bool asDouble) {
    const expression_t instance = substituteSymbol(e[1], bound, v);
    if (asDouble) {
      compileDoubleValue(instance, false);
    } else {
      compileIntValue(instance);
    }
  };
  if (e.getKind() == QELT::SUM) {
    const bool integral = e[1].getType().isIntegral();
    if (integral) {
      emit(pos, opPush, 0);
    } else {
      emitDouble(pos, 0.0);
    }
    for (int64_t v = lo; v <= hi; ++v) {
      body(static_cast<int32_t>(v), !integral);
      emit(pos, integral ? opPlus : opDoublePlus);
    }
    return;
  }
  const bool forall = e.getKind() == QELT::FORALL;
  if (hi < lo) {
    emit(pos, opPush, forall ? 1 : 0);
    return;
  }
  std::vector<int32_t> exits;
  for (int32_t v = lo; v < hi; ++v) {
    body(v, false);
    if (!forall) emit(pos, opNot);
    exits.push_back(emitForwardJump(pos, opJmpz));
  }
  body(hi, false);
  if (exits.empty()) return;
  const int32_t end = emitForwardJump(pos, opJmp);
  const int32_t exitTarget = program->label();
  for (int32_t exit : exits) program->patch(static_cast<uint32_t>(exit), exitTarget);
  emit(pos, opPush, forall ? 0 : 1);
  patchHere(end);
}

void Compiler::compileClockComparison(const expression_t& e) {
  const QELT::kind_t kind = e.getKind();
  if (kind != QELT::LT && kind != QELT::LE && kind != QELT::EQ && kind != QELT::NEQ &&
      kind != QELT::GE && kind != QELT::GT) {
    // A constraint that is no comparison (a conjunction, a negation) is typed as a guard only
    // where one may stand, and built there by buildExpression.
    throw Bug(boost::format("Cannot normalise %1%") % e.toString());
  }
  ClockTriple triple;
  collectClockTerm(triple, e[0], true);
  collectClockTerm(triple, e[1], false);
  switch (kind) {
    case QELT::LT:
    case QELT::LE:
      compileClockConstraint(triple.clockI, triple.clockJ, false, triple.bound, kind == QELT::LT);
      break;
    case QELT::GE:
    case QELT::GT:
      compileClockConstraint(triple.clockJ, triple.clockI, true, triple.bound, kind == QELT::GT);
      break;
    default:
      compileClockConstraint(triple.clockI, triple.clockJ, false, triple.bound, false);
      compileClockConstraint(triple.clockJ, triple.clockI, true, triple.bound, false);
      emit(position_t(), opAnd);
      if (kind == QELT::NEQ) emit(position_t(), opNot);
      break;
  }
}

void Compiler::collectClockTerm(ClockTriple& triple, const expression_t& e, bool left) {
  const type_t type = e.getType();
  const bool integral = type.isIntegral();
  if (integral || type.is(QELT::DOUBLE)) {
    // The bound stays a double once a double term joined it (1.5 <= x + 1 has the bound -1.5 + 1).
    const bool real =
        !integral || (!triple.bound.empty() && triple.bound.getType().is(QELT::DOUBLE));
    const type_t result = type_t::createPrimitive(real ? QELT::DOUBLE : QELT::INT);
    if (left) {
      triple.bound =
          triple.bound.empty()
              ? expression_t::createUnary(QELT::UNARY_MINUS, e, position_t(), result)
              : expression_t::createBinary(QELT::MINUS, triple.bound, e, position_t(), result);
    } else {
      triple.bound = triple.bound.empty() ? e
                                          : expression_t::createBinary(QELT::PLUS, triple.bound, e,
                                                                       position_t(), result);
    }
    return;
  }
  if (e.getKind() == QELT::PLUS) {
    collectClockTerm(triple, e[0], left);
    collectClockTerm(triple, e[1], left);
  } else if (e.getKind() == QELT::MINUS) {
    collectClockTerm(triple, e[0], left);
    collectClockTerm(triple, e[1], !left);
  } else if (left) {
    triple.clockI = e;
  } else {
    triple.clockJ = e;
  }
}

void Compiler::compileClockConstraint(const expression_t& clockI, const expression_t& clockJ,
                                      bool negate, const expression_t& bound, bool strict) {
  const position_t none;
  for (const expression_t* clock : {&clockI, &clockJ}) {
    if (clock->empty()) {
      emit(none, opPush, 0);
    } else {
      compileIntValue(*clock);
    }
  }
  // A double bound (x < 1.7, x < d) is compared as a double, as a constraint of a runtime
  // expression compares it; read as an integer it would be truncated, or taken from the wrong
  // stack.
  if (!bound.empty() && bound.getType().is(QELT::DOUBLE)) {
    compileDoubleValue(bound, true);
    if (negate) emit(none, opDoubleNeg);
    emit(none, opCexprd, strict ? 1 : 0);
    return;
  }
  if (bound.empty()) {
    emit(none, opPush, 0);
  } else {
    compileIntValue(bound);
    if (negate) emit(none, opUminus);
  }
  emit(none, opCexpr, strict ? 1 : 0);
}

void Compiler::compileDynamicQuantifier(const expression_t& e) {
  const position_t pos = e.getPosition();
  const QELT::kind_t kind = e.getKind();
  const char* name = kind == QELT::FORALL_DYNAMIC   ? "FORALL"
                     : kind == QELT::EXISTS_DYNAMIC ? "EXISTS"
                                                    : "SUM";
  QELT::template_t* templ = parsed->getDynamicTemplate(e[1].getSymbol().getName());
  // The type checker binds the variable of such a quantifier only to a dynamic template.
  if (templ == nullptr) throw Bug("$Cannot_build_expression");
  Variable* bound =
      system->addVariable(name, -1, 2147483647, kind == QELT::SUM_DYNAMIC ? 1 : -1, false);
  Variable* counter = system->addVariable(std::string(name) + "COUNTER", -1, 2147483647, -1, false);
  const std::string boundName = e[0].getSymbol().getName();
  boundVariables[boundName] = bound;
  boundTemplates[boundName] = templ;
  const auto v = static_cast<int32_t>(bound->getId());
  const auto k = static_cast<int32_t>(counter->getId());

  emit(pos, opPush, k);
  emit(pos, opPush, -1);
  emit(pos, opStore);
  emit(pos, opPop);
  const auto next = [&]() {
    emit(pos, opPush, k);
    emit(pos, opPush, 1);
    emit(pos, opIncrement);
    emit(pos, opLoad);
    emit(pos, opPush, templ->dynindex);
    emit(pos, opDynProcessIndex);
    emit(pos, opPush, v);
    emit(pos, opSwap);
    emit(pos, opStore);
    emit(pos, opLoad);
    emit(pos, opPush, -1);
    emit(pos, opEq);
    emit(pos, opNot);
  };
  if (kind == QELT::SUM_DYNAMIC) {
    emitDouble(pos, 0.0);
    const int32_t loop = program->label();
    next();
    const int32_t end = emitForwardJump(pos, opJmpz);
    compileDoubleValue(e[2], true);
    emit(pos, opDoublePlus);
    emit(pos, opJmp, loop);
    patchHere(end);
    return;
  }
  const int32_t toNext = emitForwardJump(pos, opJmp);
  const int32_t exitTrue = program->label();
  emit(pos, opPush, 1);
  const int32_t endFromTrue = emitForwardJump(pos, opJmp);
  const int32_t exitFalse = program->label();
  emit(pos, opPush, 0);
  const int32_t endFromFalse = emitForwardJump(pos, opJmp);
  const int32_t loop = program->label();
  program->patch(static_cast<uint32_t>(toNext), loop);
  const bool forall = kind == QELT::FORALL_DYNAMIC;
  next();
  emit(pos, opJmpz, forall ? exitTrue : exitFalse);
  if (compileExpression(e[2]) != nullptr) emit(pos, opLoad);
  if (!forall) emit(pos, opNot);
  emit(pos, opJmpz, forall ? exitFalse : exitTrue);
  emit(pos, opJmp, loop);
  const int32_t end = program->label();
  program->patch(static_cast<uint32_t>(endFromTrue), end);
  program->patch(static_cast<uint32_t>(endFromFalse), end);
}

void Compiler::compileDynamicEval(const expression_t& e) {
  const position_t pos = e.getPosition();
  const std::string boundName = e[1].getSymbol().getName();
  auto templ = boundTemplates.find(boundName);
  auto bound = boundVariables.find(boundName);
  // A member of a dynamic instance is read only through the variable of an enclosing quantifier.
  if (templ == boundTemplates.end() || bound == boundVariables.end()) {
    throw Bug("$Cannot_build_expression");
  }
  const int32_t member = templ->second->addDynamicEval(e[0]);
  emit(pos, opPush, member);
  emit(pos, opPush, static_cast<int32_t>(bound->second->getId()));
  emit(pos, opLoad);
  emit(pos, opDynamicEval);
  emit(pos, e.getType().is(QELT::DOUBLE) ? opDoubleLoad : opLoad);
}

void Compiler::compileSpawn(const expression_t& e) {
  const position_t pos = e.getPosition();
  QELT::template_t* templ = parsed->getDynamicTemplate(e[0].getSymbol().getName());
  // The type checker refuses a spawn of a template not declared dynamic.
  if (templ == nullptr) throw Bug("$Cannot_build_expression");
  for (uint32_t i = 1; i < e.getSize(); ++i) {
    const bool byReference = i - 1 < templ->parameters.getSize() &&
                             templ->parameters[static_cast<int32_t>(i - 1)].getType().is(QELT::REF);
    if (byReference) {
      compileReference(e[i]);
    } else {
      compileIntValue(e[i]);
    }
  }
  emit(pos, opPush, templ->dynindex);
  emit(pos, opSpawn);
  // The spawn leaves its arguments under its value; a spawn in a loop, a branch or a function
  // would otherwise grow the stack on every pass, and paths would meet with different depths.
  for (uint32_t i = 1; i < e.getSize(); ++i) {
    emit(pos, opSwap);
    emit(pos, opPop);
  }
}
