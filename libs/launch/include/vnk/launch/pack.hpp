// Reading a folder as a mod pack.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vnk/core/edition.hpp"
#include "vnk/core/json.hpp"
#include "vnk/launch/error.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

// One opened pack. Paths are absolute and lexically normal.
struct PackInfo {
  fs::path root;
  fs::path main_dir;  // root/Main (nested) or root (flat): holds mm and le
  fs::path mm_dir;    // main_dir/mm
  fs::path le_dir;    // main_dir/le, whether or not it exists
  std::string name;   // last component of root, or all of root when it has none
  std::vector<fs::path> squads;  // files in mm_dir named squads*, sorted
  std::vector<fs::path> mods;    // mod files in mm_dir/mod_cua_bo/<pack_id>, sorted
  std::optional<std::string> pack_id;
  std::optional<std::string> game_tu;
  core::GameEdition game = core::GameEdition::Fc27;
  bool has_live_editor = false;

  friend bool operator==(const PackInfo&, const PackInfo&) = default;
};

// The path may name the root, a folder below it (up to three levels), or a file in the pack;
// it may be relative. Reads only.
std::expected<PackInfo, LaunchError> open_pack(const fs::path& path);

// Whether the pack is bundled: it has a pack id and carries mod files of its own.
bool is_bundled(const PackInfo& pack);

// The pack as the pack status presents it: bundled, game, game_tu, has_live_editor, mods
// (name, size), name, pack_id, root, squads.
core::Json pack_json(const PackInfo& pack);

}  // namespace vnk::launch
