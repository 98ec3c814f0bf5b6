// The registry of known packs, packs.json in the app-data folder. Nothing of it is kept in
// memory: readers load the file anew; every change is one load-change-save under the
// process-wide registry lock.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/platform/program_folders.hpp"

namespace vnk::app {

struct Registry {
  std::vector<std::string> packs;   // known pack folders, in the order first remembered
  std::vector<std::string> hidden;  // folders the user took off the list
  std::optional<std::string> current;

  bool operator==(const Registry&) const = default;
};

// packs.json in the app-data folder.
std::filesystem::path registry_path(const platform::ProgramFolders& folders);

// The registry of the file's bytes: the object or array form, else a plain array of path
// texts as `packs`; none when the bytes are neither.
std::optional<Registry> parse_registry(std::string_view bytes);
// packs.json bytes: keys packs, hidden, current in this order, pretty, no final line feed.
std::string registry_file_text(const Registry& r);

// Never fails: a missing, unreadable or invalid file reads as the empty registry. A file that
// is there but unusable or invalid is first set aside as packs.json.bad (logged). Takes the
// registry lock.
Registry load_registry(const platform::ProgramFolders& folders);
// Replaces packs.json through a temporary file; the error is the system's text.
[[nodiscard]] std::expected<void, std::string> save_packs_state(const platform::ProgramFolders& folders,
                                                                const Registry& r);

// The one lock around every load-change-save.
std::mutex& registry_lock();

// Each change below is one load-change-save; a failed save answers the system's error text
// and leaves the file as it was.
// Records the folder as known (first form kept when already there), takes it out of
// `hidden` and makes it `current` in the form handed in.
[[nodiscard]] std::expected<void, std::string> remember_pack(const platform::ProgramFolders& folders,
                                                             const std::filesystem::path& folder);
// Takes the folder out of `packs` and records it in `hidden`; `current` is left alone.
[[nodiscard]] std::expected<void, std::string> hide_pack(const platform::ProgramFolders& folders,
                                                         const std::filesystem::path& folder);
// Sets `current` (null for none), leaving both lists as they are.
[[nodiscard]] std::expected<void, std::string> set_registry_current(const platform::ProgramFolders& folders,
                                                                    const std::optional<std::filesystem::path>& folder);

// Whether the list holds the path, compared by core::pack_path_key.
bool contains_pack_path(const std::vector<std::string>& list, const std::filesystem::path& path);
// Removes every entry with the path's key, the others keeping their order.
void remove_pack_path(std::vector<std::string>& list, const std::filesystem::path& path);

}  // namespace vnk::app
