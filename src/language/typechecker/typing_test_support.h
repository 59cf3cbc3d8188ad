#pragma once
// Test fixture for the type checker: a parsed system with a small declared context, and operators
// that build expressions through the core's factories, so a case reads like the model text it
// stands for:
//
//   X e = var("x") - var("y") <= 3;             // x - y <= 3, every node at its own position
//   EXPECT_TRUE(check(e));
//   EXPECT_EQ(e.e.getType().getKind(), QELT::INVARIANT);
//   expectErrors({{{1}, "$Type_error"}});       // one error, at the root's child 1
//
// Every node gets a fresh position, so an error's position names exactly one node.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "language/expression.h"
#include "language/system.h"
#include "language/type.h"
#include "language/typechecker/type_checker.h"

namespace typing_test {

using namespace QELT;

QELT::position_t nextPosition();

// An expression handle with operators that build binary and unary nodes.
struct X {
  expression_t e;
  X(int value);                                // NOLINT: integer literals stand for int constants
  X(const expression_t& expr) : e(expr) {}     // NOLINT
  operator expression_t() const { return e; }  // NOLINT
};

X op(kind_t kind, const X& a, const X& b);
X op(kind_t kind, const X& a);
X op(kind_t kind, const X& a, const X& b, const X& c);
X nary(kind_t kind, const std::vector<X>& children, const type_t& type = type_t());

X operator+(const X& a, const X& b);
X operator-(const X& a, const X& b);
X operator*(const X& a, const X& b);
X operator/(const X& a, const X& b);
X operator%(const X& a, const X& b);
X operator&(const X& a, const X& b);
X operator<(const X& a, const X& b);
X operator<=(const X& a, const X& b);
X operator==(const X& a, const X& b);
X operator!=(const X& a, const X& b);
X operator>=(const X& a, const X& b);
X operator>(const X& a, const X& b);
X operator&&(const X& a, const X& b);
X operator||(const X& a, const X& b);
X operator!(const X& a);
X operator-(const X& a);

X dbl(double value);
X boolean(bool value);
X rate(const X& a);                         // a'
X ite(const X& c, const X& a, const X& b);  // c ? a : b
X set(const X& l, const X& r);              // l = r
X comma(const X& a, const X& b);

type_t intRange(int lower, int upper);
type_t plainInt();  // int with its default range
type_t prim(kind_t kind);
type_t prefixed(kind_t prefix, const type_t& type);

// A path of child indices from a root; empty for the root itself.
using Path = std::vector<uint32_t>;

struct ExpectedRecord {
  Path at;
  std::string message;
};

class TypingTest : public ::testing::Test {
 protected:
  TypingTest();

  // Declares a global variable; call before the checker is first used.
  symbol_t declare(const std::string& name, const type_t& type, const expression_t& init = {});
  // A fresh identifier node of a declared global.
  X var(const std::string& name);
  // A scalar-set type named by a typedef; two calls with one name give the same set.
  type_t scalarSet(const std::string& name);

  TypeChecker& checker();
  bool check(const X& expr) { return checker().checkExpression(expr.e); }

  std::vector<std::string> errorMessages() const;
  std::vector<std::string> warningMessages() const;
  // Exactly these errors, in order, each at the node the path names below `root`.
  void expectErrors(const X& root, const std::vector<ExpectedRecord>& expected) const;
  void expectWarnings(const X& root, const std::vector<ExpectedRecord>& expected) const;

  TimedAutomataSystem system;

 private:
  std::unique_ptr<TypeChecker> typeChecker;
  std::vector<std::pair<std::string, type_t>> scalarSets;
};

}  // namespace typing_test
