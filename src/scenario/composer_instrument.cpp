// Instrumentation of the model's templates: channel copies, split sends and the flags that keep the
// observer in step with the senders.
#include "scenario/composer.h"

#include "language/exceptions.h"

namespace scenario {

using QELT::expression_t;
using QELT::symbol_t;
using QELT::type_t;

namespace {

bool isChannelVariable(const type_t& type) {
  if (type.is(QELT::CHANNEL) && !type.is(QELT::ARRAY)) return true;
  return type.is(QELT::ARRAY) && type.getSub().is(QELT::CHANNEL);
}

}  // namespace

// The size test comes first because the start position is an unsigned difference, which would wrap
// for a name shorter than the suffix. With "_o", the name "m_o" matches and "o" does not.
bool Composer::endsWithSuffix(const std::string& name) const {
  const std::string& suffix = names.suffix;
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

QELT::template_t* Composer::observerTemplate() {
  for (QELT::template_t& templ : system->getTemplates()) {
    if (templ.uid.getName() == names.templateName) return &templ;
  }
  return nullptr;
}

// Works on a clone so that the edge keeps its symbolic channel. For a process whose id is 1, c[id]
// becomes c[1] here and can be compared with the channels of the chart's messages.
expression_t Composer::substitutedChannel(const expression_t& sync,
                                          const QELT::instance_t& process) {
  expression_t channel = sync[0].clone();
  substituteArguments(channel, process);
  return channel;
}

bool Composer::suffixClashes() {
  for (const QELT::variable_t& variable : system->getGlobals().variables) {
    if (isChannelVariable(variable.uid.getType()) && endsWithSuffix(variable.uid.getName())) {
      return true;
    }
  }
  return false;
}

// Must run before the first channel copy is declared, because a copy such as m_o would itself
// count as a clash. With a channel req_o in the model, "_o" is refused and "_o0" is tried next; an
// int named src_o is no obstacle.
void Composer::makeSuffixUnique() {
  names.suffix = "_o";
  for (int32_t i = 0; suffixClashes(); ++i) names.suffix = formatNumbered("_o", i);
}

// Looks the name up first, so that edges on the same channel share one copy. The copy of chan c[3]
// is chan c_o[3], whichever element the synchronisation names.
symbol_t Composer::declareChannelCopy(const expression_t& sync, const std::string& name) {
  symbol_t symbol;
  if (resolve(name, symbol)) return symbol;
  type_t type = type_t::createPrimitive(QELT::CHANNEL);
  const expression_t channel = sync[0];
  if (channel.getSize() > 0 && channel[0].getType().is(QELT::ARRAY)) {
    const type_t index = channel[0].getType().getArraySize();
    const type_t range = rangeBelowWrappers(index);
    // An index without an integer range (a scalar set) is kept as it is.
    const type_t copyIndex = range.empty() ? index
                                           : type_t::createRange(range[0], range.getRange().first,
                                                                 range.getRange().second);
    type = type_t::createArray(type, copyIndex);
  }
  try {
    system->addVariable(&system->getGlobals(), type, name, expression_t());
  } catch (const QELT::TypeException& e) {
    handleErrorFormatted("%s", e.what());
  }
  resolve(name, symbol);
  return symbol;
}

// Splits each send on a message channel: a0 -> a1 m! becomes a0 -> o_id0 m! and o_id0 -> a1 m_o!,
// the second half telling the observer. The flag is down between the halves, so no other split
// send can start before the report is out. The first pass copies the matching edges and the second
// rewrites the templates, since adding and erasing edges while walking the same list would break
// the walk.
void Composer::instrumentTemplates() {
  declareBoolVariable(names.mayFireName, true);
  std::vector<std::pair<QELT::instance_t*, std::vector<QELT::edge_t>>> recorded;
  for (QELT::instance_t& process : system->getProcesses()) {
    QELT::template_t* templ = process.templ;
    std::vector<QELT::edge_t> sends;
    if (templ->uid.getName() != names.templateName && templ->isTA) {
      for (const QELT::edge_t& edge : templ->edges) {
        if (edge.sync.empty() || edge.sync.getSync() != 1) continue;
        // Edges to or from branchpoints carry no synchronisation a sender could split.
        if (edge.src == nullptr || edge.dst == nullptr) continue;
        if (isMessageChannel(substitutedChannel(edge.sync, process))) sends.push_back(edge);
      }
    }
    recorded.emplace_back(&process, std::move(sends));
  }
  // prepareNames has given each process a template of its own, so no send is split twice.
  for (auto& [process, sends] : recorded) {
    QELT::template_t& templ = *process->templ;
    int32_t counter = 0;
    for (const QELT::edge_t& e : sends) {
      std::string intermediate = formatNumbered("o_id", counter);
      while (templ.frame.getIndexOf(intermediate) >= 0) intermediate = "o_" + intermediate;
      // The original update runs on the first half, so the target's invariant is demanded already
      // here. Otherwise the send could go through and its report then be stuck.
      QELT::location_t* middle = templ.addLocation(intermediate, e.dst->invariant, expression_t());
      middle->uid.setType(type_t::createPrefix(middle->uid.getType(), QELT::COMMITTED));
      ++counter;

      QELT::edge_t* send = templ.addEdge(e.src->uid, middle->uid, false, "SKIP");
      send->sync = e.sync;
      send->assign = appendFlagAssignment(e.assign, names.mayFireName, false);
      send->guard = combineWithCondition(e.guard, makeFlagTest(names.mayFireName, true));
      send->prob = makeConstant(1);
      send->select = QELT::frame_t::createFrame();

      const symbol_t channel = e.sync.getSymbol();
      const symbol_t copy = declareChannelCopy(e.sync, channel.getName() + names.suffix);
      QELT::edge_t* report = templ.addEdge(middle->uid, e.dst->uid, false, "SKIP");
      report->guard = makeConstant(1);
      report->assign = makeFlagAssignment(names.mayFireName, true);
      report->sync = e.sync.subst(channel, copy);
      report->prob = makeConstant(1);
      report->select = QELT::frame_t::createFrame();

      const int32_t nr = e.nr;
      std::erase_if(templ.edges, [nr](const QELT::edge_t& edge) { return edge.nr == nr; });
    }
  }
}

void Composer::renameObserverChannels() {
  QELT::template_t* observer = observerTemplate();
  if (observer == nullptr) return;
  for (QELT::edge_t& edge : observer->edges) {
    if (edge.sync.empty()) continue;
    const symbol_t channel = edge.sync.getSymbol();
    const symbol_t copy = declareChannelCopy(edge.sync, channel.getName() + names.suffix);
    edge.sync = edge.sync.subst(channel, copy);
  }
}

void Composer::guardCommittedSends() {
  declareBoolVariable(names.committedName, false);
  if (QELT::template_t* observer = observerTemplate()) {
    for (QELT::edge_t& edge : observer->edges) {
      if (edge.src == nullptr || edge.dst == nullptr) continue;
      // The target is tested first, so a step from one committed location to another keeps the
      // flag raised. It falls on a step from a committed to an uncommitted one.
      if (edge.dst->uid.getType().is(QELT::COMMITTED)) {
        edge.assign = appendFlagAssignment(edge.assign, names.committedName, true);
      } else if (edge.src->uid.getType().is(QELT::COMMITTED)) {
        edge.assign = appendFlagAssignment(edge.assign, names.committedName, false);
      }
    }
  }
  for (QELT::instance_t& process : system->getProcesses()) {
    for (QELT::edge_t& edge : process.templ->edges) {
      // The report halves leave committed locations too. The suffix keeps them clear of the guard,
      // so that a report does not wait for the observer.
      if (edge.sync.empty() || endsWithSuffix(edge.sync.getSymbol().getName())) continue;
      // A committed observer already takes precedence over steps in which no committed location
      // takes part. A sender leaving a committed location could still go first, hence the guard.
      if (edge.src == nullptr || !edge.src->uid.getType().is(QELT::COMMITTED)) continue;
      if (edge.sync.getSync() != 1) continue;
      if (isMessageChannel(substitutedChannel(edge.sync, process))) {
        edge.guard = combineWithCondition(edge.guard, makeFlagTest(names.committedName, false));
      }
    }
  }
}

// Sends store their process number in the source variable and receives in the target variable, so
// m from process 1 to process 2 leaves src = 1 and dst = 2 for the observer's guard src == 1 &&
// dst == 2.
void Composer::assignSourceAndTarget() {
  for (QELT::instance_t& process : system->getProcesses()) {
    const int32_t number = processNumber(process.uid.getName());
    for (QELT::edge_t& edge : process.templ->edges) {
      if (edge.sync.empty() || endsWithSuffix(edge.sync.getSymbol().getName())) continue;
      if (!isMessageChannel(substitutedChannel(edge.sync, process))) continue;
      const std::string& variable = edge.sync.getSync() == 1 ? names.sourceName : names.targetName;
      edge.assign = appendAssignment(edge.assign, variable, number);
    }
  }
}

}  // namespace scenario
