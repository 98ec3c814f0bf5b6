/*
 * Fills the mod library folder with a pack's mods and supplies the file and folder helpers this
 * needs. sync_mod_library settles the library path and leaves early when there is no pack code or
 * no mod to load. Otherwise it surveys the disk, makes a plan from the survey, and either foresees
 * the plan's outcome or applies it. A real run also records the result, and both kinds end in the
 * same description.
 */
#include "mods.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "mod_library.hpp"
#include "mod_sync.hpp"
#include "mods_util.hpp"
#include "pack_files.hpp"
#include "texts.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"

namespace vnk::launch {

namespace {

using core::is_dir;
using detail::utf8_file_name;

// A real folder, not a link to one.
bool is_plain_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(p, ec)) && !ec && !core::is_link(p);
}

// The entries of a folder; unreadable entries and unlistable folders give nothing.
std::vector<fs::path> folder_entries(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
  return out;
}

void walk_into(const fs::path& folder, FolderWalk& walk) {
  std::vector<fs::path> entries = folder_entries(folder);
  // Directory order is unspecified; sorting makes the listing, and the plans built from it,
  // repeatable.
  std::sort(entries.begin(), entries.end());
  for (const fs::path& e : entries) {
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(e, ec);
    if (ec) continue;
    // A folder is listed before its contents, so `folders` runs parents first and has to be
    // reordered before folders are deleted. A directory that counts as a link matches neither
    // branch, which keeps the walk inside the tree.
    if (fs::is_directory(own) && !core::is_link(e)) {
      walk.folders.push_back(e);
      walk_into(e, walk);
    } else if (fs::is_regular_file(own) || (fs::is_symlink(own) && fs::is_regular_file(fs::status(e, ec)) && !ec)) {
      walk.files.push_back(e);
    }
  }
}

bool has_fifamod_extension(const fs::path& p) {
  return core::ascii_iequals(core::path_text(p.extension()), ".fifamod");
}

// Text for the log when no library was given: with the code FC26 and a main folder apart from the
// root it is `Main\mm\Mods\FC26`.
std::string fallback_relative(const PackInfo& pack) {
  const std::string_view code = core::edition_code(pack.game);
  return pack.main_dir != pack.root ? fmt::format("Main\\mm\\Mods\\{}", code) : fmt::format("mm\\Mods\\{}", code);
}

}  // namespace

FolderWalk walk_folder(const fs::path& folder) {
  FolderWalk walk;
  walk_into(folder, walk);
  return walk;
}

#ifndef _WIN32
std::expected<void, std::string> remove_file_forced(const fs::path& path) {
  if (::unlink(path.c_str()) == 0) return {};
  // errno is saved before another call can change it. Errors other than a refused permission
  // return at once, since making the file writable would not cure them.
  int err = errno;
  if (err != EACCES && err != EPERM) return std::unexpected(core::os_error_text(err));
  // lstat looks at the entry itself while chmod follows links, so the S_ISREG test keeps a link's
  // target from being changed. The mask drops the file type bits: mode 0100444 becomes 0644 before
  // the second try.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
    (void)::chmod(path.c_str(), (st.st_mode | S_IWUSR) & 07777);
  if (::unlink(path.c_str()) == 0) return {};
  return std::unexpected(core::os_error_text(errno));
}
#endif

std::vector<fs::path> list_old_pack_folders(const fs::path& mod_cua_bo, std::string_view pack_id) {
  std::vector<fs::path> out;
  for (const fs::path& e : folder_entries(mod_cua_bo)) {
    if (!is_plain_dir(e)) continue;
    auto name = utf8_file_name(e);
    // The first open deletes the folders listed here, so one whose name gives no UTF-8 text is
    // left out and kept.
    if (name && !core::ascii_iequals(*name, pack_id)) out.push_back(e);
  }
  return out;
}

bool is_mod_store_folder(const fs::path& folder, core::GameEdition edition, const fs::path& mm_dir) {
  const std::string text = core::path_text(folder);
  const std::vector<std::string_view> pieces = core::path_pieces(text);
  if (pieces.size() < 3) return false;
  const std::size_t n = pieces.size();
  if (!core::ascii_iequals(pieces[n - 1], core::edition_code(edition)) || !core::ascii_iequals(pieces[n - 2], "Mods"))
    return false;
  // `D:\FIFA Mod Manager\Mods\FC26` passes by its last three pieces, whatever the drive. With
  // another parent the folder must be the pack's own, so merely ending in `Mods\FC26` is not
  // enough.
  if (core::ascii_iequals(pieces[n - 3], "FIFA Mod Manager")) return true;
  return core::same_path(folder, mm_dir / "Mods" / core::path_from_utf8(core::edition_code(edition)));
}

std::optional<std::string> read_pack_code(const fs::path& path) {
  auto bytes = core::read_file(path);
  if (!bytes || !core::is_valid_utf8(*bytes)) return std::nullopt;
  for (std::string_view line : core::split(strip_byte_order_marks(*bytes), '\n')) {
    std::string_view t = core::trim(line);
    if (!t.empty()) return std::string(t);
  }
  return std::nullopt;
}

fs::path pack_mods_folder(const PackInfo& pack) {
  fs::path folder = pack.mm_dir / "mod_cua_bo";
  if (pack.pack_id) folder /= core::path_from_utf8(*pack.pack_id);
  return folder;
}

ModSyncResult sync_mod_library(const PackInfo& pack, const std::optional<ModLibrary>& given, bool dry_run,
                               const platform::Machine& machine) {
  ModSyncResult r;
  r.library = given ? given->path : pack.mm_dir / "Mods" / core::path_from_utf8(core::edition_code(pack.game));
  if (!pack.pack_id) {
    r.status = StepStatus::Skipped;
    r.detail = texts::kSyncNoPackCode;
    return r;
  }
  const fs::path mods_folder = pack_mods_folder(pack);
  // This test stands before the folder is created, so a pack without mod files leaves the disk
  // unchanged.
  if (std::none_of(pack.mods.begin(), pack.mods.end(), has_fifamod_extension) || !is_dir(mods_folder)) {
    r.status = StepStatus::Skipped;
    r.detail = texts::sync_no_mod_files(core::path_text(mods_folder));
    return r;
  }
  // The survey lists a library only where it finds a directory, so a real run creates the folder
  // first; a dry run plans without it.
  if (!dry_run && !is_dir(r.library)) {
    if (auto made = core::create_dirs(r.library); !made) {
      r.status = StepStatus::Warn;
      r.detail = texts::library_not_created(core::path_text(r.library), made.error());
      r.warnings.push_back(r.detail);
      return r;
    }
  }

  const std::string& pack_id = *pack.pack_id;
  const detail::ModSyncPlan plan =
      detail::plan_mod_sync(pack, pack_id, detail::survey_mod_sync(pack, pack_id, r.library, machine.drives));
  detail::ModSyncOutcome outcome;
  if (dry_run) {
    outcome = detail::foreseen_outcome(plan);
  } else {
    outcome = detail::apply_mod_sync(plan, machine.links);
    const std::string source_label =
        given ? std::string(log_label(given->source)) : texts::log_library_fallback(fallback_relative(pack));
    // Runs after the changes because it takes their outcome; a dry run records nothing.
    detail::record_mod_sync(pack, pack_id, plan, outcome, r.library, source_label, machine.clock);
  }
  r.detail = detail::describe_mod_sync(plan, outcome, r.library, dry_run);
  r.warnings = std::move(outcome.warnings);
  r.status = r.warnings.empty() ? StepStatus::Done : StepStatus::Warn;
  return r;
}

}  // namespace vnk::launch
