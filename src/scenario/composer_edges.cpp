// The observer's channel self-loops, reset edges and error edges.
#include "scenario/composer.h"

#include <algorithm>

namespace scenario {

using QELT::cut_t;
using QELT::expression_t;
using QELT::simregion_t;

namespace {

// The empty check comes first, so the kind is read only from an expression that exists. An empty
// guard therefore does not count as constant one, which matters to hasEdge and
// removeGuardedDuplicates.
bool isConstantOne(const expression_t& e) {
  return !e.empty() && e.getKind() == QELT::CONSTANT && e.getValue() == 1;
}

// The kind of the opposite comparison, or -1 for a kind that is no comparison.
int32_t oppositeComparison(QELT::kind_t kind) {
  // This is logical negation, not swapping the sides: x < 5 becomes x >= 5, where a mirrored
  // comparison would be x > 5. Callers also use the result to test whether a kind is a comparison
  // at all.
  switch (kind) {
    case QELT::LT: return QELT::GE;
    case QELT::LE: return QELT::GT;
    case QELT::EQ: return QELT::NEQ;
    case QELT::NEQ: return QELT::EQ;
    case QELT::GE: return QELT::LT;
    case QELT::GT: return QELT::LE;
    default: return -1;
  }
}

// Regions are matched by message number because enabledRegions returns them by value, so addresses
// would not identify a message. Regions without a message are passed over before the pointer is
// read.
bool isEnabledMessage(const std::vector<simregion_t>& enabled, int32_t messageNr) {
  return std::any_of(enabled.begin(), enabled.end(), [messageNr](const simregion_t& r) {
    return r.hasMessage() && r.message->nr == messageNr;
  });
}

bool isEnabledRegion(const std::vector<simregion_t>& enabled, int32_t nr) {
  return std::any_of(enabled.begin(), enabled.end(),
                     [nr](const simregion_t& r) { return r.nr == nr; });
}

}  // namespace

// A name that does not resolve counts as not committed.
bool Composer::isCommitted(const std::string& locationName) {
  QELT::symbol_t symbol;
  return resolve(locationName, symbol) && symbol.getType().is(QELT::COMMITTED);
}

// Gathers the distinct synchronisations of all processes, each with its own process's arguments
// put in, so one template used with different arguments can yield several entries. The
// substitution works on a clone and leaves the template's edge as it was.
std::vector<expression_t> Composer::collectSynchronisations() {
  std::vector<expression_t> syncs;
  for (QELT::instance_t& process : system->getProcesses()) {
    for (const QELT::edge_t& edge : process.templ->edges) {
      if (edge.sync.empty()) continue;
      expression_t s = edge.sync.clone();
      substituteArguments(s, process);
      const expression_t channel = s[0];
      // Select variables and parameters carry a const prefix above their range.
      if (channel.getSize() > 1 && !rangeBelowWrappers(channel[1].getType()).empty()) {
        const auto [lower, upper] = compilation->getRange(channel[1]);
        // An index with a range is unrolled into one entry per value, both bounds included: a
        // range of 0 to 2 gives three entries with the constants 0, 1 and 2. Each value starts
        // from a fresh clone, so s keeps its original index for the next round.
        for (int32_t i = lower; i <= upper; ++i) {
          expression_t element = s.clone();
          element[0][1] = expression_t::createConstant(i);
          if (!findSync(syncs, element)) syncs.push_back(element);
        }
      } else if (!findSync(syncs, s)) {
        syncs.push_back(s);
      }
    }
  }
  return syncs;
}

// Two messages are the same pair only if both sender and receiver have equal process numbers.
// After P to Q is recorded, a second message from P to Q is dropped, but Q to P is still new.
bool Composer::isNewPair(const QELT::message_t& message,
                         const std::vector<const QELT::message_t*>& pairs) {
  const int32_t source = processNumber(message.src->uid.getName());
  const int32_t target = processNumber(message.dst->uid.getName());
  return std::none_of(pairs.begin(), pairs.end(), [&](const QELT::message_t* m) {
    return processNumber(m->src->uid.getName()) == source &&
           processNumber(m->dst->uid.getName()) == target;
  });
}

// Lets the observer stay in an uncommitted location when a message channel is used between
// processes that the chart does not relate on that channel.
void Composer::addChannelSelfLoops() {
  for (const expression_t& s : collectSynchronisations()) {
    if (!isMessageChannel(s[0])) continue;
    const std::string channelText = s[0].toString();
    std::vector<const QELT::message_t*> pairs;
    // Each pass adds at most one message and rescans from the start. It terminates because a
    // recorded pair is rejected by isNewPair from then on, so a pass that finds nothing ends the
    // loop.
    for (bool found = true; found;) {
      found = false;
      for (const QELT::message_t& m : chart().messages) {
        if (m.label.empty()) continue;
        expression_t channel = m.label[0].clone();
        substituteArguments(channel, *scenarioInstance);
        if (channel.toString() == channelText && isNewPair(m, pairs)) {
          pairs.push_back(&m);
          found = true;
          break;
        }
      }
    }
    // The names are collected first, so no iteration over the template's locations is in progress
    // while addEdge works on that template.
    std::vector<std::string> uncommitted;
    for (const QELT::location_t& location : currentTemplate->states) {
      if (!location.uid.getType().is(QELT::COMMITTED))
        uncommitted.push_back(location.uid.getName());
    }
    for (const std::string& name : uncommitted) {
      addEdge(name, name, [&](QELT::edge_t& edge) {
        edge.sync = expression_t::createSync(s[0], 0);
        // A channel that no chart message uses gets a loop with neither guard nor reset. Otherwise
        // the guard gains one negated message guard per pair: with P to Q and Q to R recorded,
        // both are excluded.
        if (pairs.empty()) return;
        for (const QELT::message_t* m : pairs) {
          edge.guard = combineWithCondition(edge.guard,
                                            expression_t::createUnary(QELT::NOT, messageGuard(*m)));
        }
        edge.assign = resetSourceAndTarget();
      });
    }
  }
}

// A cold condition that fails sends the observer back to its initial location instead of to the
// error location.
void Composer::addColdConditionResets() {
  for (const auto& [cut, location] : exploredCuts) {
    for (const simregion_t& r : enabledRegions(cut)) {
      if (!r.hasCondition() || r.condition->isHot) continue;
      // negateCondition appends to a shared member, so it must be cleared for each condition or
      // disjuncts of the previous one would produce edges here too. Each disjunct becomes its own
      // edge.
      negatedConditions.clear();
      negateCondition(r.condition->label);
      const std::vector<expression_t> disjuncts = negatedConditions;
      for (const expression_t& d : disjuncts) {
        addEdge(locationName(location), initialLocationName(), [&](QELT::edge_t& edge) {
          // With a message, the reset happens on that message and needs both its guard and the
          // failed condition. Without one, the edge carries only the negated condition.
          if (r.hasMessage()) {
            edge.guard = inObserverScope(combineWithCondition(d, messageGuard(*r.message)));
            edge.assign = resetSourceAndTarget();
            edge.sync = r.message->label;
          } else {
            edge.guard = inObserverScope(d);
          }
        });
      }
    }
  }
}

void Composer::addPrechartResets() {
  for (const auto& [cut, location] : exploredCuts) {
    if (cut.simregions.empty()) continue;
    const std::vector<simregion_t> enabled = enabledRegions(cut);
    // The first enabled region decides whether the whole cut belongs to the prechart.
    if (enabled.empty() || !cut.isInPrechart(enabled.front())) continue;
    for (const QELT::message_t& m : chart().messages) {
      // An enabled message advances the chart, so only the others lead back to lpmin.
      if (isEnabledMessage(enabled, m.nr)) continue;
      addEdge(locationName(location), "lpmin", [&](QELT::edge_t& edge) {
        edge.guard = messageGuard(m);
        edge.assign = resetSourceAndTarget();
        edge.sync = m.label;
      });
    }
  }
}

void Composer::addInvariantSelfLoops() {
  for (const simregion_t& r : regions) {
    if (!r.hasMessage()) continue;
    const expression_t label = r.message->label;
    // The unguarded loop is looked for and, if absent, added before the guarded loops on the
    // substituted label are erased below.
    if (!hasEdge("lpmin", "lpmin", label)) {
      addEdge("lpmin", "lpmin", [&](QELT::edge_t& edge) { edge.sync = label; });
    }
    expression_t substituted = label.clone();
    substituteArguments(substituted, *scenarioInstance);
    removeGuardedDuplicates("lpmin", "lpmin", substituted);
  }
}

void Composer::addErrorLocation() {
  declareLocation("Err");
  // The index is that of the location just appended, so this must directly follow the declaration.
  errId = static_cast<int32_t>(currentTemplate->states.size()) - 1;
  procStateCommit("Err");
  for (const auto& [cut, location] : exploredCuts) {
    // At lmax the chart is complete, so nothing observed there is an error.
    if (location == lmaxId) continue;
    const std::vector<simregion_t> enabled = enabledRegions(cut);
    if (!enabled.empty() && cut.isInPrechart(enabled.front())) continue;
    const std::string source = locationName(location);
    for (const simregion_t& q : regions) {
      // When no region is enabled, every message region gets an edge to Err.
      if (!q.hasMessage() || isEnabledRegion(enabled, q.nr)) continue;
      addEdge(source, "Err", [&](QELT::edge_t& edge) {
        edge.guard = messageGuard(*q.message);
        edge.sync = q.message->label;
      });
    }
    for (const simregion_t& r : enabled) {
      if (!r.hasCondition() || !r.condition->isHot) continue;
      negatedConditions.clear();
      negateCondition(r.condition->label);
      const std::vector<expression_t> disjuncts = negatedConditions;
      for (const expression_t& d : disjuncts) {
        addEdge(source, "Err", [&](QELT::edge_t& edge) {
          if (r.hasMessage()) {
            edge.guard = inObserverScope(combineWithCondition(d, messageGuard(*r.message)));
            edge.sync = r.message->label;
          } else {
            edge.guard = inObserverScope(d);
          }
        });
      }
    }
  }
}

// Appends the negation as separate disjuncts, one per conjunct: x < 5 && y == 2 adds x >= 5 and y
// != 2. Callers turn these into alternative edges.
void Composer::negateCondition(const expression_t& condition) {
  if (condition.empty()) return;
  const QELT::kind_t kind = condition.getKind();
  if (kind == QELT::AND) {
    negateCondition(condition[0]);
    negateCondition(condition[1]);
  } else if (kind == QELT::OR) {
    negatedConditions.push_back(negateConjunct(condition, false));
  } else if (oppositeComparison(kind) >= 0) {
    negatedConditions.push_back(negateConjunct(condition, false));
  }
}

expression_t Composer::negateConjunct(const expression_t& condition, bool collect) {
  if (condition.empty()) return expression_t();
  const QELT::kind_t kind = condition.getKind();
  expression_t result;
  // The negation of a disjunction must hold as a whole, so it stays one expression: a < 3 || b ==
  // 1 becomes a >= 3 && b != 1.
  if (kind == QELT::OR) {
    const expression_t right = negateOperand(condition[1]);
    const expression_t left = negateOperand(condition[0]);
    result = expression_t::createBinary(QELT::AND, left, right, position, condition.getType());
  } else if (const int32_t opposite = oppositeComparison(kind); opposite >= 0) {
    result =
        expression_t::createBinary(static_cast<QELT::kind_t>(opposite), condition[0].clone(),
                                   condition[1].clone(), QELT::position_t(), condition.getType());
  } else {
    if (kind == QELT::AND) {
      negateCondition(condition[0]);
      negateCondition(condition[1]);
    }
    return expression_t();
  }
  if (collect) negatedConditions.push_back(result);
  return result;
}

// An operand of a disjunction is negated as a whole, so that the conjunction built from the negated
// operands never has an empty side: a conjunction becomes the disjunction of its negated operands
// and any other kind that has no opposite is wrapped in a negation.
expression_t Composer::negateOperand(const expression_t& operand) {
  const QELT::kind_t kind = operand.getKind();
  if (kind == QELT::OR || oppositeComparison(kind) >= 0) return negateConjunct(operand, false);
  // For example, a < 1 && p becomes a >= 1 || !p when p has no opposite comparison.
  if (kind == QELT::AND) {
    const expression_t right = negateOperand(operand[1]);
    const expression_t left = negateOperand(operand[0]);
    return expression_t::createBinary(QELT::OR, left, right, position, operand.getType());
  }
  return expression_t::createUnary(QELT::NOT, operand.clone(), QELT::position_t(),
                                   operand.getType());
}

// With an empty sync any edge between the two locations counts. Otherwise the synchronisation must
// be equal and the guard constant one, so a guarded edge is not enough.
bool Composer::hasEdge(const std::string& source, const std::string& target,
                       const expression_t& sync) {
  QELT::symbol_t from;
  QELT::symbol_t to;
  if (!resolve(source, from) || !resolve(target, to)) return false;
  for (const QELT::edge_t& edge : currentTemplate->edges) {
    if (edge.src == nullptr || edge.dst == nullptr) continue;
    if (edge.src->uid != from || edge.dst->uid != to) continue;
    if (sync.empty()) return true;
    if (!edge.sync.empty() && edge.sync.equal(sync) && isConstantOne(edge.guard)) return true;
  }
  return false;
}

void Composer::removeGuardedDuplicates(const std::string& source, const std::string& target,
                                       const expression_t& sync) {
  QELT::symbol_t from;
  QELT::symbol_t to;
  if (!resolve(source, from) || !resolve(target, to)) return;
  // Edges whose guard is constant one survive, as do edges without a synchronisation and those
  // between other locations.
  std::erase_if(currentTemplate->edges, [&](const QELT::edge_t& edge) {
    return edge.src != nullptr && edge.dst != nullptr && edge.src->uid == from &&
           edge.dst->uid == to && !edge.sync.empty() && edge.sync.equal(sync) &&
           !isConstantOne(edge.guard);
  });
}

}  // namespace scenario
