// The model-wide steps of compiling a parsed model that do not depend on its processes: global
// declarations, input/output declarations, progress measures, the update chains, channel
// priorities and the facts the type checker recorded.
#include <iostream>

#include "base/settings.h"
#include "compiler/compiler.h"
#include "model/channel_table.h"
#include "model/exceptions.h"

// The debug listing wins when both outputs are requested, and endCompileOnlyRun is then not
// reached.
ObjectRef<System> Compiler::compile() {
  compileModel();
  if (debugListingRequested()) {
    writeDebugListing(std::cout);
  } else if (compileOnlyRequested()) {
    writeCompileOnlyDump(std::cout);
    endCompileOnlyRun();
  }
  return system;
}

// declareGlobals has to run first: countLocations and the loop below both look up the process
// nodes that its layoutFrame call makes under root.
ObjectRef<System> Compiler::compileModel() {
  declareGlobals();
  system->reserveLocations(countLocations());
  for (const QELT::instance_t& process : parsed->getProcesses()) {
    Symbol* node = root->find(process.uid);
    // The processes of the system line are global symbols, each laid out by layoutFrame.
    if (node == nullptr) throw Bug("Process without layout: " + process.uid.getName());
    std::vector<int32_t> arguments;
    compileProcess(node->name, node, arguments, false, nullptr);
  }
  compileModelWideDeclarations();
  return system;
}

// Sums states times instances over the processes. Each unbound parameter is one array level of the
// process node, so the inner loop multiplies by the level's range and steps down to the element
// node. Two unbound parameters ranging over 0..1 and 0..2 with 4 states give 2 * 3 * 4 = 24.
uint64_t Compiler::countLocations() {
  uint64_t total = 0;
  for (const QELT::instance_t& process : parsed->getProcesses()) {
    Symbol* node = root->find(process.uid);
    if (node == nullptr || process.templ == nullptr) continue;
    uint64_t copies = 1;
    for (size_t i = 0; i < process.unbound && node != nullptr; ++i) {
      // Widened before subtracting, since upper - lower over the full int32_t range would
      // overflow.
      copies *= static_cast<uint64_t>(int64_t(node->upper) - node->lower + 1);
      node = node->getFirstChild();
    }
    total += copies * process.templ->states.size();
  }
  return total;
}

// Makes the nodes of the whole global frame first, then takes each one through layout, initial
// values and variable declaration, in that order.
bool Compiler::declareGlobals() {
  setScope(root.get());
  system->setDynamicTemplates(parsed->getDynamicTemplates());
  root->layoutFrame(parsed->getGlobalFrame());
  bool state = false;
  for (Symbol* node = root->getFirstChild(); node != nullptr; node = node->getNext()) {
    layOut(node);
    prepareInitialValues(node);
    // `|=` still calls declareVariables for the nodes after state has become true; a
    // short-circuiting `||` would skip them.
    state |= declareVariables(nullptr, "", node, false);
  }
  system->hasGlobalState = state;
  return state;
}

void Compiler::compileModelWideDeclarations() {
  compileIODeclarations(parsed->getGlobals().iodecl);
  system->synchronisationStyle = parsed->syncStyle;
  compileProgressMeasures(parsed->getGlobals().progress);
  compileGanttCharts(parsed->getGlobals().ganttChart);
  if (!parsed->getBeforeUpdate().empty()) {
    system->appendBeforeUpdate(makeProgramExpression(parsed->getBeforeUpdate()));
  }
  if (!parsed->getAfterUpdate().empty()) {
    system->appendAfterUpdate(makeProgramExpression(parsed->getAfterUpdate()));
  }
  if (parsed->hasPriorityDeclaration())
    compileChannelPriorities(base::settings().forceFullPriorityOrder);
  system->hasStopWatches = parsed->hasStopWatch();
  system->hasUrgentClockGuards = parsed->urgentEdgeWithClockGuard;
  system->hasBroadcastReceiveClockGuards = parsed->clockGuardedBroadcastReceiver();
  system->hasStrictInvariants = parsed->hasStrictInvariants();
  system->hasStrictControllableLowerBounds = parsed->hasStrictLowerBoundOnControllableEdges();
}

// Walks each declaration from its lowest group up, giving a group priority over the one just
// before it. For `a < b, c` the calls are setPriorities({a}, {}) at the `<`, then
// setPriorities({b, c}, {a}) after the loop, the comma having only extended the current group.
void Compiler::compileChannelPriorities(bool forceFullOrder) {
  system->hasPriorities = true;
  const size_t channels = channelTable().size();
  std::vector<bool> mentioned(channels + 1, false);
  std::vector<uint64_t> bits;
  const auto collect = [&](const QELT::expression_t& e, std::vector<int32_t>& ids) {
    const size_t first = ids.size();
    collectChannels(e, ids, bits);
    for (size_t i = first; i < ids.size(); ++i) {
      if (ids[i] >= 0 && static_cast<size_t>(ids[i]) <= channels) mentioned[ids[i]] = true;
    }
  };
  const std::list<QELT::chan_priority_t>& declarations = parsed->getChanPriorities();
  for (const QELT::chan_priority_t& declaration : declarations) {
    std::vector<int32_t> lower;
    std::vector<int32_t> current;
    collect(declaration.head, current);
    for (const auto& [separator, channel] : declaration.tail) {
      if (separator == '<') {
        system->setPriorities(current, lower);
        lower = std::move(current);
        current.clear();
      }
      collect(channel, current);
    }
    system->setPriorities(current, lower);
  }
  if (forceFullOrder) {
    if (declarations.size() > 1) {
      throw CompileError("$Priority_declaration_must_be_on_single_line", QELT::position_t());
    }
    // When forcing and id 0 was not named, the first group goes above it: `a < b < c` adds
    // setPriorities({a}, {0}). The flag is then set, so closePriorities runs on this path too.
    if (!mentioned[0] && !declarations.empty()) {
      std::vector<int32_t> head;
      collectChannels(declarations.front().head, head, bits);
      system->setPriorities(head, {0});
    }
    mentioned[0] = true;
  }
  if (mentioned[0]) system->closePriorities(mentioned);
  std::string message;
  // Checked once all groups are in, because a conflict may span declarations, such as `a < b`
  // followed by `b < a`.
  if (!system->checkChannelPriorities(message)) {
    throw CompileError(message, QELT::position_t());
  }
  // Forced, every two channels must be ordered: a declaration that leaves two on one level is the
  // model's fault.
  if (forceFullOrder && !system->priorityOrderTotal) {
    throw CompileError("Priority-order not total", declarations.empty()
                                                       ? QELT::position_t()
                                                       : declarations.front().head.getPosition());
  }
}

// Relies on the process nodes made by declareGlobals and skips a process without one. Each
// process's edges are examined with the scope set to its own node.
bool Compiler::hasNonZeroClockAssignments() {
  for (const QELT::instance_t& process : parsed->getProcesses()) {
    Symbol* node = root->find(process.uid);
    if (node == nullptr || process.templ == nullptr) continue;
    setScope(node);
    bool found = false;
    for (const QELT::edge_t& edge : process.templ->edges) {
      if (assignsNonZeroClockValue(edge.assign)) {
        found = true;
        // Leaves only the edge loop: returning from here would skip setting the scope back to
        // root.
        break;
      }
    }
    setScope(root.get());
    if (found) return true;
  }
  return false;
}
