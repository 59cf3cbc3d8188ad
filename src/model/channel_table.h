#pragma once
// The process-wide channel table: one record per synchronisation channel of the model compiled
// last (every cell of a channel array is a channel of its own).
//
// A channel is known everywhere by its id, its position in the table + 1, so that the
// synchronisation value 0 can stand for "no channel": an edge's synchronisation evaluates to +id
// when it sends and to -id when it receives. Ids are stable until `clearChannels`, which the model
// checker calls before it compiles the next model; ids then start again at 1.
//
//   clearChannels();
//   int32_t a = addChannel(false, true, "a");   // 1, a broadcast channel
//   int32_t b = addChannel(true, false, "b");   // 2, urgent
//   channelRecord(b).urgent;                    // true
//   urgentChannelCount();                       // 1

#include <cstdint>
#include <string>
#include <vector>

struct ChannelRecord {
  uint32_t id;
  bool urgent;
  bool broadcast;
  // For a cell of a channel array, the name the compiler forms for that cell.
  std::string name;
};

// Appends a record and returns its id (the number of records before the call + 1). Names and
// flags are not checked: the type checker has validated the declarations.
int32_t addChannel(bool urgent, bool broadcast, const std::string& name);
// Removes every record; the next channel gets id 1 again.
void clearChannels();

// The records in id order: entry c - 1 is channel id c.
const std::vector<ChannelRecord>& channelTable();
// The record of channel id c; c must lie in 1 .. channelTable().size().
const ChannelRecord& channelRecord(uint32_t id);
// Number of records whose urgent flag is set: lets the urgent-synchronisation test of every state
// stop at once in a model without urgent channels.
uint64_t urgentChannelCount();
