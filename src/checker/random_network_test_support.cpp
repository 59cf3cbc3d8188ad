/*
 * Draws a random network of timed-automaton templates from a seed and writes it as an XML model
 * together with reachability queries about it. Generation goes from declarations to templates and
 * processes, then removes certain clock guards, adds priorities, and finally lets the requested
 * features rewrite the finished network. Parts refer to each other by index into the network's
 * vectors, and a negative index means that the part is absent, so the lists must be filled before
 * anything is drawn that points into them. Randomness comes from Draw objects seeded with the
 * caller's number, which makes the order and number of draws part of the result: one more draw
 * changes whatever is drawn after it from the same stream. The writers only read the network, so a
 * network changed by a caller can be written in the same way.
 */
#include "checker/random_network_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace random_network {

namespace {

// The largest bound drawn for a comparison of one clock with an integer, for an invariant and for
// a named constant. Differences of two clocks use the smaller limit below, on both sides of zero.
constexpr int kLargestConstant = 20;
constexpr int kLargestDifference = 10;

IntExpr literal(int value) { return {IntExpr::Kind::kLiteral, value, {}}; }

std::string comparisonText(Comparison op) {
  switch (op) {
    case Comparison::kLess: return "<";
    case Comparison::kLessEqual: return "<=";
    case Comparison::kEqual: return "==";
    case Comparison::kNotEqual: return "!=";
    case Comparison::kGreaterEqual: return ">=";
    case Comparison::kGreater: return ">";
  }
  // Reached only by a value that is no enumerator. Without a default label in the switch, a
  // compiler can still warn when a new enumerator has no text.
  return "?";
}

// ------------------------------------------------------------------------------------------------
// Drawing the parts of a network.

struct TemplateContext {
  // These two flags say which names are in scope where an expression is drawn: toText writes the
  // parameter as "id" and the select variable as "i", and either name is undeclared in the
  // document unless the template or the edge declares it.
  bool hasParameter = false;
  bool hasSelect = false;
};

// An index into an array of two: the select variable, the parameter or a literal.
IntExpr drawIndex(Draw& draw, const TemplateContext& context) {
  // All three sources stay within 0 and 1, the indices of an array of two: the parameter is
  // declared as const int[0,1], and drawEdge gives a select variable the upper bound 1. Larger
  // arrays would leave elements unused; smaller ones would be indexed out of range.
  if (context.hasSelect && draw.chance(50)) return {IntExpr::Kind::kSelect, 0, {}};
  if (context.hasParameter && draw.chance(50)) return {IntExpr::Kind::kParameter, 0, {}};
  return literal(draw.below(2));
}

// Needs at least one declared variable, which drawDeclarations provides. An index operand is added
// for arrays alone, and toText writes a subscript exactly when that operand is there, so a scalar
// must be left without one.
IntExpr drawVariable(Draw& draw, const Network& network, const TemplateContext& context) {
  const int index = draw.below(static_cast<int>(network.variables.size()));
  IntExpr variable{IntExpr::Kind::kVariable, index, {}};
  if (network.variables[index].size > 0) variable.operands.push_back(drawIndex(draw, context));
  return variable;
}

// A term whose value is at most 3: a variable, the parameter, the select variable or a literal.
IntExpr drawTerm(Draw& draw, const Network& network, const TemplateContext& context) {
  // A case whose name is not in scope breaks out to the variable at the end instead of drawing
  // again. With neither parameter nor select variable, three of the four outcomes therefore give a
  // variable and one a literal.
  switch (draw.below(4)) {
    case 0:
      if (context.hasParameter) return {IntExpr::Kind::kParameter, 0, {}};
      break;
    case 1:
      if (context.hasSelect) return {IntExpr::Kind::kSelect, 0, {}};
      break;
    case 2: return literal(draw.below(4));
    default: break;
  }
  return drawVariable(draw, network, context);
}

IntAtom drawIntAtom(Draw& draw, const Network& network, const TemplateContext& context) {
  IntAtom atom;
  atom.left = drawVariable(draw, network, context);
  // The cast relies on the six operators being numbered from 0 to 5. An operator added to the
  // enumeration is not drawn until this count grows with it.
  atom.op = static_cast<Comparison>(draw.below(6));
  // Literals run from 0 to 3 whatever the range of the variable on the left, so some guards cannot
  // hold, such as a variable of range 0 to 1 compared for equality with 3.
  atom.right = draw.chance(50) ? literal(draw.below(4)) : drawTerm(draw, network, context);
  return atom;
}

ClockAtom drawClockAtom(Draw& draw, const Network& network) {
  ClockAtom atom;
  atom.clock = draw.below(network.clocks);
  if (network.clocks >= 2 && draw.chance(25)) {
    // Picks a clock other than the first without drawing again: the step is between 1 and clocks -
    // 1, so it cannot come back to the start. With three clocks, clock 2 and a draw of 1, the
    // result is (2 + 1 + 1) % 3 = 1.
    atom.other = (atom.clock + 1 + draw.below(network.clocks - 1)) % network.clocks;
    atom.op = draw.chance(50) ? Comparison::kLessEqual : Comparison::kGreaterEqual;
    atom.bound = draw.between(-kLargestDifference, kLargestDifference);
    return atom;
  }
  // Only closed comparisons are drawn here. Reachability with integer delays depends on that; the
  // strict forms come in through drawStrictBounds or drawTwinEdges, when those features are asked
  // for.
  const Comparison ops[] = {Comparison::kLessEqual, Comparison::kGreaterEqual, Comparison::kEqual};
  atom.op = ops[draw.below(3)];
  if (!network.constants.empty() && draw.chance(25)) {
    atom.constant = draw.below(static_cast<int>(network.constants.size()));
    // The value is kept beside the index of the constant, so that a reader of the atom gets the
    // number without a lookup, while toText writes the constant's name. Whoever changes one of the
    // two must change the other.
    atom.bound = network.constants[atom.constant].value;
  } else {
    atom.bound = draw.between(0, kLargestConstant);
  }
  return atom;
}

Assignment drawAssignment(Draw& draw, const Network& network, const TemplateContext& context) {
  Assignment assignment;
  // One number settles the kind: below 45 an integer assignment, from 45 to 84 a reset, from 85 a
  // clock copy. A network with a single clock has nothing to copy from, so its copies become
  // resets.
  const int kind = draw.below(100);
  if (kind < 45) {
    assignment.kind = Assignment::Kind::kInteger;
    assignment.target = drawVariable(draw, network, context);
    const int upper = network.variables[assignment.target.value].upper;
    if (draw.chance(50)) {
      assignment.value = literal(draw.between(0, upper));
    } else {
      // The elements of a braced list are evaluated from left to right, so the term is always
      // drawn before the literal. As arguments of a function call the two draws could happen in
      // either order, and one seed could give different networks under different compilers.
      IntExpr sum{
          IntExpr::Kind::kSum, 0, {drawTerm(draw, network, context), literal(draw.between(1, 2))}};
      // The modulus upper + 1 keeps the assigned value within 0 to upper, since the terms are
      // never negative. For a variable with upper 2, a term of 3 plus the literal 2 gives 5 % 3 =
      // 2.
      assignment.value = {IntExpr::Kind::kModulo, upper + 1, {sum}};
    }
    return assignment;
  }
  assignment.clock = draw.below(network.clocks);
  if (kind < 85 || network.clocks < 2) {
    assignment.kind = Assignment::Kind::kClockReset;
    return assignment;
  }
  assignment.kind = Assignment::Kind::kClockCopy;
  assignment.from = (assignment.clock + 1 + draw.below(network.clocks - 1)) % network.clocks;
  return assignment;
}

Edge drawEdge(Draw& draw, const Network& network, int locations, bool hasParameter) {
  Edge edge;
  edge.source = draw.below(locations);
  edge.target = draw.below(locations);
  // Decided before the context is built, because the guard, the channel index and the updates
  // drawn below may all use the select variable. An upper bound of 1 lets it take the values 0 and
  // 1.
  if (draw.chance(20)) edge.selectUpper = 1;
  const TemplateContext context{hasParameter, edge.selectUpper >= 0};
  if (draw.chance(35)) edge.intGuard.push_back(drawIntAtom(draw, network, context));
  if (draw.chance(45)) {
    // One or two atoms, drawn independently and joined by "&&" in the document. They may
    // contradict each other, and such an edge can never be taken.
    const int atoms = 1 + draw.below(2);
    for (int k = 0; k < atoms; ++k) edge.clockGuard.push_back(drawClockAtom(draw, network));
  }
  if (!network.channels.empty() && draw.chance(55)) {
    edge.sync.channel = draw.below(static_cast<int>(network.channels.size()));
    edge.sync.send = draw.chance(50);
    // The index is drawn for channel arrays only; syncText applies the same test on the size
    // before it writes a subscript.
    if (network.channels[edge.sync.channel].size > 0) edge.sync.index = drawIndex(draw, context);
  }
  const int updates = draw.below(4);
  for (int k = 0; k < updates; ++k) edge.updates.push_back(drawAssignment(draw, network, context));
  return edge;
}

Location drawLocation(Draw& draw, const Network& network, int number) {
  Location location;
  location.name = "l" + std::to_string(number);
  // An initial location that is committed or urgent mostly stops the whole network at once.
  const int kind = number == 0 && draw.chance(85) ? 100 : draw.below(100);
  // The value 100 lies above both thresholds and so forces an ordinary location. A drawn number
  // makes the location urgent below 12 and committed from 12 to 23.
  if (kind < 12) {
    location.kind = LocationKind::kUrgent;
  } else if (kind < 24) {
    location.kind = LocationKind::kCommitted;
  }
  // The operator is left as ClockAtom initialises it. The bound starts at 1 rather than 0, and the
  // clock may be any of the network's.
  if (draw.chance(30)) {
    ClockAtom bound;
    bound.clock = draw.below(network.clocks);
    bound.bound = draw.between(1, kLargestConstant);
    location.invariant.push_back(bound);
  }
  return location;
}

Template drawTemplate(Draw& draw, const Network& network, int number, bool hasParameter) {
  Template drawn;
  drawn.name = "T" + std::to_string(number);
  drawn.hasParameter = hasParameter;
  // Locations are numbered by position, and location 0 is the one writeTemplate names as initial,
  // so this order has to be kept.
  const int locations = draw.between(2, 6);
  for (int k = 0; k < locations; ++k) drawn.locations.push_back(drawLocation(draw, network, k));
  // Each location but the first is entered from an earlier one, so that the guards, more than the
  // shape of the template, decide what is reachable.
  for (int k = 1; k < locations; ++k) {
    drawn.edges.push_back(drawEdge(draw, network, locations, hasParameter));
    // Replaces the endpoints that drawEdge chose; their draws are still spent. As the source is
    // always numbered below k, it follows by induction that a path of edges leads from location 0
    // to each other location.
    drawn.edges.back().source = draw.below(k);
    drawn.edges.back().target = k;
  }
  // These edges keep the endpoints drawn for them, so loops and edges back to an earlier location
  // come from here and not from the loop above.
  const int extra = draw.between(1, 3);
  for (int k = 0; k < extra; ++k) {
    drawn.edges.push_back(drawEdge(draw, network, locations, hasParameter));
  }
  return drawn;
}

void drawDeclarations(Draw& draw, Network& network) {
  // At most three clocks, because clockName has letters for three.
  network.clocks = draw.between(1, 3);
  const int constants = draw.below(3);
  for (int k = 0; k < constants; ++k) {
    network.constants.push_back({"K" + std::to_string(k), draw.between(1, kLargestConstant)});
  }
  // At least one variable, since drawVariable picks an index without checking for an empty list.
  // Constants and channels may be missing altogether, and the code that picks from them tests for
  // that first.
  const int variables = draw.between(1, 3);
  for (int k = 0; k < variables; ++k) {
    IntVariable variable;
    variable.name = "v" + std::to_string(k);
    // The limit of 3 is what makes a variable drawn by drawTerm stay at most 3, and the lower
    // limit of 1 leaves room for the 0 or 1 that a kFromDouble update assigns.
    variable.upper = draw.between(1, 3);
    variable.size = draw.chance(30) ? 2 : 0;
    // A size of 0 marks a scalar, which still needs one initial value: declarations reads the
    // front of this list for it.
    for (int e = 0; e < std::max(variable.size, 1); ++e) {
      variable.initial.push_back(draw.between(0, variable.upper));
    }
    network.variables.push_back(variable);
  }
  const int channels = draw.below(4);
  for (int k = 0; k < channels; ++k) {
    Channel channel;
    channel.name = "ch" + std::to_string(k);
    channel.broadcast = draw.chance(35);
    channel.urgent = draw.chance(25);
    channel.size = draw.chance(25) ? 2 : 0;
    network.channels.push_back(channel);
  }
}

void drawProcesses(Draw& draw, Network& network) {
  const int wanted = draw.between(1, 4);
  // Each pass adds one template and one or two processes, never more than are still wanted, so the
  // loop ends at exactly the wanted number. With three wanted and two made by the first template,
  // the room is 1 and the next template gets a single process.
  while (static_cast<int>(network.processes.size()) < wanted) {
    const int number = static_cast<int>(network.templates.size());
    const bool hasParameter = draw.chance(40);
    network.templates.push_back(drawTemplate(draw, network, number, hasParameter));
    const int room = wanted - static_cast<int>(network.processes.size());
    const int instances = hasParameter && room >= 2 && draw.chance(60) ? 2 : 1;
    for (int k = 0; k < instances; ++k) {
      Process process;
      process.name = "P" + std::to_string(network.processes.size());
      process.templateIndex = number;
      // Two instances of one template receive the arguments 0 and 1 and so behave differently
      // where the parameter is used. A single process gets a drawn argument even if its template
      // takes none; systemText then leaves it out.
      process.argument = instances == 2 ? k : draw.below(2);
      network.processes.push_back(process);
    }
  }
}

// The semantics takes the negation of these clock guards (an urgent edge may have none at all):
// a broadcast receiver's guard decides where the receiver stays out of the broadcast.
void dropGuardsTheSemanticsNegates(Network& network, bool keepReceiverGuards) {
  for (Template& each : network.templates) {
    for (Edge& edge : each.edges) {
      // The channel index is negative on an edge without synchronisation, so this test also
      // protects the lookup that follows.
      if (edge.sync.channel < 0) continue;
      const Channel& channel = network.channels[edge.sync.channel];
      const bool receiver = channel.broadcast && !edge.sync.send;
      // On an urgent channel both sender and receiver lose their clock guards, whatever the flag
      // says. On other broadcast channels it is the receivers alone, unless their guards are to be
      // kept. Integer guards stay in place.
      if (channel.urgent || (receiver && !keepReceiverGuards)) edge.clockGuard.clear();
    }
  }
}

void drawChannelPriority(Draw& draw, Network& network) {
  std::vector<PriorityElement> elements;
  for (size_t c = 0; c < network.channels.size(); ++c) {
    // Channel arrays are never listed: the priority declaration is written with bare channel
    // names, and PriorityOrder ranks a listed channel by its first element only.
    if (network.channels[c].size == 0 && draw.chance(70)) {
      elements.push_back({static_cast<int>(c)});
    }
  }
  // A negative channel stands for the default level, which declarations writes as "default".
  if (draw.chance(40)) elements.push_back({-1});
  if (elements.size() < 2) return;
  // The shuffle is written out because std::shuffle leaves it to the library how the generator is
  // used, so the same seed could give another order elsewhere. The index is drawn from 0 to k
  // inclusive, which lets an element stay where it is.
  for (size_t k = elements.size() - 1; k > 0; --k) {
    std::swap(elements[k], elements[draw.below(static_cast<int>(k) + 1)]);
  }
  std::vector<std::vector<PriorityElement>> groups(1);
  for (size_t k = 0; k < elements.size(); ++k) {
    // A new group never starts at the first element, so no group is empty.
    if (k > 0 && draw.chance(60)) groups.emplace_back();
    groups.back().push_back(elements[k]);
  }
  // A single group orders nothing. The network is then left without channel priorities, and
  // declarations writes no priority line.
  if (groups.size() >= 2) network.channelPriority = groups;
}

void drawProcessPriority(Draw& draw, Network& network) {
  if (network.processes.size() < 2) return;
  for (Process& process : network.processes) process.level = draw.below(3);
  // systemText writes the processes in vector order and puts "<" between levels, so the vector
  // must ascend by level. Names were given before the sort and move with their processes: P2 may
  // come to stand before P0.
  std::stable_sort(network.processes.begin(), network.processes.end(),
                   [](const Process& a, const Process& b) { return a.level < b.level; });
  // Levels are counted by the steps of the system line, so they are made consecutive.
  int level = 0;
  for (size_t k = 1; k < network.processes.size(); ++k) {
    if (network.processes[k].level != network.processes[k - 1].level) ++level;
    network.processes[k].level = level;
  }
  network.processes.front().level = 0;
  network.processPriorities = level > 0;
}

// Whether a transition holding `edge` of a process of `templateIndex` may outrank another, so
// that the clock guard of the edge would be negated where the other is taken.
bool mayOutrank(const Network& network, const PriorityOrder& order, int templateIndex,
                const Edge& edge) {
  // The answer errs on the side of true: a wrong true only costs the edge its clock guard, while a
  // wrong false would leave a guard whose negation the semantics then needs. The levels are
  // therefore taken over all processes, without asking which of them can really meet.
  int lowest = 0;
  int highest = 0;
  for (const Process& process : network.processes) highest = std::max(highest, process.level);
  lowest = highest;
  for (const Process& process : network.processes) lowest = std::min(lowest, process.level);
  // Ranks follow PriorityOrder: 0 is the default level, which an edge without synchronisation
  // takes, and each channel element stands one above its flat number. For a channel array all
  // elements count, as the index may vary.
  std::vector<int> ranks;
  bool broadcast = false;
  if (edge.sync.channel < 0) {
    ranks.push_back(0);
  } else {
    const Channel& channel = network.channels[edge.sync.channel];
    broadcast = channel.broadcast;
    if (broadcast && !edge.sync.send) return false;  // a receiver's guard never decides the rank
    for (int e = 0; e < std::max(channel.size, 1); ++e) {
      ranks.push_back(network.channelElement(edge.sync.channel, e) + 1);
    }
  }
  for (const Process& process : network.processes) {
    if (process.templateIndex != templateIndex) continue;
    // A hand-shake takes the larger level of its two processes.
    const int level = edge.sync.channel < 0 || broadcast ? process.level : highest;
    for (int rank : ranks) {
      // The channel order is asked first. Where the other rank is not above this one, the process
      // level can still decide, and any level over the lowest may beat some transition.
      for (int other = 0; other < order.count(); ++other) {
        if (order.above(rank, other)) return true;
        if (!order.above(other, rank) && level > lowest) return true;
      }
    }
  }
  return false;
}

void drawPriorities(Draw& draw, Network& network, bool dropOutrankingGuards) {
  if (!draw.chance(25)) return;
  if (draw.chance(70)) drawChannelPriority(draw, network);
  // If no channel priority came about, process priorities are tried in any case, so that the
  // quarter of networks chosen above seldom ends up without any.
  if (network.channelPriority.empty() || draw.chance(40)) drawProcessPriority(draw, network);
  if (!network.hasPriorities() || !dropOutrankingGuards) return;
  // With clocks, a transition is taken only where no transition that outranks it is enabled: the
  // negation of a closed guard is open, and reachability with integer delays would differ.
  const PriorityOrder order(network);
  // Guards belong to templates, not processes: when two processes share a template, one that may
  // outrank another is enough to clear the guard for both.
  for (size_t t = 0; t < network.templates.size(); ++t) {
    for (Edge& edge : network.templates[t].edges) {
      if (mayOutrank(network, order, static_cast<int>(t), edge)) edge.clockGuard.clear();
    }
  }
}

// ------------------------------------------------------------------------------------------------
// Features drawn over a network.

// Calls `each` on every clock atom of the guards and invariants.
template <class Each>
void forEachClockAtom(Network& network, Each each) {
  // Atoms are passed by reference so that the callback can change them. In each template the
  // invariants come before the guards; a callback that draws depends on this order for which atom
  // gets which draw.
  for (Template& t : network.templates) {
    for (Location& location : t.locations) {
      for (ClockAtom& atom : location.invariant) each(atom);
    }
    for (Edge& edge : t.edges) {
      for (ClockAtom& atom : edge.clockGuard) each(atom);
    }
  }
}

void drawStrictBounds(Draw& draw, Network& network) {
  forEachClockAtom(network, [&](ClockAtom& atom) {
    // Drawn for equalities too, although they stay as they are, so that the number of draws does
    // not depend on the operators. At most one of the two tests below applies, since neither
    // result is the operator the other looks for.
    if (!draw.chance(35)) return;
    if (atom.op == Comparison::kLessEqual) atom.op = Comparison::kLess;
    if (atom.op == Comparison::kGreaterEqual) atom.op = Comparison::kGreater;
  });
}

// Bounds of single clocks, never compared for equality: a double compared for equality with a
// moving clock holds at one instant, which no look along the delays finds.
void drawDoubleBounds(Draw& draw, Network& network) {
  const int variables = draw.between(1, 2);
  for (int k = 0; k < variables; ++k) {
    network.doubles.push_back({"d" + std::to_string(k),
                               draw.between(1, kLargestConstant) + (draw.chance(50) ? 0.5 : 0.25)});
  }
  forEachClockAtom(network, [&](ClockAtom& atom) {
    // Only an atom that compares one clock with a plain integer can take a double. An atom that
    // names a constant is written with that name, and a fraction added to it would not show.
    if (atom.other >= 0 || atom.constant >= 0 || atom.op == Comparison::kEqual) return;
    if (!draw.chance(35)) return;
    if (draw.chance(50)) {
      // The index counts from the front of the list of doubles, so the variables pushed above must
      // be the first ones in it. That holds because generate runs this before drawDoubleUpdates.
      atom.real = draw.below(variables);
    } else {
      // The fraction is kept apart from the integer bound and added when the atom is written: a
      // bound of 7 with a fraction of 0.5 becomes "7.5".
      atom.fraction = draw.chance(50) ? 0.5 : 0.25;
    }
  });
}

void drawDoubleUpdates(Draw& draw, Network& network) {
  // This variable has to stay the last double of the network, since assignmentText finds it with
  // doubles.back(). It starts at 0.
  network.doubles.push_back({"w", 0});
  // The updates below carry a variable without an index operand, which is a valid target for
  // scalars only.
  std::vector<int> scalars;
  for (size_t v = 0; v < network.variables.size(); ++v) {
    if (network.variables[v].size == 0) scalars.push_back(static_cast<int>(v));
  }
  for (Template& t : network.templates) {
    for (Edge& edge : t.edges) {
      if (draw.chance(30)) edge.updates.push_back({Assignment::Kind::kDoubleStep, {}, {}, 0, 0});
      if (!scalars.empty() && draw.chance(25)) {
        const int v = scalars[draw.below(static_cast<int>(scalars.size()))];
        // Assigns 1 when the double exceeds 1.0 and 0 otherwise. As the double grows by 0.5 a
        // step, its values are 0.5, 1.0 and 1.5, and the result first changes after the third
        // step.
        edge.updates.push_back(
            {Assignment::Kind::kFromDouble, {IntExpr::Kind::kVariable, v, {}}, {}, 0, 0});
      }
    }
  }
}

// Turns the network into one with a single clock by renaming every clock to clock 0. It runs
// before the other features, which then see a clock count of 1 and add neither differences nor
// copies.
void mergeClocks(Network& network) {
  network.clocks = 1;
  const auto diagonal = [](const ClockAtom& atom) { return atom.other >= 0; };
  const auto copy = [](const Assignment& a) { return a.kind == Assignment::Kind::kClockCopy; };
  forEachClockAtom(network, [](ClockAtom& atom) { atom.clock = 0; });
  for (Template& t : network.templates) {
    for (Edge& edge : t.edges) {
      // A difference of two clocks means nothing once both are the same clock, so these atoms go
      // rather than being renamed. Invariants need no such step because drawLocation gives them
      // single clocks only. Copies are dropped for the same reason.
      std::erase_if(edge.clockGuard, diagonal);
      std::erase_if(edge.updates, copy);
      for (Assignment& assignment : edge.updates) assignment.clock = 0;
    }
  }
}

// The bound of the other strictness: x == c, weak on both sides, turns into x > c.
Comparison otherStrictness(Comparison op) {
  switch (op) {
    case Comparison::kLess: return Comparison::kLessEqual;
    case Comparison::kLessEqual: return Comparison::kLess;
    case Comparison::kGreaterEqual: return Comparison::kGreater;
    case Comparison::kGreater: return Comparison::kGreaterEqual;
    case Comparison::kEqual: return Comparison::kGreater;
    // An inequality has no weaker or stricter partner and stays as it is.
    case Comparison::kNotEqual: return Comparison::kNotEqual;
  }
  return op;
}

// Whether the edge bounds some clock from below that it leaves as it is: only then does the
// strictness of the bound reach the target location.
bool keepsALowerBound(const Edge& edge) {
  for (const ClockAtom& atom : edge.clockGuard) {
    // What passes this test is a comparison by >=, > or ==; an equality bounds the clock from
    // below as well as from above.
    if (atom.other >= 0 || atom.op == Comparison::kLess || atom.op == Comparison::kLessEqual) {
      continue;
    }
    const bool kept =
        std::none_of(edge.updates.begin(), edge.updates.end(), [&](const Assignment& a) {
          // The kind is checked first because the clock field has a meaning for resets and copies
          // only. A copy counts when the clock is its target, not its source. For the guard x >=
          // 3, the update x = 0 loses the bound, while y = 0 keeps it.
          return (a.kind == Assignment::Kind::kClockReset ||
                  a.kind == Assignment::Kind::kClockCopy) &&
                 a.clock == atom.clock;
        });
    if (kept) return true;
  }
  return false;
}

// Each twin goes before or after its edge, since the order of the edges decides which of the two
// a search meets first, and now and then sets an integer of its own, so that the two reach the
// same discrete state or different ones.
void drawTwinEdges(Draw& draw, Network& network) {
  for (Template& t : network.templates) {
    // The edges are gathered in a new vector, because inserting into the one being walked would
    // invalidate the loop's iterators and the reference to the current edge.
    std::vector<Edge> edges;
    for (const Edge& edge : t.edges) {
      if (!keepsALowerBound(edge) || !draw.chance(60)) {
        edges.push_back(edge);
        continue;
      }
      Edge twin = edge;
      // All clock atoms are switched, upper bounds and differences included: x >= 3 && y <= 5
      // becomes x > 3 && y < 5. The integer guard, synchronisation and select of the edge are
      // shared by both twins.
      for (ClockAtom& atom : twin.clockGuard) atom.op = otherStrictness(atom.op);
      if (draw.chance(40)) {
        Assignment set;
        set.target = drawVariable(draw, network, {t.hasParameter, edge.selectUpper >= 0});
        set.value = literal(draw.between(0, network.variables[set.target.value].upper));
        // Appended last, so that it takes effect after the updates copied from the edge.
        twin.updates.push_back(set);
      }
      const bool twinFirst = draw.chance(50);
      edges.push_back(twinFirst ? twin : edge);
      edges.push_back(twinFirst ? edge : twin);
    }
    t.edges = std::move(edges);
  }
}

void drawCounters(Draw& draw, Network& network) {
  for (Template& t : network.templates) {
    for (Edge& edge : t.edges) {
      // Not where another edge takes part: its update could count the same integer after the
      // guards of both were evaluated.
      if (edge.sync.channel >= 0 || !draw.chance(30)) continue;
      // The same expression serves in the guard, as the target and in the sum. If it is an array
      // element indexed by the select variable, all three mean the same element, as one value is
      // selected each time the edge is taken.
      const IntExpr counted = drawVariable(draw, network, {t.hasParameter, edge.selectUpper >= 0});
      const int upper = network.variables[counted.value].upper;
      // Keeps the count within the declared range. With an upper limit of 3, the edge is open at 2
      // and leaves 3 behind; at 3 it is closed, so the sum never reaches 4.
      edge.intGuard.push_back({counted, Comparison::kLess, literal(upper)});
      Assignment count;
      count.target = counted;
      count.value = {IntExpr::Kind::kSum, 0, {counted, literal(1)}};
      // First: the edge's other updates may set the same integer, to values within its range.
      edge.updates.insert(edge.updates.begin(), count);
    }
  }
}

ClockAtom clockEquals(int clock, int value) {
  ClockAtom atom;
  atom.clock = clock;
  atom.op = Comparison::kEqual;
  atom.bound = value;
  return atom;
}

Edge hullEntry(int source, int target, int clock, int value, int reset) {
  Edge entry;
  entry.source = source;
  entry.target = target;
  entry.clockGuard.push_back(clockEquals(clock, value));
  // A negative clock asks for an entry without a reset. The guarded clock itself is not reset, so
  // it keeps the value of the guard on arrival.
  if (reset >= 0) entry.updates.push_back({Assignment::Kind::kClockReset, {}, {}, reset, 0});
  return entry;
}

// Priorities take guards negated, which the integer-time semantics cannot follow.
void drawHullTraps(Draw& draw, Network& network) {
  if (network.hasPriorities()) return;
  for (Template& t : network.templates) {
    if (!draw.chance(70)) continue;
    const int source = draw.below(static_cast<int>(t.locations.size()));
    // The size before anything is appended is the index of the first of the two new locations, and
    // the trap gets the next one. The source is drawn before that too, so it is one of the older
    // locations.
    const int hull = static_cast<int>(t.locations.size());
    const int clock = draw.below(network.clocks);
    const int other = network.clocks >= 2 && draw.chance(60)
                          ? (clock + 1 + draw.below(network.clocks - 1)) % network.clocks
                          : -1;
    Location entered;
    entered.name = "h" + std::to_string(hull);
    // With a second clock, which both entries reset, up to one time unit may pass in the new
    // location, and the trap's guard asks for that clock to be 0 still. With no second clock the
    // location is urgent instead, so that no time passes and the first clock keeps its entry
    // value.
    if (other >= 0) {
      entered.invariant.push_back({other, -1, Comparison::kLessEqual, 1});
    } else {
      entered.kind = LocationKind::kUrgent;
    }
    Location trap;
    trap.name = "t" + std::to_string(hull + 1);
    t.locations.push_back(entered);
    t.locations.push_back(trap);
    const int low = draw.between(0, 4);
    // The two entries lie an even distance apart, so that the trap's bound falls on an integer
    // halfway. With low 1 and half 1 they are taken at x == 1 and x == 3, and the trap asks for x
    // == 2, a value between the two that no entry produces. Only a search that merges both zones
    // into their convex hull can enter the trap.
    const int half = draw.between(1, 3);
    const bool lowFirst = draw.chance(50);
    // Which entry comes first in the document is drawn, as a search may meet the two zones in
    // either order.
    t.edges.push_back(hullEntry(source, hull, clock, lowFirst ? low : low + 2 * half, other));
    t.edges.push_back(hullEntry(source, hull, clock, lowFirst ? low + 2 * half : low, other));
    Edge toTrap = hullEntry(hull, hull + 1, clock, low + half, -1);
    if (other >= 0) toTrap.clockGuard.push_back(clockEquals(other, 0));
    t.edges.push_back(toTrap);
    // An unguarded way back to the source, so that runs which visit the new location can go on.
    Edge back;
    back.source = hull;
    back.target = source;
    t.edges.push_back(back);
  }
}

// ------------------------------------------------------------------------------------------------
// Writing the document.

std::string escaped(const std::string& text) {
  std::string out;
  // Working character by character keeps the "&" of a replacement from being replaced again.
  // Quotes are left alone, so the result belongs between tags and not inside an attribute.
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (size_t k = 0; k < parts.size(); ++k) text += (k > 0 ? separator : "") + parts[k];
  return text;
}

// A double literal: with a point, as a whole number would be an integer.
std::string doubleText(double value) {
  std::ostringstream text;
  // The stream's default of six significant digits is enough for the halves and quarters drawn
  // here, such as 20.5 or 3.25. The value 0 is written as "0.0".
  text << value;
  return text.str().find('.') == std::string::npos ? text.str() + ".0" : text.str();
}

std::string declarations(const Network& network) {
  std::ostringstream text;
  std::vector<std::string> clocks;
  for (int k = 0; k < network.clocks; ++k) clocks.push_back(clockName(k));
  text << "clock " << joined(clocks, ", ") << ";\n";
  for (const Constant& constant : network.constants) {
    text << "const int " << constant.name << " = " << constant.value << ";\n";
  }
  for (const IntVariable& variable : network.variables) {
    text << "int[0," << variable.upper << "] " << variable.name;
    std::vector<std::string> values;
    for (int value : variable.initial) values.push_back(std::to_string(value));
    if (variable.size > 0) {
      text << "[" << variable.size << "] = {" << joined(values, ", ") << "};\n";
    } else {
      text << " = " << values.front() << ";\n";
    }
  }
  for (const DoubleVariable& variable : network.doubles) {
    text << "double " << variable.name << " = " << doubleText(variable.initial) << ";\n";
  }
  for (const Channel& channel : network.channels) {
    text << (channel.urgent ? "urgent " : "") << (channel.broadcast ? "broadcast " : "") << "chan "
         << channel.name;
    if (channel.size > 0) text << "[" << channel.size << "]";
    text << ";\n";
  }
  // Comes after the channel declarations because it names them. Groups are written from lowest to
  // highest, the order in which PriorityOrder reads them.
  if (!network.channelPriority.empty()) {
    std::vector<std::string> groups;
    for (const std::vector<PriorityElement>& group : network.channelPriority) {
      std::vector<std::string> names;
      for (const PriorityElement& element : group) {
        names.push_back(element.channel < 0 ? "default" : network.channels[element.channel].name);
      }
      groups.push_back(joined(names, ", "));
    }
    text << "chan priority " << joined(groups, " < ") << ";\n";
  }
  return text.str();
}

std::string conjunction(const Network& network, const std::vector<IntAtom>& ints,
                        const std::vector<ClockAtom>& clocks) {
  // Integer atoms are written before clock atoms. If both lists are empty the result is an empty
  // string, which writeTemplate takes to mean that there is no guard to write.
  std::vector<std::string> parts;
  for (const IntAtom& atom : ints) {
    parts.push_back(toText(network, atom.left) + " " + comparisonText(atom.op) + " " +
                    toText(network, atom.right));
  }
  for (const ClockAtom& atom : clocks) parts.push_back(toText(network, atom));
  return joined(parts, " && ");
}

std::string guardText(const Network& network, const Edge& edge) {
  // A guard given as text takes the place of the clock atoms, which are then not written at all,
  // while the integer atoms are kept and joined to it.
  if (edge.clockGuardText.empty()) return conjunction(network, edge.intGuard, edge.clockGuard);
  const std::string ints = conjunction(network, edge.intGuard, {});
  return ints.empty() ? edge.clockGuardText : ints + " && " + edge.clockGuardText;
}

std::string assignmentText(const Network& network, const Assignment& assignment) {
  switch (assignment.kind) {
    case Assignment::Kind::kInteger:
      return toText(network, assignment.target) + " = " + toText(network, assignment.value);
    case Assignment::Kind::kClockReset: return clockName(assignment.clock) + " = 0";
    case Assignment::Kind::kClockCopy:
      return clockName(assignment.clock) + " = " + clockName(assignment.from);
    case Assignment::Kind::kDoubleStep: {
      const std::string& w = network.doubles.back().name;
      return w + " = " + w + " + 0.5";
    }
    case Assignment::Kind::kFromDouble:
      return toText(network, assignment.target) + " = (" + network.doubles.back().name +
             " > 1.0 ? 1 : 0)";
  }
  return "";
}

std::string syncText(const Network& network, const Sync& sync) {
  // The caller must have checked that the edge synchronises, as a negative channel index would
  // read outside the list.
  const Channel& channel = network.channels[sync.channel];
  std::string text = channel.name;
  if (channel.size > 0) text += "[" + toText(network, sync.index) + "]";
  return text + (sync.send ? "!" : "?");
}

std::string label(const std::string& kind, const std::string& text) {
  // The text is escaped here, so callers pass it raw. The kind goes into the attribute unchanged
  // and has to be a plain word.
  return "      <label kind=\"" + kind + "\">" + escaped(text) + "</label>\n";
}

void writeTemplate(std::ostringstream& out, const Network& network, const Template& each) {
  out << "  <template>\n    <name>" << each.name << "</name>\n";
  if (each.hasParameter) out << "    <parameter>const int[0,1] id</parameter>\n";
  for (size_t k = 0; k < each.locations.size(); ++k) {
    const Location& location = each.locations[k];
    // The id combines template name and position, which makes it unique in the document although
    // location names such as "l0" recur in each template. Edges and the initial reference use the
    // same form, so moving a location in its vector redirects them.
    out << "    <location id=\"" << each.name << "_" << k << "\"><name>" << location.name
        << "</name>";
    // An invariant given as text wins over the atoms, and just one invariant label is written for
    // a location.
    if (!location.invariantText.empty()) {
      out << "<label kind=\"invariant\">" << escaped(location.invariantText) << "</label>";
    } else if (!location.invariant.empty()) {
      out << "<label kind=\"invariant\">" << escaped(conjunction(network, {}, location.invariant))
          << "</label>";
    }
    if (location.exitRate > 0) {
      out << "<label kind=\"exponentialrate\">" << location.exitRate << "</label>";
    }
    if (location.kind == LocationKind::kUrgent) out << "<urgent/>";
    if (location.kind == LocationKind::kCommitted) out << "<committed/>";
    out << "</location>\n";
  }
  out << "    <init ref=\"" << each.name << "_0\"/>\n";
  for (const Edge& edge : each.edges) {
    out << "    <transition>\n      <source ref=\"" << each.name << "_" << edge.source
        << "\"/><target ref=\"" << each.name << "_" << edge.target << "\"/>\n";
    if (edge.selectUpper >= 0) {
      out << label("select", "i : int[0," + std::to_string(edge.selectUpper) + "]");
    }
    const std::string guard = guardText(network, edge);
    if (!guard.empty()) out << label("guard", guard);
    if (edge.sync.channel >= 0) out << label("synchronisation", syncText(network, edge.sync));
    if (!edge.updates.empty()) {
      std::vector<std::string> updates;
      for (const Assignment& assignment : edge.updates) {
        updates.push_back(assignmentText(network, assignment));
      }
      // The updates keep their vector order, which matters when several of them touch the same
      // integer or clock.
      out << label("assignment", joined(updates, ", "));
    }
    out << "    </transition>\n";
  }
  out << "  </template>\n";
}

std::string systemText(const Network& network) {
  std::ostringstream text;
  for (const Process& process : network.processes) {
    const Template& each = network.templates[process.templateIndex];
    text << process.name << " = " << each.name << "(";
    // The argument is written only for a template that declares a parameter; the other templates
    // are instantiated with empty brackets.
    if (each.hasParameter) text << process.argument;
    text << ");\n";
  }
  text << "system ";
  for (size_t k = 0; k < network.processes.size(); ++k) {
    if (k > 0) {
      // Only neighbours are compared, which is enough because the processes are sorted by level.
      // Levels 0, 0 and 1 give a line such as "system P1, P0 < P2;".
      const bool step =
          network.processPriorities && network.processes[k].level != network.processes[k - 1].level;
      text << (step ? " < " : ", ");
    }
    text << network.processes[k].name;
  }
  text << ";";
  return text.str();
}

bool atomsHaveDiagonal(const std::vector<ClockAtom>& atoms) {
  return std::any_of(atoms.begin(), atoms.end(), [](const ClockAtom& a) { return a.other >= 0; });
}

}  // namespace

// ------------------------------------------------------------------------------------------------

bool Network::hasDiagonals() const {
  for (const Template& each : templates) {
    for (const Location& location : each.locations) {
      if (atomsHaveDiagonal(location.invariant)) return true;
    }
    for (const Edge& edge : each.edges) {
      if (atomsHaveDiagonal(edge.clockGuard)) return true;
    }
  }
  return false;
}

bool Network::hasDoubles() const {
  // A declared double counts even if no atom or update uses it.
  if (!doubles.empty()) return true;
  for (const Template& each : templates) {
    for (const Location& location : each.locations) {
      for (const ClockAtom& atom : location.invariant) {
        if (atom.real >= 0 || atom.fraction != 0) return true;
      }
    }
    for (const Edge& edge : each.edges) {
      for (const ClockAtom& atom : edge.clockGuard) {
        if (atom.real >= 0 || atom.fraction != 0) return true;
      }
    }
  }
  return false;
}

bool Network::hasClockCopies() const {
  for (const Template& each : templates) {
    for (const Edge& edge : each.edges) {
      for (const Assignment& assignment : edge.updates) {
        if (assignment.kind == Assignment::Kind::kClockCopy) return true;
      }
    }
  }
  return false;
}

bool Network::hasGuardedReceivers() const {
  for (const Template& each : templates) {
    for (const Edge& edge : each.edges) {
      // The channel index is tested before it is used for the lookup. Only clock guards count
      // here; a receiver with nothing but an integer guard does not.
      const bool receiver =
          edge.sync.channel >= 0 && !edge.sync.send && channels[edge.sync.channel].broadcast;
      if (receiver && !edge.clockGuard.empty()) return true;
    }
  }
  return false;
}

int Network::channelElements() const {
  int count = 0;
  for (const Channel& channel : channels) count += std::max(channel.size, 1);
  return count;
}

// Numbers the elements of all channels in one row, a plain channel taking one place. For sizes 0,
// 2 and 0 the elements are 0, then 1 and 2, then 3, so element 1 of channel 1 is number 2. The
// element must lie within the channel, as nothing checks it.
int Network::channelElement(int channel, int element) const {
  int first = 0;
  for (int c = 0; c < channel; ++c) first += std::max(channels[c].size, 1);
  return first + element;
}

// A declaration g1 < g2 < ... puts every channel of a group above every channel of the group just
// before it. When it names the default level, each channel it leaves out stands where the default
// level stands with respect to the channels it names. The relation is then closed transitively.
PriorityOrder::PriorityOrder(const Network& network)
    : size(network.channelElements() + 1), bits(static_cast<size_t>(size * size), false) {
  // The relation is a square table stored row by row: the entry in row a and column b is true when
  // rank a stands above rank b. Rank 0 is the default level.
  const std::vector<std::vector<PriorityElement>>& groups = network.channelPriority;
  auto rank = [&](const PriorityElement& element) {
    return element.channel < 0 ? 0 : network.channelElement(element.channel, 0) + 1;
  };
  // Only neighbouring groups are entered here; the closure at the end supplies the pairs that lie
  // further apart.
  for (size_t g = 1; g < groups.size(); ++g) {
    for (const PriorityElement& higher : groups[g]) {
      for (const PriorityElement& lower : groups[g - 1])
        bits[rank(higher) * size + rank(lower)] = true;
    }
  }
  std::vector<bool> listed(static_cast<size_t>(size), false);
  bool namesDefault = false;
  for (const std::vector<PriorityElement>& group : groups) {
    for (const PriorityElement& element : group) {
      listed[rank(element)] = true;
      namesDefault = namesDefault || element.channel < 0;
    }
  }
  if (namesDefault) {
    // An unlisted channel copies both directions from the default level: first whether channel i
    // is above it, then whether it is above channel i. With three plain channels and "ch0 <
    // default", ch1 and ch2 both come out above ch0. If the default level is not named, unlisted
    // channels stay unrelated to the listed ones.
    for (int i = 1; i < size; ++i) {
      if (!listed[i]) continue;
      for (int j = 1; j < size; ++j) {
        if (listed[j]) continue;
        bits[i * size + j] = bits[i * size];
        bits[j * size + i] = bits[i];
      }
    }
  }
  // Warshall's closure: the middle element k must be the outermost loop, or longer chains could be
  // missed. For three groups in ascending order, rank 3 above 2 and 2 above 1 yield 3 above 1.
  for (int k = 0; k < size; ++k) {
    for (int i = 0; i < size; ++i) {
      if (!bits[i * size + k]) continue;
      for (int j = 0; j < size; ++j) {
        if (bits[k * size + j]) bits[i * size + j] = true;
      }
    }
  }
}

// Gives x, y and z for 0, 1 and 2; a fourth clock would get a character that is not a letter.
std::string clockName(int clock) { return std::string(1, static_cast<char>('x' + clock)); }

// What the value field means depends on the kind: the number itself for a literal, an index for a
// constant or a variable, and the modulus for a modulo.
std::string toText(const Network& network, const IntExpr& expr) {
  switch (expr.kind) {
    case IntExpr::Kind::kLiteral: return std::to_string(expr.value);
    case IntExpr::Kind::kConstant: return network.constants[expr.value].name;
    case IntExpr::Kind::kParameter: return "id";
    case IntExpr::Kind::kSelect: return "i";
    case IntExpr::Kind::kVariable: {
      std::string text = network.variables[expr.value].name;
      if (!expr.operands.empty()) text += "[" + toText(network, expr.operands[0]) + "]";
      return text;
    }
    case IntExpr::Kind::kSum:
      // The brackets are needed because % binds more tightly than +. Without them (v0 + 2) % 4
      // would be read as v0 + (2 % 4) and could leave the variable's range.
      return "(" + toText(network, expr.operands[0]) + " + " + toText(network, expr.operands[1]) +
             ")";
    case IntExpr::Kind::kModulo:
      return toText(network, expr.operands[0]) + " % " + std::to_string(expr.value);
  }
  return "";
}

std::string toText(const Network& network, const ClockAtom& atom) {
  std::string text = clockName(atom.clock);
  if (atom.other >= 0) text += " - " + clockName(atom.other);
  std::string bound = std::to_string(atom.bound);
  // A named constant comes first, then a double variable, then a fraction; the plain integer is
  // written only if none of these is set.
  if (atom.constant >= 0) {
    bound = network.constants[atom.constant].name;
  } else if (atom.real >= 0) {
    bound = network.doubles[atom.real].name;
  } else if (atom.fraction != 0) {
    bound = doubleText(atom.bound + atom.fraction);
  }
  return text + " " + comparisonText(atom.op) + " " + bound;
}

Network generate(uint64_t seed) { return generate(seed, Features{}); }

Network generate(uint64_t seed, const Features& features) {
  Draw draw(seed);
  Network network;
  drawDeclarations(draw, network);
  drawProcesses(draw, network);
  // The receiver flag has an effect only while guards are being dropped; with negated guards
  // allowed, all clock guards survive both this step and the priorities.
  if (!features.negatedGuards) dropGuardsTheSemanticsNegates(network, features.receiverGuards);
  drawPriorities(draw, network, !features.negatedGuards);
  // A stream of its own, so that the features leave the network above as it is.
  Draw more(seed ^ 0x6a09e667f3bcc909ULL);
  // The features share one stream, so switching one on shifts the draws of those after it. Their
  // order matters as well: clocks are merged before clocks are chosen again, and the hull traps
  // come last, so that no other feature changes the equalities they are built on.
  if (features.oneClock) mergeClocks(network);
  if (features.strictBounds) drawStrictBounds(more, network);
  if (features.doubleBounds) drawDoubleBounds(more, network);
  if (features.doubleUpdates) drawDoubleUpdates(more, network);
  if (features.twinEdges) drawTwinEdges(more, network);
  if (features.counters) drawCounters(more, network);
  if (features.hullTraps) drawHullTraps(more, network);
  return network;
}

std::string toXml(const Network& network) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n  <declaration>"
      << escaped(declarations(network)) << "</declaration>\n";
  // The templates are added as they come because their labels are escaped already; escaping them
  // here would destroy the tags. The declarations and the system text hold no tags and are escaped
  // as a whole.
  for (const Template& each : network.templates) writeTemplate(out, network, each);
  out << "  <system>" << escaped(systemText(network)) << "</system>\n</nta>\n";
  return out.str();
}

std::vector<std::string> locationQueries(const Network& network) {
  std::vector<std::string> queries;
  for (const Process& process : network.processes) {
    // Goes by process, not by template, so a template with two instances yields two queries per
    // location. Locations added by a feature are included.
    for (const Location& location : network.templates[process.templateIndex].locations) {
      queries.push_back("E<> " + process.name + "." + location.name);
    }
  }
  return queries;
}

namespace {

// "x", "x + 2" or "x - 2": a clock shifted by an integer.
std::string shifted(int clock, int by) {
  if (by == 0) return clockName(clock);
  return clockName(clock) + (by > 0 ? " + " : " - ") + std::to_string(std::abs(by));
}

// clock - other op bound written as two clock terms compared by `op`, in form `form`.
std::string twoClockTerms(const ClockAtom& atom, Comparison op, int form) {
  const std::string relation = " " + comparisonText(op) + " ";
  // The forms say the same in different words. For x - y == 2 they are "x == y + 2", "y + 2 == x",
  // "x - 2 == y" and "2 + y == x". Forms 1 and 3 swap the sides without turning the operator
  // round, which is right for == and != alone, the two that the queries use.
  switch (form) {
    case 0: return clockName(atom.clock) + relation + shifted(atom.other, atom.bound);
    case 1: return shifted(atom.other, atom.bound) + relation + clockName(atom.clock);
    case 2: return shifted(atom.clock, -atom.bound) + relation + clockName(atom.other);
    default:
      // A bound written in front as a bare literal is used for positive values only. Zero and
      // negative bounds take form 1, which leaves a zero out or writes a subtraction.
      if (atom.bound <= 0) return twoClockTerms(atom, op, 1);
      return std::to_string(atom.bound) + " + " + clockName(atom.other) + relation +
             clockName(atom.clock);
  }
}

// A comparison of two clocks apart by at most 2, at a location or anywhere.
ClockQuery drawClockQuery(Draw& draw, const Network& network) {
  constexpr int kLargestShift = 2;
  ClockQuery query;
  query.process = draw.below(static_cast<int>(network.processes.size()));
  const Template& each = network.templates[network.processes[query.process].templateIndex];
  // If this is not drawn, the location keeps its initial value, and writeClockQuery leaves the
  // location out when that is negative.
  if (draw.chance(75)) query.location = draw.below(static_cast<int>(each.locations.size()));
  ClockAtom& atom = query.atom;
  atom.clock = draw.below(network.clocks);
  // Needs two clocks or more, which clockQueries makes sure of before it calls this.
  atom.other = (atom.clock + 1 + draw.below(network.clocks - 1)) % network.clocks;
  atom.op = draw.chance(50) ? Comparison::kNotEqual : Comparison::kEqual;
  atom.bound = draw.between(-kLargestShift, kLargestShift);
  return query;
}

// Writes the query's two texts, the comparison of two clock terms in form `form`, negating the
// opposite comparison when `negated`.
void writeClockQuery(const Network& network, int form, bool negated, ClockQuery& query) {
  const ClockAtom& atom = query.atom;
  std::string comparison = twoClockTerms(atom, atom.op, form);
  if (negated) {
    // Negating the opposite comparison keeps the meaning: the atom x - y != 1 in form 0 becomes
    // "!(x == y + 1)".
    const Comparison opposite =
        atom.op == Comparison::kEqual ? Comparison::kNotEqual : Comparison::kEqual;
    comparison = "!(" + twoClockTerms(atom, opposite, form) + ")";
  }
  std::string prefix = "E<> ";
  if (query.location >= 0) {
    const Process& process = network.processes[query.process];
    const Location& location = network.templates[process.templateIndex].locations[query.location];
    prefix += process.name + "." + location.name + " && ";
  }
  query.text = prefix + comparison;
  // The same condition written as a difference of clocks. Both texts share the prefix, so the two
  // queries should get the same answer.
  query.differenceText = prefix + toText(network, atom);
}

}  // namespace

std::vector<ClockQuery> clockQueries(const Network& network, uint64_t seed) {
  constexpr int kQueries = 6;
  std::vector<ClockQuery> queries;
  // With one clock there is no pair to compare, and the list stays empty.
  if (network.clocks < 2) return queries;
  Draw draw(seed ^ 0x2545f4914f6cdd1dULL);
  for (int k = 0; k < kQueries; ++k) {
    ClockQuery query = drawClockQuery(draw, network);
    // The form is drawn in a statement of its own. As two arguments of one call, the draws for
    // form and negation could be evaluated in either order.
    const int form = draw.below(4);
    writeClockQuery(network, form, draw.chance(30), query);
    queries.push_back(query);
  }
  return queries;
}

}  // namespace random_network
