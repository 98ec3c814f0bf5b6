// Finding the game's install folder and FIFA Mod Manager's mod library.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/core/edition.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

struct GameInstall {
  fs::path dir;
  fs::path exe;              // dir/FC26.exe or dir/FC27.exe
  std::string registry_key;  // the key whose value named dir
  friend bool operator==(const GameInstall&, const GameInstall&) = default;
};

enum class ModLibrarySource { FromConfig, FromRegistry, SingleFolder };

struct ModLibrary {
  fs::path path;
  ModLibrarySource source = ModLibrarySource::FromConfig;
  friend bool operator==(const ModLibrary&, const ModLibrary&) = default;
};

// The label of the pipeline's step text and the diagnostic report.
std::string_view report_label(ModLibrarySource s);
// The label of the open-pack log (no diacritics).
std::string_view log_label(ModLibrarySource s);

// The three registry keys that may name the game folder, in the order they are tried: Live
// Editor's record (value "Game Dir"), the game's record and its 32-bit view ("Install Dir").
struct GameDirSource {
  std::string key;
  std::string_view value_name;
};
std::vector<GameDirSource> game_dir_sources(core::GameEdition edition);

using RegistryReader = std::function<std::optional<std::string>(std::string_view key, std::string_view value_name)>;
using ValueFilter = std::function<std::optional<fs::path>(std::string_view text)>;

// The first source whose filtered value is a folder holding the edition's executable.
std::optional<GameInstall> find_game_dir(core::GameEdition edition, const RegistryReader& read_value,
                                         const ValueFilter& filter);
// find_game_dir over the machine's registry with reg_query_value and trimmed_or_none.
std::optional<GameInstall> find_game_dir(core::GameEdition edition, const platform::Registry& registry);

// From the pack's Mod Manager configuration, else from the game's drive, else the only
// library folder found on the drives.
std::optional<ModLibrary> find_mod_library(const PackInfo& pack, const platform::Machine& machine);

// "FIFA Mod Manager\Mods\FC26" or "...\FC27".
std::string_view mod_library_folder(core::GameEdition edition);
// "FIFA Mod Manager FC26.json" or "...FC27.json".
std::string_view mod_manager_config_name(core::GameEdition edition);

}  // namespace vnk::launch
