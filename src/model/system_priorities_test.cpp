#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/channel_table.h"
#include "model/exceptions.h"
#include "model/system.h"

namespace {

class PrioritiesTest : public ::testing::Test {
 protected:
  void SetUp() override { clearChannels(); }
  void TearDown() override { clearChannels(); }

  void channels(int n) {
    for (int i = 0; i < n; ++i) addChannel(false, false, "c" + std::to_string(i + 1));
  }

  ObjectRef<System> system{new System};
  std::string message;
};

TEST_F(PrioritiesTest, ContradictionNamesTheFirstPairFound) {
  channels(2);
  system->setPriorities({2}, {1});  // a < b
  system->setPriorities({1}, {2});  // b < a
  EXPECT_FALSE(system->checkChannelPriorities(message));
  // The closure puts channel 1 above itself, and (1, 1) comes first row by row.
  EXPECT_EQ(message, "$Inconsistent_priorities_for_channels 1 $and 1");
  EXPECT_FALSE(system->priorityOrderTotal);
  EXPECT_TRUE(system->hasPriorityOver(1, 1));
}

TEST_F(PrioritiesTest, ContradictionThroughTheClosure) {
  channels(3);
  system->setPriorities({2}, {1});  // 1 < 2
  system->setPriorities({3}, {2});  // 2 < 3
  system->setPriorities({1}, {3});  // 3 < 1
  EXPECT_FALSE(system->checkChannelPriorities(message));
  EXPECT_EQ(message, "$Inconsistent_priorities_for_channels 1 $and 1");
}

TEST_F(PrioritiesTest, OrderThatLeavesTheDefaultLevelApartIsNotTotal) {
  channels(3);
  system->setPriorities({2}, {1});  // a < b, c never mentioned, no default
  EXPECT_TRUE(system->checkChannelPriorities(message));
  EXPECT_TRUE(message.empty());
  EXPECT_FALSE(system->priorityOrderTotal);
  EXPECT_TRUE(system->hasPriorityOver(2, 1));
  EXPECT_FALSE(system->hasPriorityOver(1, 2));
}

TEST_F(PrioritiesTest, DefaultLevelPlacesUnlistedChannels) {
  channels(2);
  system->setPriorities({1}, {0});  // default < a
  system->closePriorities({true, true, false});
  EXPECT_TRUE(system->hasPriorityOver(1, 2));
  EXPECT_FALSE(system->hasPriorityOver(2, 1));
  EXPECT_TRUE(system->checkChannelPriorities(message));
  EXPECT_TRUE(system->priorityOrderTotal);
}

TEST_F(PrioritiesTest, GroupsAndTransitiveClosure) {
  // a, b < c < d: every channel of a later group is above each of the group before it, and the
  // closure puts d above a and b.
  channels(4);
  system->setPriorities({3}, {1, 2});
  system->setPriorities({4}, {3});
  EXPECT_TRUE(system->checkChannelPriorities(message));
  EXPECT_TRUE(system->hasPriorityOver(4, 1));
  EXPECT_TRUE(system->hasPriorityOver(4, 2));
  EXPECT_FALSE(system->hasPriorityOver(1, 2));
  EXPECT_FALSE(system->hasPriorityOver(2, 1));
  // The default level 0 is unordered against every channel in another level.
  EXPECT_FALSE(system->priorityOrderTotal);
}

TEST_F(PrioritiesTest, ProcessPrioritiesOnlyGiveATotalOrder) {
  channels(3);
  system->hasPriorities = true;
  EXPECT_TRUE(system->checkChannelPriorities(message));
  EXPECT_EQ(system->getPriorityMatrix().size(), 16u);
  EXPECT_TRUE(system->priorityOrderTotal);
}

TEST_F(PrioritiesTest, UnknownChannelNumbersAreRefused) {
  channels(2);
  EXPECT_THROW(system->setPriorities({3}, {1}), Bug);
  EXPECT_THROW(system->setPriorities({1}, {-1}), Bug);
  EXPECT_FALSE(system->hasPriorityOver(9, 1));
}

}  // namespace
