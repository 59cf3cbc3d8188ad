#pragma once
// May this value stand here? The predicates and relations every check of the type checker asks,
// defined once. They are pure functions of type trees and of already typed expressions, with one
// exception: checkParameterCompatible records "$Incompatible_argument" when it answers false.
//
// A null type reads as UNKNOWN, so an expression without a type is in no class and every relation
// with it is false. The relations take the checker first so that all of them share one shape.
//
//   isGuard(x == 5);                          // a clock equality may guard an edge
//   areEquivalent(checker, int0to5, constInt0to5);   // prefixes are ignored: true
//   checkParameterCompatible(checker, refInt, constant);   // false, error at the constant

#include "language/expression.h"
#include "language/type.h"

namespace QELT {

class TypeChecker;

// Predicates on the type an expression carries.
bool isIntegral(const expression_t& expr);  // INT, BOOL or PROCESSVAR
bool isInteger(const expression_t& expr);   // INT
bool isNumber(const expression_t& expr);    // INT or DOUBLE
bool isClock(const expression_t& expr);
bool isDiff(const expression_t& expr);
bool isVoid(const expression_t& expr);
bool isDoubleValue(const expression_t& expr);   // DOUBLE, CLOCK or DIFF
bool isNumericValue(const expression_t& expr);  // isDoubleValue or integral
bool isInvariant(const expression_t& expr);
bool isInvariantWR(const expression_t& expr);  // invariant, or INVARIANT_WR
bool isGuard(const expression_t& expr);
bool isConstraint(const expression_t& expr);
bool isFormula(const expression_t& expr);
bool isIntegerConstant(const expression_t& expr);  // a CONSTANT node of INT type
bool isProcessId(const expression_t& expr);        // an IDENTIFIER of PROCESS type
bool isProcessIdList(const expression_t& expr);    // a LIST of process identifiers (maybe empty)

// A value type that an assignment, an update or a comma operand may have. Constness is not judged.
bool isAssignable(const type_t& type);
// A type a function may return (void is admitted by the function check itself).
bool isValidReturnType(const type_t& type);

// Two scalar-set types (or a scalar size and a scalar index type) are the same set.
bool isSameScalarType(const type_t& a, const type_t& b);
// Structural equivalence; prefixes are ignored except the urgent and broadcast marks of channels.
bool areEquivalent(const TypeChecker& checker, const type_t& a, const type_t& b);
// A value of type rhs may be assigned to (initialisation false) or initialise (true) a variable of
// type lhs.
bool areAssignmentCompatible(const TypeChecker& checker, const type_t& lhs, const type_t& rhs,
                             bool initialisation);
// Values of the two types may be compared with "==" and "!=" (arrays and records holding clocks
// may not).
bool areEqCompatible(const TypeChecker& checker, const type_t& a, const type_t& b);
// The expression designates a variable that may be changed.
bool isModifiableLValue(const TypeChecker& checker, const expression_t& expr);
// The argument may be passed for a parameter of that type.
bool isParameterCompatible(const TypeChecker& checker, const type_t& paramType,
                           const expression_t& arg);
// isParameterCompatible; when false, records "$Incompatible_argument" at the argument.
bool checkParameterCompatible(TypeChecker& checker, const type_t& paramType,
                              const expression_t& arg);

}  // namespace QELT
