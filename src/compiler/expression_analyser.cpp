/*
 * Works out statically which values an expression can take, which state cells it may read and
 * which it surely writes. Ranges and cells depend on each other: the range of an array index
 * limits the cells an access may designate, and the values in constant cells in turn narrow a
 * range. Names are resolved in the current scope, so the scope has to be set before an expression
 * that uses its symbols is analysed; without a symbol, a range falls back to the type. Reads are
 * collected first from the expression and then from the functions it calls, through summaries kept
 * per function. Possible cells and reads lean towards too many, surely written cells towards too
 * few.
 */
#include "compiler/expression_analyser.h"

#include <algorithm>
#include <boost/format.hpp>
#include <climits>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <unordered_set>

#include "base/debug_stream.h"
#include "compiler/compiler.h"
#include "compiler/no_state.h"
#include "compiler/symbol.h"
#include "language/declarations.h"
#include "language/exceptions.h"
#include "language/statement.h"
#include "model/exceptions.h"

using QELT::expression_t;
using QELT::range_t;
using QELT::type_t;

namespace {

// 32-bit wrapping arithmetic, as the interpreter computes.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Reduces a range to the truth values it can give: [0, 0] becomes [0, 0], [2, 5] becomes [1, 1]
// and [0, 5] becomes [0, 1].
range_t truthRange(const range_t& r) {
  return range_t(r.contains(0) ? 0 : 1, r == range_t(0, 0) ? 0 : 1);
}

// Takes the corner values of a product or quotient in whatever order they come, because a negative
// operand swaps which corner is the smallest.
range_t hull(std::initializer_list<int32_t> values) {
  return range_t(std::min(values), std::max(values));
}

// An empty range, whose lower bound exceeds its upper one, counts as well.
bool holdsAtMostOneValue(const range_t& r) { return r.lower >= r.upper; }

const char* kCollectSignature =
    "void ExpressionAnalyser::collectPossibleIndex(QELT::expression_t, "
    "std::set<boost::tuples::tuple<Symbol*, unsigned int> >&)";

}  // namespace

// Range of a type's declared values. Wrapping types are peeled off one layer at a time until a
// kind with bounds is reached, and a kind without bounds throws.
range_t ExpressionAnalyser::getRange(const type_t& type) {
  switch (type.getKind()) {
    case QELT::CONSTANT:
    case QELT::ARRAY:
    case QELT::LABEL:
    case QELT::REF:
    case QELT::URGENT:
    case QELT::COMMITTED:
    case QELT::META: return getRange(type[0]);
    case QELT::INT: return range_t(-32767, 32767);
    case QELT::BOOL:
    case QELT::LOCATION: return range_t(0, 1);
    case QELT::RANGE: {
      // The bounds are expressions of the model, so they must be computable at compile time.
      const auto [lower, upper] = type.getRange();
      return range_t(compiler->evaluate(lower), compiler->evaluate(upper));
    }
    default:
      throw UndefinedRangeException("ExpressionAnalyser::getRange(type_t): " + type.toString());
  }
}

// Finds the symbol behind a path such as `a[i].f`, without looking at the index: one child symbol
// stands for all elements of an array. The result is null when the scope has no such name, and
// getDeclaredRange then falls back to the type of the expression.
Symbol* ExpressionAnalyser::resolveNode(const expression_t& e) {
  switch (e.getKind()) {
    case QELT::ARRAY: {
      // A reference keeps the structure of its type below its first child, so references are
      // stepped through before the element is taken; otherwise the child found would be one level
      // too high.
      Symbol* n = resolveNode(e[0]);
      while (n != nullptr && n->isReference) n = n->getFirstChild();
      return n == nullptr ? nullptr : n->getFirstChild();
    }
    case QELT::DOT: {
      // The result of a call is a value without a symbol, so its fields have none either.
      if (e[0].getKind() == QELT::FUNCALL) return nullptr;
      Symbol* n = resolveNode(e[0]);
      if (n == nullptr) {
        throw QELT::TypeException(boost::format("$Invalid_type %1%") % e.toString());
      }
      while (n != nullptr && n->isReference) n = n->getFirstChild();
      return n == nullptr ? nullptr : n->findChild(e.getIndex());
    }
    default: return scope == nullptr ? nullptr : scope->find(e.getSymbol());
  }
}

// Tries the most precise source that applies: the argument bound to a parameter, then the actual
// values of constant cells, and last the declared type. Parameters come before the test for
// constants because a constant parameter is bounded by its argument.
range_t ExpressionAnalyser::getDeclaredRange(const expression_t& e) {
  Symbol* n = resolveNode(e);
  if (n == nullptr) return getRange(e.getType());
  if (n->isParameter) return rangeOfParameter(n);
  if (n->type.is(QELT::CONSTANT)) {
    if (const std::optional<range_t> values = rangeOfConstantCells(e)) return *values;
  }
  return getRange(n->type);
}

range_t ExpressionAnalyser::rangeOfParameter(Symbol* n) {
  if (n->isReference) {
    // A reference to a known variable takes the range of that variable's type, not its own: bound
    // to an int[0,3], it has the range [0, 3] whatever the parameter declares.
    Symbol* m = n->expression.empty() ? nullptr : resolveNode(n->expression);
    if (m != nullptr) return getRange(m->type);
  }
  // A parameter passed by value and not constant is a state variable of the process: its
  // argument is only its initial value, so only its declared type bounds it.
  const bool boundToArgument = n->isReference || n->type.is(QELT::CONSTANT);
  if (boundToArgument && !n->expression.empty()) return getRange(n->expression);
  return getRange(n->type);
}

// Joins the values of the constant cells the expression may designate. For an array {4, 9, 2} and
// an index in [0, 1] the cells hold 4 and 9, giving [4, 9]. A single cell that is not constant
// makes the answer unknown.
std::optional<range_t> ExpressionAnalyser::rangeOfConstantCells(const expression_t& e) {
  LocationSet locations;
  collectPossibleIndex(e, locations);
  // Starts inverted, so that the first value read replaces both bounds. With no cell to read it
  // stays an empty range.
  range_t result(INT_MAX, INT_MIN);
  for (const Location& location : locations) {
    Variable* variable = compiler->getSystem().getVariable(location.second);
    // Const loop variables, locals and parameters of functions live in frame cells, which change
    // from call to call: their declared type is all that is known of them.
    if (variable == nullptr || !variable->isConstant()) return std::nullopt;
    NoState none;
    const int32_t v = variable->getValue(none);
    result = range_t(std::min(result.lower, v), std::max(result.upper, v));
  }
  return result;
}

// Computes bounds bottom-up from the operands without running anything. A condition whose truth is
// already decided narrows the result to one branch, and a kind without a rule throws instead of
// guessing.
range_t ExpressionAnalyser::getRange(const expression_t& e) {
  const QELT::kind_t kind = e.getKind();
  if (QELT::isCompoundAssignment(kind)) return rangeOfCompoundAssignment(e);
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
    case QELT::AND:
    case QELT::OR:
    case QELT::XOR:
    case QELT::MIN:
    case QELT::MAX:
    case QELT::LT:
    case QELT::LE:
    case QELT::EQ:
    case QELT::NEQ:
    case QELT::GE:
    case QELT::GT: return rangeOfBinary(e[0], kind, e[1]);
    case QELT::NOT: {
      // Negation swaps the decided cases: an operand that is surely zero gives [1, 1], one that
      // cannot be zero gives [0, 0], and the rest give [0, 1].
      const range_t t = truthRange(getRange(e[0]));
      return range_t(t == range_t(0, 0) ? 1 : 0, t.contains(0) ? 1 : 0);
    }
    case QELT::SUM: return rangeOfSum(e);
    case QELT::FORALL:
    case QELT::EXISTS: return range_t(0, 1);
    // The value has to fit both the right side and the target: assigning a value in [3, 20] to an
    // int[0,10] gives [3, 10].
    case QELT::ASSIGN: return getRange(e[1]).intersect(getDeclaredRange(e[0]));
    case QELT::IDENTIFIER:
    case QELT::DOT:
    case QELT::ARRAY: return getDeclaredRange(e);
    case QELT::CONSTANT: return range_t(e.getValue(), e.getValue());
    case QELT::POST_INCREMENT:
    // The value is the one before the step, so the operand's range is not shifted.
    case QELT::POST_DECREMENT: return getRange(e[0]);
    // After the step the value is at least one above the lower bound, while the declared upper
    // bound still holds: int[0,5] gives [1, 5]. Pre-decrement mirrors this with [0, 4].
    case QELT::PRE_INCREMENT: {
      const range_t d = getDeclaredRange(e[0]);
      return range_t(wrap(int64_t(d.lower) + 1), d.upper);
    }
    case QELT::PRE_DECREMENT: {
      const range_t d = getDeclaredRange(e[0]);
      return range_t(d.lower, wrap(int64_t(d.upper) - 1));
    }
    case QELT::UNARY_MINUS: {
      const range_t r = getRange(e[0]);
      return range_t(wrap(-int64_t(r.upper)), wrap(-int64_t(r.lower)));
    }
    case QELT::INLINE_IF: {
      const range_t t = truthRange(getRange(e[0]));
      // Joining both branches regardless would lose precision: with a condition in [2, 5] only the
      // first branch can supply the value.
      if (t == range_t(1, 1)) return getRange(e[1]);
      if (t == range_t(0, 0)) return getRange(e[2]);
      return getRange(e[1]).join(getRange(e[2]));
    }
    case QELT::COMMA: return getRange(e[1]);
    case QELT::FUNCALL: return getRange(e.getType());
    // What a spawn yields is known only when it runs; an index it gives is checked then.
    case QELT::SPAWN: return range_t(INT32_MIN, INT32_MAX);
    default: throw UndefinedRangeException("getRange: " + e.toString());
  }
}

// Treats `a op= b` as `a op b` cut to the target's declared range: for an int[0,10], `+= 3` gives
// [3, 13] and then [3, 10]. A new compound assignment needs an entry in the table, as the lookup
// throws for a missing kind.
range_t ExpressionAnalyser::rangeOfCompoundAssignment(const expression_t& e) {
  static const std::map<int32_t, QELT::kind_t> operators = {
      {QELT::ASSPLUS, QELT::PLUS},         {QELT::ASSMINUS, QELT::MINUS},
      {QELT::ASSMULT, QELT::MULT},         {QELT::ASSDIV, QELT::DIV},
      {QELT::ASSMOD, QELT::MOD},           {QELT::ASSAND, QELT::BIT_AND},
      {QELT::ASSOR, QELT::BIT_OR},         {QELT::ASSXOR, QELT::BIT_XOR},
      {QELT::ASSLSHIFT, QELT::BIT_LSHIFT}, {QELT::ASSRSHIFT, QELT::BIT_RSHIFT}};
  return rangeOfBinary(e[0], operators.at(e.getKind()), e[1]).intersect(getDeclaredRange(e[0]));
}

// Substitutes each value of the bound variable into the body and adds up the ranges. For i in [0,
// 2] and v in [0, 3], the terms `i * v` have [0, 0], [0, 3] and [0, 6], so the sum has [0, 9]. The
// work grows with the size of the bound range, and nested sums multiply it.
range_t ExpressionAnalyser::rangeOfSum(const expression_t& e) {
  const QELT::symbol_t bound = e[0].getSymbol();
  const auto [lowerBound, upperBound] = bound.getType().getRange();
  const int32_t lo = compiler->evaluate(lowerBound);
  const int32_t hi = compiler->evaluate(upperBound);
  if (lo > hi) return range_t(INT_MAX, INT_MIN);
  range_t result = getRange(Compiler::substituteSymbol(e[1], bound, lo));
  // Counted in 64 bits so that an upper bound of INT_MAX still ends the loop.
  for (int64_t i = int64_t(lo) + 1; i <= hi; ++i) {
    const range_t r = getRange(Compiler::substituteSymbol(e[1], bound, static_cast<int32_t>(i)));
    result = range_t(wrap(int64_t(result.lower) + r.lower), wrap(int64_t(result.upper) + r.upper));
  }
  return result;
}

range_t ExpressionAnalyser::rangeOfBinary(const expression_t& left, QELT::kind_t kind,
                                          const expression_t& right) {
  const range_t a = getRange(left);
  const range_t b = getRange(right);
  // With the bounds widened to 64 bits, a sum, difference or product of two of them is exact
  // before `wrap` cuts it; the largest product is 2^62.
  const int64_t al = a.lower, au = a.upper, bl = b.lower, bu = b.upper;
  switch (kind) {
    case QELT::PLUS: return range_t(wrap(al + bl), wrap(au + bu));
    // The smallest difference pairs the lower bound of the left side with the upper bound of the
    // right: [5, 8] minus [1, 2] is [3, 7].
    case QELT::MINUS: return range_t(wrap(al - bu), wrap(au - bl));
    case QELT::MULT: return hull({wrap(al * bl), wrap(al * bu), wrap(au * bl), wrap(au * bu)});
    case QELT::DIV: {
      int32_t t = b.lower, o = b.upper;
      if (wrap(int64_t(t) * o) <= 0) {
        if (t == 0 && o == 0) {
          t = 1;
          o = -1;
        } else if (t == 0) {
          // Zero yields no quotient, so the smallest usable divisor is 1. For [8, 20] divided by
          // [0, 4] the corners are 8, 2, 20 and 5, which gives [2, 20].
          t = 1;
        } else if (o == 0) {
          o = -1;
        } else {
          // With divisors on both sides of zero, -1 and 1 give the largest quotients of either
          // sign.
          t = -1;
          o = 1;
        }
      }
      return hull({wrap(al / t), wrap(al / o), wrap(au / t), wrap(au / o)});
    }
    case QELT::MOD: {
      // Two single values give an exact remainder with the sign of the dividend: -7 and 3 give -1.
      // The 64-bit operands also keep INT32_MIN % -1 from overflowing.
      if (a.lower == a.upper && b.lower == b.upper && b.lower != 0) {
        const int32_t v = wrap(al % bl);
        return range_t(v, v);
      }
      // The remainder is bounded both by the largest divisor in magnitude and by the dividend, and
      // zero is always included. For [-2, 20] and [1, 7], m is 7 and the result is [-2, 7], one
      // more than the largest remainder that can occur.
      const int64_t m = std::max(std::llabs(bl), std::llabs(bu));
      return range_t(wrap(std::min<int64_t>(std::max(-m, al), 0)),
                     wrap(std::max<int64_t>(std::min(au, m), 0)));
    }
    case QELT::BIT_AND:
    case QELT::BIT_OR:
    case QELT::BIT_XOR: {
      const int64_t m = std::max({std::llabs(al), std::llabs(au), std::llabs(bl), std::llabs(bu)});
      int32_t n = 0;
      while (n < 63 && (m >> n) != 0) ++n;
      // When neither operand can be negative, no result has a bit above the highest one in use:
      // for [0, 12] and [0, 5], m is 12, n is 4 and the mask is 15, so the result is [0, 15].
      const int32_t mask = wrap((int64_t(1) << n) - 1);
      const bool an = a.lower < 0, bn = b.lower < 0;
      if (kind == QELT::BIT_AND) return an && bn ? range_t(-mask, 0) : range_t(0, mask);
      if (kind == QELT::BIT_OR) return an || bn ? range_t(-mask, 0) : range_t(0, mask);
      if (an && bn) return range_t(-mask, 0);
      if (an || bn) return range_t(-mask, mask);
      return range_t(0, mask);
    }
    case QELT::BIT_LSHIFT:
      return range_t(wrap(int64_t(uint32_t(a.lower) << (b.lower & 31))),
                     wrap(int64_t(uint32_t(a.upper) << (b.upper & 31))));
    case QELT::BIT_RSHIFT: return range_t(a.lower >> (b.upper & 31), a.upper >> (b.lower & 31));
    // The lower bound is 1 only if neither side can be zero, the upper bound 0 only if one side is
    // surely zero. [1, 5] and [0, 2] thus give [0, 1].
    case QELT::AND:
      return range_t(!a.contains(0) && !b.contains(0) ? 1 : 0,
                     a != range_t(0, 0) && b != range_t(0, 0) ? 1 : 0);
    case QELT::OR:
      return range_t(!a.contains(0) || !b.contains(0) ? 1 : 0,
                     a != range_t(0, 0) || b != range_t(0, 0) ? 1 : 0);
    case QELT::XOR: {
      // Decided only when both truth values are: the operands' truth ranges, as for AND and OR.
      const range_t ta = truthRange(a), tb = truthRange(b);
      if (ta.lower == ta.upper && tb.lower == tb.upper) {
        const int32_t v = ta.lower != tb.lower ? 1 : 0;
        return range_t(v, v);
      }
      return range_t(0, 1);
    }
    // Bounds combine pairwise: for [0, 9] and [4, 6] the minimum has [0, 6] and the maximum [4,
    // 9].
    case QELT::MIN: return range_t(std::min(a.lower, b.lower), std::min(a.upper, b.upper));
    case QELT::MAX: return range_t(std::max(a.lower, b.lower), std::max(a.upper, b.upper));
    // In these four comparisons the lower bound asks whether the relation holds for every pair of
    // values, the upper bound whether it holds for some pair. [0, 3] < [4, 9] is [1, 1], while [0,
    // 5] < [3, 9] is [0, 1].
    case QELT::LT: return range_t(au < bl, al < bu);
    case QELT::LE: return range_t(au <= bl, al <= bu);
    case QELT::GE: return range_t(al >= bu, au >= bl);
    case QELT::GT: return range_t(al > bu, au > bl);
    // Surely equal only if both sides are the same single value, surely different if the ranges do
    // not meet: [2, 2] with [2, 2] gives [1, 1], [0, 3] with [5, 6] gives [0, 0].
    case QELT::EQ:
      return range_t(holdsAtMostOneValue(a.join(b)) ? 1 : 0, a.intersect(b).isEmpty() ? 0 : 1);
    case QELT::NEQ:
      return range_t(a.intersect(b).isEmpty() ? 1 : 0, holdsAtMostOneValue(a.join(b)) ? 0 : 1);
    default:
      throw UndefinedRangeException("rangeOfBinary: " + left.toString() + " " + right.toString());
  }
}

void ExpressionAnalyser::addReferenceParameter(Symbol* node, LocationSet& out) {
  // A reference parameter of a function is bound only at the call: its target is unknown here, so
  // it designates no known location (refusing it would reject every update that calls a function
  // with a reference parameter). A reference declared any other way is not supported.
  if (!node->isParameter) {
    if (node->getParent() != nullptr && node->getParent()->type.is(QELT::FUNCTION)) return;
    // References are declared only as parameters of templates and of functions.
    throw Bug(boost::format("Not Implemented: %1%") % kCollectSignature);
  }
  // A template's reference parameter has no cells of its own, so it stands for those of its
  // argument. While no argument is bound, nothing is added.
  if (!node->expression.empty()) collectPossibleIndex(node->expression, out);
}

// Collects every place an lvalue may designate, as pairs of a symbol and the number of its first
// cell. Where the place depends on run-time values, all candidates are added. An expression that
// only yields a value adds nothing, and assignments and pre-increments designate their target.
void ExpressionAnalyser::collectPossibleIndex(const expression_t& e, LocationSet& out) {
  const QELT::kind_t kind = e.getKind();
  if (QELT::isLvalueUpdate(kind)) {
    collectPossibleIndex(e[0], out);
    return;
  }
  switch (kind) {
    case QELT::COMMA: collectPossibleIndex(e[1], out); return;
    case QELT::INLINE_IF:
      // Both branches count, even if the condition's range would decide between them.
      collectPossibleIndex(e[1], out);
      collectPossibleIndex(e[2], out);
      return;
    case QELT::IDENTIFIER: {
      Symbol* n = scope == nullptr ? nullptr : scope->find(e.getSymbol());
      if (n == nullptr) return;
      if (n->isReference) {
        addReferenceParameter(n, out);
      } else {
        out.insert({n, static_cast<uint32_t>(n->getAbsoluteOffset())});
      }
      return;
    }
    case QELT::ARRAY: {
      const range_t r = getRange(e[1]);
      LocationSet bases;
      collectPossibleIndex(e[0], bases);
      for (const Location& base : bases) {
        Symbol* element = base.first->getFirstChild();
        if (element == nullptr) continue;
        const int32_t lo = base.first->lower;
        // The index range is cut to the array's bounds, so no cell outside the array is added. For
        // bounds 1 to 3, element size 2, base cell 10 and an index in [2, 5], i runs over 2 and 3
        // and gives cells 12 and 14.
        const int64_t from = std::max(r.lower, lo);
        const int64_t to = std::min(r.upper, base.first->upper);
        for (int64_t i = from; i <= to; ++i) {
          out.insert({element, static_cast<uint32_t>(base.second + (i - lo) * element->size)});
        }
      }
      return;
    }
    case QELT::DOT: {
      LocationSet bases;
      collectPossibleIndex(e[0], bases);
      for (const Location& base : bases) {
        Symbol* field = base.first->findChild(e.getIndex());
        if (field == nullptr) continue;
        // A reference field is followed to its argument, since an offset within the base would not
        // lead to the cells it stands for.
        if (field->isReference) {
          addReferenceParameter(field, out);
        } else {
          out.insert({field, static_cast<uint32_t>(base.second + field->offset)});
        }
      }
      return;
    }
    default: break;
  }
  // These kinds yield values, not places, so they end here without a location. The cells their
  // operands read are found by collectOwnReads, which descends by itself.
  const bool noLvalue = QELT::isBinaryOperator(kind) || kind == QELT::RATE || kind == QELT::NOT ||
                        QELT::isQuantifier(kind) || QELT::isMathBuiltin(kind) || kind == QELT::EF ||
                        kind == QELT::EG || kind == QELT::AF || kind == QELT::AG ||
                        kind == QELT::LEADSTO || kind == QELT::SCENARIO || kind == QELT::CONSTANT ||
                        kind == QELT::POST_INCREMENT || kind == QELT::POST_DECREMENT ||
                        kind == QELT::UNARY_MINUS || kind == QELT::LIST || kind == QELT::SYNC ||
                        kind == QELT::DEADLOCK || kind == QELT::FUNCALL ||
                        QELT::isDynamicExpression(kind);
  // Every kind the type checker accepts in a model or a query is listed above.
  if (!noLvalue) throw Bug(boost::format("Expression not supported (%1%)") % int32_t(kind));
}

// Gives a location only if exactly one is possible; otherwise the symbol is null, which callers
// must test. Since the candidates form a set, `c ? v : v` still has a single location.
ExpressionAnalyser::Location ExpressionAnalyser::uniqueLocation(const expression_t& e) {
  LocationSet locations;
  collectPossibleIndex(e, locations);
  if (locations.size() == 1) return *locations.begin();
  return {nullptr, 0};
}

// A location stands for its whole symbol, so an array of size 4 at cell 10 adds cells 10 to 13.
void ExpressionAnalyser::addCells(const LocationSet& locations, CellSet& cells) {
  for (const Location& location : locations) {
    for (uint32_t i = 0; i < location.first->size; ++i) cells.insert(location.second + i);
  }
}

void ExpressionAnalyser::addCellsOf(const expression_t& e, CellSet& cells) {
  LocationSet locations;
  collectPossibleIndex(e, locations);
  addCells(locations, cells);
}

// Works in two phases: the expression tree first, with called functions only noted, then the
// functions themselves. Because bodies are not entered during the tree walk, recursive functions
// cannot make it run forever.
void ExpressionAnalyser::collectReads(const expression_t& e, CellSet& cells) {
  std::vector<Symbol*> callees;
  collectOwnReads(e, cells, callees);
  addReadsOfCallees(std::move(callees), cells);
}

// Adds the cells read while computing the operands. The cells `e` itself designates are left to
// whoever uses its value: `a[i]` alone adds only i, while in `a[i] + 1` the operator adds the
// cells of `a[i]` too.
void ExpressionAnalyser::collectOwnReads(const expression_t& e, CellSet& cells,
                                         std::vector<Symbol*>& callees) {
  if (e.empty()) return;
  const QELT::kind_t kind = e.getKind();
  if (QELT::isBinaryOperator(kind)) {
    collectOwnReads(e[0], cells, callees);
    collectOwnReads(e[1], cells, callees);
    addCellsOf(e[0], cells);
    addCellsOf(e[1], cells);
  } else if (kind == QELT::RATE || kind == QELT::NOT || kind == QELT::UNARY_MINUS ||
             QELT::isIncrement(kind)) {
    collectOwnReads(e[0], cells, callees);
    addCellsOf(e[0], cells);
  } else if (QELT::isQuantifier(kind)) {
    collectOwnReads(e[1], cells, callees);
  } else if (QELT::isMathBuiltin(kind) || kind == QELT::IDENTIFIER || kind == QELT::CONSTANT ||
             QELT::isDynamicExpression(kind)) {
    return;
  } else if (QELT::isAssignment(kind) || kind == QELT::ARRAY) {
    // The left side is walked only for what is read to find the place: `a[i] = v` reads i and v,
    // but not the cells of a.
    collectOwnReads(e[0], cells, callees);
    collectOwnReads(e[1], cells, callees);
    addCellsOf(e[1], cells);
  } else if (kind == QELT::LIST) {
    for (uint32_t i = 0; i < e.getSize(); ++i) {
      collectOwnReads(e[i], cells, callees);
      addCellsOf(e[i], cells);
    }
  } else if (kind == QELT::DOT || kind == QELT::SYNC) {
    collectOwnReads(e[0], cells, callees);
  } else if (kind == QELT::COMMA) {
    collectOwnReads(e[0], cells, callees);
    collectOwnReads(e[1], cells, callees);
  } else if (kind == QELT::INLINE_IF) {
    // Only the condition's value is consumed here. The cells of the branches are added by the
    // parent, as collectPossibleIndex looks through a conditional; a comma works the same way.
    for (uint32_t i = 0; i < 3; ++i) collectOwnReads(e[i], cells, callees);
    addCellsOf(e[0], cells);
  } else if (kind == QELT::FUNCALL) {
    ownReadsOfCall(e, cells, callees);
  } else {
    // Every kind the type checker accepts in a model or a query is listed above.
    base::debugStream() << e.toString() << std::endl;
    throw Bug(boost::format("Expression not supported (%1%)") % int32_t(kind));
  }
}

void ExpressionAnalyser::ownReadsOfCall(const expression_t& e, CellSet& cells,
                                        std::vector<Symbol*>& callees) {
  // Operand 0 is the function itself, so the arguments start at 1. Arguments bound to reference
  // parameters are counted as read as well.
  for (uint32_t i = 1; i < e.getSize(); ++i) {
    collectOwnReads(e[i], cells, callees);
    addCellsOf(e[i], cells);
  }
  if (e[0].getKind() == QELT::DOT) return;
  Symbol* function = resolveNode(e[0]);
  if (function == nullptr) return;
  const auto* record = static_cast<const QELT::function_t*>(function->record);
  if (record == nullptr || record->body == nullptr) return;
  // Only functions with a body get this far, which readsOfFunction relies on when it uses the
  // record unchecked. Duplicates are harmless, because addReadsOfCallees filters them.
  callees.push_back(function);
}

void ExpressionAnalyser::addReadsOfCallees(std::vector<Symbol*> callees, CellSet& cells) {
  // A function reached along several paths of the call graph, or calling itself, is taken once.
  std::unordered_set<Symbol*> reached;
  while (!callees.empty()) {
    Symbol* function = callees.back();
    callees.pop_back();
    if (!reached.insert(function).second) continue;
    // The summary holds only the function's own reads; its callees join the worklist, so the loop
    // reaches indirect calls. If f calls g and g calls f, the second f is dropped and the loop
    // ends.
    const FunctionReads& reads = readsOfFunction(function);
    cells.insert(reads.cells.begin(), reads.cells.end());
    callees.insert(callees.end(), reads.callees.begin(), reads.callees.end());
  }
}

// Each body is analysed once and its summary kept for later calls. Callees are stored by symbol
// and not merged in, so a summary does not depend on the order in which mutually recursive
// functions are met.
const ExpressionAnalyser::FunctionReads& ExpressionAnalyser::readsOfFunction(Symbol* function) {
  const auto known = functionReads.find(function);
  if (known != functionReads.end()) return known->second;
  FunctionReads reads;
  // A separate analyser resolves the body's parameters and locals in the function's scope and
  // leaves the scope of this one untouched.
  ExpressionAnalyser inner(compiler);
  inner.setScope(function);
  FunctionAnalyserRead visitor(&inner, &reads);
  static_cast<QELT::function_t*>(function->record)->body->accept(&visitor);
  return functionReads.emplace(function, std::move(reads)).first->second;
}

namespace {

// The two helpers below hold the sets that collectWrites needs only for assignments and
// conditionals. Kept out of its frame, they leave the recursion down a chain of hundreds of
// thousands of operators a few words per level, also where a sanitizer pads every local.
[[gnu::noinline]] void addWrittenTarget(ExpressionAnalyser& analyser, const expression_t& target,
                                        ExpressionAnalyser::CellSet& cells) {
  // A target with several candidates adds nothing, since none of them is surely written: `a[i] =
  // 1` with i in [0, 3] counts no cell, while `a[2] = 1` counts one.
  const ExpressionAnalyser::Location location = analyser.uniqueLocation(target);
  if (location.first != nullptr) ExpressionAnalyser::addCells({location}, cells);
}

// A conditional surely writes only what both of its branches write.
[[gnu::noinline]] void addWritesOfBothBranches(ExpressionAnalyser& analyser,
                                               const expression_t& conditional,
                                               ExpressionAnalyser::CellSet& cells) {
  // Each branch fills a set of its own, because writing straight into `cells` would count the
  // writes of one branch alone. `c ? (v = 1, w = 2) : (v = 3)` adds only v. The intersection needs
  // both sets in sorted order.
  ExpressionAnalyser::CellSet thenCells, elseCells;
  analyser.collectWrites(conditional[1], thenCells);
  analyser.collectWrites(conditional[2], elseCells);
  std::set_intersection(thenCells.begin(), thenCells.end(), elseCells.begin(), elseCells.end(),
                        std::inserter(cells, cells.end()));
}

}  // namespace

// Collects cells that are written whenever the expression is evaluated. In doubt a write is left
// out, the opposite of collectReads, so a cell absent from the result may still be written.
void ExpressionAnalyser::collectWrites(const expression_t& e, CellSet& cells) {
  if (e.empty()) return;
  const QELT::kind_t kind = e.getKind();
  // The right operand of && and || may be skipped, so its writes are not certain; XOR is handled
  // with them, which can only leave writes out.
  const bool logical = kind == QELT::AND || kind == QELT::OR || kind == QELT::XOR;
  if ((QELT::isBinaryOperator(kind) && !logical) || kind == QELT::ARRAY || kind == QELT::COMMA) {
    collectWrites(e[0], cells);
    collectWrites(e[1], cells);
  } else if (logical || kind == QELT::RATE || kind == QELT::NOT || kind == QELT::UNARY_MINUS ||
             kind == QELT::DOT || kind == QELT::SYNC) {
    collectWrites(e[0], cells);
  } else if (QELT::isQuantifier(kind)) {
    collectWrites(e[1], cells);
  } else if (QELT::isMathBuiltin(kind) || kind == QELT::IDENTIFIER || kind == QELT::CONSTANT ||
             kind == QELT::FUNCALL || QELT::isDynamicExpression(kind)) {
    // Writes made inside a called function are not looked up; leaving them out keeps the result to
    // certain writes.
    return;
  } else if (QELT::isAssignment(kind)) {
    // The target is walked too, because finding it can write: in `a[i++] = 1` this adds i, and the
    // last step adds the element if it is unique.
    collectWrites(e[0], cells);
    collectWrites(e[1], cells);
    addWrittenTarget(*this, e[0], cells);
  } else if (QELT::isIncrement(kind)) {
    collectWrites(e[0], cells);
    addWrittenTarget(*this, e[0], cells);
  } else if (kind == QELT::INLINE_IF) {
    collectWrites(e[0], cells);
    addWritesOfBothBranches(*this, e, cells);
  } else {
    // Every kind the type checker accepts in an update, a guard or an invariant is listed above.
    throw Bug(boost::format("Expression not supported (%1%)") % int32_t(kind));
  }
}
