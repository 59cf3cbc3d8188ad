// The composition entry, the observer template and process, and the preparation of the model.
#include "scenario/composer.h"

#include <boost/format.hpp>
#include <charconv>
#include <stdexcept>

#include "language/exceptions.h"
#include "language/parser/parser.h"
#include "language/parser/parser_state.h"

namespace scenario {

using QELT::expression_t;
using QELT::symbol_t;
using QELT::type_t;

namespace {

// The syntax of the last text the parser read, which is the model's.
bool currentSyntaxIsNew() { return (QELT::parserState().syntax & QELT::SYNTAX_OLD) == 0; }

// "P(1,2)" becomes "P1_2".
std::string memberName(std::string name) {
  for (char& c : name) {
    if (c == ',') c = '_';
  }
  if (const size_t open = name.find('('); open != std::string::npos) name.erase(open, 1);
  if (const size_t close = name.find(')'); close != std::string::npos) name.erase(close, 1);
  return name;
}

std::vector<expression_t> mappedValues(const std::map<symbol_t, expression_t>& mapping) {
  std::vector<expression_t> values;
  for (const auto& [parameter, argument] : mapping) values.push_back(argument);
  return values;
}

}  // namespace

// The order matters. buildObserver settles the names, process numbers and templates that the later
// steps use. The suffix is fixed before the first copy is declared. The splitting comes before the
// committed flag and the numbers are added, so that these land on the first halves. The observer
// joins the processes last, which keeps it out of the loops over them.
void Composer::compose() {
  buildObserver();
  makeSuffixUnique();
  instrumentTemplates();
  renameObserverChannels();
  guardCommittedSends();
  assignSourceAndTarget();
  symbol_t observer;
  if (resolve(system->name, observer) && observer.getData() != nullptr) {
    system->addProcess(*static_cast<const QELT::instance_t*>(observer.getData()));
  }
  procPriority(system->name.c_str());
}

// The template stays open from beginTemplateLike to procEnd, and the locations and edges made in
// between go into it. The instantiation follows once it is closed and passes on the scenario
// instance's arguments, so that the chart's parameters keep their values.
void Composer::buildObserver() {
  prepareNames();
  names.templateName = "obsTATemplate";
  makeUnique(names.templateName);
  beginTemplateLike(chart(), names.templateName);
  makeInitialLocation();
  addChannelSelfLoops();
  addColdConditionResets();
  if (chart().hasPrechart) {
    addPrechartResets();
    if (chart().isInvariant()) addInvariantSelfLoops();
  }
  addErrorLocation();
  procEnd();
  std::string processName = "obsTA";
  makeUnique(processName);
  system->name = processName;
  observerInstance =
      instantiate(processName, names.templateName, scenarioInstance->arguments,
                  mappedValues(scenarioInstance->mapping), scenarioInstance->unbound);
}

// The name is changed in place, so the caller goes on with the one that was declared: with src and
// src_o taken, src becomes src_o_o.
void Composer::declareIntVariable(std::string& name) {
  makeUnique(name);
  const type_t type =
      type_t::createRange(type_t::createPrimitive(QELT::INT), expression_t::createConstant(-32767),
                          expression_t::createConstant(32767));
  try {
    system->addVariable(&system->getGlobals(), type, name, expression_t());
  } catch (const QELT::TypeException& e) {
    handleErrorFormatted("%s", e.what());
  }
}

void Composer::declareBoolVariable(std::string& name, bool value) {
  makeUnique(name);
  expression_t init = expression_t::createConstant(value ? 1 : 0);
  init.setType(type_t::createPrimitive(QELT::BOOL));
  try {
    system->addVariable(&system->getGlobals(), type_t::createPrimitive(QELT::BOOL), name, init);
  } catch (const QELT::TypeException& e) {
    handleErrorFormatted("%s", e.what());
  }
}

void Composer::prepareNames() {
  names = ObserverTemplateNames();
  declareIntVariable(names.sourceName);
  declareIntVariable(names.targetName);
  // Runs before expandProcessSets, which renames Worker(1) to Worker1, because the check compares
  // with the names the compilation uses. It throws when a line has no process.
  checkInstanceLines();
  system->setComposerFlag(true);
  expandProcessSets();
  // Numbering starts at 1 because 0 is the idle value that the observer writes back to the source
  // and target variables. It follows the expansion, so that each member of a process set has a
  // number of its own.
  int32_t number = 1;
  for (const QELT::instance_t& process : system->getProcesses()) {
    processNumbers[process.uid.getName()] = number++;
  }
  regions = chart().getSimregions();
  auto& processes = system->getProcesses();
  // The instrumentation writes process numbers into the templates, so two processes may not share
  // one. The count includes the process itself, hence 2 means sharing. With two processes on
  // Worker, the first gets a clone, and the second, now alone, keeps the original.
  for (QELT::instance_t& process : processes) {
    int32_t sharing = 0;
    for (const QELT::instance_t& other : processes) {
      if (other.templ == process.templ && ++sharing == 2) break;
    }
    if (sharing == 2) process.templ = cloneTemplate(*process.templ, process.uid.getName());
  }
}

// Matches each line with its process by name. A line on Worker with id 1 is renamed to Worker(1),
// while one with an empty mapping is looked up under its template's name and keeps its own.
void Composer::checkInstanceLines() {
  std::set<std::string> runtimeNames;
  for (const CompilationView::Process& process : compilation->processes()) {
    runtimeNames.insert(process.name);
  }
  for (QELT::instanceLine_t& line : chart().instanceLines) {
    std::string name = line.uid.getName();
    if (line.templ != nullptr) {
      name = line.templ->uid.getName();
      if (!line.mapping.empty()) {
        name += "(";
        bool first = true;
        for (const auto& [parameter, argument] : line.mapping) {
          // Cloned because the substitution writes into the expression and the line's own argument
          // must stay. A chart parameter k is replaced by its value in the scenario instance, as
          // the process names hold values.
          expression_t value = argument.clone();
          substituteArguments(value, *scenarioInstance);
          if (!first) name += ",";
          name += value.toString();
          first = false;
        }
        name += ")";
        line.uid.setName(name);
      }
    }
    if (runtimeNames.count(name) == 0) {
      throw std::runtime_error((boost::format("$No_such_TA_process: %1%") % name).str());
    }
  }
}

// Replaces each process set by one process per member: Worker(1) becomes the process Worker1, an
// instance of Worker with id bound to 1. The chart's line of the old name is renamed with it.
void Composer::expandProcessSets() {
  auto& processes = system->getProcesses();
  // Removing a process changes the list being walked, so the search starts over after each removal
  // until a pass finds no set.
  for (bool removed = true; removed;) {
    removed = false;
    for (const QELT::instance_t& process : processes) {
      if (process.uid.getType().getKind() == QELT::PROCESS_SET) {
        system->removeProcess(process.uid);
        removed = true;
        break;
      }
    }
  }
  for (const CompilationView::Process& process : compilation->processes()) {
    if (process.name.find('(') == std::string::npos) continue;
    symbol_t templateSymbol;
    QELT::template_t* templ = nullptr;
    if (resolve(process.templateName, templateSymbol) && templateSymbol.getData() != nullptr) {
      templ = static_cast<QELT::instance_t*>(templateSymbol.getData())->templ;
    }
    QELT::instanceLine_t* noted = nullptr;
    for (QELT::instanceLine_t& line : chart().instanceLines) {
      if (line.uid.getName() == process.name) {
        noted = &line;
        break;
      }
    }
    const std::string name = memberName(process.name);
    std::vector<expression_t> arguments;
    size_t parameterCount = 0;
    if (templ != nullptr) {
      // The bindings come by name, whereas the instantiation takes its arguments in the order of
      // the parameters.
      const auto mapping = getMapping(process.bindings, *templ);
      parameterCount = templ->parameters.getSize();
      for (uint32_t i = 0; i < parameterCount; ++i) {
        const auto found = mapping.find(templ->parameters[int32_t(i)]);
        if (found != mapping.end()) arguments.push_back(found->second);
      }
    }
    instantiate(name, process.templateName, parameterCount, arguments, 0);
    try {
      QELT::SystemBuilder::process(name.c_str());
    } catch (const QELT::TypeException& e) {
      handleErrorFormatted("%s", e.what());
    }
    if (noted != nullptr) noted->uid.setName(name);
  }
}

// Each value must be a whole decimal int32: "1x" throws because the parse stops early, and an
// overflow sets the error. The value of an unknown parameter is checked and then dropped. For a
// name given twice the first value stays, so id 2 followed by id 0 gives 2.
std::map<symbol_t, expression_t> Composer::getMapping(
    const std::vector<std::pair<std::string, std::string>>& bindings,
    const QELT::template_t& templ) {
  std::map<symbol_t, expression_t> mapping;
  for (const auto& [parameterName, valueText] : bindings) {
    symbol_t parameter;
    const bool known = templ.parameters.resolve(parameterName, parameter);
    int32_t value = 0;
    const char* end = valueText.data() + valueText.size();
    const auto [stop, error] = std::from_chars(valueText.data(), end, value);
    if (error != std::errc() || stop != end) {
      throw std::runtime_error("Error in Translator::getMapping().");
    }
    if (known) mapping.emplace(parameter, makeConstant(value));
  }
  return mapping;
}

// The arguments travel over exprStack and are pushed in order before instantiationEnd, which is
// told their number. Returns null if the name does not lead to an instance afterwards.
QELT::instance_t* Composer::instantiate(const std::string& name, const std::string& templateName,
                                        size_t argumentCount,
                                        const std::vector<expression_t>& arguments,
                                        size_t unbound) {
  instantiationBegin(name.c_str(), 0, templateName.c_str());
  for (const expression_t& argument : arguments) exprStack.push_back(argument);
  instantiationEnd(name.c_str(), 0, templateName.c_str(), argumentCount);
  symbol_t symbol;
  if (!resolve(name, symbol) || symbol.getData() == nullptr ||
      symbol.getType().getKind() != QELT::INSTANCE) {
    return nullptr;
  }
  auto* instance = static_cast<QELT::instance_t*>(symbol.getData());
  instance->unbound = unbound;
  return instance;
}

// Opens a template with the parameters, variables and functions of the given one and leaves it
// open; the caller adds the content and calls procEnd. The parameters are set before procBegin so
// that the new template takes them over.
void Composer::beginTemplateLike(QELT::template_t& templ, const std::string& name) {
  params = templ.parameters;
  procBegin(name.c_str(), true, "", "");
  QELT::copyVariables(&templ, currentTemplate);
  // Functions go over as text that is parsed again inside the new template, so that their bodies
  // bind to its own variables. Those must therefore be copied first.
  std::string functions;
  for (const QELT::function_t& function : templ.functions) functions += function.toString() + "\n";
  if (!functions.empty()) {
    QELT::parseSystemText(functions.c_str(), this, currentSyntaxIsNew(), QELT::PART_DECLARATION,
                          "");
  }
  currentTemplate->unbound = templ.unbound;
}

// Copies locations and branchpoints first and then the edges, which find their ends under the same
// names. The template that was open before is put back at the end, since beginTemplateLike
// replaces currentTemplate.
QELT::template_t* Composer::cloneTemplate(QELT::template_t& templ, const std::string& processName) {
  QELT::template_t* saved = currentTemplate;
  beginTemplateLike(templ, processName + "Template");
  QELT::template_t* copy = currentTemplate;
  for (const QELT::location_t& location : templ.states) {
    const std::string name = location.uid.getName();
    try {
      copy->addLocation(name, location.invariant, expression_t());
    } catch (const QELT::TypeException& e) {
      handleErrorFormatted("%s", e.what());
    }
    if (location.uid == templ.init) procStateInit(name.c_str());
    if (location.uid.getType().is(QELT::COMMITTED)) {
      procStateCommit(name.c_str());
    } else if (location.uid.getType().is(QELT::URGENT)) {
      procStateUrgent(name.c_str());
    }
  }
  // Branchpoints are copied as well, so that the probabilistic edges through them survive.
  for (const QELT::branchpoint_t& branchpoint : templ.branchpoints) {
    try {
      procBranchpoint(branchpoint.uid.getName().c_str());
    } catch (const QELT::TypeException& e) {
      handleErrorFormatted("%s", e.what());
    }
  }
  for (const QELT::edge_t& edge : templ.edges) {
    const std::string source =
        edge.src != nullptr ? edge.src->uid.getName() : edge.srcb->uid.getName();
    const std::string target =
        edge.dst != nullptr ? edge.dst->uid.getName() : edge.dstb->uid.getName();
    procEdgeBegin(source.c_str(), target.c_str(), edge.control, edge.actname.c_str());
    // The selects come before the labels: each gets a new symbol on the copied edge, and cloneTo
    // below needs that frame to make the guard, update and synchronisation refer to it instead of
    // the original's.
    for (uint32_t i = 0; i < edge.select.getSize(); ++i) {
      const symbol_t selected = edge.select[int32_t(i)];
      typeStack.push_back(selected.getType());
      procSelect(selected.getName().c_str());
    }
    if (currentEdge != nullptr) {
      const QELT::frame_t select = currentEdge->select;
      if (!edge.guard.empty()) currentEdge->guard = edge.guard.cloneTo(copy->frame, select);
      if (!edge.assign.empty()) currentEdge->assign = edge.assign.cloneTo(copy->frame, select);
      if (!edge.sync.empty()) currentEdge->sync = edge.sync.cloneTo(copy->frame, select);
      // The edges of a branchpoint carry their weights in the probability.
      if (edge.srcb != nullptr && !edge.prob.empty()) {
        currentEdge->prob = edge.prob.cloneTo(copy->frame, select);
      }
    }
    procEdgeEnd(source.c_str(), target.c_str());
  }
  if (!templ.restricted.empty()) copy->restricted = templ.restricted;
  copy->progress = templ.progress;
  procEnd();
  currentTemplate = saved;
  return copy;
}

}  // namespace scenario
