/*
 * Puts the archive listing, the extraction stage and two guarded deletions together as steps that
 * answer a result or a finished text. The import and the report shown before it both begin with
 * list_archive, so they judge an archive by the same facts. The deletions first compare the
 * request with what the last import recorded and touch the disk only after that. No state is kept
 * here between calls: the caller stores the volumes and roots and hands them back.
 */
#include "vnk/import/commands.hpp"

#include <array>

#include "error.hpp"
#include "extract.hpp"
#include "name.hpp"
#include "paths.hpp"
#include "rar.hpp"
#include "texts.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"

namespace vnk::import {
namespace {

// Callers receive only the text, so a cancelled import reaches them as an error like any other
// failure.
std::unexpected<std::string> refuse(const ImportError& e) { return std::unexpected(e.message()); }

// Whole file names, compared with ASCII case ignored. Keep the array size equal to the number of
// names: a spare slot would be an empty name.
constexpr std::array<std::string_view, 4> kBlockingProcesses = {"FIFA Mod Manager.exe", "Launcher.exe", "FC27.exe",
                                                               "FC26.exe"};

// The listing's fields under their own names, paths as text.
core::Json listing_json(const RarListing& l) {
  core::Json volumes = core::Json::array();
  for (const fs::path& v : l.volumes) volumes.push_back(core::path_text(v));
  core::Json out = core::Json::object();
  out["archive"] = core::path_text(l.archive);
  out["volumes"] = std::move(volumes);
  out["pack_name"] = l.pack_name;
  out["has_root_folder"] = l.has_root_folder;
  out["game"] = l.game ? core::Json(core::edition_code(*l.game)) : core::Json(nullptr);
  out["unpacked_size"] = l.unpacked_size;
  out["file_count"] = l.file_count;
  out["multi_volume"] = l.multi_volume;
  out["encrypted"] = l.encrypted;
  out["is_pack"] = l.is_pack;
  out["unsafe_entries"] = l.unsafe_entries;
  return out;
}

}  // namespace

std::optional<PackRef> find_older_pack(std::span<const PackRef> known, std::string_view pack_name,
                                       core::GameEdition edition, const fs::path& new_root) {
  const std::string wanted = normalized_pack_name(pack_name);
  // Without this test, a blank name would match any known pack whose own name also normalises to
  // blank.
  if (core::trim(wanted).empty()) return std::nullopt;
  const std::string new_key = core::pack_path_key(new_root);
  for (const PackRef& pack : known) {
    // A pack already at the new root is not its own predecessor, so it is passed over. When
    // several packs fit, the order of `known` decides.
    if (pack.edition == edition && core::pack_path_key(pack.root) != new_key &&
        normalized_pack_name(pack.name) == wanted)
      return pack;
  }
  return std::nullopt;
}

core::Json older_pack_json(const std::optional<PackRef>& pack) {
  if (!pack) return nullptr;
  return core::Json{{"name", pack->name}, {"root", core::path_text(pack->root)}};
}

std::expected<ExtractedPack, std::string> extract_pack(const fs::path& path, const fs::path& dest_parent,
                                                       const ImportEnv& env) {
  auto listing = list_archive(path, env.password);
  if (!listing) return refuse(listing.error());
  // Polled here because listing can take a while and nothing has been written yet.
  if (env.cancel.load()) return refuse(ImportError::cancelled());
  std::error_code ec;
  // run_extraction_stage opens this folder by handle, so it must exist by then. A folder that is
  // already there is no error, and a refusal further down leaves it in place.
  fs::create_directories(dest_parent, ec);
  if (ec)
    return std::unexpected(texts::destination_parent_not_created(core::path_text(dest_parent), core::os_error_text(ec)));
  if (env.cancel.load()) return refuse(ImportError::cancelled());
  // The name becomes a path component below dest_parent, so it is checked before any path is built
  // from it. The order of these tests picks the text when several apply: an encrypted archive with
  // unsafe entries is answered as password-protected.
  if (!is_valid_pack_folder_name(listing->pack_name)) return refuse(ImportError::unsafe_paths({listing->pack_name}));
  if (listing->encrypted) return refuse(ImportError::password_protected());
  if (!listing->unsafe_entries.empty()) return refuse(ImportError::unsafe_paths(listing->unsafe_entries));
  if (!listing->is_pack) return refuse(ImportError::not_a_pack());
  auto root = run_extraction_stage(*listing, dest_parent, env);
  if (!root) return refuse(root.error());
  return ExtractedPack{std::move(*listing), std::move(*root)};
}

core::Json import_result_json(const fs::path& archive, core::Json older, core::Json pack_info, const fs::path& root) {
  core::Json out = core::Json::object();
  out["archive"] = core::path_text(archive);
  out["older"] = std::move(older);
  out["pack_info"] = std::move(pack_info);
  out["root"] = core::path_text(root);
  return out;
}

std::expected<core::Json, std::string> inspect_report(const fs::path& path, const InspectEnv& env) {
  auto listing = list_archive(path, env.password);
  if (!listing) return refuse(listing.error());
  // An undecided edition is treated as Fc27 for the drive and the older pack, while the report's
  // "game" field stays null.
  const core::GameEdition edition = listing->game.value_or(core::GameEdition::Fc27);
  const std::optional<std::string> drive = env.game_drive ? env.game_drive(edition) : std::nullopt;
  // With a game drive of "E:\" the proposal is the fixed pair of folders below that root; without
  // one, it is the folder holding the first volume.
  const fs::path dest_parent = drive ? core::path_from_utf8(*drive) / "Vantora" / "Bo mod" : listing->archive.parent_path();
  const fs::path destination = dest_parent / core::path_from_utf8(listing->pack_name);

  core::Json out = listing_json(*listing);
  out["dest_parent"] = core::path_text(dest_parent);
  if (drive) {
    const auto game = core::drive_letter(*drive);
    const auto dest = core::drive_letter(core::path_text(dest_parent));
    // Two paths without a drive letter count as the same drive, one with and one without do not.
    // The letters are read only once both are known to be present.
    out["same_drive_as_library"] = game.has_value() == dest.has_value() && (!game || *game == *dest);
  } else {
    out["same_drive_as_library"] = nullptr;
  }
  const std::vector<PackRef> known = env.known_packs ? env.known_packs() : std::vector<PackRef>{};
  // Passing the destination keeps a pack already standing there out of "older"; it shows up under
  // "exists" instead.
  out["older"] = older_pack_json(find_older_pack(known, listing->pack_name, edition, destination));
  const auto free = free_space_at(dest_parent, env.disk);
  // Null means the free space is unknown, which is different from 0 bytes free.
  out["dest_free"] = free ? core::Json(*free) : core::Json(nullptr);
  out["exists"] = path_exists(destination);
  return out;
}

std::expected<void, std::string> delete_archive_volumes(const fs::path& path,
                                                        const std::optional<std::vector<fs::path>>& imported) {
  // The empty test has to come before front(), which needs at least one element.
  if (!imported || imported->empty() || core::pack_path_key(path) != core::pack_path_key(imported->front()))
    return std::unexpected(texts::kOnlyJustImportedArchive);
  for (const fs::path& volume : *imported) {
    std::error_code ec;
    // symlink_status does not follow links, so a link or folder now standing under a volume's name
    // is skipped like a missing file.
    if (!fs::is_regular_file(fs::symlink_status(volume, ec))) continue;
    fs::remove(volume, ec);
    // Nothing is rolled back: if the second of three volumes fails, the first is gone and the
    // third untouched.
    if (ec)
      return std::unexpected(texts::volume_not_deleted(core::path_text(volume), core::os_error_text(ec)));
  }
  return {};
}

std::expected<void, std::string> delete_replaced_pack(const ReplacedPackDeletion& r) {
  const auto key = [](const fs::path& p) { return core::pack_path_key(p); };
  const std::string root_key = key(r.root);
  if (!r.replaced_pack || key(*r.replaced_pack) != root_key)
    return std::unexpected(texts::kOnlyJustReplacedPack);
  if (r.current_root && key(*r.current_root) == root_key) return std::unexpected(texts::kSelectedPackKept);
  const std::optional<fs::path> opened = r.open_pack_root(r.root);
  if (!opened) return std::unexpected(texts::kNoLongerAPack);
  // The lookup may find a pack further up. A folder inside a pack is therefore refused, since only
  // the pack's own root may be removed.
  if (key(*opened) != root_key) return std::unexpected(texts::kNotAPackRoot);
  // The added separator makes this a test for "inside": a program below "pack2" does not count as
  // being inside "pack".
  if (r.own_executable && key(*r.own_executable).starts_with(root_key + static_cast<char>(fs::path::preferred_separator)))
    return std::unexpected(texts::kProgramRunsInside);
  for (const std::string& name : r.running_process_names())
    for (std::string_view blocked : kBlockingProcesses)
      if (core::ascii_iequals(name, blocked))
        return std::unexpected(texts::kCloseGameFirst);
  // Shares the removal used for working folders, so a root that has vanished by now counts as
  // success. A failure can leave part of the tree behind.
  if (auto removed = remove_temp_dir(r.root); !removed)
    return std::unexpected(texts::pack_not_fully_deleted(core::path_text(r.root), removed.error()));
  return {};
}

}  // namespace vnk::import
