// The pack status: what the selected pack holds, whether its mods fit the installed game, the
// game version, the Live Editor chosen, the checks before play and the game's display mode.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/app_state.hpp"
#include "vnk/core/json.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::app {

// The status answer for the selected pack (or the no-pack form). Reads only; never fails.
core::Json pack_info(const AppState& state, const platform::Machine& machine);

// The game build a mod file was made for: its FETM header's build, 1000000 to 99999999.
std::optional<std::uint32_t> read_mod_build(const std::filesystem::path& mod_file);
// The third dot-separated piece of a game version as an unsigned 32-bit number ("+" allowed),
// counted only above 1000000.
std::optional<std::uint32_t> game_build_from_version(std::string_view version);
// "https://<site host>/".
std::string site_root_url();
// The first accepted "URL=" address of the .url files in the pack's root, else the site root.
std::string pack_download_url(const std::filesystem::path& root);
// Whether an address may be offered as the pack's download page: no quotation mark, and the
// site root (with or without its final "/") or a page below it.
bool is_site_address(std::string_view url);
// "fullscreen", "borderless" or "windowed" from fcsetup.ini's text; none without FULLSCREEN.
std::optional<std::string> display_mode_of(std::string_view fcsetup_text);

// ---- Live Editor choice and checks before play ----

struct LiveEditorPick {
  std::optional<core::Json> chosen;        // {dir, game_tu, reason, source, supports_game, version}
  std::optional<std::filesystem::path> dir;  // the chosen copy's folder
  std::size_t found = 0;                   // usable copies of the pack's edition
};
// The Live Editor copy for the pack as the pack status shows it, waiting at most `max_wait`
// for a running search.
LiveEditorPick live_editor_pick(const AppState& state, const launch::PackInfo& pack, std::chrono::nanoseconds max_wait,
                                const platform::Machine& machine);
// The checks before play, each {id, level, message}, in their fixed order.
std::vector<core::Json> preflight_checks(const launch::PackInfo& pack, const std::optional<std::filesystem::path>& le_dir,
                                         const platform::Machine& machine);

}  // namespace vnk::app
