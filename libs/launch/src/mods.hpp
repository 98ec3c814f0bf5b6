// FIFA Mod Manager's mod library filled with a pack's mods, and the step outcome of the
// pipeline's own steps.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mod_library.hpp"
#include "vnk/core/edition.hpp"
#include "vnk/launch/mods_pipeline.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

// The outcome of one step's work, from which the pipeline builds the step.
struct StepOutcome {
  StepStatus status = StepStatus::Done;
  std::string detail;
};

struct ModSyncResult {
  std::string detail;
  std::vector<std::string> warnings;
  fs::path library;
  StepStatus status = StepStatus::Done;
};

// Makes the library hold the pack's mods: hard links (copies across drives) for missing or
// wrong-sized ones. The first open of a pack code also clears foreign mod files out of every
// Mod Manager mods folder of the edition and deletes superseded pack folders. A dry run
// changes nothing. Never fails.
ModSyncResult sync_mod_library(const PackInfo& pack, const std::optional<ModLibrary>& library, bool dry_run,
                               const platform::Machine& machine);

// A depth-first listing in sorted order. Folders are walked as they are met; links are never
// followed into folders (a link to a folder is neither a file nor a folder here).
struct FolderWalk {
  std::vector<fs::path> files;
  std::vector<fs::path> folders;
};
FolderWalk walk_folder(const fs::path& folder);

// Deletes one file; a deletion refused for lack of permission is retried once after the
// file is made writable. The error is the system's text.
std::expected<void, std::string> remove_file_forced(const fs::path& path);

// Folders (not links) directly in `mod_cua_bo` whose UTF-8 name differs from the pack code,
// ASCII case ignored.
std::vector<fs::path> list_old_pack_folders(const fs::path& mod_cua_bo, std::string_view pack_id);

// A folder whose path ends in "FIFA Mod Manager\Mods\FC26" (FC27 for that edition), ASCII case
// ignored, or the pack's own "<mm>\Mods\FC2x": the only folders the first-open clean-up empties.
bool is_mod_store_folder(const fs::path& folder, core::GameEdition edition, const fs::path& mm_dir);

// The first non-blank line of a UTF-8 text file, trimmed, leading byte-order marks removed;
// none when unreadable, not UTF-8 or blank.
std::optional<std::string> read_pack_code(const fs::path& path);

// The folder of the pack's own mods: mm/mod_cua_bo/<pack code>.
fs::path pack_mods_folder(const PackInfo& pack);

}  // namespace vnk::launch
