/*
 * Turns the JSON text of an update announcement into an UpdateFeed and picks from it the download
 * for one target. parse_update_feed checks the size, then the JSON, then the version, notes and
 * date, then the per-platform table and the single url/signature pair. The first failure ends the
 * parse with its text, so a caller gets a whole feed or none. feed_entry_for later looks up a
 * target in that result, with the single pair as the fallback.
 */
#include "vnk/update/feed.hpp"

#include <fmt/format.h>

#include "vnk/core/json.hpp"
#include "vnk/core/text.hpp"

namespace vnk::update {
namespace {

using core::Json;

// Has three outcomes: an absent or null key gives an empty optional, a value json_as_string
// refuses gives an error naming the key, and anything else gives the string. An empty string
// counts as present.
std::expected<std::optional<std::string>, std::string> optional_text(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::optional<std::string>();
  auto s = core::json_as_string(*it);
  if (!s) return std::unexpected(fmt::format("`{}`: {}", key, s.error()));
  return std::optional<std::string>(std::move(*s));
}

// Both fields are required, and null is not taken for absent here as it is in optional_text.
// `where` opens each error text, so the caller can tell which entry failed.
std::expected<FeedEntry, std::string> read_entry(const Json& v, std::string_view where) {
  if (!v.is_object()) return std::unexpected(fmt::format("{}: {}", where, core::invalid_type_text(v, "an object")));
  FeedEntry e;
  // A key added to this list would land in `signature`, because the assignment below sends
  // everything but "url" there.
  for (const char* key : {"url", "signature"}) {
    auto it = v.find(key);
    if (it == v.end()) return std::unexpected(fmt::format("{}: missing field `{}`", where, key));
    auto s = core::json_as_string(*it);
    if (!s) return std::unexpected(fmt::format("{}: `{}`: {}", where, key, s.error()));
    (std::string_view(key) == "url" ? e.url : e.signature) = std::move(*s);
  }
  return e;
}

// The map is built aside and stored only once every entry has been read. One bad entry fails the
// whole feed, even if it belongs to another platform.
std::expected<void, std::string> read_targets(const Json& doc, UpdateFeed& feed) {
  auto it = doc.find("platforms");
  if (it == doc.end()) return {};
  if (!it->is_object()) return std::unexpected("`platforms`: " + core::invalid_type_text(*it, "an object"));
  std::map<std::string, FeedEntry> targets;
  for (auto t = it->begin(); t != it->end(); ++t) {
    auto e = read_entry(t.value(), fmt::format("`platforms.{}`", t.key()));
    if (!e) return std::unexpected(e.error());
    targets.emplace(t.key(), std::move(*e));
  }
  feed.platforms = std::move(targets);
  return {};
}

std::expected<void, std::string> read_single(const Json& doc, UpdateFeed& feed) {
  auto url = optional_text(doc, "url");
  if (!url) return std::unexpected(url.error());
  auto signature = optional_text(doc, "signature");
  if (!signature) return std::unexpected(signature.error());
  // A download cannot be checked without its signature, so one without the other is an error;
  // neither is fine and leaves `single` unset.
  if (url->has_value() != signature->has_value())
    return std::unexpected(std::string("`url` and `signature` must be given together"));
  if (url->has_value()) feed.single = FeedEntry{**url, **signature};
  return {};
}

// Tests the bounds itself, so callers may ask past the end. On false, `out` may be untouched or
// half built and must not be read.
bool digits(std::string_view s, std::size_t at, std::size_t n, unsigned& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!core::is_ascii_digit(s[i])) return false;
    out = out * 10 + static_cast<unsigned>(s[i] - '0');
  }
  return true;
}

// `month` must be 1 to 12, since it indexes the table. For February, 1900 gives 28 (divisible by
// 100 but not by 400) and 2000 gives 29.
unsigned days_in_month(unsigned year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view s) {
  unsigned year, month, day, hour, minute, second;
  // The length test stands before the first s[4], so the fixed positions up to 18 are in range
  // from there on.
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, hour) || s[13] != ':' ||
      !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
    return false;
  // The month is tested first because days_in_month relies on it. Second 60 is let through for
  // leap seconds.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 || second > 60)
    return false;
  std::size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    std::size_t start = ++i;
    while (i < s.size() && core::is_ascii_digit(s[i])) ++i;
    if (i == start) return false;
  }
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) return i + 1 == s.size();
  if (i >= s.size() || (s[i] != '+' && s[i] != '-')) return false;
  unsigned oh, om;
  // For "+07:00" after whole seconds, i is 19 and the size must be 25. That test comes first,
  // which keeps s[i + 3] in range.
  return s.size() == i + 6 && digits(s, i + 1, 2, oh) && s[i + 3] == ':' && digits(s, i + 4, 2, om) && oh <= 23 &&
         om <= 59;
}

std::expected<UpdateFeed, std::string> parse_update_feed(std::string_view bytes) {
  if (bytes.size() > kFeedLimit) return std::unexpected(fmt::format("the feed is larger than {} bytes", kFeedLimit));
  auto doc = core::parse_json_strict(bytes);
  if (!doc) return std::unexpected(doc.error());
  if (!doc->is_object()) return std::unexpected(core::invalid_type_text(*doc, "an object"));
  UpdateFeed feed;
  auto version = doc->find("version");
  if (version == doc->end()) return std::unexpected(std::string("missing field `version`"));
  auto text = core::json_as_string(*version);
  if (!text) return std::unexpected("`version`: " + text.error());
  auto parsed = parse_version(*text);
  if (!parsed) return std::unexpected(parsed.error());
  feed.version_text = std::move(*text);
  feed.version = std::move(*parsed);
  auto notes = optional_text(*doc, "notes");
  if (!notes) return std::unexpected(notes.error());
  feed.notes = std::move(*notes);
  auto date = optional_text(*doc, "pub_date");
  if (!date) return std::unexpected(date.error());
  // The outer star opens the expected, the inner one the optional, so an absent date skips the
  // check.
  if (*date && !is_rfc3339_date_time(**date))
    return std::unexpected(fmt::format("`pub_date` is not an RFC 3339 date-time: {}", **date));
  feed.pub_date = std::move(*date);
  if (auto r = read_targets(*doc, feed); !r) return std::unexpected(r.error());
  if (auto r = read_single(*doc, feed); !r) return std::unexpected(r.error());
  return feed;
}

std::optional<FeedEntry> feed_entry_for(const UpdateFeed& feed, std::string_view target) {
  if (feed.platforms) {
    auto it = feed.platforms->find(std::string(target));
    if (it != feed.platforms->end()) return it->second;
  }
  return feed.single;
}

}  // namespace vnk::update
