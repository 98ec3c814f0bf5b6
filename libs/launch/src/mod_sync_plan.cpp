#include "mod_sync.hpp"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "env_queries.hpp"
#include "mod_library.hpp"
#include "mods.hpp"
#include "mods_util.hpp"
#include "pack_files.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"
#include "vnk/launch/detect.hpp"
#include "vnk/launch/env.hpp"

namespace vnk::launch::detail {
namespace {

std::optional<std::uintmax_t> file_size_or_none(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  if (ec) return std::nullopt;
  return n;
}

SeenStore survey_store(const fs::path& folder) {
  FolderWalk walk = walk_folder(folder);
  SeenStore store{folder, {}, std::move(walk.folders)};
  store.files.reserve(walk.files.size());
  for (fs::path& file : walk.files) {
    SeenFile seen{std::move(file), std::nullopt, false, std::nullopt};
    seen.name = utf8_file_name(seen.path);
    seen.top_level = core::same_path(seen.path.parent_path(), folder);
    if (seen.top_level && seen.name) seen.size = file_size_or_none(seen.path);
    store.files.push_back(std::move(seen));
  }
  return store;
}

// The sizes of the pack's mods by file name in ASCII lower case; of names equal but for case,
// the last in the pack's order.
std::map<std::string, std::uintmax_t> mod_sizes(const std::vector<SeenMod>& mods) {
  std::map<std::string, std::uintmax_t> sizes;
  for (const SeenMod& m : mods)
    if (m.name && m.size) sizes[core::ascii_lower(*m.name)] = *m.size;
  return sizes;
}

// Deepest first; of equal depth in text length, the later path first.
std::vector<fs::path> deepest_first(std::vector<fs::path> folders) {
  std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
    if (a.native().size() != b.native().size()) return a.native().size() > b.native().size();
    return b < a;
  });
  return folders;
}

// A top-level copy of one of the pack's mods with the mod's size stays. A store being cleaned
// loses every other mod file anywhere in it; any other store loses only other top-level copies
// of the pack's mods: only a Mod Manager mods folder is cleaned, any other folder named as the
// library gets the repair of the pack's own mods and nothing else.
StorePlan plan_store(const SeenStore& store, bool first_open, const PackInfo& pack,
                     const std::map<std::string, std::uintmax_t>& sizes) {
  const bool cleanable = is_mod_store_folder(store.folder, pack.game, pack.mm_dir);
  StorePlan plan{store.folder, first_open && cleanable, {}, {}};
  for (const SeenFile& file : store.files) {
    if (!file.name || (!cleanable && !file.top_level)) continue;
    const auto expected = sizes.find(core::ascii_lower(*file.name));
    const bool known = expected != sizes.end();
    if (file.top_level && known && file.size == expected->second) continue;
    if (plan.cleaning ? is_mod_file_name(*file.name) : known) plan.removals.push_back(file.path);
  }
  if (plan.cleaning) plan.emptied = deepest_first(store.folders);
  return plan;
}

}  // namespace

std::string opened_marker_line(std::string_view pack_id) { return fmt::format("{} v2", pack_id); }

namespace {

// The marker is missing or names another pack or an older format.
bool is_first_open(const std::optional<std::string>& marker, std::string_view pack_id) {
  return marker != opened_marker_line(pack_id);
}

}  // namespace

ModSyncSurvey survey_mod_sync(const PackInfo& pack, std::string_view pack_id, const fs::path& library,
                              const platform::Drives& drives) {
  ModSyncSurvey survey;
  survey.library = library;
  survey.marker = read_pack_code(pack.mm_dir / "da_mo_lan_dau.txt");
  for (const fs::path& m : pack.mods) {
    if (m.filename().empty()) continue;
    survey.mods.push_back({m, utf8_file_name(m), file_size_or_none(m), metadata_readable(library / m.filename())});
  }
  if (core::is_dir(library)) survey.library_store = survey_store(library);
  if (!is_first_open(survey.marker, pack_id)) return survey;

  survey.old_pack_folders = list_old_pack_folders(pack.mm_dir / "mod_cua_bo", pack_id);
  std::sort(survey.old_pack_folders.begin(), survey.old_pack_folders.end());
  for (const fs::path& root : drive_roots(drives)) {
    const fs::path store = core::join_relative(root, mod_library_folder(pack.game));
    if (core::is_dir(store) && !core::same_path(store, library)) survey.other_stores.push_back(survey_store(store));
  }
  return survey;
}

ModSyncPlan plan_mod_sync(const PackInfo& pack, std::string_view pack_id, const ModSyncSurvey& survey) {
  ModSyncPlan plan;
  plan.first_open = is_first_open(survey.marker, pack_id);
  const auto sizes = mod_sizes(survey.mods);
  if (survey.library_store) plan.stores.push_back(plan_store(*survey.library_store, plan.first_open, pack, sizes));
  if (plan.first_open) {
    plan.old_pack_folders = survey.old_pack_folders;
    for (const SeenStore& store : survey.other_stores)
      plan.stores.push_back(plan_store(store, plan.first_open, pack, sizes));
  }

  // A mod is linked where the library lacks it or its copy there goes.
  std::set<std::string> removed_keys;
  for (const StorePlan& store : plan.stores)
    for (const fs::path& p : store.removals) removed_keys.insert(core::path_text_key(p));
  const auto library_drive = core::path_drive(survey.library);
  for (const SeenMod& mod : survey.mods) {
    const fs::path dest = survey.library / mod.path.filename();
    if (mod.in_library && !removed_keys.contains(core::path_text_key(dest))) continue;
    const auto drive = core::path_drive(mod.path);
    plan.links.push_back({mod.path, dest, core::path_text(mod.path.filename()),
                          drive && library_drive && !core::ascii_iequals(*drive, *library_drive)});
  }
  return plan;
}

ModSyncOutcome foreseen_outcome(const ModSyncPlan& plan) {
  ModSyncOutcome outcome;
  outcome.old_pack_folders = plan.old_pack_folders;
  for (const StorePlan& store : plan.stores)
    outcome.removed.insert(outcome.removed.end(), store.removals.begin(), store.removals.end());
  for (const ModLink& link : plan.links) {
    outcome.loaded.push_back(link.name);
    outcome.copied = outcome.copied || link.across_drives;
  }
  return outcome;
}

}  // namespace vnk::launch::detail
