#include "base/property_keys.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>

namespace {

// Keys of every kind of value a key can carry.
const base::PropertyKey<int*> kCount{"test:COUNT"};
const base::PropertyKey<const double*> kRate{"test:RATE"};
const base::PropertyKey<int (*)(int)> kFunction{"test:FUNCTION"};
const base::PropertyKey<std::nullptr_t> kSignal{"test:SIGNAL"};

int twice(int n) { return 2 * n; }

// What a receiver is handed: the key's text and the untyped value.
struct Received {
  template <class T>
  Received(const base::PropertyKey<T>& key, std::type_identity_t<T> given)
      : name(key.text), value(base::untypedProperty<T>(given)) {}
  const char* name;
  const void* value;
};

TEST(PropertyKey, ValueComesBackTypedForItsOwnKey) {
  int count = 4;
  const Received counted(kCount, &count);
  const auto writable = base::matchProperty(kCount, counted.name, counted.value);
  ASSERT_TRUE(writable);
  **writable = 5;  // a key whose reader writes through the pointer keeps it writable
  EXPECT_EQ(count, 5);

  const double rate = 0.25;
  const Received rated(kRate, &rate);
  EXPECT_EQ(base::matchProperty(kRate, rated.name, rated.value), &rate);

  const Received function(kFunction, &twice);
  const auto called = base::matchProperty(kFunction, function.name, function.value);
  ASSERT_TRUE(called);
  EXPECT_EQ((*called)(21), 42);

  const Received signal(kSignal, nullptr);
  EXPECT_TRUE(base::matchProperty(kSignal, signal.name, signal.value));
}

// A null value of a key is told apart from another key: a reader can reset what it keeps.
TEST(PropertyKey, NullValueIsStillItsKey) {
  const Received cleared(kCount, nullptr);
  const auto value = base::matchProperty(kCount, cleared.name, cleared.value);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, nullptr);
  EXPECT_FALSE(base::matchProperty(kRate, cleared.name, cleared.value));
}

// Keys are compared by address: an equal text stored elsewhere is not the key.
TEST(PropertyKey, EqualTextElsewhereIsNotTheKey) {
  int count = 1;
  const std::string copy = kCount.text;
  EXPECT_FALSE(base::matchProperty(kCount, copy.c_str(), &count));
  EXPECT_FALSE(kCount == copy.c_str());
  EXPECT_TRUE(kCount == kCount.text);
  const std::string sizeCopy = base::kPropertySize.text;
  EXPECT_FALSE(base::kPropertySize == sizeCopy.c_str());
}

TEST(PropertyKeys, BaseKeyTextsAreDistinct) {
  EXPECT_STREQ(base::kPropertySize.text, "base:SIZE");
  EXPECT_STREQ(base::kPropertyFlag.text, "base:FLAG");
  EXPECT_STREQ(base::kPropertyExactRelation.text, "base:EXACT_RELATION");
  EXPECT_NE(base::kPropertySize.text, base::kPropertyFlag.text);
  EXPECT_NE(base::kPropertyFlag.text, base::kPropertyExactRelation.text);
}

}  // namespace
