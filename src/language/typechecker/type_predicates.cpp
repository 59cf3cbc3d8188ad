/*
 * Decides whether types and typed expressions fit together. The small predicates look at an
 * expression's type or node kind, while the relations are built in layers. areEquivalent is the
 * base and recurses through the record and array helpers; areAssignmentCompatible and
 * areEqCompatible put their conversions and refusals in front of it; isParameterCompatible joins
 * these relations with isModifiableLValue and the ranking of channels. The checker is only handed
 * down the calls, and is used itself just where checkParameterCompatible reaches the system to
 * record an error.
 */
#include "language/typechecker/type_predicates.h"

#include "language/typechecker/type_checker.h"

namespace QELT {

bool isIntegral(const expression_t& expr) { return expr.getType().isIntegral(); }
bool isInteger(const expression_t& expr) { return expr.getType().is(INT); }
bool isNumber(const expression_t& expr) { return isInteger(expr) || expr.getType().is(DOUBLE); }
bool isClock(const expression_t& expr) { return expr.getType().is(CLOCK); }
bool isDiff(const expression_t& expr) { return expr.getType().is(DIFF); }
bool isVoid(const expression_t& expr) { return expr.getType().is(VOID_TYPE); }

bool isDoubleValue(const expression_t& expr) {
  const type_t type = expr.getType();
  return type.is(DOUBLE) || type.is(CLOCK) || type.is(DIFF);
}

bool isNumericValue(const expression_t& expr) { return isDoubleValue(expr) || isIntegral(expr); }
bool isInvariant(const expression_t& expr) { return expr.getType().isInvariant(); }
bool isInvariantWR(const expression_t& expr) {
  return isInvariant(expr) || expr.getType().is(INVARIANT_WR);
}
bool isGuard(const expression_t& expr) { return expr.getType().isGuard(); }
bool isConstraint(const expression_t& expr) { return expr.getType().isConstraint(); }
bool isFormula(const expression_t& expr) { return expr.getType().isFormula(); }

bool isIntegerConstant(const expression_t& expr) {
  return expr.getKind() == CONSTANT && isInteger(expr);
}

bool isProcessId(const expression_t& expr) {
  return expr.getKind() == IDENTIFIER && expr.getType().is(PROCESS);
}

// An empty list passes, because the loop then finds no element to refuse.
bool isProcessIdList(const expression_t& expr) {
  if (expr.getKind() != LIST) return false;
  for (size_t i = 0; i < expr.getSize(); ++i) {
    if (!isProcessId(expr[uint32_t(i)])) return false;
  }
  return true;
}

bool isAssignable(const type_t& type) {
  switch (type.getKind()) {
    // Only child 0 is judged here; the index type plays no part in whether an array can be
    // assigned.
    case ARRAY: return isAssignable(type[0]);
    case CLOCK:
    case INT:
    case DOUBLE:
    case BOOL:
    case SCALAR:
    case COST: return true;
    case RECORD:
      // One unassignable field, such as a channel, makes the whole record unassignable. A record
      // without fields passes.
      for (size_t i = 0; i < type.size(); ++i) {
        if (!isAssignable(type[uint32_t(i)])) return false;
      }
      return true;
    // A template, an instance or a process set names processes, not a value, though its type
    // lists the parameters that a look through it would take for one.
    case INSTANCE:
    case LSC_INSTANCE:
    case PROCESS_SET: return false;
    default:
      // Prefixes, references, names, ranges and typedefs are looked through; a null type has no
      // children and is not assignable.
      return !type.empty() && type.size() > 0 && isAssignable(type[0]);
  }
}

// Stricter than isAssignable: only RANGE and LABEL are looked through, so a const int ends in the
// default branch and is refused although it is assignable. Clocks, costs and arrays are refused
// too, also as fields of a record.
bool isValidReturnType(const type_t& type) {
  switch (type.getKind()) {
    case INT:
    case DOUBLE:
    case BOOL:
    case SCALAR: return true;
    case RANGE:
    case LABEL: return isValidReturnType(type[0]);
    case RECORD:
      for (size_t i = 0; i < type.size(); ++i) {
        if (!isValidReturnType(type[uint32_t(i)])) return false;
      }
      return true;
    default: return false;
  }
}

namespace {

// RANGE and LABEL are left out on purpose of this set: they carry the bounds and the name that
// tell two scalar sets apart, so isSameScalarType must compare them rather than strip them.
bool isScalarWrapper(kind_t kind) { return kind == REF || kind == CONSTANT || kind == META; }

// Both types must carry a range; the callers test for that first.
bool sameBounds(const type_t& a, const type_t& b) {
  const auto ra = a.getRange();
  const auto rb = b.getRange();
  return ra.first.equal(rb.first) && ra.second.equal(rb.second);
}

// Two integer types agree in range when both carry one and the bounds are written alike; a type
// without a range agrees with any. Bounds compare as expressions, not as values.
bool sameIntegerRange(const type_t& a, const type_t& b) {
  // Because a missing range agrees with anything, the relation is not transitive: int[0,5] agrees
  // with int and int agrees with int[0,4], yet int[0,5] and int[0,4] differ.
  if (a.is(RANGE) && b.is(RANGE)) return sameBounds(a, b);
  return true;
}

enum class ChannelClass { Plain, Broadcast, Urgent };

// URGENT is tested first, so a channel with both marks counts as urgent and its broadcast mark no
// longer matters: an urgent broadcast chan equals an urgent chan but not a broadcast chan.
ChannelClass channelClass(const type_t& type) {
  if (type.is(URGENT)) return ChannelClass::Urgent;
  if (type.is(BROADCAST)) return ChannelClass::Broadcast;
  return ChannelClass::Plain;
}

bool both(const type_t& a, const type_t& b, kind_t kind) { return a.is(kind) && b.is(kind); }

}  // namespace

// Strips prefixes from either side one at a time, then walks both types down in step until both
// reach SCALAR. For S and const S the CONSTANT on the right goes first, after which names and
// bounds are compared level by level. A LABEL or RANGE on one side only gives false.
bool isSameScalarType(const type_t& a, const type_t& b) {
  if (isScalarWrapper(a.getKind()) && a.size() > 0) return isSameScalarType(a[0], b);
  if (isScalarWrapper(b.getKind()) && b.size() > 0) return isSameScalarType(a, b[0]);
  // The name is part of a set's identity: two sets with the same bounds but different names are
  // different sets.
  if (a.getKind() == LABEL && b.getKind() == LABEL) {
    return a.getLabel(0) == b.getLabel(0) && isSameScalarType(a[0], b[0]);
  }
  if (a.getKind() == SCALAR && b.getKind() == SCALAR) return true;
  if (a.getKind() == RANGE && b.getKind() == RANGE) {
    return isSameScalarType(a[0], b[0]) && sameBounds(a, b);
  }
  return false;
}

namespace {

// Fields are matched by position, so {int a; bool b} and {bool b; int a} differ. The count is
// compared first, which keeps index i within both records.
bool equivalentRecords(const TypeChecker& checker, const type_t& a, const type_t& b) {
  const size_t n = a.getRecordSize();
  if (n != b.getRecordSize()) return false;
  for (size_t i = 0; i < n; ++i) {
    if (a.getRecordLabel(i) != b.getRecordLabel(i)) return false;
    if (!areEquivalent(checker, a.getSub(i), b.getSub(i))) return false;
  }
  return true;
}

// The index types must agree as well as the elements. An array indexed by a scalar set never
// matches one indexed by integers, even with equally many elements, since neither branch then sets
// sizesMatch.
bool equivalentArrays(const TypeChecker& checker, const type_t& a, const type_t& b) {
  const type_t sizeA = a.getArraySize();
  const type_t sizeB = b.getArraySize();
  bool sizesMatch = false;
  if (both(sizeA, sizeB, INT)) {
    sizesMatch = sameIntegerRange(sizeA, sizeB);
  } else if (both(sizeA, sizeB, SCALAR)) {
    sizesMatch = isSameScalarType(sizeA, sizeB);
  }
  return sizesMatch && areEquivalent(checker, a.getSub(), b.getSub());
}

}  // namespace

// A kind without a branch below, such as void, is not equivalent even to itself.
bool areEquivalent(const TypeChecker& checker, const type_t& a, const type_t& b) {
  // The first test that both types pass decides.
  if (both(a, b, INT)) return sameIntegerRange(a, b);
  if (both(a, b, BOOL)) return true;
  if (both(a, b, CLOCK)) return true;
  if (both(a, b, CHANNEL)) return channelClass(a) == channelClass(b);
  if (both(a, b, RECORD)) return equivalentRecords(checker, a, b);
  if (both(a, b, ARRAY)) return equivalentArrays(checker, a, b);
  if (both(a, b, SCALAR)) return isSameScalarType(a, b);
  if (both(a, b, DOUBLE)) return true;
  return false;
}

bool areAssignmentCompatible(const TypeChecker& checker, const type_t& lhs, const type_t& rhs,
                             bool initialisation) {
  // An assignment converts integers to clock or double and mixes those two freely. An initialiser
  // gets one conversion of this sort, double to clock, so "double d = 1" falls through to
  // areEquivalent and is refused.
  if (!initialisation) {
    if ((lhs.is(CLOCK) || lhs.is(DOUBLE)) &&
        (rhs.isIntegral() || rhs.is(DOUBLE) || rhs.is(CLOCK))) {
      return true;
    }
  } else if (lhs.is(CLOCK) && rhs.is(DOUBLE)) {
    return true;
  }
  // Ranges are not compared here: a bool may go into an int[0,3], and an int[0,9] into an
  // int[0,3].
  if (lhs.isIntegral() && rhs.isIntegral()) return true;
  return areEquivalent(checker, lhs, rhs);
}

namespace {

// An array or a record with a clock among its elements, at any depth.
bool holdsClocks(const type_t& type) {
  // A bare clock answers false, so areEqCompatible still lets two clocks be compared; only clocks
  // inside an array or record count.
  if (type.is(ARRAY)) return type.getSub().is(CLOCK) || holdsClocks(type.getSub());
  if (!type.is(RECORD)) return false;
  for (size_t i = 0; i < type.getRecordSize(); ++i) {
    if (type.getSub(i).is(CLOCK) || holdsClocks(type.getSub(i))) return true;
  }
  return false;
}

}  // namespace

bool areEqCompatible(const TypeChecker& checker, const type_t& a, const type_t& b) {
  // This must come before areEquivalent, which refuses bool against int and integers with
  // different ranges.
  if (a.isIntegral() && b.isIntegral()) return true;
  if (both(a, b, PROCESSVAR)) return true;
  // Arrays and records are compared cell by cell, and a clock's cell holds the clock's number,
  // not its value.
  if (holdsClocks(a) || holdsClocks(b)) return false;
  return areEquivalent(checker, a, b);
}

// Follows the expression down to the variable it designates, whose constness decides: for ca[1]
// with a const array ca, the ARRAY case goes on to ca and the answer is false.
bool isModifiableLValue(const TypeChecker& checker, const expression_t& expr) {
  if (isLvalueUpdate(expr.getKind())) return true;
  switch (expr.getKind()) {
    case IDENTIFIER: {
      const type_t type = expr.getType();
      return !type.empty() && type.isNonConstant();
    }
    case ARRAY: return expr.getSize() > 0 && isModifiableLValue(checker, expr[0]);
    case DOT:
      return expr.getSize() > 0 && !expr[0].getType().is(PROCESS) &&
             isModifiableLValue(checker, expr[0]);
    // Either branch may turn out to be the target, so both must be modifiable and of equivalent
    // types. The condition is not judged.
    case INLINE_IF:
      return expr.getSize() == 3 && isModifiableLValue(checker, expr[1]) &&
             isModifiableLValue(checker, expr[2]) &&
             areEquivalent(checker, expr[1].getType(), expr[2].getType());
    // A comma expression stands for its last operand, so (j, i) is modifiable and (i, 1) is not.
    case COMMA: return expr.getSize() == 2 && isModifiableLValue(checker, expr[1]);
    default: return false;
  }
}

namespace {

// Which channels a channel parameter accepts: looser than equivalence, a parameter with more
// capabilities accepts channels with fewer.
bool channelAccepts(const type_t& parameter, const type_t& argument) {
  switch (channelClass(parameter)) {
    case ChannelClass::Urgent: return true;
    case ChannelClass::Broadcast: return channelClass(argument) != ChannelClass::Urgent;
    case ChannelClass::Plain: return channelClass(argument) == ChannelClass::Plain;
  }
  return false;
}

}  // namespace

bool isParameterCompatible(const TypeChecker& checker, const type_t& paramType,
                           const expression_t& arg) {
  const type_t argType = arg.getType();
  const bool lvalue = isModifiableLValue(checker, arg);
  // A non-const reference needs a variable to bind to, channels included, so this refusal comes
  // before the channel rule.
  if (paramType.is(REF) && !paramType.isConstant() && !lvalue) return false;
  // Channels must leave here, because areEquivalent would demand equal marks and refuse a plain
  // chan for a broadcast chan&.
  if (both(paramType, argType, CHANNEL)) return channelAccepts(paramType, argType);
  // A variable bound by reference must have an equivalent type, so ranges count: an int[0,4]
  // variable does not fit int[0,5]&, though it could be assigned by value. A const reference to
  // something that is no variable, such as 5, falls through to the assignment rule.
  if (lvalue && paramType.is(REF)) return areEquivalent(checker, argType, paramType);
  return areAssignmentCompatible(checker, paramType, argType, false);
}

bool checkParameterCompatible(TypeChecker& checker, const type_t& paramType,
                              const expression_t& arg) {
  if (isParameterCompatible(checker, paramType, arg)) return true;
  reportErrorAt(checker.getSystem(), arg, "$Incompatible_argument");
  return false;
}

}  // namespace QELT
