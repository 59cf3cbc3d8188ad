#include "pipeline/property_keys.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/property_keys.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/pipeline.h"

namespace {

// Each key is told apart by its text pointer, and no two keys share a text either, so a key can
// be named in a message or a dump without ambiguity.
TEST(PropertyKeys, EveryKeyHasItsOwnText) {
  std::set<const char*> addresses;
  std::set<std::string> texts;
  for (const char* text : pipeline::kVerifierProperties) {
    SCOPED_TRACE(text);
    EXPECT_EQ(std::string(text).rfind("verifier:", 0), 0u);
    addresses.insert(text);
    texts.insert(text);
  }
  for (const char* text :
       {base::kPropertySize.text, base::kPropertyFlag.text, base::kPropertyExactRelation.text,
        pipeline::kPropertyGuardErrorsDisable.text}) {
    addresses.insert(text);
    texts.insert(text);
  }
  EXPECT_EQ(addresses.size(), pipeline::kVerifierPropertyCount + 4);
  EXPECT_EQ(texts.size(), pipeline::kVerifierPropertyCount + 4);
}

int32_t costOf(SymbolicState*) { return 7; }

// A stage that reads four keys of different value types and records every key it is given.
class Reader : public pipeline::AbstractFilter<int, int> {
 public:
  using pipeline::Connectable::setProperty;
  void setProperty(const char* key, const void* value) override {
    seen.push_back(key);
    if (auto reduction = base::matchProperty(pipeline::kPropertySpaceOpt, key, value)) {
      spaceOpt = **reduction;
    } else if (auto bound = base::matchProperty(pipeline::kPropertyMinCost, key, value)) {
      minCost = *bound;
    } else if (auto cost = base::matchProperty(pipeline::kPropertyPruning, key, value)) {
      pruning = *cost;
    } else if (key == pipeline::kPropertyTargetOrder) {
      targetOrder = true;
    }
  }
  bool put(int* item) override { return next->put(item); }

  std::vector<const char*> seen;
  int32_t spaceOpt = -1;
  const int32_t* minCost = nullptr;
  StateFunction pruning = nullptr;
  bool targetOrder = false;
};

// A compound that knows none of the keys: it hands each one on as it received it.
class Wrapper : public pipeline::CompoundFilter<int, int> {
 public:
  Wrapper() : inner(members.add(std::make_unique<Reader>())) {}
  bool put(int* item) override { return inner->put(item); }
  Reader* inner;
};

TEST(PropertyKeys, TypedValueReachesTheInnerStageThatReadsIt) {
  pipeline::ConnectableCollection stages;
  Wrapper* wrapper = stages.add(std::make_unique<Wrapper>());
  Reader* reader = wrapper->inner;
  {
    const int32_t reduction = 2;  // copied during the call: gone afterwards
    stages.setProperty(pipeline::kPropertySpaceOpt, &reduction);
  }
  const int32_t best = 11;  // kept by pointer
  stages.setProperty(pipeline::kPropertyMinCost, &best);
  stages.setProperty(pipeline::kPropertyPruning, &costOf);
  stages.setProperty(pipeline::kPropertyTargetOrder, nullptr);
  stages.setProperty(pipeline::kPropertyRunBound, &best);  // nobody reads it; still handed on

  EXPECT_EQ(reader->spaceOpt, 2);
  EXPECT_EQ(reader->minCost, &best);
  ASSERT_NE(reader->pruning, nullptr);
  EXPECT_EQ(reader->pruning(nullptr), 7);
  EXPECT_TRUE(reader->targetOrder);
  const std::vector<const char*> expected = {
      pipeline::kPropertySpaceOpt.text, pipeline::kPropertyMinCost.text,
      pipeline::kPropertyPruning.text, pipeline::kPropertyTargetOrder.text,
      pipeline::kPropertyRunBound.text};
  EXPECT_EQ(reader->seen, expected);
}

// Two keys of one value type stay apart: a value reaches only the key it was set with.
TEST(PropertyKeys, KeysOfOneTypeDoNotMix) {
  Reader reader;
  const int32_t order = 1;
  reader.setProperty(pipeline::kPropertyStateOrder, &order);
  reader.setProperty(pipeline::kPropertyHistoBars, &order);
  EXPECT_EQ(reader.spaceOpt, -1);
  EXPECT_EQ(reader.minCost, nullptr);
  const std::string sameText = pipeline::kPropertySpaceOpt.text;
  reader.setProperty(sameText.c_str(), &order);
  EXPECT_EQ(reader.spaceOpt, -1);
  reader.setProperty(pipeline::kPropertySpaceOpt, &order);
  EXPECT_EQ(reader.spaceOpt, 1);
}

}  // namespace
