// The import, inspect and deletion steps that need no application state: the application
// hands in what it holds (known packs, recorded paths, flags, callbacks) and stores what
// comes back.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/json.hpp"
#include "vnk/import/extract.hpp"
#include "vnk/import/rar.hpp"
#include "vnk/platform/disk_space.hpp"

namespace vnk::import {

// What the import needs to know of a known pack.
struct PackRef {
  std::string name;
  fs::path root;
  bool fc27 = false;
};

// The comparison key of a pack folder (the registry's pack_path_key).
using PathKey = std::function<std::string(const fs::path&)>;

// The first known pack of the same edition, in another folder than `new_root`, whose name
// normalises like `pack_name`; none when the normalised name is blank.
std::optional<PackRef> find_older_pack(std::span<const PackRef> known, std::string_view pack_name, bool fc27,
                                       const fs::path& new_root, const PathKey& key);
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

// The first character in upper case when the second byte is ':'.
std::optional<char> drive_letter(std::string_view path);

struct InspectEnv {
  std::string_view password;
  const platform::DiskSpace& disk;
  // Drive root of the installed game of an edition ("E:\"), none when not found.
  std::function<std::optional<std::string>(bool fc27)> game_drive;
  std::function<std::vector<PackRef>()> known_packs;
  PathKey key;
};

// The listing's fields under their own names, paths as text.
core::Json listing_json(const RarListing& listing);
// The report shown before an import: the listing, the proposed destination, its free space,
// whether it is taken and the pack an import would replace. Writes nothing.
std::expected<core::Json, std::string> inspect_report(const fs::path& path, const InspectEnv& env);

// Deletes the recorded volumes when `path` names the recorded first volume; volumes already
// gone are skipped, the first failure stops.
std::expected<void, std::string> delete_archive_volumes(const fs::path& path,
                                                        const std::optional<std::vector<fs::path>>& imported,
                                                        const PathKey& key);

struct ReplacedPackDeletion {
  fs::path root;
  std::optional<fs::path> replaced_pack;  // recorded by the last import
  std::optional<fs::path> current_root;   // the selected pack's root
  // Root of the pack found at a folder (it may lie above it), none when no pack is there.
  std::function<std::optional<fs::path>(const fs::path&)> open_pack_root;
  std::optional<fs::path> own_executable;
  std::function<std::vector<std::string>()> running_process_names;
  PathKey key;
};

// Refuses anything but the recorded replaced pack's root while it is not selected, not the
// program's own folder and no game or tool runs; then removes the tree without following links.
std::expected<void, std::string> delete_replaced_pack(const ReplacedPackDeletion& request);

}  // namespace vnk::import
