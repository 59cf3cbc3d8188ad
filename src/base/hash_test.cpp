#include "base/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kM = 0xc6a4a7935bd1e995ULL;

// Straight-line transcription of the hash, byte by byte, to check the word-wise implementation.
uint64_t referenceHash(const unsigned char* data, size_t length, uint32_t seed) {
  uint64_t h = seed ^ (length * kM);
  size_t pos = 0;
  while (length - pos >= 8) {
    uint64_t k = 0;
    for (int b = 0; b < 8; ++b) k |= static_cast<uint64_t>(data[pos + b]) << (8 * b);
    pos += 8;
    k *= kM;
    k ^= k >> 47;
    k *= kM;
    h = (h * kM) ^ k;
  }
  if (pos < length) {
    uint64_t t = 0;
    for (size_t b = 0; pos + b < length; ++b) t |= static_cast<uint64_t>(data[pos + b]) << (8 * b);
    h = (h * kM) ^ t;
  }
  h ^= h >> 45;
  h *= kM;
  h ^= h >> 47;
  return h;
}

// The published MurmurHash64A, which this hash must not silently turn into.
uint64_t murmurHash64A(const unsigned char* data, size_t length, uint64_t seed) {
  uint64_t h = seed ^ (length * kM);
  size_t pos = 0;
  for (; length - pos >= 8; pos += 8) {
    uint64_t k;
    std::memcpy(&k, data + pos, 8);
    k *= kM;
    k ^= k >> 47;
    k *= kM;
    h ^= k;
    h *= kM;
  }
  if (pos < length) {
    for (size_t b = length - pos; b > 0; --b)
      h ^= static_cast<uint64_t>(data[pos + b - 1]) << (8 * (b - 1));
    h *= kM;
  }
  h ^= h >> 47;
  h *= kM;
  h ^= h >> 47;
  return h;
}

const unsigned char* bytes(const char* text) {
  return reinterpret_cast<const unsigned char*>(text);
}

TEST(HashBytes, KnownValues) {
  EXPECT_EQ(hashBytes("abc", 3, 0), 0xbfdbe9adb176b06cULL);
  EXPECT_EQ(hashBytes("", 0, 0), 0U);
  EXPECT_EQ(hashBytes(nullptr, 0, 0), 0U);
  // The empty string with a seed is the finalisation of the seed alone.
  EXPECT_EQ(hashBytes(nullptr, 0, 7), referenceHash(nullptr, 0, 7));
  EXPECT_NE(hashBytes(nullptr, 0, 7), 0U);
}

TEST(HashBytes, DiffersFromMurmurHash64A) {
  for (const char* text : {"abc", "abcdefgh", "abcdefghijklmno"}) {
    SCOPED_TRACE(text);
    const size_t length = std::strlen(text);
    EXPECT_NE(hashBytes(text, length, 0), murmurHash64A(bytes(text), length, 0));
  }
}

TEST(HashBytes, WholeWordTakesNoTailStep) {
  // With a tail step h would be multiplied once more; a whole word must hash like the reference
  // whose loop ends exactly at the end of the data.
  const char* text = "abcdefgh";
  uint64_t h = 0 ^ (8 * kM);
  uint64_t k;
  std::memcpy(&k, text, 8);
  k *= kM;
  k ^= k >> 47;
  h = (h * kM) ^ (k * kM);
  h ^= h >> 45;
  h *= kM;
  h ^= h >> 47;
  EXPECT_EQ(hashBytes(text, 8, 0), h);
}

TEST(HashBytes, MatchesReferenceOnRandomInputs) {
  std::mt19937 random(12345);
  std::vector<unsigned char> buffer(200);
  for (int round = 0; round < 2000; ++round) {
    for (auto& b : buffer) b = static_cast<unsigned char>(random());
    const size_t offset = random() % 8;  // unaligned starts too
    const size_t length = random() % 150;
    const uint32_t seed = round % 3 == 0 ? 0 : random();
    ASSERT_EQ(hashBytes(buffer.data() + offset, length, seed),
              referenceHash(buffer.data() + offset, length, seed))
        << "length " << length << " offset " << offset << " seed " << seed;
  }
}

TEST(HashBytes, OnlyBytesInsideTheStringCount) {
  // Bytes after the end must not enter the tail.
  std::string a = "abcdefghijk";
  std::string b = a;
  a += 'X';
  b += 'Y';
  EXPECT_EQ(hashBytes(a.data(), 11, 5), hashBytes(b.data(), 11, 5));
  EXPECT_NE(hashBytes(a.data(), 12, 5), hashBytes(b.data(), 12, 5));
}

}  // namespace
