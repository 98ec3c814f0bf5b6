/*
 * Turns the plan and the outcome of a library sync into text: a report for the step and one line
 * for the log. The plan tells whether this is a first open and which stores are cleaned; the
 * outcome supplies the removed files, the loaded mods and whether copies were made. Nothing here
 * touches the disk, so a dry run can pass a foreseen outcome in place of a real one.
 */
#include "mod_sync.hpp"

#include <fmt/format.h>

#include "mods_util.hpp"
#include "texts.hpp"
#include "vnk/core/windows_path.hpp"

namespace vnk::launch::detail {
namespace {

// The stores cleaned, each as ` "<folder>"`.
std::string cleaned_stores_text(const ModSyncPlan& plan) {
  // Each entry brings its own leading space, so a caller can append the result directly; with no
  // store cleaned the text is empty.
  std::string text;
  for (const StorePlan& store : plan.stores)
    if (store.cleaning) text += fmt::format(" \"{}\"", core::path_text(store.folder));
  return text;
}

std::vector<std::string> dry_run_lines(const ModSyncPlan& plan, const ModSyncOutcome& outcome,
                                       const std::string& library_text) {
  std::vector<std::string> lines;
  lines.push_back(texts::sync_dry_run_summary(plan.first_open ? texts::kFirstOpenWord : texts::kLaterOpenWord,
                                              library_text, outcome.removed.size(), outcome.loaded.size()));
  // Old folders, removals and loads each get a line only when there are some, so an empty outcome
  // leaves the summary alone.
  if (!outcome.old_pack_folders.empty()) {
    std::vector<std::string> olds;
    for (const fs::path& p : outcome.old_pack_folders) olds.push_back(core::path_text(p));
    lines.push_back(texts::sync_dry_run_old_folders(join(olds, ", ")));
  }
  if (!outcome.removed.empty()) {
    std::string line = texts::kSyncDryRunRemovals;
    for (const fs::path& p : outcome.removed) line += "\n  - " + core::path_text(p);
    lines.push_back(std::move(line));
  }
  if (!outcome.loaded.empty())
    lines.push_back(texts::sync_dry_run_loads(outcome.copied ? texts::kCopiedAcrossDrives : texts::kHardLinked,
                                              join(outcome.loaded, ", ")));
  return lines;
}

std::string done_line(const ModSyncPlan& plan, const ModSyncOutcome& outcome, const std::string& library_text) {
  // A first open is reported as such even when nothing was removed or loaded, so this test comes
  // before the counts.
  if (plan.first_open)
    return texts::sync_first_open_done(cleaned_stores_text(plan), outcome.removed.size(), outcome.loaded.size(),
                                       library_text);
  if (!outcome.removed.empty() || !outcome.loaded.empty())
    return texts::sync_repaired(library_text, outcome.loaded.size(), outcome.removed.size());
  return texts::sync_nothing_to_do(library_text);
}

}  // namespace

std::string describe_mod_sync(const ModSyncPlan& plan, const ModSyncOutcome& outcome, const fs::path& library,
                              bool dry_run) {
  const std::string library_text = core::path_text(library);
  std::vector<std::string> lines =
      dry_run ? dry_run_lines(plan, outcome, library_text) : std::vector{done_line(plan, outcome, library_text)};
  // The advice follows either form, since a foreseen outcome also sets `copied` when a link would
  // cross drives.
  if (outcome.copied) lines.push_back(texts::kSyncCopyAdvice);
  return join(lines, "\n");
}

std::string mod_sync_log_line(std::string_view time_stamp, const ModSyncPlan& plan, const ModSyncOutcome& outcome,
                              const fs::path& library, std::string_view source_label) {
  return texts::sync_log_line(time_stamp, plan.first_open ? texts::kLogYes : texts::kLogNo, core::path_text(library),
                              source_label, cleaned_stores_text(plan), outcome.removed.size(), outcome.loaded.size());
}

}  // namespace vnk::launch::detail
