/*
 * Buffers successors until a flush, then releases them shuffled or by cost. The filters own the
 * buffered states: flush passes them downstream through handOn, while cleanup recycles those never
 * flushed. Both draw from the process-wide lrand48 sequence, so the number and order of draws
 * decide whether a run can be replayed.
 */
#include "pipeline/sorting_filter.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

namespace {

// Hands the successors of [first, last) on in that order. Each belongs downstream from its put on,
// so when a put throws only the successors after it are still ours: they go back to the pool.
template <class Iterator, class SuccessorOf>
void handOn(pipeline::Sink<Successor>* next, Iterator first, Iterator last,
            SuccessorOf successorOf) {
  // Refers to the loop's own iterator, so the destructor sees how far it got; after a full run
  // nothing is left to recycle.
  struct RecycleRest {
    Iterator& at;
    Iterator last;
    SuccessorOf& successorOf;
    ~RecycleRest() {
      for (; at != last; ++at) successorOf(*at).state->recycle();
    }
  } rest{first, last, successorOf};
  while (first != last) {
    Successor& successor = successorOf(*first);
    // Advance before the put: if the second of three puts throws, only the third state is
    // recycled.
    ++first;
    next->put(&successor);
  }
}

}  // namespace

bool RandomSortingFilter::put(Successor* item) {
  if (item != nullptr) buffered.push_back(*item);
  return true;
}

void RandomSortingFilter::cleanup() {
  for (Successor& s : buffered) s.state->recycle();
  buffered.clear();
}

bool RandomSortingFilter::flush(bool) {
  const uint64_t n = buffered.size();
  for (uint64_t i = 1; i < n; ++i) {
    // j lies in 0..i, so three successors take two draws and a single one none.
    const uint64_t j = static_cast<uint64_t>(lrand48()) % (i + 1);
    if (j != i) std::swap(buffered[i], buffered[j]);
  }
  // Emptying the member first keeps cleanup from recycling these states again after a throw.
  std::vector<Successor> out;
  out.swap(buffered);
  handOn(next, out.begin(), out.end(), [](Successor& s) -> Successor& { return s; });
  return true;
}

void CostSortingFilter::setProperty(const char* key, const void* value) {
  if (auto function = base::matchProperty(pipeline::kPropertyPruning, key, value)) {
    cost = *function;
  }
}

bool CostSortingFilter::put(Successor* item) {
  if (item == nullptr) return true;
  const auto tie = static_cast<int32_t>(lrand48());
  const int32_t value = cost != nullptr ? cost(item->state) : 0;
  buffered.push_back({value, tie, *item});
  return true;
}

void CostSortingFilter::cleanup() {
  for (Entry& e : buffered) e.successor.state->recycle();
  buffered.clear();
}

bool CostSortingFilter::flush(bool result) {
  std::sort(buffered.begin(), buffered.end(), [](const Entry& a, const Entry& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.tie < b.tie;
  });
  std::vector<Entry> out;
  out.swap(buffered);
  // Costs sorted as 1, 5, 9 leave as 9, 5, 1.
  handOn(next, out.rbegin(), out.rend(), [](Entry& e) -> Successor& { return e.successor; });
  return result;
}
