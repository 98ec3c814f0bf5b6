/*
 * Locates the game's install folder and the mod library, each by trying its sources in a fixed
 * order and returning the first acceptable one. Both searches share one ordered list of registry
 * keys, though the library search reads only the game's own records in it. The game folder must
 * hold the edition's executable to be accepted; a library path derived from the configuration or
 * the registry is returned without a check that it exists.
 */
#include "vnk/launch/detect.hpp"

#include <fmt/format.h>

#include "env_queries.hpp"
#include "mod_library.hpp"
#include "pack_files.hpp"
#include "texts.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"

namespace vnk::launch {

namespace {

struct SourceLabels {
  std::string_view report;
  std::string_view log;
};

SourceLabels labels_of(ModLibrarySource s) {
  switch (s) {
    case ModLibrarySource::FromConfig:
      return {texts::kLabelModManagerConfig, texts::kLogLabelModManagerConfig};
    case ModLibrarySource::FromRegistry:
      return {"registry", "registry"};
    case ModLibrarySource::SingleFolder:
      break;
  }
  return {texts::kLabelSingleFolder, texts::kLogLabelSingleFolder};
}

// A registry key that may name the game folder, and the value that does.
struct GameDirSource {
  std::string key;
  std::string_view value_name;
};

// The order is the order of trial, and find_mod_library skips the first entry by its index, so
// Live Editor's record must stay first.
std::vector<GameDirSource> game_dir_sources(core::GameEdition edition) {
  const std::string_view n = core::edition_number(edition);
  return {
      {fmt::format("HKLM\\SOFTWARE\\Live Editor\\FC {}", n), "Game Dir"},
      {fmt::format("HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC {}", n), "Install Dir"},
      {fmt::format("HKLM\\SOFTWARE\\WOW6432Node\\EA Sports\\EA SPORTS FC {}", n), "Install Dir"},
  };
}

}  // namespace

std::string_view report_label(ModLibrarySource s) { return labels_of(s).report; }
std::string_view log_label(ModLibrarySource s) { return labels_of(s).log; }

std::optional<GameInstall> find_game_dir(core::GameEdition edition, const platform::Registry& registry) {
  for (const GameDirSource& source : game_dir_sources(edition)) {
    auto value = reg_query_value(registry, source.key, source.value_name);
    if (!value) continue;
    auto dir = trimmed_or_none(*value);
    if (!dir) continue;
    fs::path exe = *dir / core::path_from_utf8(core::game_exe_name(edition));
    std::error_code ec;
    // With the error_code overload a failed lookup counts as no file instead of throwing, so a key
    // naming a stale folder just gives way to the next key.
    if (fs::is_regular_file(exe, ec)) return GameInstall{*dir, std::move(exe), source.key};
  }
  return std::nullopt;
}

std::optional<ModLibrary> find_mod_library(const PackInfo& pack, const platform::Machine& machine) {
  if (auto config = read_json_file(pack.mm_dir / core::path_from_utf8(mod_manager_config_name(pack.game))); config && config->is_object()) {
    auto lib = config->find("ModLibraryPath");
    if (lib != config->end() && lib->is_string()) {
      std::string_view text = core::trim(lib->get_ref<const std::string&>());
      // A blank path, or one without a drive, is passed over and the registry is tried next.
      if (!text.empty() && core::path_drive(core::path_from_utf8(text))) {
        return ModLibrary{core::path_from_utf8(text), ModLibrarySource::FromConfig};
      }
    }
  }

  const auto sources = game_dir_sources(pack.game);
  for (std::size_t i = 1; i < sources.size(); ++i) {
    auto install = reg_query_value(machine.registry, sources[i].key, sources[i].value_name);
    if (!install) continue;
    // Only the drive of the install folder matters here: for Fc27 a value on drive D: leads to
    // FIFA Mod Manager\Mods\FC27 under that drive's root.
    auto drive = core::path_drive(core::path_from_utf8(core::trim(*install)));
    if (!drive) continue;
    return ModLibrary{core::join_relative(drive_root_folder(machine.drives, *drive), mod_library_folder(pack.game)),
                      ModLibrarySource::FromRegistry};
  }

  std::optional<fs::path> only;
  int found = 0;
  for (const fs::path& root : drive_roots(machine.drives)) {
    fs::path candidate = core::join_relative(root, mod_library_folder(pack.game));
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) {
      ++found;
      only = std::move(candidate);
    }
  }
  // Two drives that both hold the folder give none, since nothing here tells which one is in use.
  // When the count is exactly one, the last match kept is also the single match.
  if (found != 1) return std::nullopt;
  return ModLibrary{std::move(*only), ModLibrarySource::SingleFolder};
}

std::string_view mod_library_folder(core::GameEdition edition) {
  return edition == core::GameEdition::Fc26 ? "FIFA Mod Manager\\Mods\\FC26" : "FIFA Mod Manager\\Mods\\FC27";
}

std::string_view mod_manager_config_name(core::GameEdition edition) {
  return edition == core::GameEdition::Fc26 ? "FIFA Mod Manager FC26.json" : "FIFA Mod Manager FC27.json";
}

}  // namespace vnk::launch
