/*
 * Checks the text helpers on UTF-8 repair, letter case, trimming and UTF-16 or wide conversion,
 * and the time helpers on dates around leap days. Each expectation is a literal input with its
 * exact output, with no state shared between tests. The last test holds character classes and case
 * mapping to one table on every system, so a difference between the Unicode libraries shows up as
 * a failure.
 */
#include <gtest/gtest.h>

#include "vnk/core/text.hpp"
#include "vnk/core/time.hpp"

using namespace vnk::core;

TEST(Text, LossyReplacesEachMaximalInvalidSubpart) {
  // The literal is split because a hex escape takes every hex digit that follows, and "b" would
  // become part of it.
  EXPECT_EQ(utf8_lossy("a\xff" "b"), "a\uFFFD" "b");
  EXPECT_EQ(utf8_lossy("\xE1\xBB"), "\uFFFD");  // truncated three-byte sequence
  // After ED only 80 to 9F may follow, so A0 cannot continue the sequence and each byte is
  // replaced by itself. E1 BB above is a valid start and gives a single mark.
  EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");  // surrogate
  EXPECT_EQ(utf8_lossy("Việt"), "Việt");
  // C0 AF would be an overlong form of "/", which UTF-8 forbids.
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
  EXPECT_TRUE(is_valid_utf8("Đội bóng"));
}

TEST(Text, UnicodeCaseAndSpace) {
  EXPECT_EQ(to_lower("ĐỘI BÓNG ABC"), "đội bóng abc");
  EXPECT_EQ(to_upper("đội"), "ĐỘI");
  // Only A to Z change; the Đ stays a capital, unlike with to_lower.
  EXPECT_EQ(ascii_lower("ĐABC"), "Đabc");
  EXPECT_EQ(trim("\u00A0\u3000 x y\t\n"), "x y");
  EXPECT_EQ(trim("   "), "");
  EXPECT_TRUE(ascii_iequals("MAIN", "main"));
  EXPECT_FALSE(ascii_iequals("Đ", "đ"));
}

TEST(Text, Utf16AndWideRoundTrip) {
  // The emoji lies above U+FFFF, so it needs two UTF-16 units and tests the joining of surrogate
  // pairs.
  std::string s = "Phố 😀";
  EXPECT_EQ(u16_to_utf8(utf8_to_u16(s)), s);
  EXPECT_EQ(wide_to_utf8(utf8_to_wide(s)), s);
  EXPECT_EQ(u16_to_utf8(std::u16string(1, char16_t(0xD800))), "\uFFFD");
}

TEST(Time, UtcTexts) {
  EXPECT_EQ(utc_time_text_from_unix_ms(0), "1970-01-01T00:00:00Z");
  // Times before 1970 are held at the epoch.
  EXPECT_EQ(utc_time_text_from_unix_ms(-5000), "1970-01-01T00:00:00Z");
  // The last 999 milliseconds are dropped, not rounded up; one millisecond more would be 29
  // February.
  EXPECT_EQ(utc_time_text_from_unix_ms(951782399999), "2000-02-28T23:59:59Z");  // truncated
  EXPECT_EQ(utc_time_text_from_unix_ms(951868800000), "2000-03-01T00:00:00Z");  // after 29 Feb
  EXPECT_EQ(days_from_civil(2024, 2, 29) + 1, days_from_civil(2024, 3, 1));
}

// The same answers from every build's Unicode tables (ICU on Linux, NLS on Windows).
TEST(Text, UnicodeClassesAgreeAcrossSystems) {
  struct Case {
    char32_t cp;
    bool space;
    bool alphanumeric;
  };
  // U+200B is not a space despite being called one, and U+0661 is a digit outside ASCII. U+1F600
  // takes two UTF-16 units, and 0x110000 is one past the last code point, so it must give false
  // for both.
  const Case cases[] = {
      {U' ', true, false},      {U'\t', true, false},     {U'\n', true, false},   {0x00A0, true, false},
      {0x2003, true, false},    {0x3000, true, false},    {0x200B, false, false}, {U'a', false, true},
      {U'Z', false, true},      {U'7', false, true},      {0x0110, false, true},  {0x1EC7, false, true},
      {0x0661, false, true},    {0x4E2D, false, true},    {U'-', false, false},   {U'_', false, false},
      {0x1F600, false, false},  {0x110000, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.cp));
    EXPECT_EQ(is_unicode_space(c.cp), c.space);
    EXPECT_EQ(is_unicode_alphanumeric(c.cp), c.alphanumeric);
  }
  // These pairs must map both ways. The capital of ÿ lies outside Latin-1, and ǆ is a single
  // character that must become the full capital, not the title-case form.
  const std::pair<std::string_view, std::string_view> lower_upper[] = {
      {"đội bóng", "ĐỘI BÓNG"}, {"phố cổ", "PHỐ CỔ"}, {"ǆ", "Ǆ"}, {"ÿ", "Ÿ"}, {"abc 123", "ABC 123"},
  };
  for (const auto& [lower, upper] : lower_upper) {
    EXPECT_EQ(to_upper(lower), upper);
    EXPECT_EQ(to_lower(upper), lower);
  }
}
