#pragma once
// The builder that fills a parsed system from the front ends' calls: templates with their
// locations, branchpoints and edges, global and local declarations, progress measures, gantt
// charts, IO declarations, system-wide updates, instantiations, the system line, priorities,
// dynamic templates and scenario charts.
//
// Invariants: between procBegin and procEnd the current template is set and its frame is the
// innermost scope; between procEdgeBegin and procEdgeEnd a select scope is the innermost scope
// (also for a refused edge, whose labels then go nowhere); declarations go to the current template
// while one is open, to the function being declared for its locals, and to the global block
// otherwise. Every expression the front end pushes for an operation is popped by it, whatever is
// reported.
//
//   QELT::TimedAutomataSystem system;
//   QELT::SystemBuilder builder(&system);
//   QELT::parseSystemText(modelText, &builder, true, QELT::PART_XTA, "/nta");
//   if (system.hasErrors()) ...
//
// Model problems become records in the system's error and warning lists; duplicate locations,
// branchpoints and variables and the faults of `process` are thrown as QELT::TypeException, which
// the front end records.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "language/parser/statement_builder.h"

namespace QELT {

class SystemBuilder : public StatementBuilder {
 public:
  explicit SystemBuilder(TimedAutomataSystem* model);
  ~SystemBuilder() override;

  // Templates, locations and edges (system_builder.cpp).
  void procBegin(const char* name, bool isTimedAutomaton, const std::string& chartType,
                 const std::string& chartMode) override;
  void procEnd() override;
  void procState(const char* name, bool hasInvariant, bool hasExponentialRate) override;
  void procStateCommit(const char* name) override;
  void procStateUrgent(const char* name) override;
  void procStateInit(const char* name) override;
  void procBranchpoint(const char* name) override;
  void procEdgeBegin(const char* source, const char* target, bool controllable,
                     const char* actionName) override;
  void procEdgeEnd(const char* source, const char* target) override;
  void procSelect(const char* name) override;
  void procGuard() override;
  void procSync(int32_t direction) override;
  void procUpdate() override;
  void procProb() override;

  // Declarations (system_builder_declarations.cpp).
  variable_t* addVariable(const type_t& type, const std::string& name,
                          const expression_t& init) override;
  bool addFunction(const type_t& type, const std::string& name) override;
  void declProgress(bool hasGuard) override;
  void ganttDeclStart(const char* name) override;
  void ganttDeclSelect(const char* name) override;
  void ganttDeclEnd() override;
  void ganttStart() override;
  void ganttEntrySelect(const char* name) override;
  void ganttEntryEnd() override;
  void exprSync(int32_t direction) override;
  void declIO(const char* name, uint32_t arguments, uint32_t synchronisations) override;
  void beforeUpdate() override;
  void afterUpdate() override;

  // Instantiations, system line, priorities and dynamic templates (system_builder_instances.cpp).
  void instantiationBegin(const char* name, uint64_t parameters, const char* templateName) override;
  void instantiationEnd(const char* name, uint64_t parameters, const char* templateName,
                        uint64_t arguments) override;
  void process(const char* name) override;
  void incProcPriority() override;
  void procPriority(const char* name) override;
  void beginChanPriority() override;
  void addChanPriority(char separator) override;
  void defaultChanPriority() override;
  void declDynamicTemplate(const std::string& name) override;

  // Scenario charts (system_builder_charts.cpp).
  void hasPrechart(bool flag) override;
  void procInstanceLine() override;
  void instanceName(const char* name, bool hasArguments) override;
  void instanceNameBegin(const char* name) override;
  void instancNameEnd(const char* name, uint64_t arguments) override;
  void procMessage(const char* source, const char* target, int32_t location,
                   bool inPrechart) override;
  void procMessage(int32_t direction) override;
  void procCondition(std::vector<std::string>& anchors, int32_t location, bool inPrechart,
                     bool hot) override;
  void procCondition() override;
  void procLscUpdate(const char* anchor, int32_t location, bool inPrechart) override;
  void procLscUpdate() override;

  // The declarations of the current template, or the global ones outside a template.
  declarations_t* getCurrentDeclarations();
  // Declares a select-like constant of the type on top of the type stack in `frame`; an integer
  // range or scalar set is required.
  void checkSelectType(const char* name, frame_t frame);

 protected:
  // Opens a scope listing the declared parameters (visible to the arguments that follow) and starts
  // a new empty parameter frame.
  void openParameterScope();
  // The symbol the name resolves to when its type node (not looked through) has one of the kinds.
  bool resolveKind(const char* name, kind_t kind, kind_t other, symbol_t& symbol);
  // The n topmost expressions, deepest first, taken off the stack.
  std::vector<expression_t> takeArguments(size_t n);

  int32_t currentProcPriority = 0;
  edge_t* currentEdge = nullptr;            // not owned; null outside an edge or for a refused one
  std::unique_ptr<gantt_t> currentGantt;    // the gantt chart entry being read
  condition_t* currentCondition = nullptr;  // not owned
  update_t* currentUpdate = nullptr;        // not owned
  message_t* currentMessage = nullptr;      // not owned
  instanceLine_t* currentInstanceLine = nullptr;  // not owned
  iodecl_t* currentIODecl = nullptr;              // not owned; null outside an IO declaration

 private:
  void markLocation(const char* name, kind_t mark, kind_t other);

  // Templates whose declarations hold the process being read, innermost last (not owned): such a
  // process is refused with an error and read as a template of its own, after which the
  // enclosing template is current again.
  std::vector<template_t*> enclosingTemplates;
  void restrictArguments(const instance_t& templ, const std::vector<expression_t>& args,
                         std::set<symbol_t>& restricted);
};

}  // namespace QELT
