#pragma once
// Model-language type trees.
//
// A type_t is a shared handle to an immutable type node: a kind (language/kinds.h), a position, an
// attached expression (only the bound holders of a range carry one) and labelled child types. The
// null handle behaves as UNKNOWN. Qualifiers (const, urgent, committed, broadcast, meta) and the
// LABEL and REF wrappers are one-child nodes above what they qualify, so const int[0,5] is
// CONSTANT -> RANGE -> INT. Operations that yield a modified type build new nodes.
//
//   QELT::type_t i = QELT::type_t::createPrimitive(QELT::INT);
//   QELT::type_t r = QELT::type_t::createRange(i, zero, five);
//   QELT::type_t c = QELT::type_t::createPrefix(r, QELT::CONSTANT);
//   c.is(QELT::INT);   // true: prefixes and ranges are looked through

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "language/counted_handle.h"
#include "language/kinds.h"
#include "language/position.h"

namespace QELT {

class expression_t;
class symbol_t;
class frame_t;

class type_t {
 public:
  type_t() = default;
  // A node of the kind with `children` unlabelled null children.
  type_t(kind_t kind, const position_t& position, size_t children);

  static type_t createPrimitive(kind_t kind, position_t position = position_t());
  // A prefix (or REF) above `type`.
  static type_t createPrefix(const type_t& type, kind_t kind, position_t position = position_t());
  static type_t createLabel(const type_t& type, const std::string& name,
                            position_t position = position_t());
  static type_t createRange(const type_t& base, const expression_t& lower,
                            const expression_t& upper, position_t position = position_t());
  static type_t createArray(const type_t& element, const type_t& size,
                            position_t position = position_t());
  // Precondition: fields and names have equal length.
  static type_t createRecord(const std::vector<type_t>& fields,
                             const std::vector<std::string>& names,
                             position_t position = position_t());
  static type_t createFunction(const type_t& ret, const std::vector<type_t>& parameters,
                               const std::vector<std::string>& names,
                               position_t position = position_t());
  static type_t createTypeDef(const std::string& name, const type_t& type,
                              position_t position = position_t());
  static type_t createProcess(const frame_t& frame, position_t position = position_t());
  static type_t createInstance(const frame_t& frame, position_t position = position_t());
  static type_t createLscInstance(const frame_t& frame, position_t position = position_t());
  static type_t createProcessSet(const type_t& instance, position_t position = position_t());

  kind_t getKind() const;
  const position_t& getPosition() const;
  expression_t getExpression() const;
  size_t size() const;
  type_t operator[](uint32_t i) const;
  type_t get(uint32_t i) const;
  const std::string& getLabel(uint32_t i) const;

  bool unknown() const;
  bool isPrefix() const;
  // Whether the type is of `kind`, looking through prefixes, RANGE, LABEL and REF.
  bool is(kind_t kind) const;
  type_t strip() const;
  type_t stripArray() const;
  // Element type of an array, or child i of a record or process, keeping the prefixes on the way.
  type_t getSub() const;
  type_t getSub(size_t i) const;
  type_t getArraySize() const;
  size_t getRecordSize() const;
  std::string getRecordLabel(size_t i) const;
  int32_t findIndexOf(const std::string& name) const;
  // Precondition: a RANGE lies below the wrappers.
  std::pair<expression_t, expression_t> getRange() const;
  type_t rename(const std::string& from, const std::string& to) const;
  type_t subst(const symbol_t& symbol, const expression_t& expr) const;

  bool isIntegral() const;
  bool isInvariant() const;
  bool isGuard() const;
  bool isConstraint() const;
  bool isFormula() const;
  bool isProbability() const;
  // Precondition for both: not the null type. A record with a constant and a non-constant field,
  // and every process, instance or function type, is neither.
  bool isConstant() const;
  bool isNonConstant() const;

  bool empty() const { return handle.empty(); }
  // The number of type nodes on the longest path from this node down to a leaf (range bounds,
  // which are expressions, not counted): 1 for a primitive, 0 for the null type.
  uint32_t getDepth() const;
  bool operator==(const type_t& o) const { return handle == o.handle; }
  bool operator!=(const type_t& o) const { return handle != o.handle; }
  bool operator<(const type_t& o) const { return handle < o.handle; }

  // Debug text: "(int)", "(const (range (int) \"0\" \"5\"))"; the null type is "unknown".
  std::string toString() const;
  // Declaration text: "const int[0,5]", "broadcast urgent chan", "struct a:int b:bool",
  // "ref int", "int[N][M]" for an array of N arrays of M ints.
  std::string toDeclarationString() const;
  // The declaration of `name` with this type: the declaration text with the array dimensions after
  // the name ("ref int r", "const int[0,3] a[N][M]").
  std::string toDeclarationString(const std::string& name) const;

  // True for the kinds that is() looks through besides the prefixes.
  static bool isPrefixKind(kind_t kind);

 private:
  struct Record;
  struct Counting {
    static void retain(Record* record) noexcept;
    static void release(Record* record) noexcept;
  };
  explicit type_t(Record* record) : handle(record) {}
  static type_t createScope(kind_t kind, const frame_t& frame, position_t position);
  // Sets the depth from the children the node holds.
  void updateDepth();
  // Copying shares the node; moving hands it over without touching its count.
  CountedHandle<Record, Counting> handle;
};

std::ostream& operator<<(std::ostream& o, const type_t& type);

// The range the builders give a plain `int`: [-kDefaultIntBound, kDefaultIntBound].
inline constexpr int32_t kDefaultIntBound = 32767;

// Whether `type`, looking through its wrappers, is a plain `int`: a range over int whose bounds are
// the integer constants -kDefaultIntBound and kDefaultIntBound that the builders put there. A
// range written out in a model, int[-32767,32767], has a negated literal as its lower bound and
// is not one.
bool isDefaultIntRange(const type_t& type);

}  // namespace QELT

#include "language/expression.h"
#include "language/symbols.h"
