/*
 * Turns the records of a parsed system back into text. Larger forms are put together from smaller
 * ones: a declaration block joins its constants, type names, variables and functions, a function
 * adds its locals and body, and each variable relies on the text of its type and initialiser.
 * Nothing in the system is changed, and the results are built as new strings. An empty expression
 * gives empty text, which some forms leave as a gap and channel priorities replace with a keyword.
 */
#include "language/system_text.h"

#include <set>
#include <sstream>
#include <stdexcept>

#include "language/statement.h"
#include "language/statement_visitor.h"

namespace QELT {

namespace {

const char* const kIndent = "    ";

// Appends `items` separated by ", ". Joining (rather than cutting a trailing separator) keeps the
// text whole when some items are left out.
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += items[i];
  }
  return out;
}

// An empty symbol gives an empty name, so a record without a symbol can still be printed.
std::string nameOf(const symbol_t& symbol) {
  return symbol.empty() ? std::string() : symbol.getName();
}

}  // namespace

std::string location_t::toString() const {
  return "LOCATION (" + nameOf(uid) + ", " + invariant.toString() + ")";
}

std::string edge_t::toString() const {
  // Both ends are dereferenced below, and either pointer is null when that end is a branchpoint.
  if (src == nullptr || dst == nullptr) {
    throw std::logic_error("An edge with a branchpoint end has no text form");
  }
  return "EDGE (" + src->toString() + " " + dst->toString() + ")\n\t" + guard.toString() + ", " +
         sync.toString() + ", " + assign.toString();
}

std::string variable_t::toString() const {
  // The name is handed to the type because it can stand in the middle of a declaration, as in "int
  // v[3]".
  std::string out = uid.getType().toDeclarationString(nameOf(uid));
  if (init.empty()) return out;
  // An initialiser list is written in braces; the expression text of a list has none.
  const bool list = init.getKind() == LIST;
  return out + " = " + (list ? "{" : "") + init.toString() + (list ? "}" : "");
}

namespace {

// The variables that ranged for statements declare. The loop header declares them again, so the
// function text must not list them among the locals.
class IterationVariables : public AbstractStatementVisitor {
 public:
  // Keeps a reference to the caller's set, which has to outlive the visitor.
  explicit IterationVariables(std::set<symbol_t>& declared) : found(declared) {}
  int32_t visitIterationStatement(IterationStatement* s) override {
    found.insert(s->symbol);
    // Passes the loop on to the base visitor, which carries on the walk after the symbol is noted.
    return AbstractStatementVisitor::visitIterationStatement(s);
  }

 private:
  std::set<symbol_t>& found;
};

}  // namespace

std::string function_t::toString() const {
  const type_t type = uid.getType();
  std::vector<std::string> parameters;
  // Entry 0 of a function type is the return type, so the parameters start at 1.
  for (uint32_t i = 1; i < type.size(); ++i) {
    const std::string& label = type.getLabel(i);
    // A parameter without a label has no name to declare and is left out.
    if (!label.empty()) parameters.push_back(type[i].toDeclarationString(label));
  }
  const std::string ret = type.size() > 0 ? type[0].toDeclarationString() : std::string("void");
  std::string out = ret + " " + nameOf(uid) + "(" + joined(parameters) + ")\n{\n";
  std::set<symbol_t> iterationVariables;
  // The body may be null; the text then has the header, the locals and the braces.
  if (body) {
    IterationVariables finder(iterationVariables);
    body->accept(&finder);
  }
  for (const variable_t& local : variables) {
    // Compares symbols, not names, so a plain local that shares its name with a loop variable is
    // still printed.
    if (iterationVariables.count(local.uid) == 0) out += kIndent + local.toString() + ";\n";
  }
  if (body) out += body->toString(kIndent);
  return out + "}";
}

std::string writeTypeDefinitions(const frame_t& frame) {
  std::string out;
  for (uint32_t i = 0; i < frame.getSize(); ++i) {
    const type_t type = frame[i].getType();
    if (type.getKind() != TYPEDEF) continue;
    // The heading waits for the first type name, so a frame without one gives an empty string.
    if (out.empty()) out = "// type definitions\n";
    out += type.toDeclarationString() + ";\n";
  }
  return out;
}

std::string writeVariables(const declarations_t& decls, bool skipFirst) {
  // skipFirst leaves out the built-in clock, which is the first global variable. The end check
  // keeps an empty list from being stepped past.
  auto it = decls.variables.begin();
  if (skipFirst && it != decls.variables.end()) ++it;
  if (it == decls.variables.end()) return std::string();
  std::string out = "// variables\n";
  for (; it != decls.variables.end(); ++it) {
    if (it->uid.getType().getKind() != CONSTANT) out += it->toString() + ";\n";
  }
  return out;
}

std::string writeConstants(const declarations_t& decls) {
  if (decls.variables.empty()) return std::string();
  std::string out = "// constants\n";
  for (const variable_t& variable : decls.variables) {
    // Looks at the outermost kind, the same test writeVariables uses the other way round, so a
    // variable is not printed in both sections.
    if (variable.uid.getType().getKind() == CONSTANT) out += variable.toString() + ";\n";
  }
  return out;
}

std::string writeFunctions(const declarations_t& decls) {
  if (decls.functions.empty()) return std::string();
  std::string out = "// functions\n";
  for (const function_t& function : decls.functions) out += function.toString() + "\n\n";
  return out;
}

std::string declarations_t::toString(bool skipFirst) const {
  // The separating newlines are written even around empty sections: a template with just a clock x
  // gives "// constants\n\n\n// variables\nclock x;\n\n".
  return writeConstants(*this) + "\n" + writeTypeDefinitions(frame) + "\n" +
         writeVariables(*this, skipFirst) + "\n" + writeFunctions(*this);
}

std::string writeMapping(const instance_t& instance) {
  std::string out;
  // Lines follow the order of the mapping, which need not be the order of the parameters.
  for (const auto& [parameter, argument] : instance.mapping) {
    out += nameOf(parameter) + " = " + argument.toString() + "\n";
  }
  return out;
}

std::string writeParameters(const instance_t& instance) {
  std::vector<std::string> parameters;
  // An empty frame is ruled out before its size is asked for.
  for (uint32_t i = 0; !instance.parameters.empty() && i < instance.parameters.getSize(); ++i) {
    const symbol_t& parameter = instance.parameters[int32_t(i)];
    parameters.push_back(parameter.getType().toDeclarationString(nameOf(parameter)));
  }
  return joined(parameters);
}

std::string writeArguments(const instance_t& instance) {
  std::vector<std::string> arguments;
  for (uint32_t i = 0; !instance.parameters.empty() && i < instance.parameters.getSize(); ++i) {
    // Open parameters have no binding and are skipped. For Q(x) = P(x, 2) the parameters are x, a,
    // b, where x is open, a is x and b is 2, so the text is "x, 2".
    auto it = instance.mapping.find(instance.parameters[int32_t(i)]);
    if (it != instance.mapping.end()) arguments.push_back(it->second.toString());
  }
  return joined(arguments);
}

std::string simregion_t::toString() const {
  std::string out = "s(";
  if (hasMessage()) out += "m:" + message->label.toString() + " ";
  if (hasCondition()) {
    out += "c:";
    if (condition->isHot) out += " HOT ";
    out += condition->label.toString() + " ";
  }
  if (hasUpdate()) out += "u:" + update->label.toString() + " ";
  // Each part printed above ends in a space; this drops the last one, giving for example "s(m:a
  // u:b)".
  out.pop_back();
  return out + ")";
}

std::string chan_priority_t::toString() const {
  std::ostringstream out;
  const std::string first = head.toString();
  out << "chan priority " << (first.empty() ? "default" : first);
  for (const entry_t& entry : tail) {
    const std::string channel = entry.second.toString();
    // A '<' gets a space on both sides, while a comma stays next to the channel before it, as in
    // "default < g, default".
    if (entry.first == '<') out << ' ';
    out << entry.first << ' ' << (channel.empty() ? "default" : channel);
  }
  return out.str();
}

}  // namespace QELT
