/*
 * Checks how locations are stored and numbered, what a new location holds and how its setters
 * behave, and how channel use is kept as bits. The table tests follow one order: reserve fixes the
 * room, add hands out a pointer into the table, and at finds the same object again by index.
 * Signatures are likewise sized with reset before bits are set and two of them are compared.
 */
#include "model/location.h"

#include <gtest/gtest.h>

#include "model/exceptions.h"
#include "model/network_test_support.h"

namespace {

TEST(LocationTable, RefusesMoreThanTheLocationLimit) {
  LocationTable table;
  try {
    table.reserve(LocationTable::kMaxLocations + 1);
    // FAIL returns from the test at once. Catching by hand instead of using EXPECT_THROW lets the
    // message be compared, and the reserve that follows shows that a refused request leaves the
    // table usable.
    FAIL() << "no exception";
  } catch (const RuntimeError& e) {
    EXPECT_STREQ(e.what(), "Cannot handle systems with more than 16777216 locations");
  }
  table.reserve(2);
  EXPECT_EQ(table.add(0, 0, "a", false, false, false)->getId(), 0);
  EXPECT_EQ(table.size(), 1u);
}

TEST(LocationTable, StaticThenDynamicNumbering) {
  LocationTable table;
  // The room reserved is for static locations: three fit exactly, and the two dynamic ones added
  // below do not use it up.
  table.reserve(3);
  Location* s0 = table.add(0, 0, "a", false, false, false);
  Location* s1 = table.add(0, 1, "b", true, false, false);
  Location* d0 = table.add(2, 0, "q", false, true, true);
  Location* s2 = table.add(1, 0, "c", false, false, false);
  Location* d1 = table.add(2, 1, "r", false, false, true);
  EXPECT_EQ(s0->getId(), 0);
  EXPECT_EQ(s1->getId(), 1);
  EXPECT_EQ(s2->getId(), 2);
  // A dynamic location counts the static ones present when it is added.
  EXPECT_EQ(d0->getId(), 2);
  // Three static locations plus one earlier dynamic one give 4. When d0 was added there were two
  // static and no dynamic ones, hence its 2, while at() counts all three static ones first and
  // finds d0 at 3.
  EXPECT_EQ(d1->getId(), 4);
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.dynamicSize(), 2u);
  EXPECT_EQ(&table.at(3), d0);
  EXPECT_EQ(&table.at(4), d1);
  // Static locations stay where they were added: one array, ids are offsets into it.
  EXPECT_EQ(&table.at(0), s0);
  EXPECT_EQ(&table.at(2), s2);
  EXPECT_EQ(s2 - s0, 2);
  EXPECT_TRUE(s1->isCommitted());
  EXPECT_TRUE(d0->isUrgent());
  EXPECT_EQ(d0->getProcessIndex(), 2);
  EXPECT_EQ(d1->getNumber(), 1);
}

TEST(LocationTable, NeverMovesLocationsAlreadyAdded) {
  LocationTable table;
  table.reserve(1);
  Location* first = table.add(0, 0, "a", false, false, false);
  // The table is full, so add throws instead of growing. Growing would move the array and leave
  // `first` dangling, which is also why reserve is refused once a location exists.
  EXPECT_THROW(table.add(0, 1, "b", false, false, false), Bug);
  EXPECT_THROW(table.reserve(5), Bug);
  EXPECT_EQ(&table.at(0), first);
  EXPECT_EQ(table.size(), 1u);
}

TEST(Location, FreshLocation) {
  Location l(4, 1, 2, "start", false, false);
  EXPECT_EQ(l.distance, -1);
  EXPECT_FALSE(l.distanceMark);
  EXPECT_EQ(l.entries, 0u);
  EXPECT_EQ(l.timeSpent, 0.0);
  EXPECT_FALSE(l.getInvariant());
  EXPECT_FALSE(l.getExitRate());
  EXPECT_FALSE(l.isLoopEntry());
  EXPECT_FALSE(l.floatingGuard);
  EXPECT_TRUE(l.urgentSignature.receiving.empty());
  EXPECT_TRUE(l.getClockRates().empty());
  EXPECT_EQ(l.extrapolation, ExtrapolationInfo());
}

TEST(Location, SettersKeepTextsAndRates) {
  Location l(0, 0, 0, "l", false, false);
  ObjectRef<Expression> inv = model_test::fake(1);
  l.setInvariant(inv, "x <= 5");
  // The argument may refer to the very member being replaced, so the setter must not lose the
  // expression while assigning it to itself.
  l.setInvariant(l.getInvariant(), "x <= 5");
  l.setExponentialRate(model_test::fake(3), "3");
  l.addClockRate(model_test::fake(1), model_test::fake(0), false);
  l.addClockRate(model_test::fake(2), model_test::fake(0), true);
  EXPECT_EQ(l.getInvariant(), inv);
  EXPECT_EQ(l.getInvariantText(), "x <= 5");
  EXPECT_EQ(l.getExitRateText(), "3");
  ASSERT_EQ(l.getClockRates().size(), 2u);
  EXPECT_TRUE(l.getClockRates()[1].variable);
}

TEST(ChannelSignature, OneBitPerChannel) {
  struct Case {
    uint64_t channels;
    size_t words;
  };
  // Words hold 32 bits and the count is rounded up, so 32 channels fit in one word and channel 33
  // needs a second. Zero channels need no word at all.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{32, 1}, Case{33, 2}, Case{64, 2}}) {
    SCOPED_TRACE(c.channels);
    ChannelSignature s;
    s.reset(c.channels);
    EXPECT_EQ(s.receiving.size(), c.words);
    EXPECT_EQ(s.sending.size(), c.words);
    EXPECT_FALSE(s.nonEmpty());
  }
  ChannelSignature s;
  s.reset(40);
  // Indices count from 0: index 0 is bit 0 of word 0, and index 32 is bit 0 of word 1, so both
  // words read 1.
  s.addSend(0);      // channel 1
  s.addReceive(32);  // channel 33
  EXPECT_EQ(s.sending[0], 1u);
  EXPECT_EQ(s.receiving[1], 1u);
  EXPECT_TRUE(s.nonEmpty());
}

TEST(ChannelSignature, ComplementaryWhenOneReceivesWhatTheOtherSends) {
  ChannelSignature sender, receiver, otherSender;
  for (ChannelSignature* s : {&sender, &receiver, &otherSender}) s->reset(40);
  // Index 34 is bit 2 of word 1, so the match is found only if the words after the first are
  // compared too.
  sender.addSend(34);
  receiver.addReceive(34);
  otherSender.addSend(34);
  EXPECT_TRUE(sender.complementary(receiver));
  EXPECT_TRUE(receiver.complementary(sender));
  EXPECT_FALSE(sender.complementary(otherSender));
  receiver.addReceive(3);
  // It receives on two channels but sends on none, so it cannot be its own partner.
  EXPECT_FALSE(receiver.complementary(receiver));
}

}  // namespace
