#include "smc/run_values.h"

#include <cstddef>

namespace {

// The room of a list's first values: enough for most experiments' few hundred runs to grow twice.
constexpr uint64_t kFirstRoom = 64;

}  // namespace

void RunValues::reserve(uint64_t count) {
  if (count > room) makeRoom(count);
}

void RunValues::add(double value) {
  if (list.size() == room) makeRoom(room == 0 ? kFirstRoom : 2 * room);
  list.push_back(value);
}

void RunValues::makeRoom(uint64_t wanted) {
  if (budget != nullptr) budget->charge(wanted, sizeof(double));
  list.reserve(static_cast<std::size_t>(wanted));
  room = wanted;
}
