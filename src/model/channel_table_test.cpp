/*
 * Checks the numbering, the stored flags and names, and the urgent count. The table outlives a
 * single test, so the fixture empties it before and after each one; otherwise ids would continue
 * from earlier tests and the literal 1, 2 and 3 would not hold.
 */
#include "model/channel_table.h"

#include <gtest/gtest.h>

namespace {

class ChannelTableTest : public ::testing::Test {
 protected:
  void SetUp() override { clearChannels(); }
  void TearDown() override { clearChannels(); }
};

TEST_F(ChannelTableTest, IdsCountFromOneWhateverTheFlags) {
  EXPECT_EQ(addChannel(true, true, "ub"), 1);
  EXPECT_EQ(addChannel(false, false, "plain"), 2);
  EXPECT_EQ(addChannel(false, true, "b[0]"), 3);
  ASSERT_EQ(channelTable().size(), 3u);
  EXPECT_EQ(urgentChannelCount(), 1u);

  const ChannelRecord& ub = channelRecord(1);
  EXPECT_EQ(ub.id, 1u);
  EXPECT_TRUE(ub.urgent);
  EXPECT_TRUE(ub.broadcast);
  EXPECT_EQ(ub.name, "ub");
  EXPECT_EQ(channelRecord(3).name, "b[0]");
  EXPECT_FALSE(channelRecord(3).urgent);
  EXPECT_TRUE(channelRecord(3).broadcast);
}

TEST_F(ChannelTableTest, ClearStartsTheNumberingAgain) {
  addChannel(true, false, "a");
  addChannel(true, false, "b");
  EXPECT_EQ(urgentChannelCount(), 2u);
  clearChannels();
  EXPECT_TRUE(channelTable().empty());
  EXPECT_EQ(urgentChannelCount(), 0u);
  EXPECT_EQ(addChannel(false, false, "c"), 1);
  // A non-urgent channel leaves the count at 0, so nothing of the earlier 2 has survived.
  EXPECT_EQ(urgentChannelCount(), 0u);
}

}  // namespace
