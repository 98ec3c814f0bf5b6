// Safe extraction of a listed archive into a new pack folder: free-space test, the working
// folder and its guard, path checks per entry, progress, cancel and the move into place.
// The library writes nothing itself: every entry is tested and its data written here.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/import/error.hpp"
#include "vnk/import/rar.hpp"
#include "vnk/platform/clock.hpp"
#include "vnk/platform/disk_space.hpp"
#include "vnk/platform/file_times.hpp"

namespace vnk::import {

struct ImportProgress {
  std::string current_file;
  std::uint64_t done_bytes = 0;
  std::uint64_t total_bytes = 0;
};
using ProgressSink = std::function<void(const ImportProgress&)>;

// What an import needs from its surroundings.
struct ImportEnv {
  const std::atomic<bool>& cancel;  // polled; set by other threads to stop the import
  ProgressSink progress;            // called on the extracting thread, at most every 100 ms
  std::string_view password;        // offered once to an archive that asks; empty: none
  const platform::Clock& clock;
  const platform::DiskSpace& disk;
  const platform::FileTimes& file_times;  // sets the entries' last-write times
};

inline constexpr std::uint64_t kFreeSpaceMargin = 1073741824;

// The path's metadata can be read, following a link or else the link itself.
bool path_exists(const fs::path& path);
// Free bytes on the volume of the nearest existing folder at or above `path` (relative paths
// are taken against the working folder).
std::optional<std::uint64_t> free_space_at(const fs::path& path, const platform::DiskSpace& disk);
// Removes the tree after clearing read-only marks; the path's last name and everything below
// it are reached by handle, so links are removed, never entered. Success when nothing is
// there. The error is the system error text.
std::expected<void, std::string> remove_temp_dir(const fs::path& path);
// Clears the read-only mark of every entry of the tree without following links.
void clear_readonly_tree(const fs::path& path);

// Removes the working folder `working_name` inside the temporary folder (and the temporary
// folder from `parent` when this import created it and it is empty) unless disarmed; also
// when the stage is left by an exception. Both folders are given as open handles, which must
// outlive the guard, so nothing is reached through a link put in their place.
class TempDirGuard {
 public:
  TempDirGuard(int parent, int temporary, std::string working_name, bool remove_temporary);
  ~TempDirGuard();
  TempDirGuard(const TempDirGuard&) = delete;
  TempDirGuard& operator=(const TempDirGuard&) = delete;
  void disarm() { armed_ = false; }

 private:
  int parent_;
  int temporary_;
  std::string working_name_;
  bool remove_temporary_;
  bool armed_ = true;
};

// Extracts every entry of the listed archive below `destination` under unrar_lock, refusing
// unsafe names and links. With a root folder, that folder is spelt as the listing's
// pack_name. Answers the name of the last entry read.
std::expected<std::string, ImportError> extract_archive(const RarListing& listing, const fs::path& destination,
                                                        const ImportEnv& env);

// The whole stage: destination and space tests, the working folder beside the destination,
// extraction, the move to `dest_parent`/pack_name and the final progress report. Answers
// the new pack folder. The parent folder must exist. Below it, every folder is created,
// emptied and removed through the handle of the folder above: a link planted under the
// temporary folder's name is removed by itself, never followed.
std::expected<fs::path, ImportError> run_extraction_stage(const RarListing& listing, const fs::path& dest_parent,
                                                          const ImportEnv& env);

}  // namespace vnk::import
