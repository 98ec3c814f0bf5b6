// Reading a folder as a mod pack.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/json.hpp"
#include "vnk/core/edition.hpp"
#include "vnk/launch/error.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

inline constexpr std::string_view kModManagerExe = "FIFA Mod Manager.exe";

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

// The whole file as UTF-8 JSON after leading U+FEFF characters; none when it cannot be read,
// is not UTF-8 or does not parse.
std::optional<core::Json> read_json_file(const fs::path& path);
// Byte-wise, case-sensitive substring test.
bool text_contains(std::string_view haystack, std::string_view needle);
std::string_view strip_byte_order_marks(std::string_view text);
// Over the profiles of one edition: AppliedMods entries that are no separator and carry a
// non-empty ModFilePath.
std::size_t count_applied_mods(const core::Json& profiles);
// Ends with ".fifamod", or ".fifamod." followed by ASCII digits only (ASCII case ignored).
bool is_mod_file_name(std::string_view name);
// A pack code usable as one path component: no separator, no ":", no NUL, not "." or "..",
// not a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension).
bool is_plain_pack_id(std::string_view id);

// The entry of `dir` named `name`, matched exactly first and then ignoring ASCII case.
std::optional<fs::path> find_entry_ignoring_case(const fs::path& dir, std::string_view name);

}  // namespace vnk::launch
