/*
 * Builds expression trees by hand and compares the records left by the type checker with those a
 * test expects. The operators and helpers wrap the expression factories and give the nodes they
 * create positions from nextPosition. The fixture declares a set of globals, which var turns into
 * identifiers, and checks them with one checker bound to the same system. An expected record names
 * its node by child indices from the root; the node's position is then compared with the reported
 * one, so the comparison relies on positions being distinct.
 */
#include "language/typechecker/typing_test_support.h"

namespace typing_test {

// Steps by two so that ranges never share a number: the first call gives 3 to 4, the next 5 to 6.
// The counter runs on across tests in one process, so a test must compare with a node's position,
// not with fixed numbers.
QELT::position_t nextPosition() {
  static int32_t next = 1;
  next += 2;
  return QELT::position_t(next, next + 1);
}

X::X(int value) : e(expression_t::createConstant(value, nextPosition())) {}

X op(kind_t kind, const X& a, const X& b) {
  return expression_t::createBinary(kind, a.e, b.e, nextPosition());
}
X op(kind_t kind, const X& a) { return expression_t::createUnary(kind, a.e, nextPosition()); }
X op(kind_t kind, const X& a, const X& b, const X& c) {
  return expression_t::createTernary(kind, a.e, b.e, c.e, nextPosition());
}

// The number of children is not checked against the kind, which lets tests build malformed forms
// such as an expectation with four children.
X nary(kind_t kind, const std::vector<X>& children, const type_t& type) {
  std::vector<expression_t> nodes;
  for (const X& child : children) nodes.push_back(child.e);
  return expression_t::createNary(kind, nodes, nextPosition(), type);
}

// These build nodes instead of computing, and C++ precedence shapes the tree: x - y < k + m
// becomes LT over a MINUS and a PLUS. At least one operand must be an X, or the compiler does
// plain arithmetic.
X operator+(const X& a, const X& b) { return op(PLUS, a, b); }
X operator-(const X& a, const X& b) { return op(MINUS, a, b); }
X operator*(const X& a, const X& b) { return op(MULT, a, b); }
X operator/(const X& a, const X& b) { return op(DIV, a, b); }
X operator%(const X& a, const X& b) { return op(MOD, a, b); }
X operator&(const X& a, const X& b) { return op(BIT_AND, a, b); }
X operator<(const X& a, const X& b) { return op(LT, a, b); }
X operator<=(const X& a, const X& b) { return op(LE, a, b); }
// Yields an expression, not a truth value, so it cannot be used to compare two X objects in a
// test.
X operator==(const X& a, const X& b) { return op(EQ, a, b); }
X operator!=(const X& a, const X& b) { return op(NEQ, a, b); }
X operator>=(const X& a, const X& b) { return op(GE, a, b); }
X operator>(const X& a, const X& b) { return op(GT, a, b); }
X operator&&(const X& a, const X& b) { return op(AND, a, b); }
X operator||(const X& a, const X& b) { return op(OR, a, b); }
X operator!(const X& a) { return op(NOT, a); }
X operator-(const X& a) { return op(UNARY_MINUS, a); }

X dbl(double value) { return expression_t::createDouble(value, nextPosition()); }

X boolean(bool value) {
  expression_t e = expression_t::createConstant(value ? 1 : 0, nextPosition());
  // Without this the node would be the same integer constant that X(1) or X(0) builds.
  e.setType(type_t::createPrimitive(BOOL));
  return e;
}

X rate(const X& a) { return op(RATE, a); }
X ite(const X& c, const X& a, const X& b) { return op(INLINE_IF, c, a, b); }
X set(const X& l, const X& r) { return op(ASSIGN, l, r); }
X comma(const X& a, const X& b) { return op(COMMA, a, b); }

type_t intRange(int lower, int upper) {
  return type_t::createRange(type_t::createPrimitive(INT), expression_t::createConstant(lower),
                             expression_t::createConstant(upper));
}

type_t plainInt() { return intRange(-kDefaultIntBound, kDefaultIntBound); }
type_t prim(kind_t kind) { return type_t::createPrimitive(kind); }
// Takes the prefix first, the reverse of createPrefix.
type_t prefixed(kind_t prefix, const type_t& type) { return type_t::createPrefix(type, prefix); }

TypingTest::TypingTest() {
  // Errors are looked up in the positions table, which must not be empty.
  system.addPosition(0, 0, 1, "");

  declare("x", prim(CLOCK));
  declare("y", prim(CLOCK));
  declare("i", plainInt());
  declare("j", plainInt());
  declare("b", prim(BOOL));
  declare("d", prim(DOUBLE));
  declare("c", prim(COST));
  declare("ch", prim(CHANNEL));
  declare("uch", prefixed(URGENT, prim(CHANNEL)));
  declare("bch", prefixed(BROADCAST, prim(CHANNEL)));
  // The constant prefix and the initialiser 5 make N usable where a value must be computable at
  // compile time; i and j are the counterparts that are not.
  declare("N", prefixed(CONSTANT, prim(INT)), expression_t::createConstant(5));
  declare("a", type_t::createArray(plainInt(), intRange(0, 4)));
  // A constant that is not a number, for cases that must pass the compile-time test and fail the
  // one on the type.
  declare("ca", prefixed(CONSTANT, type_t::createArray(plainInt(), intRange(0, 4))));
  // s and s2 share one scalar set and t has another, so tests can set values of the same set
  // against values of different sets.
  declare("s", scalarSet("S"));
  declare("s2", scalarSet("S"));
  declare("t", scalarSet("T"));
  declare("sa", type_t::createArray(plainInt(), scalarSet("S")));
  declare("r", type_t::createRecord({plainInt(), prim(BOOL)}, {"a", "b"}));
  system.getGlobals().frame.addSymbol("P", type_t::createProcess(frame_t::createFrame()));
}

symbol_t TypingTest::declare(const std::string& name, const type_t& type,
                             const expression_t& init) {
  return system.addVariable(&system.getGlobals(), type, name, init)->uid;
}

X TypingTest::var(const std::string& name) {
  symbol_t symbol;
  if (!system.getGlobalFrame().resolve(name, symbol)) {
    // Records a failure without returning, since the fatal assertions of the test library work
    // only in functions that return void.
    ADD_FAILURE() << "undeclared " << name;
  }
  return expression_t::createIdentifier(symbol, nextPosition());
}

type_t TypingTest::scalarSet(const std::string& name) {
  // A name seen before gives back the stored type, so s, s2 and the index of sa all refer to the
  // same set instead of three sets that merely look alike.
  for (const auto& known : scalarSets) {
    if (known.first == name) return known.second;
  }
  // Numbered by the sets known so far: S becomes #scalarset0 and T #scalarset1. The size must be
  // read before the new entry is added below.
  const std::string generated = "#scalarset" + std::to_string(scalarSets.size());
  const type_t set = type_t::createRange(prim(SCALAR), expression_t::createConstant(0),
                                         expression_t::createConstant(2));
  const type_t named = type_t::createLabel(type_t::createLabel(set, generated), name);
  scalarSets.emplace_back(name, named);
  return named;
}

TypeChecker& TypingTest::checker() {
  // Made on first use, after the constructor has declared the globals, and kept for the rest of
  // the test.
  if (!typeChecker) typeChecker = std::make_unique<TypeChecker>(&system);
  return *typeChecker;
}

namespace {

std::vector<std::string> messagesOf(const std::vector<QELT::error_t>& records) {
  std::vector<std::string> messages;
  for (const QELT::error_t& record : records) messages.push_back(record.message);
  return messages;
}

// An empty path gives the root itself; {1, 0} gives the first child of its second child.
expression_t nodeAt(expression_t root, const Path& path) {
  for (uint32_t i : path) root = root[i];
  return root;
}

void expectRecords(const std::vector<QELT::error_t>& records, const X& root,
                   const std::vector<ExpectedRecord>& expected) {
  // Guards the indexing below, which reads as many records as are expected. On a mismatch it
  // leaves only this helper, so the caller still goes on to clear its errors.
  ASSERT_EQ(messagesOf(records).size(), expected.size())
      << ::testing::PrintToString(messagesOf(records));
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(records[k].message, expected[k].message);
    EXPECT_EQ(records[k].position, nodeAt(root.e, expected[k].at).getPosition())
        << "record " << k << " (" << records[k].message << ") is not at the expected node";
  }
}

}  // namespace

std::vector<std::string> TypingTest::errorMessages() const {
  return messagesOf(system.getErrors());
}
std::vector<std::string> TypingTest::warningMessages() const {
  return messagesOf(system.getWarnings());
}

// Leaves the records in place; a test that checks another expression afterwards has to clear them
// first.
void TypingTest::expectErrors(const X& root, const std::vector<ExpectedRecord>& expected) const {
  expectRecords(system.getErrors(), root, expected);
}

void TypingTest::expectWarnings(const X& root, const std::vector<ExpectedRecord>& expected) const {
  expectRecords(system.getWarnings(), root, expected);
}

}  // namespace typing_test
