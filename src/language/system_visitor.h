#pragma once
// A visitor over a whole parsed system, driven by TimedAutomataSystem::accept in a fixed order:
// visitSystemBefore; the global declarations; each template and then each dynamic template (its
// declarations, edges, messages, updates and conditions, between visitTemplateBefore and
// visitTemplateAfter, all skipped when visitTemplateBefore returns false); every process and
// instance symbol of the global frame; the global IO, progress and gantt declarations;
// visitSystemAfter. Every default does nothing.
//
//   struct CountEdges : QELT::SystemVisitor {
//     int edges = 0;
//     void visitEdge(QELT::edge_t&) override { ++edges; }
//   };

#include "language/system.h"

namespace QELT {

class SystemVisitor {
 public:
  virtual ~SystemVisitor() = default;
  virtual void visitSystemBefore(TimedAutomataSystem*) {}
  virtual void visitSystemAfter(TimedAutomataSystem*) {}
  virtual void visitVariable(variable_t&) {}
  virtual bool visitTemplateBefore(template_t&) { return true; }
  virtual void visitTemplateAfter(template_t&) {}
  virtual void visitState(location_t&) {}
  virtual void visitEdge(edge_t&) {}
  virtual void visitInstance(instance_t&) {}
  virtual void visitProcess(instance_t&) {}
  virtual void visitFunction(function_t&) {}
  virtual void visitTypeDef(symbol_t) {}
  virtual void visitIODecl(iodecl_t&) {}
  virtual void visitProgressMeasure(progress_t&) {}
  virtual void visitGanttChart(gantt_t&) {}
  virtual void visitInstanceLine(instanceLine_t&) {}
  virtual void visitMessage(message_t&) {}
  virtual void visitCondition(condition_t&) {}
  virtual void visitUpdate(update_t&) {}
};

// Visits the declarations of one scope in order: type names, variables (symbols with a record whose
// type, below prefixes and arrays, is int, double, bool, clock, channel, scalar or a record),
// locations, functions and instance lines; every other symbol is skipped.
void visitFrame(SystemVisitor& visitor, frame_t frame);

}  // namespace QELT
