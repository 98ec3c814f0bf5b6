// Game-data paths looked up under the one or two folders of GameRoots.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "vnk/assets/index.hpp"

namespace vnk::assets {

// Whether a relative path from game or mod data stays below its root: no ".." part (either
// slash), no leading slash, no drive letter, no NUL.
bool is_safe_relative(std::string_view rel);

// The regular file (links followed) `rel` names under root1, else under root2; nothing for an
// unsafe path. Game data spells folders in any case ("win32" for "Win32"): when the exact path
// is not there, each part is matched ignoring ASCII case.
std::optional<fs::path> resolve_game_file(const GameRoots& roots, std::string_view rel);

// The folder `rel` names under `root`, matched the same way.
std::optional<fs::path> resolve_dir(const fs::path& root, std::string_view rel);

}  // namespace vnk::assets
