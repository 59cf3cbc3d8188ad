#pragma once
// Transitions: the edges taken together in one step of the network, one edge per participating
// process, as a null-terminated array of plain `Edge` pointers (a transition never keeps its edges
// alive).
//
// Transitions are interned in one process-wide table so that equal transitions share one stored
// array: after interning, two transitions are equal exactly when their addresses are, and
// successor items and trace stores keep one pointer per transition. Stored arrays stay valid until
// `clearInternedEdgeVectors`, which the model checker calls when it drops a compiled model.
//
//   Edge* edges[] = {send, receive, nullptr};
//   Edge* const* t = internEdgeVector(edges);   // the stored copy
//   internEdgeVector(t) == t;                   // already stored
//   edgeVectorSize(t);                          // 3: the terminator counts

#include <cstdint>
#include <iosfwd>

class Edge;

// Number of entries including the terminating null.
uint64_t edgeVectorSize(const Edge* const* edges);
// Same pointers in the same order, terminator included; true at once for the same array.
bool edgeVectorsEqual(const Edge* const* a, const Edge* const* b);
// True when every edge is controllable (so for the empty transition too).
bool allControllable(const Edge* const* edges);
// `Edge::print` of every edge, each followed by a new line.
std::ostream& printEdgeVector(std::ostream& out, const Edge* const* edges);

// The stored array equal to `edges`, stored now when there is none. Throws std::bad_alloc when no
// memory is left for a new stored array.
Edge* const* internEdgeVector(const Edge* const* edges);
// Frees every stored array; every array obtained from internEdgeVector is invalid afterwards.
void clearInternedEdgeVectors();
// Number of stored arrays.
uint64_t internedEdgeVectorCount();
