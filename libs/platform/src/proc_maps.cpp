/*
 * Turns the text of a maps listing into modules with a name, a base and a size. Each line gives an
 * address range and a path; ranges of the same path are merged in a map keyed by the full path, so
 * two files with the same last component stay separate modules.
 */
#include "proc_maps.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <string>

namespace vnk::platform {
namespace {

// Skips one field and the blanks after it.
std::string_view skip_field(std::string_view s) {
  const auto end = s.find(' ');
  if (end == std::string_view::npos) return {};
  s.remove_prefix(end);
  const auto next = s.find_first_not_of(' ');
  return next == std::string_view::npos ? std::string_view{} : s.substr(next);
}

bool parse_hex(std::string_view text, std::uint64_t& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return ec == std::errc() && p == text.data() + text.size();
}

}  // namespace

std::vector<ProcessModule> modules_from_maps(std::string_view maps) {
  struct Span {
    // The span starts inverted, so the first range replaces both ends.
    std::uint64_t low = UINT64_MAX;
    std::uint64_t high = 0;
  };
  std::map<std::string, Span, std::less<>> files;
  while (!maps.empty()) {
    const auto eol = maps.find('\n');
    std::string_view line = maps.substr(0, eol);
    maps.remove_prefix(eol == std::string_view::npos ? maps.size() : eol + 1);
    // start-end perms offset dev inode path
    const auto dash = line.find('-');
    const auto blank = line.find(' ');
    if (dash == std::string_view::npos || blank == std::string_view::npos || dash > blank) continue;
    std::uint64_t start = 0, end = 0;
    if (!parse_hex(line.substr(0, dash), start) || !parse_hex(line.substr(dash + 1, blank - dash - 1), end)) continue;
    std::string_view rest = line;
    // Five skips pass the range, perms, offset, dev and inode. The path is the whole rest of the
    // line, so blanks inside it survive.
    for (int field = 0; field < 5 && !rest.empty(); ++field) rest = skip_field(rest);
    if (!rest.starts_with('/') || end <= start) continue;
    auto it = files.find(rest);
    if (it == files.end()) it = files.emplace(std::string(rest), Span{}).first;
    // Ranges 1000-2000 and 5000-6000 of one file give base 1000 and size 5000 (hex): the gap
    // between them is counted in.
    it->second.low = std::min(it->second.low, start);
    it->second.high = std::max(it->second.high, end);
  }
  std::vector<ProcessModule> out;
  out.reserve(files.size());
  for (const auto& [path, span] : files) {
    out.push_back({path.substr(path.rfind('/') + 1), span.low, span.high - span.low});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.base < b.base; });
  return out;
}

}  // namespace vnk::platform
