// The game's display settings file fcsetup.ini and the switch to borderless-window mode.
//
// The file is UTF-8 text, one "key = value" setting per line; lines end with LF or CR LF and
// lines without "=" carry no setting. Keys are compared ignoring ASCII case; keys and values
// are trimmed of Unicode white space.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/app_state.hpp"
#include "vnk/core/json.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::app {

// fcsetup.ini beside the game's settings folder; none when that folder has no parent.
std::optional<std::filesystem::path> fcsetup_ini_path(const AppState& state);
// The lines of the text: each ends at LF, which goes with one CR right before it; a last line
// without LF counts, and no empty line follows a final LF.
std::vector<std::string_view> ini_lines(std::string_view text);
// The first value of `key` that is a whole signed 64-bit decimal ("+" or "-" allowed).
std::optional<std::int64_t> read_ini_int(std::string_view text, std::string_view key);
// The last name component as UTF-8 text; empty for a root, a drive or a path ending in "..".
std::string file_name_text(const std::filesystem::path& path);

// The keys the fix sets, in the order missing ones are added, each to "1".
inline constexpr std::array<std::string_view, 2> kDisplayModeKeys = {"FULLSCREEN", "WINDOWED_BORDERLESS"};
// A line whose key is one of the table's becomes "<KEY> = 1" and marks the key found.
std::string map_display_mode_line(std::string_view line, std::array<bool, 2>& found);
// Every display-mode line rewritten, missing keys appended; CR LF kept when the text has any.
std::string rewrite_display_mode(std::string_view text);

// The whole fix: checks, backup in sao_luu, rewrite; the answer is the pack status after it.
std::expected<core::Json, std::string> fix_display_mode(const AppState& state, const platform::Machine& machine);

}  // namespace vnk::app
