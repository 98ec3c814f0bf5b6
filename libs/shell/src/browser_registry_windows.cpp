/*
 * Looks up Edge's program path and the web view runtime's version as registry text. Both lookups
 * go through first_text, where the order of the keys is their precedence: the first one with
 * usable text wins. Nothing is kept between calls.
 */
#ifdef _WIN32

#include "browser_registry_windows.hpp"

#include <array>
#include <string_view>

namespace vnk::shell {
namespace {

std::optional<std::string> first_text(const platform::Registry& registry, const std::string_view* keys,
                                      std::size_t count, std::string_view name) {
  for (std::size_t i = 0; i < count; ++i) {
    auto v = registry.read_value(keys[i], name);
    if (!v || (v->type != platform::RegType::Sz && v->type != platform::RegType::ExpandSz)) continue;
    // Trailing spaces and NULs go first, since the closing quote is recognised only as the last
    // character: `"C:\a.exe" ` becomes `C:\a.exe`. A bare `""` ends up empty, and the next key is
    // tried.
    std::string text = v->text;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> edge_from_app_paths(const platform::Registry& registry) {
  static constexpr std::array<std::string_view, 2> kKeys = {
      R"(HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe)",
      R"(HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe)"};
  return first_text(registry, kKeys.data(), kKeys.size(), "");
}

std::optional<std::string> web_view_runtime_version(const platform::Registry& registry) {
  static constexpr std::array<std::string_view, 3> kKeys = {
      R"(HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})",
      R"(HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})",
      R"(HKEY_CURRENT_USER\SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})"};
  for (const auto& key : kKeys) {
    auto v = first_text(registry, &key, 1, "pv");
    if (v && *v != "0.0.0.0") return v;
  }
  return std::nullopt;
}

}  // namespace vnk::shell

#endif  // _WIN32
