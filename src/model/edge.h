#pragma once
// Edge: one edge of one runtime process, and the transitions built from edges.
//
// The compiler makes every edge, writes `source`, `target` and `controllable`, fills the guard
// (an integer part and a clock part), the synchronisation, the update and the probability weight
// through the setters, then sets `branchGroup` and adds the identities under which the client
// knows the edge. `Process::analyse` links the edge to its process. From then on the edge is only
// read, except for the working fields `distance` and `visits`.
//
// An edge holds its locations and process by plain pointers: locations live in the System's
// location table and the process owns its edges, not the reverse. Expressions are counted.
//
//   ObjectRef<Edge> e(new Edge);
//   e->source = &l0; e->target = &l1;
//   e->setGuard(guard, clockGuard, "x > 2");
//   e->setSync(sync, {3}, "a!");            // sends on channel 3
//   e->addId(5, {1, 3});
//   e->writeIds(out);                       // "2 5 1 3 ; " once process 2 owns it

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "base/object.h"
#include "model/expression.h"

class Location;
class Process;

// One identity of an edge: the number of the model edge in its template and the values bound to
// its select parameters for this compiled edge.
struct EdgeId {
  uint32_t edgeNumber;
  std::vector<int32_t> selectValues;
};

class Edge : public base::Object, public ModelElement {
 public:
  using ChannelSet = std::set<int32_t>;

  Edge();
  ~Edge() override;

  // Each setter takes the new reference before it drops the old one, so passing the expression
  // already held is harmless.
  void setGuard(ObjectRef<Expression> guard, ObjectRef<Expression> clockGuard, std::string text);
  // `channels` holds every signed channel value the synchronisation can take.
  void setSync(ObjectRef<Expression> sync, const ChannelSet& channels, std::string text);
  void setUpdate(ObjectRef<Expression> update, std::string text);
  void setProbability(ObjectRef<Expression> weight, std::string text);
  void setProcess(Process* owner) { process = owner; }
  // Puts a new identity in front of the others.
  void addId(uint32_t edgeNumber, const std::vector<int32_t>& selectValues);

  // The integer part of the guard; the clock part is not looked at.
  bool evaluateGuard(PublicState& state);
  // Applies the clock part to the state (on a symbolic state it narrows the zone); false when
  // nothing is left.
  bool evaluateClockGuard(PublicState& state);
  // Variables read by the clock guard, the guard, the synchronisation and the update (the
  // probability weight is left out).
  Expression::VariableSet collectReads() const;
  // Variables the update surely writes.
  Expression::VariableSet collectWrites() const;
  // Variables the update surely writes, and the clocks it may write (`possibleClockWrites`).
  Expression::VariableSet collectPossibleWrites() const;

  void accept(ModelVisitor& visitor) override;
  // The protocol identity: for every identity, newest first, the process number, the edge number
  // and each select value, each followed by a blank, then "; ". Nothing ends the line.
  void writeIds(std::ostream& out) const;
  // "P.src->P.dst { guard, sync, update }" without a line end.
  void print(std::ostream& out) const;

  Process* getProcess() const { return process; }
  const std::vector<EdgeId>& getIds() const { return ids; }
  const ObjectRef<Expression>& getSync() const { return sync; }
  const ObjectRef<Expression>& getClockGuard() const { return clockGuard; }
  const ObjectRef<Expression>& getGuard() const { return guard; }
  const ObjectRef<Expression>& getUpdate() const { return update; }
  // Null when the edge does not leave a probabilistic branch point.
  const ObjectRef<Expression>& getProbability() const { return probability; }
  const ChannelSet& getChannels() const { return channels; }
  const std::string& getGuardText() const { return guardText; }
  const std::string& getSyncText() const { return syncText; }
  const std::string& getUpdateText() const { return updateText; }
  const std::string& getProbabilityText() const { return probabilityText; }

  // Written directly by the compiler.
  Location* source = nullptr;
  Location* target = nullptr;
  bool controllable = false;
  // Every clock variable the update may write, those the functions it calls write included, so
  // that a clock copied into another inside a function is seen.
  Expression::VariableSet possibleClockWrites;
  // 0 for an ordinary edge; edges with one non-zero group are the alternatives of one
  // probabilistic choice.
  int32_t branchGroup = 0;
  // Working value of the distance-guided search, which sets it before use.
  int32_t distance = 0;
  // How often concrete simulation took the edge.
  uint64_t visits = 0;

 private:
  std::string guardText;
  std::string syncText;
  std::string updateText;
  std::string probabilityText;
  Process* process = nullptr;
  // Newest first.
  std::vector<EdgeId> ids;
  ObjectRef<Expression> sync;
  ObjectRef<Expression> clockGuard;
  ObjectRef<Expression> guard;
  ObjectRef<Expression> update;
  ObjectRef<Expression> probability;
  ChannelSet channels;
};
