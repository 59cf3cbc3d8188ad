/*
 * Walks a parsed system and hands its declarations to the matching visitor callbacks. accept
 * drives the walk: it sends the global frame through visitFrame, does the same for each template's
 * own frame before that template's lists, and then reads the global frame a second time for
 * processes and instances. Symbols carry their data as an untyped pointer, so the symbol's type
 * alone decides which struct the pointer is cast to.
 */
#include "language/system_visitor.h"

namespace QELT {

void visitFrame(SystemVisitor& visitor, frame_t frame) {
  for (uint32_t i = 0; i < frame.getSize(); ++i) {
    symbol_t symbol = frame[i];
    const type_t type = symbol.getType();
    // Handled before the data pointer is read, because a type name is passed on as the symbol
    // itself and needs no data.
    if (type.getKind() == TYPEDEF) {
      visitor.visitTypeDef(symbol);
      continue;
    }
    void* data = symbol.getData();
    // Looks below wrappers and every array dimension, so an array of const int[0,5] is classified
    // by INT and visited as one variable.
    const type_t base = type.stripArray();
    if (base.is(INT) || base.is(DOUBLE) || base.is(BOOL) || base.is(CLOCK) || base.is(CHANNEL) ||
        base.is(SCALAR) || base.getKind() == RECORD) {
      if (data != nullptr) visitor.visitVariable(*static_cast<variable_t*>(data));
      continue;
    }
    if (data == nullptr) continue;
    if (base.is(LOCATION)) {
      visitor.visitState(*static_cast<location_t*>(data));
    } else if (base.is(FUNCTION)) {
      visitor.visitFunction(*static_cast<function_t*>(data));
    } else if (base.is(INSTANCE_LINE)) {
      visitor.visitInstanceLine(*static_cast<instanceLine_t*>(data));
    }
  }
}

namespace {

void visitTemplate(SystemVisitor& visitor, template_t& templ) {
  if (!visitor.visitTemplateBefore(templ)) return;
  visitFrame(visitor, templ.frame);
  for (edge_t& edge : templ.edges) visitor.visitEdge(edge);
  for (message_t& message : templ.messages) visitor.visitMessage(message);
  for (update_t& update : templ.updates) visitor.visitUpdate(update);
  for (condition_t& condition : templ.conditions) visitor.visitCondition(condition);
  visitor.visitTemplateAfter(templ);
}

}  // namespace

void TimedAutomataSystem::accept(SystemVisitor& visitor) {
  visitor.visitSystemBefore(this);
  visitFrame(visitor, globals.frame);
  for (template_t& templ : templates) visitTemplate(visitor, templ);
  for (template_t& templ : dynamicTemplates) visitTemplate(visitor, templ);
  // visitFrame passes over process and instance symbols, so this second pass reports them once all
  // templates have been walked.
  for (uint32_t i = 0; i < globals.frame.getSize(); ++i) {
    symbol_t symbol = globals.frame[i];
    void* data = symbol.getData();
    if (data == nullptr) continue;
    const type_t base = symbol.getType().stripArray();
    // A process set is not an array, so stripArray leaves it whole and the set is visited once.
    if (base.is(PROCESS) || base.is(PROCESS_SET)) {
      visitor.visitProcess(*static_cast<instance_t*>(data));
    } else if (base.is(INSTANCE) || base.is(LSC_INSTANCE)) {
      visitor.visitInstance(*static_cast<instance_t*>(data));
    }
  }
  for (iodecl_t& io : globals.iodecl) visitor.visitIODecl(io);
  for (progress_t& progress : globals.progress) visitor.visitProgressMeasure(progress);
  for (gantt_t& gantt : globals.ganttChart) visitor.visitGanttChart(gantt);
  visitor.visitSystemAfter(this);
}

}  // namespace QELT
