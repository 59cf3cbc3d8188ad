#pragma once
// Model-language expression trees.
//
// An expression_t is a shared handle to an expression node: position, kind (language/kinds.h), a
// value field (integer constant, DOT member index, SYNC direction, child count of the list-like
// kinds, or a double), a symbol, a type and the child handles. Nodes are built only through the
// factories and never change afterwards, except that setType replaces the type and the non-const
// operator[] hands out a child slot; both changes are seen through every tree that shares the node.
// The default handle is the empty expression.
//
//   QELT::expression_t x = QELT::expression_t::createIdentifier(xSymbol);
//   QELT::expression_t one = QELT::expression_t::createConstant(1);
//   QELT::expression_t sum = QELT::expression_t::createBinary(QELT::PLUS, x, one);
//   sum.toString();   // "x + 1"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "language/counted_handle.h"
#include "language/kinds.h"
#include "language/position.h"
// Types and symbols refer back to expressions; each of these headers completes its own class before
// it includes the others, so any include order gives complete classes.
#include "language/symbols.h"
#include "language/type.h"

namespace QELT {

struct function_t;

class expression_t {
 public:
  expression_t() = default;
  // A fresh node: value 0, no symbol, null type, no children.
  expression_t(kind_t kind, const position_t& position);

  // Factories. They check nothing: the caller passes as many children as the kind has.
  static expression_t createConstant(int32_t value, position_t position = position_t());
  static expression_t createDouble(double value, position_t position = position_t());
  static expression_t createIdentifier(const symbol_t& symbol, position_t position = position_t());
  static expression_t createExit(position_t position = position_t());
  static expression_t createDeadlock(position_t position = position_t());
  static expression_t createUnary(kind_t kind, const expression_t& child,
                                  position_t position = position_t(), const type_t& type = {});
  static expression_t createBinary(kind_t kind, const expression_t& left, const expression_t& right,
                                   position_t position = position_t(), const type_t& type = {});
  static expression_t createTernary(kind_t kind, const expression_t& first,
                                    const expression_t& second, const expression_t& third,
                                    position_t position = position_t(), const type_t& type = {});
  // For the list-like kinds: the value field holds the number of children.
  static expression_t createNary(kind_t kind, const std::vector<expression_t>& children,
                                 position_t position = position_t(), const type_t& type = {});
  static expression_t createDot(const expression_t& child, int32_t index,
                                position_t position = position_t(), const type_t& type = {});
  // direction: 0 receiving "?", 1 sending "!", 2 no mark.
  static expression_t createSync(const expression_t& channel, int32_t direction,
                                 position_t position = position_t());

  bool empty() const { return handle.empty(); }
  // The number of nodes on the longest path from this node down to a leaf: 1 for a leaf, 0 for
  // the empty expression. Kept in every node so that bounding it costs nothing; a child slot
  // replaced through operator[] is not reflected.
  uint32_t getDepth() const;
  kind_t getKind() const;
  const position_t& getPosition() const;
  // Number of children by kind; 0 for the empty handle.
  size_t getSize() const;
  // Precondition for operator[] and get: i < getSize().
  expression_t& operator[](uint32_t i);
  const expression_t& operator[](uint32_t i) const;
  expression_t get(uint32_t i) const;
  type_t getType() const;
  void setType(const type_t& type);
  // The integer value for an INT-typed node, otherwise 1 or 0 for a non-zero or zero value.
  int32_t getValue() const;
  double getDoubleValue() const;
  int32_t getIndex() const;
  int32_t getSync() const;
  // The symbol the expression designates: an identifier's own, or that of the lvalue child.
  symbol_t getSymbol() const;
  bool usesFP() const;
  // Structural equality; types and positions take no part.
  bool equal(const expression_t& other) const;
  bool operator==(const expression_t& o) const { return handle == o.handle; }
  bool operator<(const expression_t& o) const;

  // Precedence of a kind; throws std::runtime_error "Strange expression" for kinds without one.
  static int32_t getPrecedence(kind_t kind);
  int32_t getPrecedence() const;

  expression_t clone() const;
  // Deep copy in which every occurrence of `from` as a node's symbol becomes `to`.
  expression_t subst(const symbol_t& from, const symbol_t& to) const;
  // Deep copy whose symbols are looked up again by name, first in `first` (and its parents), then
  // in `second` when that is not null. A name found in neither keeps the symbol it had.
  expression_t cloneTo(const frame_t& first, const frame_t& second) const;
  // A new node like this one that shares this node's children.
  expression_t copyNode() const;
  // This tree with every IDENTIFIER of `symbol` replaced by `expr` (shared); leaves are shared.
  expression_t subst(const symbol_t& symbol, const expression_t& expr) const;

  // Symbols designated as assignable places (both branches of a conditional).
  void getSymbols(std::set<symbol_t>& symbols) const;
  // What evaluating the expression may write and read, calls followed into the functions called
  // and the functions those call in turn.
  void collectPossibleWrites(std::set<symbol_t>& symbols) const;
  // With collectRandom, every RANDOM node adds the empty symbol as the mark of a random draw.
  void collectPossibleReads(std::set<symbol_t>& symbols, bool collectRandom = false) const;
  // The same without entering the functions called: a call writes only its non-constant reference
  // arguments and reads only its callee's symbol and arguments.
  void collectOwnWrites(std::set<symbol_t>& symbols) const;
  void collectOwnReads(std::set<symbol_t>& symbols, bool collectRandom = false) const;
  // The records of the functions the expression calls itself.
  void collectCalls(std::set<const function_t*>& functions) const;
  bool changesAnyVariable() const;
  // Whether a spawn stands in the tree itself; the functions called are not entered.
  bool holdsSpawn() const;
  // Whether evaluating it may create a process: a spawn in the tree or in a function it calls,
  // directly or through the functions those call.
  bool spawnsProcess() const;
  // Whether evaluating it may change the state: write a variable or create a process. This is
  // what every place that only reads the state refuses.
  bool hasSideEffects() const;
  // Whether evaluating it may draw a random number, in the functions it calls too: two
  // evaluations in the same state may then differ.
  bool drawsRandom() const;
  bool changesVariable(const std::set<symbol_t>& symbols) const;
  bool dependsOn(const std::set<symbol_t>& symbols) const;
  bool isReferenceTo(const std::set<symbol_t>& symbols) const;

  // Model-language text; `old` writes assignments as " := ". Throws std::runtime_error for a tree
  // holding a kind without text form. The empty handle gives "".
  std::string toString(bool old = false) const;
  void appendToString(std::string& out, bool old) const;
  // The bound prefix of probability and simulation queries: "#<=", "<=" or "<clock><=".
  static void appendBound(std::string& out, const expression_t& boundKind);

 private:
  struct Record;
  struct Counting {
    static void retain(Record* record) noexcept;
    static void release(Record* record) noexcept;
  };
  explicit expression_t(Record* record) : handle(record) {}
  static expression_t withChildren(kind_t kind, position_t position, const type_t& type,
                                   std::vector<expression_t> children);
  expression_t cloneWith(const symbol_t* from, const symbol_t* to) const;
  // Sets the depth from the children the node holds.
  void updateDepth();
  // Copying shares the node; moving hands it over without touching its count.
  CountedHandle<Record, Counting> handle;
};

std::ostream& operator<<(std::ostream& o, const expression_t& e);

}  // namespace QELT
