// Initialisers against their declared types. An initialiser that fits is stored as written; a list
// for an array or a record is rebuilt element by element, in field order for records, so that the
// compiler can read field i of a record initialiser at position i whatever order it was written in.
#include <vector>

#include "language/typechecker/type_checker.h"
#include "language/typechecker/type_predicates.h"

namespace QELT {

namespace {

// The field name written with element i of an initialiser list; empty when none was written. The
// builders give a list a record type with one labelled field per element.
std::string elementName(const expression_t& list, size_t i) {
  const type_t type = list.getType();
  if (type.empty() || i >= type.size()) return std::string();
  return type.getLabel(uint32_t(i));
}

bool isList(const expression_t& e) { return e.getKind() == LIST; }

}  // namespace

expression_t TypeChecker::checkInitialiser(const type_t& type, const expression_t& init) {
  if (init.empty()) return init;
  if (areAssignmentCompatible(*this, type, init.getType(), true)) return init;

  if (type.is(ARRAY) && isList(init)) {
    // The element count is not compared with the array size here.
    std::vector<expression_t> elements;
    for (size_t i = 0; i < init.getSize(); ++i) {
      const expression_t& element = init[uint32_t(i)];
      if (!elementName(init, i).empty()) {
        reportError(element, "$Field_name_not_allowed_in_array_initialiser");
      }
      elements.push_back(checkInitialiser(type.getSub(), element));
    }
    return expression_t::createNary(LIST, elements, init.getPosition(), type);
  }

  if (type.is(RECORD) || isList(init)) return checkFieldInitialisers(type, init);

  reportError(init, "$Invalid_initialiser");
  return init;
}

expression_t TypeChecker::checkFieldInitialisers(const type_t& type, const expression_t& init) {
  // The fields of the first node below prefixes, names and references: a record's fields, none for
  // a base type, and for a range its base type and two bound holders.
  const size_t fields = type.empty() ? 0 : type.getRecordSize();
  std::vector<expression_t> slots(fields);
  // A value that is not a list has no elements; only the completeness check speaks for it.
  const size_t elements = isList(init) ? init.getSize() : 0;
  size_t cursor = 0;
  for (size_t k = 0; k < elements; ++k) {
    const expression_t& element = init[uint32_t(k)];
    const std::string name = elementName(init, k);
    if (!name.empty()) {
      const int32_t index = type.findIndexOf(name);
      if (index < 0) {
        reportError(element, "$Unknown_field");
        break;
      }
      cursor = size_t(index);
    }
    if (cursor >= fields) {
      reportError(element, "$Too_many_elements_in_initialiser");
      break;
    }
    if (slots[cursor].empty()) {
      slots[cursor] = checkInitialiser(type.getSub(cursor), element);
    } else {
      reportError(element, "$Multiple_initialisers_for_field");
    }
    // A positional element follows the field last named or filled.
    ++cursor;
  }
  for (const expression_t& slot : slots) {
    if (slot.empty()) {
      reportError(init, "$Incomplete_initialiser");
      break;
    }
  }
  return expression_t::createNary(LIST, slots, init.getPosition(), type);
}

}  // namespace QELT
