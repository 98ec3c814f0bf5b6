/*
 * Starts the game with the current pack and collects a report zip. cmd_launch takes the single
 * launch slot, may start a career analysis on a thread of its own, and runs launch_game_command,
 * which picks the Live Editor folder and hands over to launch::launch_pack. Each step is sent to
 * the interface as it is reported. Collecting a report does not take the slot, so it can run
 * beside a launch.
 */
#include "packs/launch.hpp"

#include <atomic>

#include "career/analyze.hpp"
#include "program/commands.hpp"
#include "program/error_log.hpp"
#include "program/events.hpp"
#include "packs/le_pick.hpp"
#include "program/settings.hpp"
#include "update/update.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/launch/le.hpp"
#include "vnk/launch/mods_pipeline.hpp"
#include "vnk/launch/preflight.hpp"
#include "vnk/launch/report.hpp"
#include "vnk/save/save.hpp"
#include "vnk/save/saves.hpp"

namespace vnk::app {

namespace {

namespace fs = std::filesystem;

// One launch at a time: two pipelines must never work on one mod library together.
std::atomic<bool> g_launch_running{false};

// The exchange tests and sets the flag in one step, and the object that found it false owns the
// slot. taken_ remembers this, so the destructor of a refused slot does not free the one a running
// launch holds.
class LaunchSlot {
 public:
  LaunchSlot() : taken_(!g_launch_running.exchange(true)) {}
  ~LaunchSlot() {
    if (taken_) g_launch_running.store(false);
  }
  LaunchSlot(const LaunchSlot&) = delete;
  LaunchSlot& operator=(const LaunchSlot&) = delete;
  bool taken() const { return taken_; }

 private:
  bool taken_;
};

bool any_step_failed(const launch::LaunchReport& report) {
  for (const launch::LaunchStep& s : report.steps)
    if (s.status == launch::StepStatus::Error) return true;
  return false;
}

// The analysis reads whole saves on this thread, as a thread of the blocking pool would.
constexpr std::size_t kRefreshStack = 8u * 1024 * 1024;

void start_career_refresh(App& app) {
  AppState& state = app.state;
  // The services and the settings folder are fetched now and copied into the thread. The state is
  // captured by reference, so it must outlive the detached thread.
  const Services services = app.services;
  const fs::path settings_dir = game_settings_dir(state);
  auto thread = core::spawn_thread(std::nullopt, kRefreshStack, [&state, services, settings_dir] {
    refresh_career_after_launch(state, services, settings_dir);
  });
  // A thread that could not be started is ignored: the launch goes on without the refresh.
  if (thread) thread->detach();
}

}  // namespace

// Having no career save is normal and ends quietly; the result of the analysis is dropped as well,
// so nothing here can fail the launch.
void refresh_career_after_launch(AppState& state, const Services& services, const fs::path& settings_dir) {
  const std::optional<fs::path> newest = save::newest_career_save(settings_dir);
  if (!newest) return;
  // Only the analysis's files matter here: the history and the award layout.
  (void)analyze_career_save(state, services, core::path_text(*newest));
}

std::expected<launch::LaunchReport, std::string> launch_game_command(App& app, std::string_view mode, bool dry_run,
                                                                      const launch::StepCallback& on_step) {
  const PackPtr pack = current_pack(app.state);
  if (!pack) return std::unexpected(std::string(kLaunchNoPackText));
  const platform::Machine& machine = *app.services.machine;
  // Only the exact text "no_le" skips the Live Editor; any other mode runs the search for it.
  const bool skip_le = mode == "no_le";
  launch::LaunchOptions options;
  options.dry_run = dry_run;
  if (!skip_le) {
    launch::LiveEditorSelection selection =
        choose_live_editor_after_search(app.state, pack.get(), kChoiceWait, machine);
    // Without a choice the option stays unset and the launch still goes on.
    if (selection.choice) options.live_editor_dir = selection.choice->dir;
  }
  const launch::LaunchContext context{machine, launch::live_editor_data_dir(pack->game, machine),
                                      launch::launcher_in_dir};
  return launch::launch_pack(*pack, skip_le, options, on_step, context);
}

Answer cmd_launch(App& app, const core::Json& args) {
  const std::string mode = args.at("mode").get<std::string>();
  const bool dry_run = args.at("dryRun").get<bool>();
  // Taken before the refresh and the launch, and held until the function returns, so every early
  // return frees it too.
  LaunchSlot slot;
  if (!slot.taken()) return std::unexpected(std::string(kLaunchRunningText));
  // The analysis runs beside the launch and is not waited for. A dry run starts none.
  if (mode != "no_le" && !dry_run) start_career_refresh(app);

  auto report =
      launch_game_command(app, mode, dry_run, [&app](const launch::LaunchStep& s) { emit_launch_step(app.shell, s); });
  if (!report) return std::unexpected(report.error());
  // A report can come back with failed steps inside it, so having a report is not enough. The
  // window is hidden only if no step failed and a real launch started something; otherwise it
  // stays up.
  if (!any_step_failed(*report) && !dry_run && !report->launched.empty() &&
      app.state.settings.get().minimize_to_tray_on_launch && app.shell.window_exists("main")) {
    (void)app.shell.hide_window("main");
  }
  auto json = launch::serialize_launch_report(*report);
  if (!json) return std::unexpected(json.error());
  return answer_json(*json);
}

Answer cmd_collect_report(App& app, const core::Json& args) {
  std::string note = args.at("note").get<std::string>();
  const PackPtr pack = current_pack(app.state);
  if (!pack) return std::unexpected(std::string(kLaunchNoPackText));
  const platform::Machine& machine = *app.services.machine;
  const fs::path folder = app.state.folders.app_data / core::path_from_utf8(platform::kReportFolderName);
  if (auto made = core::create_dirs(folder); !made) return std::unexpected(made.error());
  const fs::path zip = folder / vnk::core::path_from_utf8(launch::report_zip_name(machine.clock));
  // Adds the error log to the user's note before the zip is written, so both travel in one text.
  note = launch::note_with_error_log(std::move(note), error_log_path(app.state.folders));

  launch::ReportContext context{machine};
  // The checks are run afresh for the report, so it shows the state at this moment and not that of
  // the last launch.
  for (const launch::PreflightItem& item : launch::preflight_checks(*pack, std::nullopt, machine, save::squad_crc_holds))
    context.preflight.push_back(launch::preflight_item_json(item));
  auto result = launch::write_report_zip(*pack, note, zip, context);
  if (!result) return std::unexpected(launch::launch_error_display(result.error()));
  return answer_json(launch::report_answer_json(*result));
}

}  // namespace vnk::app
