/*
 * Builds the model of a timed automata system: each add method appends a record to a list and
 * declares a symbol for it in a frame. The symbol's user data is the address of the record and the
 * record's uid is the symbol, so either leads to the other, and a record must stay at its address
 * while its symbol is in use. Templates are declared first, instances bind arguments to them or to
 * other instances, and processes are copies of instances. Errors and warnings are collected with
 * their source lines, whereas a duplicate variable, location or branchpoint throws.
 */
#include "language/system.h"

#include <algorithm>
#include <boost/format.hpp>
#include <stdexcept>

#include "language/exceptions.h"

namespace QELT {

namespace {

// The record a symbol names. Handles are shallow: a const handle still names a mutable record.
void* dataOf(symbol_t symbol) { return symbol.getData(); }

TypeException duplicate(const std::string& name) {
  return TypeException(boost::format("$Duplicate_definition_of %1%") % name);
}

// Declares a variable record in `list` and its symbol in `frame`, as addVariable describes.
variable_t* declareVariable(std::list<variable_t>& list, frame_t frame, const type_t& type,
                            const std::string& name, const expression_t& init) {
  // Has to be asked before addSymbol, after which the name would always be found.
  const bool known = frame.getIndexOf(name) != -1;
  variable_t& variable = list.emplace_back();
  variable.uid = frame.addSymbol(name, type, &variable);
  // Thrown only after the record and its symbol are in place: a caller that catches it finds the
  // second variable declared, shadowing the first, but without its initialiser.
  if (known) throw duplicate(name);
  variable.init = init;
  return &variable;
}

}  // namespace

// Derives this instance from a template or from another instance. For a template Q(a, b), an
// instance with free parameter i and arguments i, 3 gets the parameters i, a, b, the mapping a to
// i and b to 3, and unbound 1. Instantiating that one with 7 adds i to 7 and leaves unbound at 0.
void instance_t::bindArguments(const instance_t& inst, const frame_t& params,
                               const std::vector<expression_t>& args) {
  unbound = params.getSize();
  // A new frame, so that the caller's frame of free parameters does not start to list the
  // template's parameters as well.
  parameters =
      params.hasParent() ? frame_t::createFrame(params.getParent()) : frame_t::createFrame();
  // The free parameters must come first, because arguments are matched by position when this
  // instance is itself instantiated.
  parameters.add(params);
  parameters.add(inst.parameters);
  mapping = inst.mapping;
  // A template points to itself here, so the pointer reaches the template through any chain of
  // instances.
  templ = inst.templ;
  arguments = args.size();
  // Surplus arguments are ignored and missing ones leave their parameters unmapped; the member
  // arguments still records how many were given.
  const size_t bindable = std::min<size_t>(args.size(), inst.parameters.getSize());
  for (size_t i = 0; i < bindable; ++i) mapping[inst.parameters[int32_t(i)]] = args[i];
}

location_t* template_t::addLocation(const std::string& name, const expression_t& invariant,
                                    const expression_t& exponentialRate) {
  // Unnamed symbols are not indexed, so several locations with an empty name never count as
  // duplicates.
  const bool known = frame.getIndexOf(name) != -1;
  location_t& location = states.emplace_back();
  location.uid = frame.addSymbol(name, type_t::createPrimitive(LOCATION), &location);
  location.locNr = int32_t(states.size() - 1);
  location.invariant = invariant;
  location.exponentialRate = exponentialRate;
  if (known) throw duplicate(name);
  return &location;
}

branchpoint_t* template_t::addBranchpoint(const std::string& name) {
  const bool known = frame.getIndexOf(name) != -1;
  branchpoint_t& branchpoint = branchpoints.emplace_back();
  branchpoint.uid = frame.addSymbol(name, type_t::createPrimitive(BRANCHPOINT), &branchpoint);
  branchpoint.bpNr = int32_t(branchpoints.size() - 1);
  if (known) throw duplicate(name);
  return &branchpoint;
}

edge_t* template_t::addEdge(const symbol_t& src, const symbol_t& dst, bool control,
                            const std::string& actname) {
  // Continues from the number of the last edge rather than from the count; the first edge gets 0.
  const int32_t nr = edges.empty() ? 0 : edges.back().nr + 1;
  edge_t& edge = edges.emplace_back();
  // The symbol's type decides how its untyped data is cast. Whatever is not a location is taken
  // for a branchpoint, so both ends must name one of the two.
  if (src.getType().is(LOCATION)) {
    edge.src = static_cast<location_t*>(dataOf(src));
  } else {
    edge.srcb = static_cast<branchpoint_t*>(dataOf(src));
  }
  if (dst.getType().is(LOCATION)) {
    edge.dst = static_cast<location_t*>(dataOf(dst));
  } else {
    edge.dstb = static_cast<branchpoint_t*>(dataOf(dst));
  }
  edge.control = control;
  edge.actname = actname;
  edge.nr = nr;
  return &edge;
}

bool template_t::isInvariant() const { return !isTA && mode == "invariant"; }

int32_t template_t::addDynamicEval(const expression_t& expr) {
  dynamicEval.push_back(expr);
  return int32_t(dynamicEval.size() - 1);
}

TimedAutomataSystem::TimedAutomataSystem() : globals(frame_t::createFrame()) {
  addVariable(&globals, type_t::createPrimitive(CLOCK), "t(0)", expression_t());
}

TimedAutomataSystem::~TimedAutomataSystem() = default;

// Compares the current names of the symbols and returns the first match, or null if there is none.
template_t* TimedAutomataSystem::getDynamicTemplate(const std::string& templateName) {
  for (template_t& t : dynamicTemplates) {
    if (t.uid.getName() == templateName) return &t;
  }
  return nullptr;
}

// Returns a cached list of pointers, refilled when its length differs from that of the templates.
// This suffices while templates are only appended. The reference is to the cache itself, so a
// later refill changes what the caller sees.
std::vector<template_t*>& TimedAutomataSystem::getDynamicTemplates() {
  if (dynamicTemplateIndex.size() != dynamicTemplates.size()) {
    dynamicTemplateIndex.clear();
    for (template_t& t : dynamicTemplates) dynamicTemplateIndex.push_back(&t);
  }
  return dynamicTemplateIndex;
}

int32_t TimedAutomataSystem::getProcPriority(const std::string& processName) const {
  auto it = procPriorities.find(processName);
  return it == procPriorities.end() ? 0 : it->second;
}

variable_t* TimedAutomataSystem::addVariable(declarations_t* decls, const type_t& type,
                                             const std::string& variableName,
                                             const expression_t& init) {
  return declareVariable(decls->variables, decls->frame, type, variableName, init);
}

variable_t* TimedAutomataSystem::addLocalVariable(function_t* function, frame_t frame,
                                                  const type_t& type,
                                                  const std::string& variableName,
                                                  const expression_t& init) {
  return declareVariable(function->variables, frame, type, variableName, init);
}

// Unlike addVariable, reports a duplicate by returning false. The function is declared and out is
// set in either case.
bool TimedAutomataSystem::addFunction(declarations_t* decls, const type_t& type,
                                      const std::string& functionName, function_t*& out) {
  const bool known = decls->frame.getIndexOf(functionName) != -1;
  function_t& function = decls->functions.emplace_back();
  function.uid = decls->frame.addSymbol(functionName, type, &function);
  out = &function;
  return !known;
}

void TimedAutomataSystem::addProgressMeasure(declarations_t* decls, const expression_t& guard,
                                             const expression_t& measure) {
  decls->progress.push_back(progress_t{guard, measure});
}

void TimedAutomataSystem::addGanttChart(declarations_t* decls, const gantt_t& gantt) {
  decls->ganttChart.push_back(gantt);
}

iodecl_t* TimedAutomataSystem::addIODecl() { return &globals.iodecl.emplace_back(); }

// Shared by static and dynamic templates. The template's frame is a child of the global one and
// lists the parameters, so names in the template resolve to parameters before globals; the
// parameters keep their owner. The address is cast to instance_t before it becomes untyped, since
// readers cast it back to exactly that type.
void TimedAutomataSystem::declareTemplate(template_t& templ, kind_t kind,
                                          const std::string& templateName, const frame_t& params) {
  const type_t type =
      kind == LSC_INSTANCE ? type_t::createLscInstance(params) : type_t::createInstance(params);
  templ.parameters = params;
  templ.frame = frame_t::createFrame(globals.frame);
  templ.frame.add(params);
  templ.templ = &templ;
  // The user data of every instance-typed symbol is an instance_t, a template's included.
  templ.uid = globals.frame.addSymbol(templateName, type, static_cast<instance_t*>(&templ));
  // Seen as an instance, a template has received no arguments and all its parameters are free.
  templ.arguments = 0;
  templ.unbound = params.getSize();
  templ.dynamic = false;
}

template_t* TimedAutomataSystem::addTemplate(const std::string& templateName, const frame_t& params,
                                             bool isTA, const std::string& type,
                                             const std::string& mode) {
  template_t& templ = templates.emplace_back();
  declareTemplate(templ, isTA ? INSTANCE : LSC_INSTANCE, templateName, params);
  templ.isTA = isTA;
  templ.type = type;
  templ.mode = mode;
  return &templ;
}

template_t* TimedAutomataSystem::addDynamicTemplate(const std::string& templateName,
                                                    const frame_t& params) {
  template_t& templ = dynamicTemplates.emplace_back();
  declareTemplate(templ, INSTANCE, templateName, params);
  templ.isTA = true;
  // Must follow declareTemplate, which resets the flag to false.
  templ.dynamic = true;
  templ.dynindex = int32_t(dynamicTemplates.size() - 1);
  templ.isDefined = false;
  return &templ;
}

// The symbol's type is built from the free parameters only, not from those already bound. inst is
// dereferenced and must not be null.
instance_t* TimedAutomataSystem::instantiate(std::list<instance_t>& list, kind_t kind,
                                             const std::string& instanceName,
                                             const instance_t* inst, const frame_t& params,
                                             const std::vector<expression_t>& arguments) {
  const type_t type =
      kind == LSC_INSTANCE ? type_t::createLscInstance(params) : type_t::createInstance(params);
  instance_t& instance = list.emplace_back();
  instance.uid = globals.frame.addSymbol(instanceName, type, &instance);
  instance.bindArguments(*inst, params, arguments);
  return &instance;
}

instance_t* TimedAutomataSystem::addInstance(const std::string& instanceName,
                                             const instance_t* inst, const frame_t& params,
                                             const std::vector<expression_t>& arguments) {
  return instantiate(instances, INSTANCE, instanceName, inst, params, arguments);
}

instance_t* TimedAutomataSystem::addLscInstance(const std::string& instanceName,
                                                const instance_t* inst, const frame_t& params,
                                                const std::vector<expression_t>& arguments) {
  return instantiate(lscInstances, LSC_INSTANCE, instanceName, inst, params, arguments);
}

// Stores a copy with a symbol of its own under the same name. Being the later declaration, the
// process shadows the instance in global lookups, while the instance and its symbol stay as they
// were.
void TimedAutomataSystem::addProcess(const instance_t& instance) {
  instance_t& process = processes.emplace_back(instance);
  type_t type;
  // With every parameter bound this is a single process, whose type exposes the template's frame,
  // or an empty frame if there is no template. With free parameters left it stands for a set of
  // processes.
  if (process.unbound == 0) {
    type = type_t::createProcess(process.templ ? process.templ->frame : frame_t::createFrame());
  } else {
    type = type_t::createProcessSet(instance.uid.getType());
  }
  process.uid = globals.frame.addSymbol(instance.uid.getName(), type, &process);
}

// Rebuilding the global index makes an instance of the same name visible again. Handles to the
// removed symbol may survive, but their user data then refers to an erased record.
void TimedAutomataSystem::removeProcess(const symbol_t& process) {
  globals.frame.remove(process);
  for (auto it = processes.begin(); it != processes.end(); ++it) {
    if (it->uid == process) {
      // Nothing may be touched after this: the iterator is invalid, and the argument may be a
      // reference to the uid of the erased record.
      processes.erase(it);
      return;
    }
  }
}

void TimedAutomataSystem::beginChanPriority(const expression_t& chan) {
  priorityDeclared = true;
  chanPriorities.push_back(chan_priority_t{chan, {}});
}

// Extends the most recently begun entry: beginning with a and then adding b with ',' gives the
// head a and the tail (',', b).
void TimedAutomataSystem::addChanPriority(char separator, const expression_t& chan) {
  if (chanPriorities.empty()) {
    throw std::logic_error("A channel priority must be begun before channels are added");
  }
  chanPriorities.back().tail.emplace_back(separator, chan);
}

void TimedAutomataSystem::setProcPriority(const std::string& processName, int32_t level) {
  procPriorities[processName] = level;
  // Level 0 equals the default for unlisted processes, so it does not count as declaring a
  // priority; nor does it withdraw an earlier declaration.
  if (level != 0) priorityDeclared = true;
}

void TimedAutomataSystem::addPosition(uint32_t position, uint32_t offset, uint32_t line,
                                      const std::string& path) {
  positions.add(position, offset, line, path);
}

const lineRecord& TimedAutomataSystem::findPosition(uint32_t position) const {
  return positions.find(position);
}

namespace {

// Resolves both ends to line records at once, so the positions of the text concerned must have
// been added before an error is reported.
error_t makeError(const Positions& positions, position_t position, const std::string& message) {
  const lineRecord& end = positions.find(uint32_t(position.end));
  const lineRecord& start = positions.find(uint32_t(position.start));
  return error_t{start, end, position, message};
}

}  // namespace

void TimedAutomataSystem::addError(position_t position, const std::string& message) {
  errors.push_back(makeError(positions, position, message));
}

void TimedAutomataSystem::addWarning(position_t position, const std::string& message) {
  warnings.push_back(makeError(positions, position, message));
}

// The variable records are copied but their symbols are shared: the target's frame merely lists
// them. Owner and user data still lead to the source, which must therefore outlive their use.
void copyVariables(const template_t* source, template_t* target) {
  for (const variable_t& variable : source->variables) {
    target->variables.push_back(variable);
    target->frame.add(variable.uid);
  }
}

}  // namespace QELT
