// Finding the game's install folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "vnk/core/edition.hpp"
#include "vnk/platform/registry.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

struct GameInstall {
  fs::path dir;
  fs::path exe;              // dir/FC26.exe or dir/FC27.exe
  std::string registry_key;  // the key whose value named dir
  friend bool operator==(const GameInstall&, const GameInstall&) = default;
};

// Of the three registry keys that may name the game folder, tried in this order (Live
// Editor's record, value "Game Dir"; the game's record and its 32-bit view, "Install Dir"),
// the first whose trimmed value is a folder holding the edition's executable.
std::optional<GameInstall> find_game_dir(core::GameEdition edition, const platform::Registry& registry);

}  // namespace vnk::launch
