#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "vnk/core/bytes.hpp"

using vnk::core::ByteReader;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Six bytes: 01 02 03 04 05 06.
const std::string kSix("\x01\x02\x03\x04\x05\x06", 6);

}  // namespace

// Reads that end exactly at the end are values; one byte further, or an offset whose sum with
// the width wraps past 2^64, is none.
TEST(ByteReader, ChecksEveryReadAgainstTheEnd) {
  struct Case {
    const char* what;
    std::uint64_t at;
    unsigned width;
    std::optional<std::uint64_t> want;
  };
  const Case cases[] = {
      {"u8 first", 0, 1, 0x01},
      {"u8 last", 5, 1, 0x06},
      {"u8 at the end", 6, 1, std::nullopt},
      {"u16 ending at the end", 4, 2, 0x0605},
      {"u16 one past", 5, 2, std::nullopt},
      {"u32 from the start", 0, 4, 0x04030201},
      {"u32 ending at the end", 2, 4, 0x06050403},
      {"u32 one past", 3, 4, std::nullopt},
      {"u64 longer than the view", 0, 8, std::nullopt},
      {"u32 far past", 1000, 4, std::nullopt},
      {"u16 at the largest offset", kMax, 2, std::nullopt},
      {"u32 wrapping to the start", kMax - 1, 4, std::nullopt},
      {"u64 wrapping to the start", kMax - 6, 8, std::nullopt},
  };
  const ByteReader r(kSix);
  for (const Case& c : cases) {
    std::optional<std::uint64_t> got;
    switch (c.width) {
      case 1: got = r.u8(c.at); break;
      case 2: got = r.u16(c.at); break;
      case 4: got = r.u32(c.at); break;
      case 8: got = r.u64(c.at); break;
    }
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(r.has(c.at, c.width), c.want.has_value()) << c.what;
  }
}

TEST(ByteReader, HasNeverWraps) {
  const ByteReader r(kSix);
  EXPECT_TRUE(r.has(6, 0));
  EXPECT_FALSE(r.has(7, 0));
  EXPECT_FALSE(r.has(1, kMax));
  EXPECT_FALSE(r.has(kMax, kMax));
  EXPECT_TRUE(ByteReader().has(0, 0));
  EXPECT_FALSE(ByteReader().u8(0));
}

// Signed and floating values are the bytes' own two's complement and IEEE bits, at any
// alignment; big-endian and variable-width reads take the same bytes in the other order.
TEST(ByteReader, ReadsEachTypeAtOddOffsets) {
  const std::string b("\x00\xFE\xFF\xFF\xFF\x00\x00\x80\x3F\x01\x02\x03", 12);
  const ByteReader r(b);
  EXPECT_EQ(r.i16(1), std::int16_t{-2});
  EXPECT_EQ(r.i32(1), std::int32_t{-2});
  EXPECT_EQ(r.i16_at(1), -2);
  EXPECT_EQ(r.f32(5), 1.0f);
  EXPECT_EQ(r.f32_at(5), 1.0f);
  EXPECT_EQ(r.u16be_at(9), 0x0102u);
  EXPECT_EQ(r.u32be_at(8), 0x3F010203u);
  EXPECT_EQ(r.le_at(9, 3), 0x030201u);
  EXPECT_EQ(r.be_at(9, 3), 0x010203u);
  EXPECT_EQ(r.le_at(1, 8), 0x3F800000'FFFFFFFEull);
  EXPECT_EQ(r.u64be_at(0), 0x00FEFFFFFF000080ull);
}
