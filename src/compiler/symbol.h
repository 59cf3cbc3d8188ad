#pragma once
// Symbol: one node of the storage layout tree. The tree tells, for every model symbol that needs
// room, which variable numbers of the runtime System hold its values: a node covers `size`
// consecutive variable numbers starting at getAbsoluteOffset() (the sum of the relative offsets of
// the node and its ancestors).
//
// Invariants once the compiler has declared a node: a scalar covers 1 number, a record the sum of
// its fields, an array (upper - lower + 1) x element size, a reference 1 (it holds the number of
// the referenced storage). An array has exactly one child, the element node shared by every cell,
// so cell k of array A lives at A.getAbsoluteOffset() + (k - A.lower) * element size.
//
//   ObjectRef<Symbol> root(new Symbol);
//   root->layoutFrame(parsed.getGlobalFrame());      // one node per global with storage
//   Symbol* a = root->find(aSymbol);                 // null when no node stands for it
//   a->setAbsoluteOffset(7);                         // a's first cell is variable 7

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "base/object.h"
#include "language/expression.h"
#include "language/instance.h"
#include "language/statement_visitor.h"
#include "language/symbols.h"
#include "language/type.h"

namespace QELT {
struct template_t;
}  // namespace QELT

class Symbol : public base::Object, public QELT::AbstractStatementVisitor {
 public:
  Symbol() = default;
  // Releases the children (each destroyed unless something else holds it).
  ~Symbol() override;
  Symbol(const Symbol&) = delete;
  Symbol& operator=(const Symbol&) = delete;

  // Appends a new child of that name and type and returns it (owned by this node).
  Symbol* addChild(const std::string& name, const QELT::type_t& type);
  // The node(s) for one declared symbol below this node; `record` is the symbol's model record
  // (QELT::variable_t, function_t or instance_t), may be null. Null when nothing with storage was
  // made (void, typedefs, templates ...).
  Symbol* layoutVariable(const std::string& name, const QELT::type_t& type, void* record);
  // layoutVariable for every symbol of the frame, setting index and symbol of each node made.
  void layoutFrame(const QELT::frame_t& frame);
  // A new child standing for one spawned instance of the dynamic template.
  Symbol* layoutTemplate(QELT::template_t& dynamicTemplate);

  // The node standing for `symbol`, searched among the children of this node and then of each
  // ancestor; null when none has it. A node's symbol is set when the layout makes it, before any
  // search: a node with many children keeps them by symbol once it has been searched.
  Symbol* find(const QELT::symbol_t& symbol);
  // The first child whose index is `position`, or null.
  Symbol* findChild(int32_t position);
  Symbol* getFirstChild() const { return firstChild; }
  Symbol* getNext() const { return next; }
  Symbol* getParent() const { return parent; }

  int32_t getAbsoluteOffset() const;
  void setAbsoluteOffset(int32_t position);

  // The debug listing of this node and its subtree, children indented by four more spaces.
  void print(std::ostream& out, const std::string& prefix) const;

  int32_t visitBlockStatement(QELT::BlockStatement* statement) override;
  int32_t visitIterationStatement(QELT::IterationStatement* statement) override;

  std::string name;
  QELT::type_t type;
  QELT::expression_t expression;
  bool hasExpression = false;
  bool isParameter = false;
  bool isReference = false;
  // The variable of an iteration statement `for (i : T)`.
  bool isLoopVariable = false;
  int32_t lower = 0;
  int32_t upper = 0;
  uint32_t size = 0;
  uint32_t index = 0;
  QELT::symbol_t symbol;
  int32_t offset = 0;
  void* record = nullptr;  // not owned
  // For a function node: the variable number of its return cell.
  int32_t returnCell = 0;

 private:
  // Children of a process node: its parameters (bound to the instance's arguments) and locals.
  void layoutInstanceSymbols(QELT::instance_t& instance, const QELT::frame_t& declarations,
                             size_t firstLocal);

  // The first child standing for `wanted` among this node's own children, or null.
  Symbol* findOwnChild(const QELT::symbol_t& wanted);

  // The children in creation order; each holds one counted reference taken by addChild.
  Symbol* firstChild = nullptr;
  Symbol* lastChild = nullptr;
  Symbol* next = nullptr;
  Symbol* parent = nullptr;  // not counted
  uint32_t childCount = 0;
  // For a node with many children (the globals of a large model): the first child of each
  // symbol, covering the children up to `lastIndexed`; made by the first search and extended
  // with the children added since by the next one.
  std::unique_ptr<std::map<QELT::symbol_t, Symbol*>> childrenBySymbol;
  Symbol* lastIndexed = nullptr;
};

// The type with its `ref` level removed (prefixes kept around the rest).
QELT::type_t stripReference(const QELT::type_t& type);
// Whether a declaration of that type needs variables of the System.
bool hasStorage(const QELT::type_t& type);
