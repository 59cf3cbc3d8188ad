/*
 * Turns a parsed system back into model text, and runs the parser for the tests. dumpModel joins
 * the global declarations, the templates, the instantiations and the system line, each produced by
 * a helper that returns text and keeps no state. The order of the parts matters, because the text
 * is parsed again and names have to be declared before they are used. The parse functions fill the
 * system through the Model's builder, and errorsOf and warningsOf then read the messages recorded
 * there.
 */
#include "language/parser/system_builder_test_support.h"

#include "language/parser/parser.h"
#include "language/system_text.h"

namespace builder_test {

namespace {

using QELT::symbol_t;
using QELT::template_t;

// Puts the separator between items and not after the last one, so an empty list gives an empty
// string.
std::string join(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i > 0 ? separator : "") + items[i];
  return out;
}

// Expects one of the two ends to be set: with a null location the branchpoint is dereferenced
// without a further check.
std::string nodeName(const QELT::location_t* location, const QELT::branchpoint_t* branchpoint) {
  return location != nullptr ? location->uid.getName() : branchpoint->uid.getName();
}

// Writes the labels in the order select, guard, sync, assign. Guard and update are written in
// every case, so a label left out in the model shows up as its default, as in "guard 1;".
std::string dumpEdge(const QELT::edge_t& edge) {
  std::string out = nodeName(edge.src, edge.srcb) + (edge.control ? " -> " : " -u-> ") +
                    nodeName(edge.dst, edge.dstb) + " { ";
  std::vector<std::string> selects;
  for (uint32_t i = 0; i < edge.select.getSize(); ++i) {
    const symbol_t& s = edge.select[int32_t(i)];
    selects.push_back(s.getName() + " : " + s.getType().toDeclarationString());
  }
  if (!selects.empty()) out += "select " + join(selects, ", ") + "; ";
  out += "guard " + edge.guard.toString() + "; ";
  // An edge without synchronisation has an empty expression here, and the keyword must then be
  // left out along with it.
  if (!edge.sync.empty()) out += "sync " + edge.sync.toString() + "; ";
  return out + "assign " + edge.assign.toString() + "; }";
}

// A mark is stored as the kind of the location's type, so a location appears under one mark at
// most.
std::vector<std::string> marked(const template_t& t, QELT::kind_t mark) {
  std::vector<std::string> names;
  for (const QELT::location_t& l : t.states) {
    if (l.uid.getType().getKind() == mark) names.push_back(l.uid.getName());
  }
  return names;
}

// Names are introduced before they are used: the local declarations come first, then locations and
// branchpoints, then the marks, the initial location and the edges that refer to them.
std::string dumpTemplate(template_t& t) {
  std::string out = "process " + t.uid.getName() + "(" + QELT::writeParameters(t) + ") {\n";
  out += t.toString(false);
  std::vector<std::string> states;
  for (const QELT::location_t& l : t.states) {
    std::string state = l.uid.getName();
    if (!l.invariant.empty()) state += " { " + l.invariant.toString() + " }";
    if (!l.exponentialRate.empty()) state += " [ " + l.exponentialRate.toString() + " ]";
    states.push_back(state);
  }
  out += "state " + join(states, ", ") + ";\n";
  std::vector<std::string> branches;
  for (const QELT::branchpoint_t& b : t.branchpoints) branches.push_back(b.uid.getName());
  if (!branches.empty()) out += "branch " + join(branches, ", ") + ";\n";
  if (auto c = marked(t, QELT::COMMITTED); !c.empty()) out += "commit " + join(c, ", ") + ";\n";
  if (auto u = marked(t, QELT::URGENT); !u.empty()) out += "urgent " + join(u, ", ") + ";\n";
  // Scenario charts have no initial location.
  if (!t.init.empty()) out += "init " + t.init.getName() + ";\n";
  std::vector<std::string> edges;
  for (const QELT::edge_t& e : t.edges) edges.push_back(dumpEdge(e));
  if (!edges.empty()) out += "trans\n    " + join(edges, ",\n    ") + ";\n";
  return out + "}\n";
}

// Writes every instantiation directly on its template, with the parameter parentheses even when
// nothing is free: P1 = P(0, level) comes out as "P1() = P(0, level);".
std::string dumpInstance(const QELT::instance_t& instance) {
  std::vector<std::string> free;
  // The free parameters occupy the first unbound places of the instance's frame.
  for (size_t i = 0; i < instance.unbound; ++i) {
    const symbol_t& s = instance.parameters[int32_t(i)];
    free.push_back(s.getType().toDeclarationString(s.getName()));
  }
  std::vector<std::string> arguments;
  const QELT::frame_t params = instance.templ->parameters;
  for (uint32_t i = 0; i < params.getSize(); ++i) {
    // The arguments are found by the template's parameter symbols, so they come out in parameter
    // order whatever order the mapping has. A parameter without an entry is skipped.
    auto it = instance.mapping.find(params[int32_t(i)]);
    if (it != instance.mapping.end()) arguments.push_back(it->second.toString());
  }
  return instance.uid.getName() + "(" + join(free, ", ") + ") = " + instance.templ->uid.getName() +
         "(" + join(arguments, ", ") + ");\n";
}

// Rebuilds the separators from the stored levels: P1, R and P2 at levels 0, 0 and 1 give "system
// P1, R < P2;". A system without processes gives no line.
std::string dumpSystemLine(QELT::TimedAutomataSystem& system) {
  std::string out;
  int32_t level = 0;
  for (const QELT::instance_t& p : system.getProcesses()) {
    const int32_t next = system.getProcPriority(p.uid.getName());
    if (!out.empty()) out += next > level ? " < " : ", ";
    level = next;
    out += p.uid.getName();
  }
  return out.empty() ? std::string() : "system " + out + ";\n";
}

}  // namespace

// The builder is lent to the parser as a raw pointer, and the Model goes on owning it. A result of
// 0 still leaves errorsOf to be checked.
int parseModel(Model& model, const std::string& text) {
  return QELT::parseSystemBuffer(text.c_str(), model.builder.get(), true);
}

int parsePart(Model& model, const std::string& text, int32_t part) {
  return QELT::parseSystemText(text.c_str(), model.builder.get(), true, part, "/test");
}

std::vector<std::string> errorsOf(const QELT::TimedAutomataSystem& system) {
  std::vector<std::string> out;
  for (const QELT::error_t& e : system.getErrors()) out.push_back(e.message);
  return out;
}

std::vector<std::string> warningsOf(const QELT::TimedAutomataSystem& system) {
  std::vector<std::string> out;
  for (const QELT::error_t& e : system.getWarnings()) out.push_back(e.message);
  return out;
}

// The dynamic templates are declared ahead of the templates, so a spawn in a template body finds
// its name when the text is parsed again.
std::string dumpModel(QELT::TimedAutomataSystem& system) {
  std::string out = system.getGlobals().toString(true);
  for (const QELT::chan_priority_t& p : system.getChanPriorities()) out += p.toString() + ";\n";
  for (template_t& t : system.dynamicTemplates) {
    out += "dynamic " + t.uid.getName() + "(" + QELT::writeParameters(t) + ");\n";
  }
  for (template_t& t : system.getTemplates()) out += dumpTemplate(t);
  for (template_t& t : system.dynamicTemplates) {
    // A dynamic template that was declared without a body has its "dynamic" line above and nothing
    // to write here.
    if (t.isDefined) out += dumpTemplate(t);
  }
  for (const QELT::instance_t& i : system.instances) out += dumpInstance(i);
  return out + dumpSystemLine(system);
}

}  // namespace builder_test
