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

#include "vnk/core/edition.hpp"
#include "vnk/core/json.hpp"
#include "vnk/import/extract.hpp"
#include "vnk/import/rar.hpp"
#include "vnk/platform/disk_space.hpp"

namespace vnk::import {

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

// The listing's fields under their own names, paths as text.
core::Json listing_json(const RarListing& listing);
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
