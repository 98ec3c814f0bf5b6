// Safe extraction of a listed archive into a new pack folder: free-space test, the working
// folder and its guard, path checks per entry, progress, cancel and the move into place.
// The library writes nothing itself: every entry is tested and its data written here.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "error.hpp"
#include "vnk/import/commands.hpp"
#include "vnk/platform/disk_space.hpp"

namespace vnk::import {

// The path's metadata can be read, following a link or else the link itself.
bool path_exists(const fs::path& path);
// Free bytes on the volume of the nearest existing folder at or above `path` (relative paths
// are taken against the working folder).
std::optional<std::uint64_t> free_space_at(const fs::path& path, const platform::DiskSpace& disk);
// Removes the tree after clearing read-only marks; the path's last name and everything below
// it are reached by handle, so links are removed, never entered. Success when nothing is
// there. The error is the system error text.
std::expected<void, std::string> remove_temp_dir(const fs::path& path);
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
