#pragma once
// Test fixture for the checks of whole models: the declared context of TypingTest, plus helpers
// that build templates, locations, edges, functions and instances through the core's API, and
// expectations on the error and warning lists as (message, position) pairs.
//
//   template_t* p = addTemplate("P");
//   location_t* idle = addLocation(p, "idle", var("x") <= 5);
//   edge_t* e = addEdge(p, idle, idle);
//   e->sync = sync(var("uch"), 1);
//   walk();
//   expectErrors({});
//   expectWarnings({{"$Clock_guards_are_not_allowed_on_urgent_edges", at(e->sync)}});

#include <string>
#include <utility>
#include <vector>

#include "language/statement.h"
#include "language/typechecker/typing_test_support.h"

namespace typing_test {

using Records = std::vector<std::pair<std::string, position_t>>;

position_t at(const expression_t& e);
position_t at(const type_t& t);

// A node of the kind with a position of its own.
type_t node(kind_t kind);
type_t wrap(kind_t kind, const type_t& child);
type_t rangeOver(const type_t& base, const X& lower, const X& upper);
type_t arrayOf(const type_t& element, const type_t& size);
type_t recordOf(const std::vector<type_t>& fields, const std::vector<std::string>& names);

X sync(const X& channel, int32_t direction);
X id(const symbol_t& symbol);
// A call node typed with the callee's return type, as its builder types it.
X call(const symbol_t& function, const std::vector<X>& arguments = {});
// An initialiser list; each element with the field name given (empty for a positional element).
X list(const std::vector<std::pair<std::string, X>>& elements);

class ModelTest : public TypingTest {
 protected:
  template_t* addTemplate(const std::string& name, const frame_t& params = frame_t::createFrame());
  location_t* addLocation(template_t* templ, const std::string& name,
                          const expression_t& invariant = {});
  edge_t* addEdge(template_t* templ, location_t* from, location_t* to, bool controllable = true);
  symbol_t declareIn(declarations_t* block, const std::string& name, const type_t& type,
                     const expression_t& init = {});

  // A function in the global block whose body is an empty block over the parameters; statements
  // are pushed onto body(f) and locals declared with addLocal.
  function_t* addFunction(const std::string& name, const type_t& ret,
                          const std::vector<std::pair<std::string, type_t>>& parameters = {});
  static BlockStatement& body(function_t* function) { return *function->body; }
  // The i-th parameter of a function built by addFunction.
  static symbol_t parameter(function_t* function, uint32_t i);
  symbol_t addLocal(function_t* function, const std::string& name, const type_t& type,
                    const expression_t& init = {});

  // Walks the whole system with the checker (built on first use).
  void walk() { system.accept(checker()); }

  void expectErrors(const Records& expected) const;
  void expectWarnings(const Records& expected) const;
};

}  // namespace typing_test
