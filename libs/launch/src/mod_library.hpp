// Finding FIFA Mod Manager's mod library.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "vnk/core/edition.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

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

// From the pack's Mod Manager configuration, else from the game's drive, else the only
// library folder found on the drives.
std::optional<ModLibrary> find_mod_library(const PackInfo& pack, const platform::Machine& machine);

// "FIFA Mod Manager\Mods\FC26" or "...\FC27".
std::string_view mod_library_folder(core::GameEdition edition);
// "FIFA Mod Manager FC26.json" or "...FC27.json".
std::string_view mod_manager_config_name(core::GameEdition edition);

}  // namespace vnk::launch
