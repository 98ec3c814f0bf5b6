// The mods published on the maker's site: the list document, its filter and the fetch.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/json.hpp"

namespace vnk::app {

struct SiteConfig;

struct WebMod {
  std::string name;
  std::string game;
  std::string updated;
  std::string url;
  std::string slug;
  std::optional<std::string> cover;
  bool operator==(const WebMod&) const = default;
};

inline constexpr std::size_t kWebModsShown = 8;
inline constexpr std::string_view kWebModsUnreachableText =
    "Không tải được danh sách mod mới (mất mạng hoặc web đang bảo trì).";
inline constexpr std::string_view kWebModsUnreadablePrefix = "Danh sách mod trên web không đọc được: ";

// Reads the list document: an object whose `mods` holds the list, or an array holding at
// most the list; each mod an object or an array in field order. The error is the reader's.
std::expected<std::vector<WebMod>, std::string> read_web_mods(std::string_view document);
// The first eight mods with a name that is not blank and an address on the site (no double
// quote in it), in order; a cover off the site, or with a double quote, is dropped.
std::vector<WebMod> keep_site_mods(std::vector<WebMod> mods, std::string_view site_prefix);
// GET with User-Agent "Vantora-App" and an 8 s time-out, then read and filter. Plain http to
// 127.0.0.1 only when `allow_loopback_http`.
std::expected<std::vector<WebMod>, std::string> fetch_web_mods(const std::string& url, const SiteConfig& site,
                                                               bool allow_loopback_http = false);

// The answer's form: name, game, updated, url, slug in this order, then cover when there is one.
core::OrderedJson web_mod_json(const WebMod& mod);
// The same members with keys in byte order.
core::Json web_mod_sorted_json(const WebMod& mod);

}  // namespace vnk::app
