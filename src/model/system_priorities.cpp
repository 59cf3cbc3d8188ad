// Channel priorities of a System: a bit matrix over the channel ids, number 0 standing for the
// default level, closed transitively and checked for contradictions.
#include "model/system.h"

#include <boost/format.hpp>

#include "model/channel_table.h"
#include "model/exceptions.h"

void System::ensurePriorityMatrix() {
  if (priorityMatrix.empty()) {
    const uint64_t n = channelTable().size() + 1;
    priorityMatrix.assign(n * n, false);
  }
}

uint64_t System::priorityBit(int32_t a, int32_t b) const {
  const uint64_t n = channelTable().size() + 1;
  // The matrix is sized and filled only while the model is compiled, over the table as it is then.
  if (priorityMatrix.size() != n * n) {
    throw Bug("Priority matrix does not match the channel table");
  }
  // The channels come from evaluating channel expressions, whose indices are checked there.
  if (a < 0 || b < 0 || static_cast<uint64_t>(a) >= n || static_cast<uint64_t>(b) >= n) {
    throw Bug(boost::format("Channel priority between unknown channels %1% and %2%") % a % b);
  }
  return n * static_cast<uint64_t>(a) + static_cast<uint64_t>(b);
}

void System::setPriorities(const std::vector<int32_t>& higher, const std::vector<int32_t>& lower) {
  ensurePriorityMatrix();
  for (int32_t h : higher) {
    for (int32_t l : lower) priorityMatrix[priorityBit(h, l)] = true;
  }
}

void System::closePriorities(const std::vector<bool>& listed) {
  ensurePriorityMatrix();
  const auto n = static_cast<int32_t>(channelTable().size());
  const auto isListed = [&](int32_t c) {
    return static_cast<size_t>(c) < listed.size() && listed[static_cast<size_t>(c)];
  };
  for (int32_t i = 1; i <= n; ++i) {
    if (!isListed(i)) continue;
    for (int32_t j = 1; j <= n; ++j) {
      if (isListed(j)) continue;
      priorityMatrix[priorityBit(i, j)] = priorityMatrix[priorityBit(i, 0)];
      priorityMatrix[priorityBit(j, i)] = priorityMatrix[priorityBit(0, i)];
    }
  }
}

bool System::checkChannelPriorities(std::string& message) {
  ensurePriorityMatrix();
  const auto n = static_cast<int32_t>(channelTable().size());
  const auto m = [&](int32_t a, int32_t b) { return priorityMatrix[priorityBit(a, b)]; };

  for (int32_t k = 0; k <= n; ++k) {
    for (int32_t i = 0; i <= n; ++i) {
      if (!m(i, k)) continue;
      for (int32_t j = 0; j <= n; ++j) {
        if (m(k, j)) priorityMatrix[priorityBit(i, j)] = true;
      }
    }
  }

  for (int32_t i = 0; i <= n; ++i) {
    for (int32_t j = 0; j <= n; ++j) {
      if (m(i, j) && m(j, i)) {
        message =
            (boost::format("$Inconsistent_priorities_for_channels %1% $and %2%") % i % j).str();
        return false;
      }
    }
  }

  // Levels only identify groups the order did not separate.
  std::vector<int32_t> level(static_cast<size_t>(n) + 1, 0);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j <= n; ++j) {
      if (level[j] == level[i] && (m(i, j) || m(j, i))) level[j] = i + 1;
    }
  }
  for (int32_t j = 0; j <= n; ++j) {
    for (int32_t k = 0; k <= n; ++k) {
      if (level[j] != level[k] && !m(j, k) && !m(k, j)) return true;
    }
  }
  priorityOrderTotal = true;
  return true;
}

bool System::hasPriorityOver(uint32_t a, uint32_t b) const {
  const uint64_t n = channelTable().size() + 1;
  if (priorityMatrix.size() != n * n || a >= n || b >= n) return false;
  return priorityMatrix[n * a + b];
}
