#pragma once
// The scenario composer: turns the chart of a scenario query into an observer timed automaton and
// composes it with the model.
//
// compose() changes the parsed model for good: it declares "src" and "dst" (process numbers of the
// sender and receiver of the last observed message), "mayFire", "nxtCmt" and a copy of every
// message channel, gives every process a template of its own, splits each send on a message channel
// into the send and a report to the observer on the channel copy, and appends the observer process.
// The observer's locations stand for the cuts of the chart; "lmin" is where the main chart starts
// and "lmax" where it is complete, and the parsed system's `name` holds the observer process name,
// so that the property becomes "lmin leads to lmax"
// (QELT::ExpressionBuilder::makeScenarioProperty).
//
//   scenario::Composer composer(&system, &view, chartInstance);
//   composer.compose();
//   QELT::ExpressionBuilder(&system).makeScenarioProperty();
//
// Templates, locations, edges and instances are made through the builder callbacks in the order a
// parser would call them, so their problems become records in the system's error list. A chart
// instance line that names no compiled process throws std::runtime_error "$No_such_TA_process:
// %1%".

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "scenario/translator.h"

namespace scenario {

class Composer : public Translator {
 public:
  using Translator::Translator;
  ~Composer() override;

  void compose();
  void buildObserver();

  // Model preparation.
  void prepareNames();
  void checkInstanceLines();
  void expandProcessSets();
  std::map<QELT::symbol_t, QELT::expression_t> getMapping(
      const std::vector<std::pair<std::string, std::string>>& bindings,
      const QELT::template_t& templ);
  QELT::instance_t* instantiate(const std::string& name, const std::string& templateName,
                                size_t argumentCount,
                                const std::vector<QELT::expression_t>& arguments, size_t unbound);
  QELT::template_t* cloneTemplate(QELT::template_t& templ, const std::string& processName);
  void beginTemplateLike(QELT::template_t& templ, const std::string& name);
  void declareIntVariable(std::string& name);
  void declareBoolVariable(std::string& name, bool value);

  // Observer automaton.
  void makeInitialLocation();
  void exploreCuts(QELT::cut_t& cut);
  std::vector<QELT::simregion_t> enabledRegions(const QELT::cut_t& cut);
  void commitIfSilentFirst(const QELT::simregion_t& region, int32_t location,
                           const std::vector<QELT::simregion_t>& enabled);
  void fillEdgeFromRegion(const QELT::simregion_t& region);

  // Reset, error and channel edges.
  void addChannelSelfLoops();
  std::vector<QELT::expression_t> collectSynchronisations();
  bool isNewPair(const QELT::message_t& message, const std::vector<const QELT::message_t*>& pairs);
  void addColdConditionResets();
  void addPrechartResets();
  void addInvariantSelfLoops();
  void addErrorLocation();
  void negateCondition(const QELT::expression_t& condition);
  QELT::expression_t negateConjunct(const QELT::expression_t& condition, bool collect);
  QELT::expression_t negateOperand(const QELT::expression_t& operand);
  bool hasEdge(const std::string& source, const std::string& target,
               const QELT::expression_t& sync);
  void removeGuardedDuplicates(const std::string& source, const std::string& target,
                               const QELT::expression_t& sync);

  // Instrumentation.
  bool suffixClashes();
  void makeSuffixUnique();
  QELT::symbol_t declareChannelCopy(const QELT::expression_t& sync, const std::string& name);
  void instrumentTemplates();
  void renameObserverChannels();
  void guardCommittedSends();
  void assignSourceAndTarget();

 private:
  // Edge under construction: begin, let `fill` set its labels, end.
  void addEdge(const std::string& source, const std::string& target,
               const std::function<void(QELT::edge_t&)>& fill);
  void addObservedEdge(const std::string& source, const std::string& target,
                       const QELT::expression_t& guard, const QELT::message_t* message,
                       bool resetsSourceAndTarget);
  // procState as the parser calls it: a thrown fault becomes a record in the error list.
  void declareLocation(const std::string& name);
  QELT::expression_t inObserverScope(const QELT::expression_t& e) const;
  bool isCommitted(const std::string& locationName);
  QELT::template_t* observerTemplate();
  // The channel of the synchronisation with the process's arguments substituted into a copy.
  QELT::expression_t substitutedChannel(const QELT::expression_t& sync,
                                        const QELT::instance_t& process);
  bool endsWithSuffix(const std::string& name) const;
};

}  // namespace scenario
