#pragma once
// Test support for the runtime-network tests: an expression with chosen value and variable sets,
// a state that has a location vector, and a small builder for processes of a System.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/edge.h"
#include "model/location.h"
#include "model/process.h"
#include "model/state_test_support.h"
#include "model/system.h"

namespace model_test {

// A trivial expression yielding `value`, with the given read and write sets.
class FakeExpr : public TrivialExpression {
 public:
  explicit FakeExpr(int32_t result, Expression::VariableSet readSet = {},
                    Expression::VariableSet writeSet = {})
      : value(result) {
    setVariables(std::move(readSet), std::move(writeSet));
  }
  void accept(ExpressionVisitor&) override {}
  int32_t evaluate(PublicState&) override {
    ++evaluations;
    return value;
  }

  int32_t value;
  int evaluations = 0;
};

inline ObjectRef<Expression> fake(int32_t value, Expression::VariableSet readSet = {},
                                  Expression::VariableSet writeSet = {}) {
  return ObjectRef<Expression>(new FakeExpr(value, std::move(readSet), std::move(writeSet)));
}

// A TestState with one location slot per process (ordinary slots first, then dynamic ones).
class LocationState : public TestState {
 public:
  LocationState(std::vector<Location*> ordinary, std::vector<Location*> dynamic = {})
      : TestState(), ordinaryCount(ordinary.size()), slots(std::move(ordinary)) {
    slots.insert(slots.end(), dynamic.begin(), dynamic.end());
  }
  Location* getLocation(uint32_t process) override {
    return process < slots.size() ? slots[process] : nullptr;
  }
  uint64_t dynamicProcessCount() override { return slots.size() - ordinaryCount; }

  size_t ordinaryCount;
  std::vector<Location*> slots;
};

// Builds one process of a System: locations in number order, then edges between them.
class ProcessBuilder {
 public:
  // `kinds` marks location i committed ('c') or urgent ('u'); anything else is an ordinary one.
  // `number` is the process number the locations record when builders are interleaved; by default
  // the number the process will get if it is registered next.
  ProcessBuilder(System& target, std::string name, std::vector<std::string> locationNames,
                 bool isDynamic = false, std::string kinds = "", int32_t number = -1)
      : system(target), dynamic(isDynamic), process(new Process(locationNames.size(), name)) {
    processNumber = number >= 0
                        ? number
                        : static_cast<int32_t>(isDynamic ? target.getProcesses().size() +
                                                               target.getDynamicProcesses().size()
                                                         : target.getProcesses().size());
    for (size_t i = 0; i < locationNames.size(); ++i) {
      const char kind = i < kinds.size() ? kinds[i] : ' ';
      Location* l =
          target.getLocationTable().add(processNumber, static_cast<int32_t>(i), locationNames[i],
                                        kind == 'c', kind == 'u', isDynamic);
      process->setLocationAt(i, l);
    }
    process->initial = process->getLocations().empty() ? nullptr : process->getLocations()[0];
  }

  Location* location(size_t i) const { return process->getLocations()[i]; }

  // An edge with a true guard, no clock constraint, no synchronisation and no update unless given.
  Edge* edge(size_t from, size_t to, ObjectRef<Expression> clockGuard = nullptr,
             ObjectRef<Expression> update = nullptr, const Edge::ChannelSet& channels = {}) {
    ObjectRef<Edge> e(new Edge);
    e->source = location(from);
    e->target = location(to);
    e->setGuard(fake(1), clockGuard ? clockGuard : fake(1), "g");
    e->setSync(fake(channels.empty() ? 0 : *channels.begin()), channels,
               channels.empty() ? "tau" : "c");
    e->setUpdate(update ? update : fake(0), "u");
    edges.push_back(e);
    return e.get();
  }

  // Hands the edges to the process and registers it.
  Process* finish() {
    process->setEdges(edges);
    system.addProcess(process.get(), dynamic);
    return process.get();
  }

  System& system;
  bool dynamic;
  ObjectRef<Process> process;
  int32_t processNumber;
  Process::EdgeList edges;
};

}  // namespace model_test
