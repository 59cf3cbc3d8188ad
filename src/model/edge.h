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
// A select over a million values makes a million edges that differ only in a few labels, so what
// they have in common lives once, in a counted `EdgeLabels` record they share: the label texts,
// the probability weight, the channel set and the clocks the update may write. A setter called on
// an edge that shares its record gives the edge a copy of its own first. A label whose text shows
// the select values keeps the label as written and the select parameters instead of one text per
// edge; its text is written when asked for, from the edge's newest identity.
//
//   ObjectRef<Edge> e(new Edge);
//   e->source = &l0; e->target = &l1;
//   e->setGuard(guard, clockGuard, "x > 2");
//   e->setSync(sync, {3}, "a!");            // sends on channel 3
//   e->addId(5, {1, 3});
//   e->writeIds(out);                       // "2 5 1 3 ; " once process 2 owns it

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/object.h"
#include "language/expression.h"
#include "language/symbols.h"
#include "model/expression.h"

class Location;
class Process;

// One identity of an edge: the number of the model edge in its template and the values bound to
// its select parameters for this compiled edge.
struct EdgeId {
  uint32_t edgeNumber;
  std::vector<int32_t> selectValues;
};

// The part of an edge that the edges unfolded from one model edge share (see above).
struct EdgeLabels : base::Object {
  // Which label a text or source belongs to.
  enum Label { kGuard, kSync, kUpdate, kProbability, kLabelCount };

  std::string texts[kLabelCount];
  // The labels as written, for those whose text shows the select values; empty otherwise.
  QELT::expression_t sources[kLabelCount];
  // The select parameters the sources mention, in select order.
  std::vector<QELT::symbol_t> selectSymbols;
  ObjectRef<Expression> probability;
  std::set<int32_t> channels;
  Expression::VariableSet possibleClockWrites;
};

class Edge : public base::Object, public ModelElement {
 public:
  using ChannelSet = std::set<int32_t>;

  Edge();
  ~Edge() override;

  // A new edge with this one's locations, process, controllable flag, branch group, expressions
  // and shared labels, and no identity: the next edge unfolded from the same model edge, whose
  // select-dependent expressions the compiler then replaces.
  ObjectRef<Edge> sibling() const;

  // Each setter takes the new reference before it drops the old one, so passing the expression
  // already held is harmless.
  void setGuard(ObjectRef<Expression> guard, ObjectRef<Expression> clockGuard, std::string text);
  // `channels` holds every signed channel value the synchronisation can take.
  void setSync(ObjectRef<Expression> sync, const ChannelSet& channels, std::string text);
  void setUpdate(ObjectRef<Expression> update, std::string text);
  void setProbability(ObjectRef<Expression> weight, std::string text);
  void setProcess(Process* owner) { process = owner; }
  // Replace expressions and keep the texts (of a sibling whose texts are written from its
  // identity).
  void replaceGuard(ObjectRef<Expression> guard, ObjectRef<Expression> clockGuard);
  void replaceSync(ObjectRef<Expression> sync, const ChannelSet& channels);
  void replaceUpdate(ObjectRef<Expression> update, const Expression::VariableSet& clockWrites);
  void replaceProbability(ObjectRef<Expression> weight);
  // From now on the text of `label` is `written` with each select parameter replaced by its value
  // in the newest identity (the last values of its list, in select order).
  void showSelectValues(EdgeLabels::Label label, QELT::expression_t written,
                        const std::vector<QELT::symbol_t>& selectSymbols);
  // Puts a new identity in front of the others.
  void addId(uint32_t edgeNumber, const std::vector<int32_t>& selectValues);
  // Every clock variable the update may write, those the functions it calls write included, so
  // that a clock copied into another inside a function is seen.
  const Expression::VariableSet& getPossibleClockWrites() const {
    return labels->possibleClockWrites;
  }
  void setPossibleClockWrites(Expression::VariableSet clocks);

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
  // Newest first.
  std::vector<EdgeId> getIds() const;
  const ObjectRef<Expression>& getSync() const { return sync; }
  const ObjectRef<Expression>& getClockGuard() const { return clockGuard; }
  const ObjectRef<Expression>& getGuard() const { return guard; }
  const ObjectRef<Expression>& getUpdate() const { return update; }
  // Null when the edge does not leave a probabilistic branch point.
  const ObjectRef<Expression>& getProbability() const { return labels->probability; }
  const ChannelSet& getChannels() const { return labels->channels; }
  std::string getGuardText() const { return text(EdgeLabels::kGuard); }
  std::string getSyncText() const { return text(EdgeLabels::kSync); }
  std::string getUpdateText() const { return text(EdgeLabels::kUpdate); }
  std::string getProbabilityText() const { return text(EdgeLabels::kProbability); }

  // Written directly by the compiler.
  Location* source = nullptr;
  Location* target = nullptr;
  bool controllable = false;
  // 0 for an ordinary edge; edges with one non-zero group are the alternatives of one
  // probabilistic choice.
  int32_t branchGroup = 0;
  // The integer guard compares clocks that the clock guard does not hold (inside a quantifier over
  // the instances of a dynamic template): only its compiled code tells when the guard holds.
  bool clockComparisonsInCode = false;
  // Working value of the distance-guided search, which sets it before use.
  int32_t distance = 0;
  // How often concrete simulation took the edge.
  uint64_t visits = 0;

 private:
  explicit Edge(ObjectRef<EdgeLabels> shared);
  // The labels, made the edge's own first when they are shared.
  EdgeLabels& ownLabels();
  std::string text(EdgeLabels::Label label) const;

  Process* process = nullptr;
  ObjectRef<EdgeLabels> labels;
  // The identities, newest first, packed into one block: the number of words that follow, then
  // for each identity its edge number, its number of select values and the values. Null for none.
  std::unique_ptr<int32_t[]> ids;
  ObjectRef<Expression> sync;
  ObjectRef<Expression> clockGuard;
  ObjectRef<Expression> guard;
  ObjectRef<Expression> update;
};
