#pragma once
// Process: one process of the runtime network, an instance of a template with its locations and
// edges, and the per-location edge lists through which the successor stages and the simulators
// find the edges that leave (or enter) the current location.
//
// The compiler builds a process (locations by number, edges in model order), `System::addProcess`
// numbers it, and `Process::analyse` runs once on it afterwards: it links every edge to the
// process, files the edges per location, prepares the urgent-synchronisation data of the
// locations, marks the entries of loops and computes each location's clock bounds by propagating
// the bounds of guards and invariants backwards along the edges until nothing changes.
//
//   ObjectRef<Process> p(new Process(2, "P"));
//   p->setLocationAt(0, l0); p->setLocationAt(1, l1); p->initial = l0;
//   p->setEdges({e01, e10});
//   system.addProcess(p.get(), false);      // number 0
//   p->analyse(system, false, false);       // p->getOutgoing(0) == {e01}; l0 is a loop entry

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "model/edge.h"
#include "model/expression.h"

class ExtrapolationInfo;
class Location;
class System;
class Variable;

class Process : public base::Object, public ModelElement {
 public:
  using EdgeList = std::vector<ObjectRef<Edge>>;

  // `locationCount` empty location slots and edge lists.
  Process(uint64_t locationCount, std::string processName);
  ~Process() override;

  void setLocationAt(uint64_t number, Location* location);
  void setEdges(const EdgeList& list);
  // Appends to `parameters` or to `integerVariables`.
  void addVariable(Variable* variable, bool isParameter);
  // Channels named by the process's input/output or CSP declaration.
  void addInputChannel(uint32_t id);
  void addOutputChannel(uint32_t id);
  void addCspChannel(uint32_t id);
  void setNumber(int32_t value) { number = value; }

  // Runs once per process: for the ordinary processes when the System is finalised, for a new
  // dynamic instance right after its compilation (`dynamic` true, which skips the loop marks and
  // the local bounds). `clockCopies`: compiled code assigns clocks to clocks.
  void analyse(System& system, bool clockCopies, bool dynamic);
  // Depth-first search from location `start` along the outgoing lists; an edge that reaches a
  // location on the search stack marks it as a loop entry. colours: 0 unseen, 1 on the stack,
  // 2 finished.
  void markLoopEntries(uint32_t start, std::vector<int32_t>& colours);
  // After the analysis, with clock copies: the source of every edge that reads clocks takes the
  // bounds `everywhere` holds for the clocks the edge writes (as a read clock may be copied into
  // them), and the bounds are propagated again. True when some location's bounds changed.
  bool inheritCopiedBounds(System& system, const ExtrapolationInfo& everywhere);

  void accept(ModelVisitor& visitor) override;

  int32_t getNumber() const { return number; }
  const std::string& getName() const { return name; }
  int32_t getGroup() const { return group; }
  const std::vector<Location*>& getLocations() const { return locations; }
  const EdgeList& getEdges() const { return edges; }
  EdgeList& getEdges() { return edges; }
  const EdgeList& getOutgoing(uint64_t location) const { return outgoing[location]; }
  const EdgeList& getIncoming(uint64_t location) const { return incoming[location]; }
  // Bit c of word c / 32 for channel id c; empty when the declaration names no channel.
  const std::vector<uint32_t>& getInputChannels() const { return inputChannels; }
  const std::vector<uint32_t>& getOutputChannels() const { return outputChannels; }
  const std::vector<uint32_t>& getCspChannels() const { return cspChannels; }

  // Written directly by the compiler.
  Location* initial = nullptr;
  std::string templateName;
  // Each parameter with the text of the value bound to it.
  std::vector<std::pair<std::string, std::string>> parameterTexts;
  // The declared priority of the process; -1 for a dynamically created one.
  int32_t priority = 0;
  // Number of the dynamic template of a dynamically created process, and its position in that
  // template's instance record.
  int32_t dynamicTemplate = 0;
  int32_t instancePosition = 0;
  // The clocks and variables declared inside a dynamically created process; the System owns them.
  std::vector<Variable*> clocks;
  std::vector<Variable*> integerVariables;
  std::vector<Variable*> parameters;
  std::vector<Variable*> doubleVariables;
  // Expression k is what the dynamic-evaluation instruction evaluates for entry k.
  std::vector<ObjectRef<Expression>> dynamicEvaluations;

 private:
  static void setChannelBit(std::vector<uint32_t>& words, uint32_t id);
  void fileEdges();
  void computeLocalBounds();
  void propagateBounds(System& system, bool clockCopies);

  std::vector<Location*> locations;
  std::vector<EdgeList> outgoing;
  std::vector<EdgeList> incoming;
  EdgeList edges;
  std::vector<uint32_t> inputChannels;
  std::vector<uint32_t> outputChannels;
  std::vector<uint32_t> cspChannels;
  int32_t number = -1;
  std::string name;
  int32_t group = -1;
};
