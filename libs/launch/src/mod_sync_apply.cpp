/*
 * Carries out a sync plan on the disk and records the run. Old pack folders are deleted first,
 * then store files, and only then are mods linked, because linking leaves an occupied place alone.
 * The outcome is passed through the steps and gathers what was done along with the warnings; the
 * recording step comes last and may add one more.
 */
#include "mod_sync.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "mods.hpp"
#include "mods_util.hpp"
#include "texts.hpp"
#include "time_text.hpp"
#include "vnk/core/fd_io.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/windows_path.hpp"

namespace vnk::launch::detail {
namespace {

// Appends the bytes at the end of the file, creating it; interrupted or partial writes are
// continued.
void append_to_file(const fs::path& path, std::string_view bytes) {
  int fd = core::open_fd(path, O_WRONLY | O_CREAT | O_APPEND);
  // Failing to open or write the log is not reported; the sync's result does not depend on it.
  if (fd < 0) return;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

void remove_files(const StorePlan& store, ModSyncOutcome& outcome) {
  for (const fs::path& file : store.removals) {
    auto gone = remove_file_forced(file);
    // Counts as removed only when the call succeeded and nothing is found at the path afterwards.
    if (gone && !metadata_readable(file))
      outcome.removed.push_back(file);
    else
      outcome.warnings.push_back(texts::store_file_not_removed(core::path_text(file)));
  }
  // Relies on the plan's deepest-first order: a parent becomes empty only after its subfolders are
  // gone. Folders still holding something stay.
  for (const fs::path& folder : store.emptied) {
    std::error_code ec;
    if (fs::is_empty(folder, ec) && !ec) fs::remove(folder, ec);
  }
}

// A place in the library still taken (by a copy that could not be removed) is left as it is.
void link_mod(const ModLink& link, const platform::Links& links, ModSyncOutcome& outcome) {
  if (metadata_readable(link.to)) return;
  // A hard link cannot span two volumes, so a mod on another drive ends up as a copy.
  if (!links.create_hard_link(link.from, link.to)) {
    std::error_code ec;
    fs::copy_file(link.from, link.to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      outcome.warnings.push_back(texts::mod_not_loaded(link.name));
      return;
    }
    // One copied mod sets this for the whole run.
    outcome.copied = true;
  }
  // The target is looked up again, so a mod is listed as loaded only if something is really there.
  if (metadata_readable(link.to))
    outcome.loaded.push_back(link.name);
  else
    outcome.warnings.push_back(texts::mod_not_loaded(link.name));
}

}  // namespace

ModSyncOutcome apply_mod_sync(const ModSyncPlan& plan, const platform::Links& links) {
  ModSyncOutcome outcome;
  for (const fs::path& old : plan.old_pack_folders) {
    // remove_all deletes links themselves, never what they point to.
    std::error_code ec;
    fs::remove_all(old, ec);
    // A folder already gone counts as deleted, since remove_all reports no error for it.
    if (!ec) outcome.old_pack_folders.push_back(old);
  }
  for (const StorePlan& store : plan.stores) remove_files(store, outcome);
  for (const ModLink& link : plan.links) link_mod(link, links, outcome);
  return outcome;
}

void record_mod_sync(const PackInfo& pack, std::string_view pack_id, const ModSyncPlan& plan,
                     ModSyncOutcome& outcome, const fs::path& library, std::string_view source_label,
                     const platform::Clock& clock) {
  // The marker is written before the log line is built, so the outcome given to that line already
  // holds a failed marker write.
  if (plan.first_open) {
    if (auto w = core::write_file(pack.mm_dir / "da_mo_lan_dau.txt", opened_marker_line(pack_id) + "\r\n"); !w)
      outcome.warnings.push_back(texts::opened_marker_not_written(w.error()));
  }
  append_to_file(pack.mm_dir / "nhat_ky_mo_bo.txt",
                 mod_sync_log_line(log_time_stamp(clock), plan, outcome, library, source_label));
}

}  // namespace vnk::launch::detail
