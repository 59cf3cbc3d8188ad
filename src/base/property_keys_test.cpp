#include "base/property_keys.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PropertyKeys, TextsAndDistinctAddresses) {
  EXPECT_STREQ(base::kPropertySize, "base:SIZE");
  EXPECT_STREQ(base::kPropertyFlag, "base:FLAG");
  EXPECT_STREQ(base::kPropertyExactRelation, "base:EXACT_RELATION");
  // Keys are compared by address: an equal string elsewhere is not the key.
  const char copy[] = "base:SIZE";
  EXPECT_NE(static_cast<const char*>(copy), static_cast<const char*>(base::kPropertySize));
  EXPECT_NE(static_cast<const void*>(base::kPropertySize),
            static_cast<const void*>(base::kPropertyFlag));
}

}  // namespace
