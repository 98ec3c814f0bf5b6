// Writers of folder trees for tests: mod packs as they arrive from an archive, and game
// install folders with their executable and installer data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pe_writer.hpp"
#include "support/rar_fixtures.hpp"

namespace vnk::test {

namespace fs = std::filesystem;

// Writes the bytes, creating missing parent folders.
void write_bytes(const fs::path& file, std::string_view bytes);

// A mod file whose FETM header carries `build`: magic, format version, name length L, 3 + L
// bytes, the build (little-endian) at offset 9 + L, then `body`.
std::string mod_file_bytes(std::uint32_t build, std::uint8_t format_version = 2, std::string_view name_field = "mod",
                           std::string_view body = "payload");

struct ModFile {
  std::string name;
  std::optional<std::uint32_t> build;  // none: a file without a FETM header
};

// A FIFA Mod Manager profile document: under Profiles.<edition> one profile whose AppliedMods
// lists the files (an empty name becomes a separator entry), and GamesConfig's
// DefaultGameExecutablePath when given.
std::string profile_json(std::string_view edition, const std::vector<std::string>& applied_files,
                         std::optional<std::string> default_exe = std::nullopt);

struct PackTree {
  bool nested = true;  // root/Main/mm (nested) or root/mm (flat)
  bool live_editor = false;
  std::optional<std::string> ma_goi;  // the whole content of mm/ma_goi.txt
  std::vector<std::string> squads;    // file names in mm
  std::vector<ModFile> mods;          // in mm/mod_cua_bo/<mods_folder>
  std::string mods_folder;            // default: the first line of ma_goi
  std::map<std::string, std::string> mm_files;    // more files in mm, by name
  std::map<std::string, std::string> root_files;  // files in the root (.bat, .url ...)
};

// Writes the pack below `root` and returns its main folder.
fs::path write_pack_tree(const fs::path& root, const PackTree& pack);

struct GameInstallTree {
  std::string exe_name = "FC27.exe";
  VersionInfo exe_version = version_info({1, 0, 140, 25370}, {1, 0, 140, 25370}, u"1.0.140.25370", u"1.0.140.25370");
  std::optional<std::string> installer_version = "1.0.140.25370";
};

// The game's executable and __Installer/installerdata.xml in `dir`.
void write_game_install(const fs::path& dir, const GameInstallTree& game);

}  // namespace vnk::test
