// The update feed: the JSON document that announces the newest version and, per target, the
// installer's address and its minisign signature.
#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/update/semver.hpp"

namespace vnk::update {

// The most a feed document may hold.
inline constexpr std::size_t kFeedLimit = 1u << 20;

struct FeedEntry {
  std::string url;
  std::string signature;  // base64 of the minisign signature file
};

struct UpdateFeed {
  std::string version_text;  // as the feed wrote it
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // as the feed wrote it; an RFC 3339 date-time
  std::optional<std::map<std::string, FeedEntry>> platforms;  // by target name
  std::optional<FeedEntry> single;                            // the top-level url and signature
};

// Reads a feed document: an object with the text `version` (a semantic version), optional
// `notes` and `pub_date` texts (null counts as absent; the date must be RFC 3339), an
// optional `platforms` object of {url, signature} objects, and optional top-level `url` and
// `signature`, which come together. Other members are skipped. The JSON itself is read
// strictly (one value, no duplicate keys, bounded depth, at most kFeedLimit bytes).
std::expected<UpdateFeed, std::string> parse_update_feed(std::string_view bytes);

// An RFC 3339 date-time: YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM), "T" and "Z" in either case,
// every field within its range (days by month and leap year, a leap second allowed).
bool is_rfc3339_date_time(std::string_view text);

// The installer for `target`: the entry of `platforms`, else the top-level pair; none when
// the feed has neither.
std::optional<FeedEntry> feed_entry_for(const UpdateFeed& feed, std::string_view target);

}  // namespace vnk::update
