/*
 * Keeps the channel records and a running count of the urgent ones in one function-local static
 * that every function reaches through the same accessor. Adding and clearing change both together,
 * so the count always equals a scan of the records.
 */
#include "model/channel_table.h"

#include <cassert>

namespace {

struct ChannelTable {
  std::vector<ChannelRecord> records;
  uint64_t urgentCount = 0;
};

// Made on first use, so that static initialisers of other files may already add channels.
ChannelTable& table() {
  static ChannelTable instance;
  return instance;
}

}  // namespace

int32_t addChannel(bool urgent, bool broadcast, const std::string& name) {
  ChannelTable& t = table();
  const auto id = static_cast<uint32_t>(t.records.size() + 1);
  // Appending may move the records, so a reference obtained from channelRecord must not be held
  // across an add.
  t.records.push_back({id, urgent, broadcast, name});
  if (urgent) ++t.urgentCount;
  return static_cast<int32_t>(id);
}

void clearChannels() {
  table().records.clear();
  table().urgentCount = 0;
}

const std::vector<ChannelRecord>& channelTable() { return table().records; }

const ChannelRecord& channelRecord(uint32_t id) {
  // Rejects 0, the "no channel" value; the check is gone in builds with NDEBUG.
  assert(id >= 1 && id <= table().records.size());
  return table().records[id - 1];
}

uint64_t urgentChannelCount() { return table().urgentCount; }
