/*
 * Builds a tree of Symbol nodes from declarations and answers lookups in it. The layout methods
 * turn a type into a node with children for its parts, and the callers that walk a frame or an
 * instance then fill in the index and symbol. Function bodies are walked with the function's node
 * as statement visitor, so their locals become its children. Lookups climb from a node towards the
 * root, and offsets are kept relative to the parent.
 */
#include "compiler/symbol.h"

#include <ostream>

#include "language/declarations.h"
#include "language/instance.h"
#include "language/statement.h"
#include "language/system.h"

using QELT::type_t;

// Prefixes around the reference are rebuilt around the referenced type, so a prefix over REF over
// INT becomes that prefix over INT.
QELT::type_t stripReference(const type_t& type) {
  if (type.getKind() == QELT::REF) return type[0];
  if (type.isPrefix()) {
    return type_t::createPrefix(stripReference(type[0]), type.getKind(), type.getPosition());
  }
  return type;
}

// A record counts as soon as one field does, so an empty record does not. Other types follow their
// first subtype, and one without subtypes ends the recursion with false.
bool hasStorage(const type_t& type) {
  switch (type.getKind()) {
    case QELT::PROCESS:
    case QELT::PROCESS_SET:
    case QELT::INSTANCE:
    case QELT::FUNCTION:
    case QELT::LSC_INSTANCE: return false;
    case QELT::RECORD:
      for (size_t i = 0; i < type.getRecordSize(); ++i) {
        if (hasStorage(type.getSub(i))) return true;
      }
      return false;
    case QELT::CLOCK:
    case QELT::INT:
    case QELT::DOUBLE:
    case QELT::BOOL: return true;
    default: return type.size() > 0 && hasStorage(type[0]);
  }
}

Symbol::~Symbol() {
  Symbol* child = firstChild;
  while (child != nullptr) {
    // Read before the release, which may destroy the child.
    Symbol* following = child->next;
    child->next = nullptr;
    child->release();
    child = following;
  }
}

Symbol* Symbol::addChild(const std::string& childName, const type_t& childType) {
  Symbol* child = new Symbol;
  child->name = childName;
  child->type = childType;
  child->parent = this;
  // The reference the tree holds on its child, given back by the destructor; the returned pointer
  // carries none of its own.
  child->addRef();
  if (lastChild == nullptr) {
    firstChild = child;
  } else {
    lastChild->next = child;
  }
  lastChild = child;
  ++childCount;
  return child;
}

namespace {

bool isScalarType(const type_t& type) {
  for (QELT::kind_t kind : {QELT::INT, QELT::BOOL, QELT::CLOCK, QELT::CHANNEL, QELT::LOCATION,
                            QELT::SCALAR, QELT::COST, QELT::DOUBLE}) {
    if (type.is(kind)) return true;
  }
  return false;
}

}  // namespace

// Returns the node for the caller to complete, or null when there is nothing to complete. REF is
// tested first so that a reference gets a node of its own above the node of the type it refers to.
Symbol* Symbol::layoutVariable(const std::string& childName, const type_t& childType,
                               void* childRecord) {
  Symbol* node = nullptr;
  if (childType.is(QELT::REF)) {
    node = addChild(childName, childType);
    node->isReference = true;
    node->layoutVariable(childName, stripReference(childType), nullptr);
    node->record = childRecord;
  } else if (isScalarType(childType)) {
    node = addChild(childName, childType);
    node->record = childRecord;
  } else if (childType.is(QELT::ARRAY)) {
    node = addChild(childName, childType);
    node->record = childRecord;
    // One child stands for all elements whatever the length: an array of four integers gives two
    // nodes, and a two-dimensional one three. The element shares the record, and with it the
    // initialiser.
    node->layoutVariable("", childType.getSub(), childRecord);
  } else if (childType.is(QELT::RECORD)) {
    node = addChild(childName, childType);
    node->record = childRecord;
    for (size_t i = 0; i < childType.getRecordSize(); ++i) {
      Symbol* field =
          node->layoutVariable(childType.getRecordLabel(i), childType.getSub(i), nullptr);
      // The position in the record type, which still counts fields that got no node.
      if (field != nullptr) field->index = static_cast<uint32_t>(i);
    }
  } else if (childType.is(QELT::PROCESS) || childType.is(QELT::PROCESS_SET)) {
    node = addChild(childName, childType);
    node->record = childRecord;
    auto* instance = static_cast<QELT::instance_t*>(childRecord);
    Symbol* deepest = node;
    // Each unbound parameter adds a level: with two of them the process node has a child and a
    // grandchild, and the instance's symbols go below the grandchild.
    for (size_t i = 0; instance != nullptr && i < instance->unbound; ++i) {
      deepest = deepest->addChild(childName, childType);
      deepest->record = childRecord;
    }
    if (instance != nullptr && instance->templ != nullptr) {
      deepest->layoutInstanceSymbols(*instance, instance->templ->frame,
                                     instance->templ->parameters.getSize());
    }
  } else if (childType.is(QELT::FUNCTION)) {
    node = addChild(childName, childType);
    node->record = childRecord;
    node->layoutVariable("return value", childType[0], nullptr);
    auto* function = static_cast<QELT::function_t*>(childRecord);
    // The node itself is the visitor, so locals of nested blocks all end up directly below the
    // function.
    if (function != nullptr && function->body != nullptr) function->body->accept(node);
  } else if (childType.is(QELT::VOID_TYPE)) {
    // The node is added but null is returned, so callers leave its index and symbol alone.
    addChild(childName, childType);
    return nullptr;
  } else {
    return nullptr;
  }
  // The records of processes and functions are not variables; hasStorage is false for those types
  // and so keeps them from this cast.
  if (childRecord != nullptr && hasStorage(childType)) {
    node->hasExpression = true;
    node->expression = static_cast<QELT::variable_t*>(childRecord)->init;
  }
  return node;
}

void Symbol::layoutInstanceSymbols(QELT::instance_t& instance, const QELT::frame_t& declarations,
                                   size_t firstLocal) {
  for (uint32_t i = 0; i < instance.parameters.getSize(); ++i) {
    QELT::symbol_t s = instance.parameters[static_cast<int32_t>(i)];
    Symbol* member = layoutVariable(s.getName(), s.getType(), s.getData());
    if (member == nullptr) continue;
    const int32_t position = declarations.empty() ? -1 : declarations.getIndexOf(s);
    // A parameter that is not among the declarations gets index 0.
    member->index = position < 0 ? 0 : static_cast<uint32_t>(position);
    member->symbol = s;
    member->isParameter = true;
    member->hasExpression = true;
    // The argument bound by the instance replaces any initialiser set by layoutVariable.
    member->expression = instance.mapping[s];
  }
  if (declarations.empty()) return;
  // Starts after the parameters, which were laid out above: with two of them, the first local has
  // index 2.
  for (uint32_t i = static_cast<uint32_t>(firstLocal); i < declarations.getSize(); ++i) {
    QELT::symbol_t s = declarations[static_cast<int32_t>(i)];
    Symbol* member = layoutVariable(s.getName(), s.getType(), s.getData());
    if (member == nullptr) continue;
    member->index = i;
    member->symbol = s;
    member->isParameter = false;
  }
}

void Symbol::layoutFrame(const QELT::frame_t& frame) {
  for (uint32_t i = 0; i < frame.getSize(); ++i) {
    QELT::symbol_t s = frame[static_cast<int32_t>(i)];
    Symbol* node = layoutVariable(s.getName(), s.getType(), s.getData());
    if (node != nullptr) {
      // The index is the place in this frame, so children from different blocks of one function
      // can have equal indexes.
      node->index = i;
      node->symbol = s;
    }
  }
}

Symbol* Symbol::layoutTemplate(QELT::template_t& dynamicTemplate) {
  Symbol* node = addChild("", type_t::createProcess(dynamicTemplate.frame));
  node->record = &dynamicTemplate;
  // The template serves as its own instance here, and its unbound count marks where the locals
  // start.
  node->layoutInstanceSymbols(dynamicTemplate, dynamicTemplate.frame, dynamicTemplate.unbound);
  return node;
}

// The nearest enclosing scope wins, and null means that no node up to the root has the symbol.
Symbol* Symbol::find(const QELT::symbol_t& wanted) {
  for (Symbol* node = this; node != nullptr; node = node->parent) {
    if (Symbol* child = node->findOwnChild(wanted)) return child;
  }
  return nullptr;
}

Symbol* Symbol::findOwnChild(const QELT::symbol_t& wanted) {
  // Below this many children a scan is as quick as the map.
  constexpr uint32_t kIndexFrom = 16;
  if (childCount < kIndexFrom) {
    for (Symbol* child = firstChild; child != nullptr; child = child->next) {
      if (child->symbol == wanted) return child;
    }
    return nullptr;
  }
  if (childrenBySymbol == nullptr)
    childrenBySymbol = std::make_unique<std::map<QELT::symbol_t, Symbol*>>();
  // Only children appended since the last lookup are added: after 20 are indexed and 3 more
  // arrive, the next call inserts 3. A child's symbol must therefore be set before a lookup
  // indexes it, as later changes are not picked up. For equal symbols emplace keeps the first, as
  // the scan does.
  if (lastIndexed != lastChild) {
    Symbol* child = lastIndexed == nullptr ? firstChild : lastIndexed->next;
    for (; child != nullptr; child = child->next) childrenBySymbol->emplace(child->symbol, child);
    lastIndexed = lastChild;
  }
  const auto found = childrenBySymbol->find(wanted);
  return found == childrenBySymbol->end() ? nullptr : found->second;
}

// Compares the stored index, not the place in the list; the first match wins.
Symbol* Symbol::findChild(int32_t position) {
  for (Symbol* child = firstChild; child != nullptr; child = child->next) {
    if (static_cast<int32_t>(child->index) == position) return child;
  }
  return nullptr;
}

int32_t Symbol::getAbsoluteOffset() const {
  int32_t sum = 0;
  for (const Symbol* node = this; node != nullptr; node = node->parent) sum += node->offset;
  return sum;
}

void Symbol::setAbsoluteOffset(int32_t position) {
  // Inverse of getAbsoluteOffset: under a parent at 108, position 110 is stored as 2. Ancestors
  // need their offsets first, because moving one later moves everything below it.
  offset = position - (parent == nullptr ? 0 : parent->getAbsoluteOffset());
}

void Symbol::print(std::ostream& out, const std::string& prefix) const {
  // The offset is printed unsigned, so -1 shows as 4294967295.
  out << prefix << "name: '" << name << "', array: " << lower << " to " << upper
      << ", size: " << size << ", offset: " << static_cast<uint32_t>(offset)
      << ", ref: " << (isReference ? 1 : 0) << ", type: " << type.toString() << std::endl;
  for (const Symbol* child = firstChild; child != nullptr; child = child->next) {
    child->print(out, prefix + "    ");
  }
}

int32_t Symbol::visitBlockStatement(QELT::BlockStatement* statement) {
  // The block's own variables are added before the base visitor takes over, so they precede those
  // added during its walk.
  layoutFrame(statement->frame);
  return AbstractStatementVisitor::visitBlockStatement(statement);
}

int32_t Symbol::visitIterationStatement(QELT::IterationStatement* statement) {
  // A loop variable has no record, so its node gets no initialiser.
  Symbol* node = layoutVariable(statement->symbol.getName(), statement->symbol.getType(), nullptr);
  if (node != nullptr) {
    node->symbol = statement->symbol;
    node->isLoopVariable = true;
  }
  return AbstractStatementVisitor::visitIterationStatement(statement);
}
