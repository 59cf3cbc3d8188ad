/*
 * Stores what an edge does as expressions of its own and keeps its label data in a counted record
 * that siblings share. Writes to that record go through ownLabels, which copies it first when
 * another edge holds it, so a change never shows in a sibling. The set functions also store a
 * text, while most replace functions touch the record only when a value differs. Identities sit in
 * one packed block that addId rebuilds, and text, getIds and writeIds read it.
 */
#include "model/edge.h"

#include <ostream>
#include <utility>

#include "model/location.h"
#include "model/process.h"

namespace {

// A null expression adds nothing, so collectReads also works on an edge with parts not yet set.
void unite(Expression::VariableSet& into, const ObjectRef<Expression>& expression) {
  if (expression) into.insert(expression->getReads().begin(), expression->getReads().end());
}

}  // namespace

Edge::Edge() : labels(new EdgeLabels) {}

Edge::Edge(ObjectRef<EdgeLabels> shared) : labels(std::move(shared)) {}

Edge::~Edge() = default;

ObjectRef<Edge> Edge::sibling() const {
  // Hands over the same record, which raises its count and makes the next differing label write on
  // either edge take a copy. Identities, distance and visits start afresh.
  ObjectRef<Edge> next(new Edge(labels));
  next->source = source;
  next->target = target;
  next->controllable = controllable;
  next->branchGroup = branchGroup;
  next->clockComparisonsInCode = clockComparisonsInCode;
  next->process = process;
  next->sync = sync;
  next->clockGuard = clockGuard;
  next->guard = guard;
  next->update = update;
  return next;
}

EdgeLabels& Edge::ownLabels() {
  // Copies only when the record is shared; the other edges keep the old one. A reference taken
  // earlier from getChannels or getPossibleClockWrites then still shows the old record.
  if (labels->refCount() != 1) labels = ObjectRef<EdgeLabels>(new EdgeLabels(*labels));
  return *labels;
}

void Edge::setGuard(ObjectRef<Expression> newGuard, ObjectRef<Expression> newClockGuard,
                    std::string text) {
  replaceGuard(std::move(newGuard), std::move(newClockGuard));
  ownLabels().texts[EdgeLabels::kGuard] = std::move(text);
}

void Edge::setSync(ObjectRef<Expression> newSync, const ChannelSet& newChannels, std::string text) {
  replaceSync(std::move(newSync), newChannels);
  ownLabels().texts[EdgeLabels::kSync] = std::move(text);
}

// Leaves possibleClockWrites as it was; the caller gives the new set through
// setPossibleClockWrites.
void Edge::setUpdate(ObjectRef<Expression> newUpdate, std::string text) {
  update = std::move(newUpdate);
  ownLabels().texts[EdgeLabels::kUpdate] = std::move(text);
}

void Edge::setProbability(ObjectRef<Expression> weight, std::string text) {
  replaceProbability(std::move(weight));
  ownLabels().texts[EdgeLabels::kProbability] = std::move(text);
}

void Edge::replaceGuard(ObjectRef<Expression> newGuard, ObjectRef<Expression> newClockGuard) {
  guard = std::move(newGuard);
  clockGuard = std::move(newClockGuard);
}

void Edge::replaceSync(ObjectRef<Expression> newSync, const ChannelSet& newChannels) {
  sync = std::move(newSync);
  // Compares contents, so a sibling that also uses {3} goes on sharing, and one that changes to
  // {4} gets its own record.
  if (newChannels != labels->channels) ownLabels().channels = newChannels;
}

void Edge::replaceUpdate(ObjectRef<Expression> newUpdate,
                         const Expression::VariableSet& clockWrites) {
  update = std::move(newUpdate);
  if (clockWrites != labels->possibleClockWrites) ownLabels().possibleClockWrites = clockWrites;
}

void Edge::replaceProbability(ObjectRef<Expression> weight) {
  if (weight != labels->probability) ownLabels().probability = std::move(weight);
}

void Edge::setPossibleClockWrites(Expression::VariableSet clocks) {
  // Takes a private record even when the set is unchanged, unlike replaceUpdate.
  ownLabels().possibleClockWrites = std::move(clocks);
}

void Edge::showSelectValues(EdgeLabels::Label label, QELT::expression_t written,
                            const std::vector<QELT::symbol_t>& selectSymbols) {
  EdgeLabels& own = ownLabels();
  own.sources[label] = std::move(written);
  // One symbol list serves all labels of the record, so sources set by separate calls must use the
  // same select parameters.
  own.selectSymbols = selectSymbols;
}

std::string Edge::text(EdgeLabels::Label label) const {
  QELT::expression_t written = labels->sources[label];
  const std::vector<QELT::symbol_t>& symbols = labels->selectSymbols;
  const auto n = static_cast<int32_t>(symbols.size());
  // Falls back to the stored text when the label has no source, or when the newest identity is
  // absent or has fewer values than there are symbols.
  if (written.empty() || !ids || ids[2] < n) return labels->texts[label];
  // Points at the last n values of the newest identity. With ids {4, 5, 2, 1, 3} and one symbol
  // the offset is 3 + 2 - 1 = 4, which is the value 3.
  const int32_t* values = ids.get() + 3 + ids[2] - n;
  for (size_t k = 0; k < symbols.size(); ++k) {
    written = written.subst(symbols[k], QELT::expression_t::createConstant(values[k]));
  }
  return written.toString();
}

void Edge::addId(uint32_t edgeNumber, const std::vector<int32_t>& selectValues) {
  const int32_t before = ids ? ids[0] : 0;
  const auto added = static_cast<int32_t>(2 + selectValues.size());
  // One length word, then the new identity, then the old words. Adding edge 7 without values to
  // {4, 5, 2, 1, 3} gives {6, 7, 0, 5, 2, 1, 3}.
  std::unique_ptr<int32_t[]> packed(new int32_t[static_cast<size_t>(1 + added + before)]);
  packed[0] = added + before;
  packed[1] = static_cast<int32_t>(edgeNumber);
  packed[2] = static_cast<int32_t>(selectValues.size());
  std::copy(selectValues.begin(), selectValues.end(), packed.get() + 3);
  // Skips the old length word, which packed[0] already includes.
  if (ids) std::copy(ids.get() + 1, ids.get() + 1 + before, packed.get() + 1 + added);
  ids = std::move(packed);
}

std::vector<EdgeId> Edge::getIds() const {
  std::vector<EdgeId> result;
  if (!ids) return result;
  const int32_t* word = ids.get() + 1;
  const int32_t* end = word + ids[0];
  while (word < end) {
    const auto count = static_cast<size_t>(word[1]);
    result.push_back(
        EdgeId{static_cast<uint32_t>(word[0]), std::vector<int32_t>(word + 2, word + 2 + count)});
    // Steps over edge number, count and values. In {6, 7, 0, 5, 2, 1, 3} the walk visits indexes 1
    // and 3 and stops at 7.
    word += 2 + count;
  }
  return result;
}

// The guard must have been set: a new edge holds null here, and there is no check.
bool Edge::evaluateGuard(PublicState& state) { return guard->evaluate(state) != 0; }

bool Edge::evaluateClockGuard(PublicState& state) { return clockGuard->evaluate(state) != 0; }

Expression::VariableSet Edge::collectReads() const {
  Expression::VariableSet reads;
  unite(reads, clockGuard);
  unite(reads, guard);
  unite(reads, sync);
  unite(reads, update);
  return reads;
}

Expression::VariableSet Edge::collectWrites() const {
  // An edge without an update writes nothing.
  return update ? update->getWrites() : Expression::VariableSet{};
}

Expression::VariableSet Edge::collectPossibleWrites() const {
  Expression::VariableSet writes = collectWrites();
  writes.insert(labels->possibleClockWrites.begin(), labels->possibleClockWrites.end());
  return writes;
}

void Edge::accept(ModelVisitor& visitor) { visitor.visitEdge(*this); }

void Edge::writeIds(std::ostream& out) const {
  // An edge not yet linked to a process reports -1. For process 2 and the two identities above the
  // output is "2 7 ; 2 5 1 3 ; ".
  const int32_t processNumber = process != nullptr ? process->getNumber() : -1;
  for (const EdgeId& id : getIds()) {
    out << processNumber << ' ' << id.edgeNumber << ' ';
    for (int32_t value : id.selectValues) out << value << ' ';
    out << "; ";
  }
}

void Edge::print(std::ostream& out) const {
  // Missing parts become empty names, so a new edge prints as ".->. { , ,  }".
  const std::string processName = process != nullptr ? process->getName() : std::string();
  const auto locationName = [](const Location* l) { return l ? l->getName() : std::string(); };
  out << processName << '.' << locationName(source) << "->" << processName << '.'
      << locationName(target) << " { " << getGuardText() << ", " << getSyncText() << ", "
      << getUpdateText() << " }";
}
