// The career saves and squad files of the game's settings folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/file_stamp.hpp"
#include "vnk/core/json.hpp"

namespace vnk::save {

// One row of the save list.
struct SaveListEntry {
  std::string path;       // the settings folder joined with the file name
  std::string file_name;  // the name as text, invalid parts replaced by U+FFFD
  std::string title;
  std::uint64_t size = 0;
  std::string modified;   // "YYYY-MM-DDTHH:MM:SSZ" of modified_ms
  std::uint64_t modified_ms = 0;  // milliseconds since 1970-01-01 UTC; 0 for an earlier time
  friend bool operator==(const SaveListEntry&, const SaveListEntry&) = default;
};

// Prefix tests on a file name (case matters).
bool is_career_save_name(std::string_view name);          // "CmMgrC", "CmPlyrC"
bool is_manager_career_save_name(std::string_view name);  // "CmMgrC"
bool is_squads_name(std::string_view name);               // "Squads"
bool is_listed_save_name(std::string_view name);          // also "CmMgrL", "CmPlyrL"

// The saves of `settings_dir`, newest first (see sort_save_list). Never fails: a folder that
// cannot be listed gives an empty list, a file that cannot be opened is left out.
std::vector<SaveListEntry> collect_save_list(const std::filesystem::path& settings_dir);
// The answer of the `list_saves` command: one object per entry, keys in byte order.
core::Json list_saves(const std::filesystem::path& settings_dir);
core::Json save_list_entry_json(const SaveListEntry& entry);

// The newest Career save of `folder`: of the regular files whose names pass
// is_career_save_name, the one with the latest write time, of equal times the greater name
// (bytewise). None when the folder cannot be listed or holds none. The analysis, the refresh
// after a launch and the save watchers all decide by this one function.
std::optional<std::filesystem::path> newest_career_save(const std::filesystem::path& folder);
// The newest Career save as the same listing saw it: its path and stamp.
struct NewestSave {
  std::filesystem::path path;
  core::FileStamp stamp;
};
std::optional<NewestSave> newest_career_save_entry(const std::filesystem::path& folder);
// Whether `path` names newest_career_save(folder), compared with same_path_components.
bool is_newest_career_save(const std::filesystem::path& folder, const std::filesystem::path& path);
// The current pack's squad files, then the settings folder's latest "Squads" regular file (of
// equal times the greater name), if any.
std::vector<std::filesystem::path> list_squad_files(std::vector<std::filesystem::path> pack_squads,
                                                    const std::filesystem::path& settings_dir);

// Path texts compared component by component: `\` and `/` alike, repeated separators and
// "." ignored, ".." kept, names compared exactly, a leading separator significant.
bool same_path_components(std::string_view a, std::string_view b);
// Whether the path text names an entry directly inside `folder` (compared as above, ".." not
// resolved): its components but the last are the folder's, and the last is not "..".
bool is_directly_in_folder(std::string_view path, std::string_view folder);

}  // namespace vnk::save
