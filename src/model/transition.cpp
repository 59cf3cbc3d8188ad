/*
 * Stores one heap copy of each distinct edge array and provides the walks over such arrays.
 * Interning measures the array, hashes its pointer bytes, searches a single bucket and copies the
 * array only when no equal one is found. Hashing and comparison look at edge addresses, not at
 * what the edges contain.
 */
#include "model/transition.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "base/hash.h"
#include "base/intrusive_hash_table.h"
#include "model/edge.h"

namespace {

// One allocation per stored transition: the table's link and hash, then the pointers.
struct InternedTransition : IntrusiveHashTable::Element {
  Edge** edges() { return reinterpret_cast<Edge**>(this + 1); }
};

// The pointer array starts right behind the header, so the header size must keep it aligned.
static_assert(sizeof(InternedTransition) % alignof(Edge*) == 0);

// The table frees the stored transitions at exit as well.
struct InternTable {
  IntrusiveHashTable table;
  ~InternTable() { clear(); }
  void clear() {
    // The table never shrinks: after a large model the walk stops at the last stored transition.
    for (uint64_t b = 0; table.size() > 0 && b < table.bucketCount(); ++b) {
      IntrusiveHashTable::Element* entry = table.takeBucket(b);
      while (entry != nullptr) {
        // The link lies inside the block about to be freed, so it is read first.
        IntrusiveHashTable::Element* next = entry->next;
        std::free(entry);
        entry = next;
      }
    }
  }
};

InternTable& internTable() {
  static InternTable instance;
  return instance;
}

// A shorter array differs at its terminator, so neither is read past its end: {a, null} against
// {a, b, null} stops at index 1.
bool samePointers(const Edge* const* a, const Edge* const* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (*a == nullptr) return true;
  }
}

}  // namespace

uint64_t edgeVectorSize(const Edge* const* edges) {
  uint64_t n = 1;
  while (edges[n - 1] != nullptr) ++n;
  return n;
}

bool edgeVectorsEqual(const Edge* const* a, const Edge* const* b) {
  return a == b || samePointers(a, b);
}

bool allControllable(const Edge* const* edges) {
  for (; *edges != nullptr; ++edges) {
    if (!(*edges)->controllable) return false;
  }
  return true;
}

std::ostream& printEdgeVector(std::ostream& out, const Edge* const* edges) {
  for (; *edges != nullptr; ++edges) {
    (*edges)->print(out);
    out << '\n';
  }
  return out;
}

Edge* const* internEdgeVector(const Edge* const* edges) {
  IntrusiveHashTable& table = internTable().table;
  const uint64_t n = edgeVectorSize(edges);
  const size_t bytes = n * sizeof(Edge*);
  // The hash covers the terminator and is cut to 32 bits; different arrays can share it, so a
  // match still needs the pointer comparison below.
  const auto hash = static_cast<uint32_t>(hashBytes(edges, bytes, 0));
  for (IntrusiveHashTable::Element* e = table.bucket(table.bucketOf(hash)); e != nullptr;
       e = e->next) {
    if (e->hash != hash) continue;
    Edge** stored = static_cast<InternedTransition*>(e)->edges();
    if (stored == edges || samePointers(stored, edges)) return stored;
  }
  void* block = std::malloc(sizeof(InternedTransition) + bytes);
  if (block == nullptr) throw std::bad_alloc();
  // Only the header is constructed here; the copy below fills the space behind it.
  auto* entry = new (block) InternedTransition();
  entry->hash = hash;
  std::memcpy(entry->edges(), edges, bytes);
  table.insert(entry);
  return entry->edges();
}

void clearInternedEdgeVectors() { internTable().clear(); }

uint64_t internedEdgeVectorCount() { return internTable().table.size(); }
