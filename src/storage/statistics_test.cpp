/*
 * Checks the registry of statistics through a small provider with two figures. The tests attach it
 * to one or two collectors, look figures up by name and read them back through the descriptor.
 * They also count the remaining entries after a second attach, a move and a destruction.
 */
#include "storage/statistics.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/exceptions.h"

namespace {

class Counter : public AbstractStatisticsProvider {
 public:
  explicit Counter(int32_t initialValue) : value(initialValue) {}
  // Registration follows setCollector because that call first withdraws the old entries; the other
  // way round the new ones would land in the old collector and be removed.
  void attach(StatisticsCollector* target) {
    setCollector(target);
    addStatistic(1, "Group", "Size", "states");
    addStatistic(2, "Group", "Load", "states");
  }
  int32_t get(int32_t id) override {
    if (id == 1) return value;
    // Half the value, so the two ids give different answers: a counter made with 10 reports 10 for
    // id 1 and 5 for id 2.
    if (id == 2) return value / 2;
    throw Bug("Unknown statistics ID");
  }
  int32_t value;
};

size_t countOf(const DefaultStatisticsCollector& c, const StatisticsProvider* p) {
  size_t n = 0;
  for (const StatisticsDescriptor& d : c.descriptors()) n += d.provider == p ? 1 : 0;
  return n;
}

TEST(Statistics, DescriptorsCarryNamesAndAttributes) {
  ObjectRef<DefaultStatisticsCollector> stats(new DefaultStatisticsCollector);
  Counter counter(10);
  counter.attach(stats.get());
  const StatisticsDescriptor* load = stats->find("Load");
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->id, 2);
  EXPECT_EQ(load->provider, &counter);
  EXPECT_EQ(load->group, "Group");
  EXPECT_EQ(load->unit, "states");
  EXPECT_FALSE(load->attribute1);
  EXPECT_TRUE(load->attribute2);
  EXPECT_EQ(load->attribute3, 1);
  EXPECT_EQ(load->provider->get(load->id), 5);
  // Exact names only.
  EXPECT_EQ(stats->find("Loa"), nullptr);
  EXPECT_EQ(stats->find("Load "), nullptr);
  EXPECT_EQ(stats->find("load"), nullptr);
}

TEST(Statistics, ReattachingToTheSameCollectorKeepsOneCopy) {
  ObjectRef<DefaultStatisticsCollector> stats(new DefaultStatisticsCollector);
  Counter counter(1);
  counter.attach(stats.get());
  // The second attach withdraws two entries and adds two, so the count stays at 2 instead of
  // growing to 4.
  counter.attach(stats.get());
  EXPECT_EQ(countOf(*stats, &counter), 2u);
  EXPECT_EQ(stats->descriptors().size(), 2u);
}

TEST(Statistics, FindGivesTheFirstRegisteredAndDestructionRemovesOnlyOwnStatistics) {
  ObjectRef<DefaultStatisticsCollector> stats(new DefaultStatisticsCollector);
  auto first = std::make_unique<Counter>(4);
  Counter second(8);
  first->attach(stats.get());
  second.attach(stats.get());
  EXPECT_EQ(stats->find("Load")->provider, first.get());
  // Four entries were listed; the destructor takes out the two of the first counter, and the
  // lookup now reaches the second.
  first.reset();
  EXPECT_EQ(stats->descriptors().size(), 2u);
  EXPECT_EQ(stats->find("Load")->provider, &second);
}

TEST(Statistics, MovingToAnotherCollectorLeavesTheOldOne) {
  ObjectRef<DefaultStatisticsCollector> a(new DefaultStatisticsCollector);
  ObjectRef<DefaultStatisticsCollector> b(new DefaultStatisticsCollector);
  Counter counter(3);
  counter.attach(a.get());
  counter.attach(b.get());
  EXPECT_TRUE(a->descriptors().empty());
  EXPECT_EQ(b->descriptors().size(), 2u);
  // The provider keeps its collector alive: dropping the test's reference is harmless.
  b.reset();
  counter.setCollector(nullptr);
}

}  // namespace
