/*
 * Checks how an update feed is read: which installer entry is chosen for a platform, which
 * documents are refused outright, and which date texts pass. The cases feed literal JSON or dates
 * to the parser and need neither files nor network.
 */
#include <gtest/gtest.h>

#include "vnk/update/feed.hpp"

using namespace vnk::update;

namespace {

TEST(Feed, PlatformsBeforeTheTopLevelPair) {
  auto feed = parse_update_feed(R"({
    "version": "0.2.0", "notes": "Dòng 1\nDòng 2", "pub_date": "2026-12-10T08:00:00.123+07:00",
    "platforms": {"linux-x86_64": {"url": "https://a/l.exe", "signature": "c2ln"},
                  "windows-x86_64": {"url": "https://a/w.exe", "signature": "d2lu"}},
    "url": "https://a/any.exe", "signature": "YW55", "extra": [1, {"x": null}]})");
  ASSERT_TRUE(feed) << feed.error();
  EXPECT_EQ(feed->version_text, "0.2.0");
  EXPECT_EQ(feed->notes, "Dòng 1\nDòng 2");
  EXPECT_EQ(feed->pub_date, "2026-12-10T08:00:00.123+07:00");
  EXPECT_EQ(feed_entry_for(*feed, "linux-x86_64")->url, "https://a/l.exe");
  // No entry under platforms matches, so the top-level url and signature serve as the fallback.
  EXPECT_EQ(feed_entry_for(*feed, "darwin-aarch64")->url, "https://a/any.exe");

  // A null counts as absent for notes and pub_date. With no top-level pair there is no fallback
  // either, so an unlisted platform gets no entry.
  auto bare = parse_update_feed(R"({"version": "0.2.0", "notes": null, "pub_date": null,
                                    "platforms": {"windows-x86_64": {"url": "u", "signature": "s"}}})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_FALSE(bare->notes);
  EXPECT_FALSE(bare->pub_date);
  EXPECT_FALSE(feed_entry_for(*bare, "linux-x86_64"));
}

TEST(Feed, RefusedDocuments) {
  // Each document breaks one rule, such as a version that is not text, a repeated key, a date that
  // does not exist, a signature missing beside its url, a byte order mark, or text after the
  // closing brace.
  const char* cases[] = {
      "",
      "[]",
      R"({"notes": "x"})",
      R"({"version": 2})",
      R"({"version": "2"})",
      R"({"version": "0.2.0", "version": "0.3.0"})",
      R"({"version": "0.2.0", "notes": 5})",
      R"({"version": "0.2.0", "pub_date": "10/12/2026"})",
      R"({"version": "0.2.0", "pub_date": "2026-02-30T08:00:00Z"})",
      R"({"version": "0.2.0", "platforms": []})",
      R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "u"}}})",
      R"({"version": "0.2.0", "url": "u"})",
      "\xEF\xBB\xBF{\"version\": \"0.2.0\"}",
      R"({"version": "0.2.0"} x)",
  };
  for (const char* c : cases) EXPECT_FALSE(parse_update_feed(c)) << c;
  // The notes alone fill kFeedLimit, so the surrounding JSON pushes the document over it.
  EXPECT_FALSE(parse_update_feed(R"({"version": "0.2.0", "notes": ")" + std::string(kFeedLimit, 'a') + "\"}"));
}

TEST(Feed, Rfc3339) {
  // Lower-case separators, a leap second and fractions of differing length are all valid.
  for (const char* good : {"2026-12-10T08:00:00Z", "2026-12-10t08:00:00z", "2024-02-29T23:59:60.5-05:30",
                           "2026-12-10T08:00:00.000000001+00:00"})
    EXPECT_TRUE(is_rfc3339_date_time(good)) << good;
  // Includes 29 February in a year without one, hour 24, a dot without digits, an offset without
  // its colon, and stray spaces.
  for (const char* bad : {"2026-12-10", "2026-12-10 08:00:00Z", "2025-02-29T00:00:00Z", "2026-13-01T00:00:00Z",
                          "2026-12-10T24:00:00Z", "2026-12-10T08:00:00", "2026-12-10T08:00:00.Z",
                          "2026-12-10T08:00:00+0700", "2026-12-10T08:00:00Z ", " 2026-12-10T08:00:00Z"})
    EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
}

}  // namespace
