/*
 * Searches the machine for Live Editor copies, chooses one for a pack and answers the candidate
 * list to the three commands. A search publishes into a record guarded by its own mutex; waiters
 * sleep on that record's condition variable, and the choice copies the hits out first, so the
 * record is not locked while copies are judged. The search lock is taken before the record's
 * mutex. The folder commands store the setting before they build the list, so the answer already
 * reflects the change.
 */
#include "packs/le_pick.hpp"

#include "program/app.hpp"
#include "program/commands.hpp"
#include "packs/packs.hpp"
#include "program/settings.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::app {
namespace {

const platform::Machine& machine_of(const App& app) { return *app.services.machine; }

std::vector<launch::PackInfo> pack_list(const std::vector<PackPtr>& packs) {
  std::vector<launch::PackInfo> out;
  for (const PackPtr& p : packs)
    if (p) out.push_back(*p);
  return out;
}

// Sets le_custom_dir through settings.json: the record with the new value is written first and
// the value in force changes only when that write succeeded.
std::expected<void, std::string> store_custom_dir(AppState& state, std::optional<std::string> dir) {
  Settings copy = state.settings.get();
  // Copied, not moved: the same value is needed again for the settings in force once the save has
  // succeeded.
  copy.le_custom_dir = dir;
  if (auto saved = save_settings(state.folders, copy); !saved) return saved;
  state.settings.with([&](Settings& s) { s.le_custom_dir = std::move(dir); });
  return {};
}

Answer list_answer(AppState& state, const platform::Machine& machine) { return answer_json(le_pick_command(state, false, machine)); }

}  // namespace

bool is_live_editor_dir(const std::filesystem::path& dir) { return launch::find_live_editor_files(dir).has_value(); }

launch::ScanStats detect_live_editors(std::shared_ptr<LeScanShared> scan, std::shared_ptr<std::mutex> scan_lock,
                                      std::vector<PackPtr> packs, const platform::Machine& machine) {
  // Waiters need only the record's mutex, so they can still see the flags and time out while this
  // lock is held.
  std::lock_guard whole_run(*scan_lock);
  {
    std::lock_guard l(scan->m);
    // `done` is left as it is: during a rescan it is still true from the earlier search, so
    // waiters return at once and use the earlier hits.
    scan->scan.running = true;
  }
  launch::LiveEditorSearch found = launch::discover_live_editors(pack_list(packs), machine);
  {
    std::lock_guard l(scan->m);
    LiveEditorScan& s = scan->scan;
    s.found = std::move(found.hits);
    s.duration_ms = found.stats.duration_ms;
    s.registry_hits = found.stats.registry_hits;
    s.scan_hits = found.stats.scan_hits;
    s.timed_out = found.stats.timed_out;
    // Both flags change under one lock, because a reader that saw neither set would take it that
    // no search ever started.
    s.done = true;
    s.running = false;
  }
  scan->cv.notify_all();
  return found.stats;
}

void wait_for_live_editor_search(LeScanShared& scan, std::chrono::nanoseconds budget, const platform::Machine& machine) {
  if (budget <= std::chrono::nanoseconds::zero()) return;
  std::unique_lock l(scan.m);
  if (scan.scan.done || !scan.scan.running) return;
  // Fixed once, so an early wakeup does not extend the wait: with a budget of 300 ms and a wakeup
  // after 120 ms, 180 ms remain.
  const auto deadline = machine.clock.steady_now() + budget;
  while (!scan.scan.done && scan.scan.running) {
    const auto left = deadline - machine.clock.steady_now();
    if (left <= std::chrono::nanoseconds::zero()) break;
    if (!machine.waiter.wait_for(scan.cv, l, std::chrono::duration_cast<std::chrono::nanoseconds>(left))) break;
  }
}

launch::LiveEditorSelection choose_live_editor_after_search(const AppState& state, const launch::PackInfo* pack,
                                                            std::chrono::nanoseconds budget, const platform::Machine& machine) {
  wait_for_live_editor_search(*state.le_scan, budget, machine);
  launch::LiveEditorChoiceInput input;
  {
    std::lock_guard l(state.le_scan->m);
    // When the wait ran out, these are the hits of an earlier search, if there was one.
    input.hits = state.le_scan->scan.found;
  }
  state.settings.with([&](const Settings& s) {
    input.le_choice = s.le_choice;
    input.le_custom_dir = s.le_custom_dir;
  });
  if (pack) input.pack = *pack;
  return launch::choose_live_editor(input, machine);
}

core::Json le_pick_command(AppState& state, bool rescan, const platform::Machine& machine) {
  bool search_now = rescan;
  if (!rescan) {
    bool running = false, done = false;
    {
      std::lock_guard l(state.le_scan->m);
      running = state.le_scan->scan.running;
      done = state.le_scan->scan.done;
    }
    if (!done && running) wait_for_live_editor_search(*state.le_scan, kLeCommandWait, machine);
    // Uses the flags read before the wait. A search that outlasts the wait therefore does not lead
    // to a second one; the list is built from what is published by then.
    search_now = !done && !running;
  }
  if (search_now) detect_live_editors(state.le_scan, state.le_scan_lock, collect_packs(state), machine);

  const PackPtr pack = current_pack(state);
  // Zero budget, since any waiting has already been done above.
  const launch::LiveEditorSelection selection = choose_live_editor_after_search(state, pack.get(), {}, machine);
  core::Json list = core::Json::array();
  for (const launch::LiveEditorCandidate& c : selection.candidates) list.push_back(launch::live_editor_candidate_json(c));
  return list;
}

Answer cmd_list_live_editors(App& app, const core::Json& args) {
  bool rescan = false;
  // A missing or non-boolean `rescan` counts as false.
  if (auto it = args.find("rescan"); it != args.end() && it->is_boolean()) rescan = it->get<bool>();
  return answer_json(le_pick_command(app.state, rescan, machine_of(app)));
}

Answer cmd_pick_live_editor_folder(App& app, const core::Json&) {
  const std::optional<std::string> picked = app.shell.pick_folder(kPickLiveEditorTitle);
  // A cancelled dialog is no error: the setting stays and the current list is answered.
  if (!picked || picked->empty()) return list_answer(app.state, machine_of(app));
  const std::string dir = core::utf8_lossy(*picked);
  // Checked before storing, so a wrong folder leaves the earlier choice in place.
  if (!is_live_editor_dir(core::path_from_utf8(dir))) return std::unexpected(std::string(kNotLiveEditorText));
  if (auto stored = store_custom_dir(app.state, dir); !stored) return std::unexpected(stored.error());
  return list_answer(app.state, machine_of(app));
}

Answer cmd_forget_live_editor_folder(App& app, const core::Json&) {
  if (auto stored = store_custom_dir(app.state, std::nullopt); !stored) return std::unexpected(stored.error());
  return list_answer(app.state, machine_of(app));
}

}  // namespace vnk::app
