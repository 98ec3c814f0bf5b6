// The game's build from its installer data, and the title-update labels of game and mod builds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/json.hpp"
#include "vnk/core/edition.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

// The build text of __Installer/installerdata.xml: the value of the first version="..." at or
// after the first "<gameVersion"; none when the file is unreadable, not UTF-8, or a mark is
// missing. Not trimmed; may be empty.
std::optional<std::string> game_version_from_installer(const std::filesystem::path& game_dir);

// The title-update label of a game build, e.g. "1.0.3" or "Vanilla": the edition's table, else
// game_ver of Live Editor's version_info.json as the Live Editor choice reads it
// (read_le_version_info, le_game_version_label).
std::optional<std::string> game_build_label(core::GameEdition edition, std::string_view build_text,
                                            const platform::Machine& machine);

// "TU <label>" for a known mod build of that edition, else "bản <build>".
std::string pack_build_label(core::GameEdition edition, std::uint32_t build);

struct ModBuildEntry {
  std::string name;
  std::uint32_t build = 0;
};

// One object {build, label, name} per entry whose build is below the threshold, in entry order.
std::vector<core::Json> compat_rows(const std::vector<ModBuildEntry>& entries, std::uint32_t threshold,
                                    const PackInfo& pack);

}  // namespace vnk::launch
