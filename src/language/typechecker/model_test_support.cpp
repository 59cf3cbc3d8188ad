/*
 * Builds the small parts of a model that a test needs and compares the system's error and warning
 * lists with expected ones. The free functions mostly take a new position from nextPosition() for
 * the node they make, which lets a record be matched with the node it was raised for. ModelTest's
 * methods add templates, variables and functions to the fixture's system. A test builds first,
 * then walks, then states its expectations, and both kinds of expectation end in expectRecords.
 */
#include "language/typechecker/model_test_support.h"

#include <memory>

namespace typing_test {

position_t at(const expression_t& e) { return e.getPosition(); }
position_t at(const type_t& t) { return t.getPosition(); }

type_t node(kind_t kind) { return type_t::createPrimitive(kind, nextPosition()); }
type_t wrap(kind_t kind, const type_t& child) {
  return type_t::createPrefix(child, kind, nextPosition());
}
type_t rangeOver(const type_t& base, const X& lower, const X& upper) {
  return type_t::createRange(base, lower.e, upper.e, nextPosition());
}
type_t arrayOf(const type_t& element, const type_t& size) {
  return type_t::createArray(element, size, nextPosition());
}
type_t recordOf(const std::vector<type_t>& fields, const std::vector<std::string>& names) {
  return type_t::createRecord(fields, names, nextPosition());
}

X sync(const X& channel, int32_t direction) {
  return expression_t::createSync(channel.e, direction, nextPosition());
}

X id(const symbol_t& symbol) { return expression_t::createIdentifier(symbol, nextPosition()); }

X call(const symbol_t& function, const std::vector<X>& arguments) {
  // The callee is child 0 and the arguments follow in order, so argument i is child i + 1.
  std::vector<X> children{id(function)};
  children.insert(children.end(), arguments.begin(), arguments.end());
  return nary(FUNCALL, children, function.getType()[0]);
}

X list(const std::vector<std::pair<std::string, X>>& elements) {
  std::vector<X> children;
  std::vector<type_t> fields;
  std::vector<std::string> names;
  for (const auto& [name, element] : elements) {
    children.push_back(element);
    fields.push_back(element.e.getType());
    names.push_back(name);
  }
  // Names travel in the record type, not in the children, which stay in written order: {"busy",
  // true}, {"id", 1} gives a type with the fields busy, id, even where the target record has them
  // the other way round.
  return nary(LIST, children, type_t::createRecord(fields, names));
}

template_t* ModelTest::addTemplate(const std::string& name, const frame_t& params) {
  return system.addTemplate(name, params);
}

location_t* ModelTest::addLocation(template_t* templ, const std::string& name,
                                   const expression_t& invariant) {
  return templ->addLocation(name, invariant, expression_t());
}

edge_t* ModelTest::addEdge(template_t* templ, location_t* from, location_t* to, bool controllable) {
  return templ->addEdge(from->uid, to->uid, controllable, "");
}

symbol_t ModelTest::declareIn(declarations_t* block, const std::string& name, const type_t& type,
                              const expression_t& init) {
  return system.addVariable(block, type, name, init)->uid;
}

function_t* ModelTest::addFunction(const std::string& name, const type_t& ret,
                                   const std::vector<std::pair<std::string, type_t>>& parameters) {
  std::vector<type_t> types;
  std::vector<std::string> names;
  // The parent is the global frame. The parameters go into this frame before any local, so index i
  // here matches parameter i of the function type built below.
  frame_t frame = frame_t::createFrame(system.getGlobalFrame());
  for (const auto& [parameterName, type] : parameters) {
    types.push_back(type);
    names.push_back(parameterName);
    frame.addSymbol(parameterName, type);
  }
  function_t* function = nullptr;
  system.addFunction(&system.getGlobals(), type_t::createFunction(ret, types, names), name,
                     function);
  function->body = std::make_unique<BlockStatement>(frame);
  return function;
}

symbol_t ModelTest::parameter(function_t* function, uint32_t i) {
  // The caller keeps i below the number of parameters; a larger index would reach locals or run
  // past the frame.
  return function->body->frame[int32_t(i)];
}

symbol_t ModelTest::addLocal(function_t* function, const std::string& name, const type_t& type,
                             const expression_t& init) {
  return system.addLocalVariable(function, function->body->frame, type, name, init)->uid;
}

namespace {

void expectRecords(const char* list, const std::vector<QELT::error_t>& records,
                   const Records& expected) {
  std::vector<std::string> messages;
  for (const QELT::error_t& record : records) messages.push_back(record.message);
  // A fatal assertion leaves this function, so the loop below cannot index past the records. It
  // does not stop the calling test, whose later expectations still run.
  ASSERT_EQ(records.size(), expected.size()) << list << ": " << ::testing::PrintToString(messages);
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(records[k].message, expected[k].first) << list << " record " << k;
    EXPECT_EQ(records[k].position, expected[k].second)
        << list << " record " << k << " (" << records[k].message << ") is at the wrong node";
  }
}

}  // namespace

void ModelTest::expectErrors(const Records& expected) const {
  expectRecords("errors", system.getErrors(), expected);
}

void ModelTest::expectWarnings(const Records& expected) const {
  expectRecords("warnings", system.getWarnings(), expected);
}

}  // namespace typing_test
