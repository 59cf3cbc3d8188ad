#pragma once
// The parsed system: the in-memory form of one model.
//
// It holds the global declarations (whose first symbol is the clock "t(0)"), the templates (timed
// automata and scenario charts) with their locations, branchpoints and edges, the dynamic
// templates, instantiations, the processes of the system line, priorities, the system-wide before
// and after updates, the model-wide facts the type checker records, and the diagnostics. Symbols,
// edges, instances and scenario records point at records, so every collection only grows at its end
// and a record never moves (std::list and std::deque); only removeProcess takes a record out.
//
//   QELT::TimedAutomataSystem system;
//   QELT::template_t* p = system.addTemplate("P", QELT::frame_t::createFrame());
//   QELT::location_t* idle = p->addLocation("idle", QELT::expression_t(), QELT::expression_t());
//   p->addEdge(idle->uid, idle->uid, true, "");

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "language/declarations.h"
#include "language/instance.h"
#include "language/positions.h"
#include "language/scenario.h"

namespace QELT {

class SystemVisitor;

// How a model synchronises, as the type checker found it; stored in TimedAutomataSystem::syncStyle.
enum SynchronisationStyle : int32_t {
  SYNC_STYLE_MIXED = -1,
  SYNC_STYLE_NONE = 0,
  SYNC_STYLE_IO = 1,   // synchronisations written with "?" or "!"
  SYNC_STYLE_CSP = 2,  // synchronisations written without a mark
};

struct location_t {
  symbol_t uid;  // type LOCATION (possibly under urgent or committed); user data this record
  expression_t invariant;
  expression_t exponentialRate;
  expression_t costRate;  // set by the type checker from the invariant; empty when none
  int32_t locNr = 0;      // index in the template's states

  // "LOCATION (<name>, <invariant>)".
  std::string toString() const;
};

struct branchpoint_t {
  symbol_t uid;
  int32_t bpNr = 0;
};

struct edge_t {
  int32_t nr = 0;
  bool control = false;
  std::string actname;
  location_t* src = nullptr;      // null when the source is a branchpoint
  branchpoint_t* srcb = nullptr;  // null when the source is a location
  location_t* dst = nullptr;
  branchpoint_t* dstb = nullptr;
  frame_t select;
  expression_t guard;
  expression_t assign;
  expression_t sync;  // a SYNC node, empty when the edge does not synchronise
  expression_t prob;
  std::vector<int32_t>
      selectValues;  // values bound to the select variables, filled by the compiler

  // Precondition: both ends are locations.
  std::string toString() const;
};

struct chan_priority_t {
  using entry_t = std::pair<char, expression_t>;
  expression_t head;        // empty for the keyword default
  std::list<entry_t> tail;  // (separator as written, channel); an empty channel is default

  // "chan priority <head> < c , d".
  std::string toString() const;
};

struct template_t : public instance_t, public declarations_t {
  symbol_t init;  // the initial location; empty until set
  std::deque<location_t> states;
  std::deque<branchpoint_t> branchpoints;
  std::deque<edge_t> edges;
  bool isTA = true;  // false for a scenario chart
  std::deque<instanceLine_t> instanceLines;
  std::deque<message_t> messages;
  std::deque<update_t> updates;
  std::deque<condition_t> conditions;
  std::string type;  // chart type of a scenario chart
  std::string mode;  // chart mode; "invariant" marks an invariant chart
  bool hasPrechart = false;
  bool dynamic = false;
  int32_t dynindex = 0;    // position among the dynamic templates
  bool isDefined = false;  // a dynamic template has received its body
  // Member expressions of a dynamic template, collected by the compiler (see addDynamicEval).
  std::vector<expression_t> dynamicEval;

  // Throws TypeException "$Duplicate_definition_of %1%" for a name already in the template's frame;
  // the location and its symbol are added all the same.
  location_t* addLocation(const std::string& name, const expression_t& invariant,
                          const expression_t& exponentialRate);
  // Same duplicate rule as addLocation.
  branchpoint_t* addBranchpoint(const std::string& name);
  edge_t* addEdge(const symbol_t& src, const symbol_t& dst, bool control,
                  const std::string& actname);
  bool isInvariant() const;
  bool isDynamic() const { return dynamic; }
  // Appends a member expression and returns its index.
  int32_t addDynamicEval(const expression_t& expr);

  instanceLine_t* addInstanceLine();
  message_t* addMessage(const symbol_t& src, const symbol_t& dst, int32_t location, bool pch);
  condition_t* addCondition(const std::vector<symbol_t>& anchors, int32_t location, bool pch,
                            bool hot);
  update_t* addUpdate(const symbol_t& anchor, int32_t location, bool pch);
  std::vector<simregion_t> getSimregions();
  bool getCondition(const instanceLine_t* line, int32_t location, condition_t*& out);
  bool getUpdate(const instanceLine_t* line, int32_t location, update_t*& out);
  bool getUpdate(const std::vector<instanceLine_t*>& lines, int32_t location, update_t*& out);
};

class TimedAutomataSystem {
 public:
  TimedAutomataSystem();
  // A system is handled by pointer; records point into it, so it is never copied.
  TimedAutomataSystem(const TimedAutomataSystem&) = delete;
  TimedAutomataSystem& operator=(const TimedAutomataSystem&) = delete;
  virtual ~TimedAutomataSystem();

  declarations_t& getGlobals() { return globals; }
  frame_t getGlobalFrame() const { return globals.frame; }
  std::list<template_t>& getTemplates() { return templates; }
  std::list<instance_t>& getProcesses() { return processes; }
  // The first dynamic template of that name, or null.
  template_t* getDynamicTemplate(const std::string& templateName);
  // Pointers to the dynamic templates in order; invalid after the next addDynamicTemplate.
  std::vector<template_t*>& getDynamicTemplates();

  void setBeforeUpdate(const expression_t& e) { beforeUpdate = e; }
  expression_t getBeforeUpdate() const { return beforeUpdate; }
  void setAfterUpdate(const expression_t& e) { afterUpdate = e; }
  expression_t getAfterUpdate() const { return afterUpdate; }
  std::list<chan_priority_t>& getChanPriorities() { return chanPriorities; }
  // The level registered for the process name; 0 for a name never registered.
  int32_t getProcPriority(const std::string& processName) const;
  bool hasPriorityDeclaration() const { return priorityDeclared; }
  void setStrictInvariants() { strictInvariants = true; }
  bool hasStrictInvariants() const { return strictInvariants; }
  void setStopWatch() { stopWatch = true; }
  bool hasStopWatch() const { return stopWatch; }
  void setStrictLowerBoundOnControllableEdges() { strictLowerBoundOnControllableEdges = true; }
  bool hasStrictLowerBoundOnControllableEdges() const {
    return strictLowerBoundOnControllableEdges;
  }
  void setComposerFlag(bool flag) { composerFlag = flag; }
  bool getComposerFlag() const { return composerFlag; }
  // The member clockGuardOnBroadcastReceive under the name the checker and the compiler use.
  bool& clockGuardedBroadcastReceiver() { return clockGuardOnBroadcastReceive; }
  bool clockGuardedBroadcastReceiver() const { return clockGuardOnBroadcastReceive; }

  // Throws TypeException "$Duplicate_definition_of %1%" for a name already in the block's frame;
  // the record and its symbol are added all the same (without the initialiser).
  variable_t* addVariable(declarations_t* decls, const type_t& type,
                          const std::string& variableName, const expression_t& init);
  // As addVariable, for a local variable of `function` declared in `frame`.
  variable_t* addLocalVariable(function_t* function, frame_t frame, const type_t& type,
                               const std::string& variableName, const expression_t& init);
  // False for a name already in the block's frame; the record and its symbol are added anyway.
  bool addFunction(declarations_t* decls, const type_t& type, const std::string& functionName,
                   function_t*& out);
  void addProgressMeasure(declarations_t* decls, const expression_t& guard,
                          const expression_t& measure);
  void addGanttChart(declarations_t* decls, const gantt_t& gantt);
  iodecl_t* addIODecl();
  template_t* addTemplate(const std::string& templateName, const frame_t& params, bool isTA = true,
                          const std::string& type = "", const std::string& mode = "");
  template_t* addDynamicTemplate(const std::string& templateName, const frame_t& params);
  instance_t* addInstance(const std::string& instanceName, const instance_t* inst,
                          const frame_t& params, const std::vector<expression_t>& arguments);
  instance_t* addLscInstance(const std::string& instanceName, const instance_t* inst,
                             const frame_t& params, const std::vector<expression_t>& arguments);
  void addProcess(const instance_t& instance);
  void removeProcess(const symbol_t& process);
  void beginChanPriority(const expression_t& chan);
  // Precondition: beginChanPriority was called before; otherwise std::logic_error.
  void addChanPriority(char separator, const expression_t& chan);
  void setProcPriority(const std::string& processName, int32_t level);

  // Diagnostics. addError and addWarning look both ends of the range up in the positions table, so
  // they throw std::logic_error "No positions have been added" before the first addPosition.
  void addPosition(uint32_t position, uint32_t offset, uint32_t line, const std::string& path);
  const lineRecord& findPosition(uint32_t position) const;
  void addError(position_t position, const std::string& message);
  void addWarning(position_t position, const std::string& message);
  const std::vector<error_t>& getErrors() const { return errors; }
  const std::vector<error_t>& getWarnings() const { return warnings; }
  bool hasErrors() const { return !errors.empty(); }
  bool hasWarnings() const { return !warnings.empty(); }
  void clearErrors() { errors.clear(); }
  void clearWarnings() { warnings.clear(); }

  // Walks the whole system in its fixed order (see SystemVisitor).
  void accept(SystemVisitor& visitor);

  std::string name;  // the scenario composer's observer process
  bool urgentEdgeWithClockGuard = false;
  bool priorityDeclared = false;
  bool strictInvariants = false;
  bool stopWatch = false;
  bool strictLowerBoundOnControllableEdges = false;
  bool clockGuardOnBroadcastReceive = false;
  std::list<chan_priority_t> chanPriorities;
  std::map<std::string, int32_t> procPriorities;
  int32_t syncStyle = SYNC_STYLE_NONE;  // a SynchronisationStyle
  std::list<template_t> templates;
  std::list<template_t> dynamicTemplates;
  std::vector<template_t*> dynamicTemplateIndex;
  std::list<instance_t> instances;
  std::list<instance_t> lscInstances;
  bool composerFlag = false;
  std::list<instance_t> processes;
  declarations_t globals;
  expression_t beforeUpdate;
  expression_t afterUpdate;
  std::vector<error_t> errors;
  std::vector<error_t> warnings;
  Positions positions;

 private:
  instance_t* instantiate(std::list<instance_t>& list, kind_t kind, const std::string& instanceName,
                          const instance_t* inst, const frame_t& params,
                          const std::vector<expression_t>& arguments);
  void declareTemplate(template_t& templ, kind_t kind, const std::string& templateName,
                       const frame_t& params);
};

// Appends to the target's variables a copy of every variable of the source (same symbol, same
// initialiser) and lists each symbol in the target's frame, its owner unchanged.
void copyVariables(const template_t* source, template_t* target);

}  // namespace QELT
