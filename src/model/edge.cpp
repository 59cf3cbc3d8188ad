#include "model/edge.h"

#include <ostream>
#include <utility>

#include "model/location.h"
#include "model/process.h"

namespace {

void unite(Expression::VariableSet& into, const ObjectRef<Expression>& expression) {
  if (expression) into.insert(expression->getReads().begin(), expression->getReads().end());
}

}  // namespace

Edge::Edge() = default;

Edge::~Edge() = default;

void Edge::setGuard(ObjectRef<Expression> newGuard, ObjectRef<Expression> newClockGuard,
                    std::string text) {
  guard = std::move(newGuard);
  clockGuard = std::move(newClockGuard);
  guardText = std::move(text);
}

void Edge::setSync(ObjectRef<Expression> newSync, const ChannelSet& newChannels, std::string text) {
  sync = std::move(newSync);
  if (&newChannels != &channels) channels = newChannels;
  syncText = std::move(text);
}

void Edge::setUpdate(ObjectRef<Expression> newUpdate, std::string text) {
  update = std::move(newUpdate);
  updateText = std::move(text);
}

void Edge::setProbability(ObjectRef<Expression> weight, std::string text) {
  probability = std::move(weight);
  probabilityText = std::move(text);
}

void Edge::addId(uint32_t edgeNumber, const std::vector<int32_t>& selectValues) {
  ids.insert(ids.begin(), EdgeId{edgeNumber, selectValues});
}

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
  return update ? update->getWrites() : Expression::VariableSet{};
}

Expression::VariableSet Edge::collectPossibleWrites() const {
  Expression::VariableSet writes = collectWrites();
  writes.insert(possibleClockWrites.begin(), possibleClockWrites.end());
  return writes;
}

void Edge::accept(ModelVisitor& visitor) { visitor.visitEdge(*this); }

void Edge::writeIds(std::ostream& out) const {
  const int32_t processNumber = process != nullptr ? process->getNumber() : -1;
  for (const EdgeId& id : ids) {
    out << processNumber << ' ' << id.edgeNumber << ' ';
    for (int32_t value : id.selectValues) out << value << ' ';
    out << "; ";
  }
}

void Edge::print(std::ostream& out) const {
  const std::string processName = process != nullptr ? process->getName() : std::string();
  const auto locationName = [](const Location* l) { return l ? l->getName() : std::string(); };
  out << processName << '.' << locationName(source) << "->" << processName << '.'
      << locationName(target) << " { " << guardText << ", " << syncText << ", " << updateText
      << " }";
}
