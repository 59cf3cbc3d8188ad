/*
 * Builds small charts in a template and checks how their records are numbered, grouped into
 * regions, filtered by line and compared as cuts. The fixture's line helper creates an instance
 * line together with a symbol that carries it as data; the tests pass these symbols when adding
 * messages, conditions and updates. Lines therefore come first in a test, then the records, then
 * getSimregions. The cut tests partly use bare regions that have only a number.
 */
#include <gtest/gtest.h>

#include "language/system.h"

namespace QELT {
namespace {

using E = expression_t;

class Chart : public ::testing::Test {
 protected:
  Chart() : chart(system.addTemplate("C", frame_t::createFrame(), false, "universal", "")) {}

  symbol_t line(const std::string& name) {
    instanceLine_t* l = chart->addInstanceLine();
    // The line itself is stored as the symbol's data, which is what addMessage, addCondition and
    // addUpdate cast back to an instanceLine_t.
    l->uid = chart->frame.addSymbol(name, type_t::createPrimitive(INSTANCE_LINE), l);
    return l->uid;
  }
  static const instanceLine_t* lineOf(const symbol_t& s) {
    return static_cast<const instanceLine_t*>(s.getData());
  }
  std::vector<int32_t> numbers(const std::vector<simregion_t>& regions) {
    std::vector<int32_t> out;
    for (const simregion_t& r : regions) out.push_back(r.nr);
    return out;
  }

  // Must be declared before chart: members are initialised in declaration order, and the
  // constructor uses system to create the template.
  TimedAutomataSystem system;
  template_t* chart;
};

TEST_F(Chart, RecordsAreNumberedPerKind) {
  const symbol_t a = line("A");
  const symbol_t b = line("B");
  EXPECT_EQ(lineOf(b)->instanceNr, 1);
  message_t* m0 = chart->addMessage(a, b, 1, true);
  message_t* m1 = chart->addMessage(b, a, 2, false);
  condition_t* c0 = chart->addCondition({a, b}, 3, false, true);
  update_t* u0 = chart->addUpdate(b, 4, false);
  EXPECT_EQ(m0->nr, 0);
  EXPECT_EQ(m1->nr, 1);
  EXPECT_EQ(c0->nr, 0);
  EXPECT_EQ(u0->nr, 0);
  EXPECT_EQ(m0->src, lineOf(a));
  EXPECT_EQ(c0->anchors,
            (std::vector<instanceLine_t*>{&chart->instanceLines[0], &chart->instanceLines[1]}));
  EXPECT_TRUE(m0->label.empty());
}

TEST_F(Chart, MessageRegionsTakeConditionAndUpdate) {
  const symbol_t a = line("A");
  const symbol_t b = line("B");
  chart->addMessage(a, b, 2, false);
  chart->addCondition({b}, 2, false, false);
  // The condition sits on the destination and the update on the source, both at the message's
  // location 2, so one region absorbs all three.
  chart->addUpdate(a, 2, false);
  std::vector<simregion_t> regions = chart->getSimregions();
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].nr, 0);
  EXPECT_TRUE(regions[0].hasMessage());
  EXPECT_TRUE(regions[0].hasCondition());
  EXPECT_TRUE(regions[0].hasUpdate());
  EXPECT_EQ(regions[0].getLoc(), 2);
}

TEST_F(Chart, ConditionFoundThroughTheSourceLine) {
  const symbol_t a = line("A");
  const symbol_t b = line("B");
  chart->addMessage(a, b, 2, false);
  // Nothing is anchored on destination B, so only the second lookup, by source, can find it.
  chart->addCondition({a}, 2, false, false);
  std::vector<simregion_t> regions = chart->getSimregions();
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_TRUE(regions[0].hasCondition());
}

TEST_F(Chart, LeftoversGetRegionsOfTheirOwn) {
  const symbol_t a = line("A");
  const symbol_t b = line("B");
  chart->addMessage(a, b, 2, false);
  chart->addMessage(b, a, 2, false);
  condition_t* shared = chart->addCondition({b, a}, 2, false, false);
  condition_t* alone = chart->addCondition({b}, 5, false, false);
  // Shares line B and location 5 with the condition above, so the two form region 2; the update at
  // 9 matches nothing and becomes region 3.
  update_t* withAlone = chart->addUpdate(b, 5, false);
  update_t* free = chart->addUpdate(a, 9, false);
  std::vector<simregion_t> regions = chart->getSimregions();
  ASSERT_EQ(regions.size(), 4u);
  EXPECT_EQ(numbers(regions), (std::vector<int32_t>{0, 1, 2, 3}));
  // The condition reached by both messages belongs to both and has no region of its own.
  EXPECT_EQ(regions[0].condition, shared);
  EXPECT_EQ(regions[1].condition, shared);
  EXPECT_EQ(regions[2].condition, alone);
  EXPECT_EQ(regions[2].update, withAlone);
  EXPECT_FALSE(regions[2].hasMessage());
  EXPECT_EQ(regions[3].update, free);
  EXPECT_FALSE(regions[3].hasCondition());

  // Regions of one line, sorted by location.
  std::vector<simregion_t> ofA = getSimregionsOfInstance(lineOf(a), regions);
  // Regions 0 and 1 lie at location 2 and region 3 at 9; region 2 is anchored on B alone.
  EXPECT_EQ(numbers(ofA), (std::vector<int32_t>{0, 1, 3}));
  std::vector<simregion_t> reversed(regions.rbegin(), regions.rend());
  // The input order is 3, 2, 1, 0. Region 3 does not touch B, region 2 at location 5 sorts last,
  // and the tie at 2 keeps 1 before 0.
  EXPECT_EQ(numbers(getSimregionsOfInstance(lineOf(b), reversed)), (std::vector<int32_t>{1, 0, 2}));
}

TEST_F(Chart, RegionPartsAndPrechart) {
  simregion_t empty;
  EXPECT_EQ(empty.getLoc(), -1);
  EXPECT_FALSE(empty.isInPrechart());
  EXPECT_EQ(empty.toString(), "s)");

  const symbol_t a = line("A");
  chart->addCondition({a}, 4, true, true)->label = E::createConstant(1);
  chart->addUpdate(a, 6, true);
  simregion_t region;
  region.setCondition(chart->conditions, 0);
  region.setUpdate(chart->updates, 7);  // no such update: unchanged
  EXPECT_FALSE(region.hasUpdate());
  EXPECT_EQ(region.getLoc(), 4);
  EXPECT_TRUE(region.isInPrechart());
  EXPECT_EQ(region.toString(), "s(c: HOT 1)");

  cut_t cut;
  EXPECT_TRUE(cut.isInPrechart());
  region.nr = 1;
  cut.simregions.push_back(region);
  EXPECT_TRUE(cut.isInPrechart());
  // The cut itself still lies in the prechart; the region without parts is what makes this false.
  EXPECT_FALSE(cut.isInPrechart(empty));
  empty.nr = 2;
  cut.simregions.push_back(empty);
  EXPECT_FALSE(cut.isInPrechart());
  // Now the cut holds a region without parts, so even a prechart region cannot make the answer
  // true.
  EXPECT_FALSE(cut.isInPrechart(region));
  EXPECT_TRUE(cut.contains(2));
  cut.erase(1);
  EXPECT_FALSE(cut.contains(1));
  EXPECT_EQ(cut.simregions.size(), 1u);
}

TEST(Cuts, EqualityIgnoresOrderButCountsRepeats) {
  auto cutOf = [](std::vector<int32_t> numbers) {
    cut_t cut;
    for (int32_t n : numbers) {
      simregion_t r;
      r.nr = n;
      cut.simregions.push_back(r);
    }
    return cut;
  };
  EXPECT_TRUE(cutOf({1, 2, 2}) == cutOf({2, 1, 2}));
  // Equal sizes, and each number on the right occurs on the left, so only counting the repeats
  // tells them apart.
  EXPECT_FALSE(cutOf({1, 2}) == cutOf({1, 1}));
  EXPECT_FALSE(cutOf({1, 2}) == cutOf({1, 2, 2}));
  cut_t erased = cutOf({3, 1, 3});
  // Only the first 3 goes, leaving 1, 3 in that order.
  erased.erase(3);
  EXPECT_EQ(erased.simregions[0].nr, 1);
  EXPECT_EQ(erased.simregions[1].nr, 3);
}

}  // namespace
}  // namespace QELT
