// The mod library sync in three steps: a plan made from what the disk holds, the work that
// carries it out, and the words that tell its outcome. A dry run plans and tells.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch::detail {

// A file of a store as found before the sync changes anything.
struct SeenFile {
  fs::path path;
  std::optional<std::string> name;     // the file name when it is UTF-8
  bool top_level = false;              // directly in the store's folder
  std::optional<std::uintmax_t> size;  // read for top-level files only
};

// A folder holding mods: the library, or another drive's Mod Manager mods folder.
struct SeenStore {
  fs::path folder;
  std::vector<SeenFile> files;    // in walk_folder's order
  std::vector<fs::path> folders;  // in walk_folder's order
};

// One of the pack's mods that has a file name.
struct SeenMod {
  fs::path path;
  std::optional<std::string> name;  // the file name when it is UTF-8
  std::optional<std::uintmax_t> size;
  bool in_library = false;  // something is at the library's path of that name
};

// What the sync looks at, read before anything changes.
struct ModSyncSurvey {
  fs::path library;
  std::optional<std::string> marker;       // the pack code line of da_mo_lan_dau.txt
  std::vector<SeenMod> mods;               // in the pack's order
  std::optional<SeenStore> library_store;  // none when the library is no folder
  // Read on a first open only.
  std::vector<fs::path> old_pack_folders;  // superseded pack folders in mod_cua_bo, sorted
  std::vector<SeenStore> other_stores;     // other drives' Mod Manager mods folders
};

// What is done to one store.
struct StorePlan {
  fs::path folder;
  bool cleaning = false;           // a first open of a Mod Manager mods folder: foreign mods go too
  std::vector<fs::path> removals;  // in walk order
  std::vector<fs::path> emptied;   // when cleaning: its folders, deepest first, removed if empty
};

// One mod put into the library: a hard link, else a copy.
struct ModLink {
  fs::path from;
  fs::path to;
  std::string name;  // the file name as shown
  bool across_drives = false;
};

struct ModSyncPlan {
  bool first_open = false;
  std::vector<fs::path> old_pack_folders;  // deleted with everything in them
  std::vector<StorePlan> stores;           // the library first
  std::vector<ModLink> links;              // mods missing from the library or replaced there
};

// What the sync did, or for a dry run what it would do.
struct ModSyncOutcome {
  std::vector<fs::path> old_pack_folders;
  std::vector<fs::path> removed;
  std::vector<std::string> loaded;
  bool copied = false;
  std::vector<std::string> warnings;
};

// "<pack code> v2": the line of da_mo_lan_dau.txt once the pack was opened.
std::string opened_marker_line(std::string_view pack_id);

// Reads the marker, the pack's mods and the stores; other drives' stores and old pack folders
// only on a first open.
ModSyncSurvey survey_mod_sync(const PackInfo& pack, std::string_view pack_id, const fs::path& library,
                              const platform::Drives& drives);
// Which files go and which mods are linked. Pure.
ModSyncPlan plan_mod_sync(const PackInfo& pack, std::string_view pack_id, const ModSyncSurvey& survey);

// The plan's outcome as if every step succeeds.
ModSyncOutcome foreseen_outcome(const ModSyncPlan& plan);
// Carries the plan out; what fails becomes a warning.
ModSyncOutcome apply_mod_sync(const ModSyncPlan& plan, const platform::Links& links);
// After the work: writes the marker on a first open and appends the run to nhat_ky_mo_bo.txt.
void record_mod_sync(const PackInfo& pack, std::string_view pack_id, const ModSyncPlan& plan,
                     ModSyncOutcome& outcome, const fs::path& library, std::string_view source_label,
                     const platform::Clock& clock);

// The step's detail: what a dry run would do, or what was done.
std::string describe_mod_sync(const ModSyncPlan& plan, const ModSyncOutcome& outcome, const fs::path& library,
                              bool dry_run);
// One line of nhat_ky_mo_bo.txt, CR LF included.
std::string mod_sync_log_line(std::string_view time_stamp, const ModSyncPlan& plan, const ModSyncOutcome& outcome,
                              const fs::path& library, std::string_view source_label);

}  // namespace vnk::launch::detail
