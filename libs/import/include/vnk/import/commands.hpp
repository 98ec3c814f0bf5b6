// The import, inspect and deletion steps that need no application state: the application
// hands in what it holds (known packs, recorded paths, flags, callbacks) and stores what
// comes back.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/edition.hpp"
#include "vnk/core/json.hpp"
#include "vnk/platform/clock.hpp"
#include "vnk/platform/disk_space.hpp"
#include "vnk/platform/file_times.hpp"

namespace vnk::import {

namespace fs = std::filesystem;

// What the listing of an archive found, before anything is written.
struct RarListing {
  fs::path archive;                  // the first volume
  std::vector<fs::path> volumes;     // the first volume, then each volume the library opened
  std::string pack_name;             // folder an import creates
  bool has_root_folder = false;      // every entry lies under one top folder named pack_name
  std::optional<core::GameEdition> game;  // none when pack_name names neither or both
  std::uint64_t unpacked_size = 0;   // file entries only, saturating
  std::uint64_t file_count = 0;      // file entries only
  bool multi_volume = false;
  bool encrypted = false;            // a password the given one does not open
  bool is_pack = false;              // FIFA Mod Manager lies where a pack keeps it
  std::vector<std::string> unsafe_entries;
};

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

// What the import needs to know of a known pack.
struct PackRef {
  std::string name;
  fs::path root;
  core::GameEdition edition = core::GameEdition::Fc26;
};

// The first known pack of the same edition, in another folder than `new_root` (by
// core::pack_path_key), whose name normalises like `pack_name`; none when the normalised name
// is blank.
std::optional<PackRef> find_older_pack(std::span<const PackRef> known, std::string_view pack_name,
                                       core::GameEdition edition, const fs::path& new_root);
// null, or {"name": …, "root": …}.
core::Json older_pack_json(const std::optional<PackRef>& pack);

struct ExtractedPack {
  RarListing listing;
  fs::path root;  // dest_parent joined with the pack name
};

// The import up to the new folder in place: listing, cancel polls, creation of `dest_parent`,
// refusal of bad names, passwords, unsafe entries and non-packs, then the extraction stage.
// The error is the text to answer.
std::expected<ExtractedPack, std::string> extract_pack(const fs::path& path, const fs::path& dest_parent,
                                                       const ImportEnv& env);

// The answer of a finished import.
core::Json import_result_json(const fs::path& archive, core::Json older, core::Json pack_info, const fs::path& root);

struct InspectEnv {
  std::string_view password;
  const platform::DiskSpace& disk;
  // Drive root of the installed game of an edition ("E:\"), none when not found.
  std::function<std::optional<std::string>(core::GameEdition)> game_drive;
  std::function<std::vector<PackRef>()> known_packs;
};

// The report shown before an import: the listing, the proposed destination, its free space,
// whether it is taken and the pack an import would replace. Writes nothing.
std::expected<core::Json, std::string> inspect_report(const fs::path& path, const InspectEnv& env);

// Deletes the recorded volumes when `path` names the recorded first volume (by
// core::pack_path_key); volumes already gone are skipped, the first failure stops.
std::expected<void, std::string> delete_archive_volumes(const fs::path& path,
                                                        const std::optional<std::vector<fs::path>>& imported);

struct ReplacedPackDeletion {
  fs::path root;
  std::optional<fs::path> replaced_pack;  // recorded by the last import
  std::optional<fs::path> current_root;   // the selected pack's root
  // Root of the pack found at a folder (it may lie above it), none when no pack is there.
  std::function<std::optional<fs::path>(const fs::path&)> open_pack_root;
  std::optional<fs::path> own_executable;
  std::function<std::vector<std::string>()> running_process_names;
};

// Refuses anything but the recorded replaced pack's root while it is not selected, not the
// program's own folder and no game or tool runs; then removes the tree without following links.
// Paths are compared by core::pack_path_key.
std::expected<void, std::string> delete_replaced_pack(const ReplacedPackDeletion& request);

}  // namespace vnk::import
