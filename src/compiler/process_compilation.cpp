// Processes of the system line with their parameters, variables, locations and edges. A process
// set (a template instance with unbound parameters) is expanded into one process per combination
// of parameter values, the last parameter varying fastest.
#include <set>

#include "compiler/compiler.h"
#include "compiler/program_expression.h"
#include "language/instance.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/location.h"

using QELT::expression_t;
using QELT::position_t;
using QELT::type_t;

// With no arguments the bare name comes back without parentheses. Each value is cast to unsigned
// 32 bits before printing, so P with the values -1 and -2 becomes "P(4294967295,4294967294)".
// compileProcess builds the variable prefix from the same text, so a change of format here also
// renames the variables that are looked up by name.
std::string Compiler::instanceName(const std::string& name, const std::vector<int32_t>& arguments) {
  if (arguments.empty()) return name;
  std::string text = name + "(";
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ",";
    text += std::to_string(static_cast<uint32_t>(arguments[i]));
  }
  return text + ")";
}

// Works by recursion over the unbound parameters: arguments holds the values bound so far, and a
// call that finds enough of them compiles one process. A call that expands a set returns null, as
// no single process stands for it. The recursion passes arguments by reference and takes back each
// value it added, so the list is unchanged after a set returns. With dynamic set, the template
// comes from dynamicTemplate and node->record is not read.
Process* Compiler::compileProcess(const std::string& name, Symbol* node,
                                  std::vector<int32_t>& arguments, bool dynamic,
                                  QELT::template_t* dynamicTemplate) {
  node->setAbsoluteOffset(cellCount(false));
  QELT::instance_t* instance =
      dynamic ? dynamicTemplate : static_cast<QELT::instance_t*>(node->record);
  // For one unbound parameter with the range 0 to 2, the first call has 0 values and 1 unbound, so
  // it loops; the three nested calls have 1 value each and go on below to make P(0), P(1) and
  // P(2). With two unbound parameters the nested call loops again on the first child of this node.
  if (!dynamic && instance != nullptr && arguments.size() < instance->unbound) {
    if (node->upper < node->lower) {
      throw CompileError("$Upper_bound_must_be_larger_than_lower_bound", node->type.getPosition());
    }
    scalarsets.beginArray(instance->parameters[static_cast<int32_t>(arguments.size())].getType());
    // The 64-bit counter can step past an upper bound of 2147483647, where a 32-bit one would
    // overflow instead of ending the loop.
    for (int64_t v = node->lower; v <= node->upper; ++v) {
      const int32_t cellsBefore = cellCount(false);
      arguments.push_back(static_cast<int32_t>(v));
      scalarsets.enterCell(v);
      compileProcess(name, node->getFirstChild(), arguments, false, nullptr);
      scalarsets.leaveCell();
      arguments.pop_back();
      // The first member shows what each costs: the rest of the set is refused now when it
      // cannot fit, not after memory ran out.
      if (v == node->lower) {
        // The members still to come are upper minus v: for the range 0 to 2 and a first member of
        // 10 cells, room for 2 * 10 = 20 more cells is asked for. The first member is left out
        // because its cells already exist.
        const auto cellsEach = static_cast<uint64_t>(cellCount(false) - cellsBefore);
        memoryBudget.require(saturatingProduct(cellsEach, uint64_t(node->upper - v)),
                             kBytesPerCell);
      }
    }
    scalarsets.endArray();
    currentProcess = nullptr;
    // The size of a set's node spans the cells of all its members, counted from the offset stored
    // on entry.
    node->size = static_cast<uint32_t>(cellCount(false) - node->getAbsoluteOffset());
    return nullptr;
  }
  QELT::template_t* templ = dynamic ? dynamicTemplate : instance->templ;
  // Every instance the system line names goes back to the template it was made from.
  if (templ == nullptr) throw Bug("Process without template");
  // The nodes of a process set are laid out again for this member, at cells of its own.
  analyser->forgetFunctionReads();
  // Names are resolved from the process's own node from here on. The scope must stay there until
  // the initial position is recorded, because locationPosition searches it.
  setScope(node);
  const std::string processName = instanceName(name, arguments);
  ObjectRef<Process> process(new Process(templ->states.size(), processName));
  process->templateName = templ->uid.getName();
  if (dynamic) {
    process->dynamicTemplate = templ->dynindex;
    currentProcess = process.get();
  }
  // This must come before the children are compiled: compileLocation takes the last process in the
  // system's list as the owner of an ordinary location and derives the owner's number from the
  // list's size.
  system->addProcess(process.get(), dynamic);
  // The priority is looked up by the name without arguments, so the members of a process set share
  // one priority.
  process->priority = dynamic ? -1 : parsed->getProcPriority(name);
  // The bound values are stored as constant expressions on the parameter nodes before the loop
  // over the children, which reads them for the parameter texts and the initial values. A dynamic
  // template serves as its own instance here. A parameter without a node is skipped.
  for (size_t i = 0; instance != nullptr && i < arguments.size(); ++i) {
    Symbol* parameter = node->find(instance->parameters[static_cast<int32_t>(i)]);
    if (parameter != nullptr) parameter->expression = expression_t::createConstant(arguments[i]);
  }
  std::vector<std::pair<std::string, std::string>> parameters;
  // Each child gets its cells first, then its initial values, then its variables, and the children
  // go in declaration order. Names carry the process as prefix, as in "P(2).local".
  for (Symbol* child = node->getFirstChild(); child != nullptr; child = child->getNext()) {
    layOut(child);
    if (child->isParameter) parameters.emplace_back(child->name, child->expression.toString());
    prepareInitialValues(child);
    declareVariables(process.get(), processName + ".", child, dynamic);
  }
  process->parameterTexts = parameters;
  // The edges wait until the children are done, since compileEdge fetches source and target from
  // the process's location list by number.
  process->setEdges(compileEdges(*process, *templ));
  // A template without an initial location leaves process->initial untouched and is recorded as
  // position -1 in the compile-only tables.
  const auto* initial =
      templ->init.empty() ? nullptr : static_cast<const QELT::location_t*>(templ->init.getData());
  if (initial != nullptr) {
    process->initial = process->getLocations().at(static_cast<size_t>(initial->locNr));
  }
  if (!dynamic && compileOnlyRequested()) {
    compileOnlyTables.addInitialPosition(
        initial == nullptr ? -1 : static_cast<int32_t>(locationPosition(*initial)));
  }
  setScope(node->getParent());
  scalarsets.addProcess(static_cast<int32_t>(system->getProcesses().size()) - 1);
  currentProcess = nullptr;
  // A dynamic process reports size 0; an ordinary one reports the cells added since its offset was
  // taken.
  node->size = dynamic ? 0 : static_cast<uint32_t>(cellCount(false) - node->getAbsoluteOffset());
  return process.get();
}

// An edge with both ends is unfolded by its select alone. An edge into a branchpoint is paired
// with each edge that leaves the same branchpoint, after both were unfolded. If the incoming edge
// unfolds to 2 and two branches unfold to 1 and 3, the result is 2 * (1 + 3) = 8 edges.
Process::EdgeList Compiler::compileEdges(Process& process, QELT::template_t& templ) {
  Process::EdgeList edges;
  for (const QELT::edge_t& edge : templ.edges) {
    if (edge.src == nullptr) continue;  // taken with the edge into its branchpoint
    if (edge.dst != nullptr) {
      compileSelectEdges(process, edge, edges);
      continue;
    }
    const std::deque<QELT::edge_t> incoming = unfoldEdgeSelect(edge);
    for (const QELT::edge_t& branch : templ.edges) {
      // Edges that start at a location have no srcb and are passed over; the rest are matched by
      // the identity of the branchpoint.
      if (branch.srcb == nullptr || branch.srcb != edge.dstb) continue;
      const std::deque<QELT::edge_t> outgoing = unfoldEdgeSelect(branch);
      for (const QELT::edge_t& in : incoming) {
        for (const QELT::edge_t& out : outgoing) {
          ObjectRef<Edge> compiled = compileEdgeBranch(process, in, out);
          // The compiled edge carries two ids, the branch first and then the incoming edge, each
          // with its own select values, so both written edges can be traced from it.
          compiled->addId(static_cast<uint32_t>(branch.nr), out.selectValues);
          compiled->addId(static_cast<uint32_t>(edge.nr), in.selectValues);
          // All edges made from one incoming edge share a group, whatever their select values.
          // Adding 1 gives edge 0 the group 1.
          compiled->branchGroup = edge.nr + 1;
          edges.push_back(compiled);
        }
      }
    }
  }
  return edges;
}

// The process argument is read for dynamic locations alone; an ordinary owner is the last process
// in the system. currentLocation is set before any expression is built, because building an
// invariant records clock rates on the location it points to.
void Compiler::compileLocation(Symbol* node, bool dynamic, Process* process) {
  const auto* record = static_cast<const QELT::location_t*>(node->record);
  // A location's layout node carries the location it was made for.
  if (record == nullptr) throw Bug("Location without record");
  Process* owner = dynamic ? process : system->getProcesses().back().get();
  const int32_t ownerNumber =
      dynamic ? process->getNumber() : static_cast<int32_t>(system->getProcesses().size()) - 1;
  Location* location = system->getLocationTable().add(ownerNumber, record->locNr, node->name,
                                                      node->type.is(QELT::COMMITTED),
                                                      node->type.is(QELT::URGENT), dynamic);
  currentLocation = location;
  // A missing invariant is compiled as the constant 1, which holds in each state, while its text
  // stays empty to show that none was written.
  const expression_t invariant =
      record->invariant.empty() ? expression_t::createConstant(1) : record->invariant;
  location->setInvariant(buildExpression(invariant, nullptr),
                         record->invariant.empty() ? "" : record->invariant.toString());
  if (!record->invariant.empty() && record->invariant.usesFP()) {
    system->usesFloatingPoint = true;
    system->hasFloatingPointInvariants = true;
  }
  if (!record->exponentialRate.empty()) {
    // The flag is put back after the rate is built, so a floating-point exponential rate alone
    // does not mark the whole system as using floating point.
    const bool savedFloatingPoint = system->usesFloatingPoint;
    location->setExponentialRate(makeValueExpression(record->exponentialRate, true),
                                 record->exponentialRate.toString());
    system->usesFloatingPoint = savedFloatingPoint;
  }
  location->setExtraExpression(record->costRate.empty() ? makeConstant(0)
                                                        : makeRuntimeExpression(record->costRate));
  Variable* variable = system->addLocationVariable(ownerNumber, location, dynamic);
  // The slot is the location's number in its template. Edges and the initial location are looked
  // up by that number, not by the order of compilation.
  owner->setLocationAt(static_cast<uint64_t>(record->locNr), location);
  // Dynamic processes are compiled only while a model runs, after any dump.
  if (compileOnlyRequested() && !dynamic) {
    // The invariant is built once more only to show its code in the dump; clock rates of that
    // build go to a scratch location so that the real one lists each rate once.
    Location scratch(location->getId(), ownerNumber, record->locNr, node->name,
                     location->isCommitted(), location->isUrgent());
    currentLocation = &scratch;
    // The address is taken before the build so that it names the first word of the invariant's
    // code.
    const uint32_t address = program->size();
    buildExpression(invariant, nullptr);
    compileOnlyTables.addLocation(static_cast<uint32_t>(variable->getId()),
                                  static_cast<uint32_t>(ownerNumber), address);
  }
  // The scratch location has gone out of scope by now, so the pointer to it must not be kept.
  currentLocation = nullptr;
}

// Looks the location up in the current scope, so it gives the right process's cell only while the
// scope is that process's node.
uint32_t Compiler::locationPosition(const QELT::location_t& location) {
  Symbol* node = scope->find(location.uid);
  // The locations of a template are laid out with each of its processes.
  if (node == nullptr) throw Bug("Location without layout: " + location.uid.getName());
  return static_cast<uint32_t>(node->getAbsoluteOffset());
}

// Needs an edge with both a source and a target location. The ends are set first because
// compileEdgeGuard may mark the source location. Each address is taken just before the matching
// code is emitted; compileEdgeSync returns its own, taken once the channels are known. The code
// follows in the order guard, update, sync, but addEdge takes the addresses as guard, sync,
// update.
ObjectRef<Edge> Compiler::compileEdge(Process& process, const QELT::edge_t& edge) {
  ObjectRef<Edge> compiled(new Edge);
  compiled->setProcess(&process);
  compiled->source = process.getLocations().at(static_cast<size_t>(edge.src->locNr));
  compiled->target = process.getLocations().at(static_cast<size_t>(edge.dst->locNr));
  compiled->controllable = edge.control;
  compileEdgeProbability(*compiled, edge.prob, true);
  const uint32_t guardAddress = program->size();
  compileEdgeGuard(*compiled, edge.guard, true);
  const uint32_t updateAddress = program->size();
  compileEdgeUpdate(*compiled, edge.assign, true);
  const uint32_t syncAddress = compileEdgeSync(*compiled, edge.sync, true);
  if (compileOnlyRequested() && !compilingDynamic) {
    compileOnlyTables.addEdge(static_cast<uint32_t>(system->getProcesses().size() - 1),
                              locationPosition(*edge.src), locationPosition(*edge.dst),
                              guardAddress, syncAddress, updateAddress);
  }
  return compiled;
}

// A missing weight counts as 1. Here and in the three functions below, withText chooses between
// setting an expression with its source text and replacing the expression without passing a text.
void Compiler::compileEdgeProbability(Edge& compiled, const expression_t& weight, bool withText) {
  const expression_t probability = weight.empty() ? expression_t::createConstant(1) : weight;
  ObjectRef<Expression> made = makeRuntimeExpression(probability);
  if (withText) {
    compiled.setProbability(made, probability.toString());
  } else {
    compiled.replaceProbability(made);
  }
}

// An edge carries two guard expressions. Without floating point, the first is the whole guard and
// the second is built from the clock part alone, or is the constant 1 if there is none. With
// floating point, one expression serves as both.
void Compiler::compileEdgeGuard(Edge& compiled, const expression_t& written, bool withText) {
  const expression_t guard = written.empty() ? expression_t::createConstant(1) : written;
  ObjectRef<Expression> integerGuard;
  ObjectRef<Expression> clockGuard;
  if (guard.usesFP()) {
    system->usesFloatingPoint = true;
    integerGuard = makeRuntimeExpression(guard);
    // Code folded to a constant comes from the shared constant cache, which must stay unmarked.
    if (dynamic_cast<ProgramExpression*>(integerGuard.get()) != nullptr) {
      integerGuard->setUsesFloatingPoint(true);
    }
    clockGuard = integerGuard;
    compiled.source->floatingGuard = true;
  } else {
    integerGuard = makeRuntimeExpression(guard);
    const expression_t clockPart = extractClockGuard(guard);
    clockGuard = clockPart.empty() ? makeConstant(1) : buildExpression(clockPart, nullptr);
  }
  // Set when clock comparisons remain in the code that the clock part could not take over. It
  // stays false for a floating-point guard, whose clock guard is the full expression.
  compiled.clockComparisonsInCode = !guard.usesFP() && comparesClocksInCode(guard);
  if (withText) {
    compiled.setGuard(integerGuard, clockGuard, guard.toString());
  } else {
    compiled.replaceGuard(integerGuard, clockGuard);
  }
}

void Compiler::compileEdgeUpdate(Edge& compiled, const expression_t& written, bool withText) {
  const expression_t update = written.empty() ? expression_t::createConstant(1) : written;
  ObjectRef<Expression> made = makeProgramExpression(update);
  if (withText) {
    compiled.setUpdate(made, update.toString());
    compiled.setPossibleClockWrites(possibleClockWrites(update));
  } else {
    compiled.replaceUpdate(made, possibleClockWrites(update));
  }
  if (update.usesFP()) system->usesFloatingPoint = true;
}

// An edge without synchronisation gets the constant 0, an empty channel set and the text "tau".
// Otherwise the set holds each channel the index could select, since the index may depend on the
// state.
uint32_t Compiler::compileEdgeSync(Edge& compiled, const expression_t& sync, bool withText) {
  if (sync.empty()) {
    const uint32_t address = program->size();
    ObjectRef<Expression> none = makeRuntimeExpression(expression_t::createConstant(0));
    if (withText) {
      compiled.setSync(none, {}, "tau");
    } else {
      compiled.replaceSync(none, {});
    }
    return address;
  }
  ExpressionAnalyser::LocationSet cells;
  analyser->collectPossibleIndex(sync[0], cells);
  std::set<int32_t> ids;
  collectCellValues(cells, ids);
  Edge::ChannelSet channels;
  // The sign tells the direction: c[0]? is stored as minus the number of c[0], and c[0]! as the
  // number itself.
  for (int32_t id : ids) channels.insert(sync.getSync() == 0 ? -id : id);
  const uint32_t address = program->size();
  ObjectRef<Expression> made = makeRuntimeExpression(sync);
  if (withText) {
    compiled.setSync(made, channels, sync.toString());
  } else {
    compiled.replaceSync(made, channels);
  }
  return address;
}

// Starts from the symbols the update may write and keeps clocks and arrays of clocks. Each is
// looked up as a bare identifier, without the index that was written, so the result is a bound on
// the clocks written and not an exact list.
Expression::VariableSet Compiler::possibleClockWrites(const expression_t& update) {
  std::set<QELT::symbol_t> symbols;
  update.collectPossibleWrites(symbols);
  ExpressionAnalyser::LocationSet locations;
  for (const QELT::symbol_t& symbol : symbols) {
    if (!symbol.getType().stripArray().is(QELT::CLOCK)) continue;
    analyser->collectPossibleIndex(expression_t::createIdentifier(symbol), locations);
  }
  Expression::VariableSet cells;
  ExpressionAnalyser::addCells(locations, cells);
  return cells;
}

// Source, guard, synchronisation and control come from the incoming edge; target and weight come
// from the branch. The updates are joined by a comma with the incoming one first, so the branch
// sees its effects: "n = 1" and "m = n" become "n = 1, m = n". If both are empty,
// compileEdgeUpdate supplies the constant 1.
ObjectRef<Edge> Compiler::compileEdgeBranch(Process& process, const QELT::edge_t& in,
                                            const QELT::edge_t& out) {
  QELT::edge_t combined = in;
  combined.dst = out.dst;
  combined.dstb = nullptr;
  combined.prob = out.prob;
  if (in.assign.empty()) {
    combined.assign = out.assign;
  } else if (!out.assign.empty()) {
    combined.assign = expression_t::createBinary(QELT::COMMA, in.assign, out.assign, position_t(),
                                                 out.assign.getType());
  }
  return compileEdge(process, combined);
}

// Lays the template out anew on each call, so two spawns with the values 4 and 5 own separate
// variables. compilingDynamic is set throughout, which keeps compileEdge from writing to the
// compile-only tables.
ObjectRef<Process> Compiler::compileDynamicTemplate(QELT::template_t& dynamicTemplate,
                                                    const std::vector<int32_t>& arguments) {
  compilingDynamic = true;
  Symbol* node = root->layoutTemplate(dynamicTemplate);
  setScope(node);
  std::vector<int32_t> values = arguments;
  ObjectRef<Process> process(
      compileProcess(dynamicTemplate.uid.getName(), node, values, true, &dynamicTemplate));
  // compileProcess leaves the scope at the node's parent, so it is set back before the dynamic
  // evaluations, which are compiled in the scope of the new process.
  setScope(node);
  for (const expression_t& member : dynamicTemplate.dynamicEval) {
    process->dynamicEvaluations.push_back(makeProgramExpression(member));
  }
  setScope(root.get());
  process->analyse(*system, false, true);
  currentProcess = nullptr;
  compilingDynamic = false;
  return process;
}
