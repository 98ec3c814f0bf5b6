// The game's version against the pack's title-update mark, the check shown as `game_version`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/launch/error.hpp"
#include "vnk/launch/pe.hpp"
#include "vnk/launch/preflight.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

// The `game_version` item's message and level for the executable's version reading.
PreflightItem game_version_item(std::string_view exe_name, const fs::path& exe_path,
                                const std::expected<PeVersion, LaunchError>& version,
                                const std::optional<std::string>& game_tu);

// Every maximal run of ASCII digits as a number, runs above 65535 dropped.
std::vector<std::uint32_t> tu_numbers(std::string_view tu);
// 1 to 4 numbers equal to the first numbers of the file version, the rest of it all 0.
bool tu_matches_file_version(const std::vector<std::uint32_t>& tu, const std::array<std::uint16_t, 4>& file_version);

}  // namespace vnk::launch
