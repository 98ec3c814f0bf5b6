/*
 * Runs one launch of a pack, from the first checks to the start of the mod manager, and turns the
 * result into JSON. launch_pack takes a fixed order of steps and sends each through StepRecorder
 * into one LaunchReport, which the helpers share for steps, warnings and started programs. Only
 * the guard step ends the run early; a later failure is recorded and the next step still runs. In
 * a dry run the same steps are reported, but the code here copies no squad file and starts no
 * program.
 */
#include "mods_util.hpp"
#include "vnk/launch/mods_pipeline.hpp"

#include <chrono>

#include <fmt/format.h>

#include "env_queries.hpp"
#include "mod_library.hpp"
#include "mods.hpp"
#include "mods_config.hpp"
#include "mods_hash.hpp"
#include "pack_files.hpp"
#include "texts.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/launch/env.hpp"
#include "vnk/platform/program_folders.hpp"

namespace vnk::launch {

namespace {

using core::is_file;
using detail::join;

// Hands each finished step to the callback, then keeps it.
class StepRecorder {
 public:
  // Both arguments are kept as references, so the report and the callback must outlive the
  // recorder.
  StepRecorder(LaunchReport& report, const StepCallback& on_step) : report_(report), on_step_(on_step) {}

  void step(std::string_view id, std::string_view title, StepStatus status, std::string detail) {
    LaunchStep s{std::string(id), std::string(title), status, std::move(detail)};
    if (on_step_) on_step_(s);
    // The move comes after the callback, which needs the step's strings intact.
    report_.steps.push_back(std::move(s));
  }
  // A step whose detail is also a warning.
  void warned_step(std::string_view id, std::string_view title, StepStatus status, std::string detail) {
    // The detail is copied here because the next line moves it away; swapping the two would store
    // an empty or unspecified warning.
    report_.warnings.push_back(detail);
    step(id, title, status, std::move(detail));
  }

 private:
  LaunchReport& report_;
  const StepCallback& on_step_;
};

bool mod_manager_running(const platform::ProcessList& processes) {
  for (const std::string& name : running_process_names(processes))
    if (name.size() == kModManagerExe.size() && core::ascii_iequals(name, kModManagerExe)) return true;
  return false;
}

// Every path through this function records exactly one step, and no failure here stops the launch.
void copy_squads(const PackInfo& pack, bool dry_run, const platform::Environment& env, StepRecorder& run,
                 std::vector<std::string>& warnings) {
  constexpr std::string_view kId = "copy_squads", kTitle = texts::kStepCopySquads;
  if (pack.squads.empty()) {
    run.step(kId, kTitle, StepStatus::Skipped, texts::kSquadsNone);
    return;
  }
  auto local = platform::local_app_data_dir(env);
  if (!local) {
    run.warned_step(kId, kTitle, StepStatus::Warn, texts::kSquadsNoAppData);
    return;
  }
  const fs::path target = core::game_settings_folder(*local, pack.game);
  const std::string target_text = core::path_text(target);
  std::vector<std::pair<fs::path, std::string>> files;
  // The text beside each path serves messages only; the copy below names its target from the path
  // itself. A path ending in a separator has no file name and is left out.
  for (const fs::path& s : pack.squads)
    if (!s.filename().empty()) files.emplace_back(s, core::path_text(s.filename()));
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.second);
  // This exit stands before the folder is created, so a dry run leaves the settings folder
  // untouched.
  if (dry_run) {
    run.step(kId, kTitle, StepStatus::Done, texts::squads_dry_run(files.size(), join(names, ", "), target_text));
    return;
  }
  if (auto made = core::create_dirs(target); !made) {
    run.warned_step(kId, kTitle, StepStatus::Warn, texts::squads_folder_not_created(target_text, made.error()));
    return;
  }
  std::vector<std::string> copied, failed;
  for (const auto& [path, name] : files) {
    // Read whole and put in place under a temporary name: the copy of an earlier launch is
    // replaced whole (a plain copy refuses an existing file on Windows).
    auto bytes = core::read_file(path);
    // A file that can't be read is never written, and one failure does not keep the remaining
    // files from being tried.
    if (!bytes || !core::write_file_atomic(target / path.filename(), *bytes)) {
      failed.push_back(name);
      warnings.push_back(texts::squad_not_copied(name));
    } else {
      copied.push_back(name);
    }
  }
  if (!failed.empty()) {
    // Each failed file has already added its own warning, so this uses step and not warned_step,
    // which would add a further one.
    run.step(kId, kTitle, StepStatus::Warn, texts::squads_partly_copied(join(copied, ", "), join(failed, ", ")));
  } else {
    run.step(kId, kTitle, StepStatus::Done, texts::squads_copied(target_text, join(copied, ", ")));
  }
}

void start_live_editor(const PackInfo& pack, const LaunchOptions& options, const LaunchContext& context,
                       LaunchReport& report, StepRecorder& run) {
  constexpr std::string_view kId = "launch_le", kTitle = texts::kStepLaunchLe;
  const fs::path folder = options.live_editor_dir.value_or(pack.le_dir);
  std::optional<fs::path> found;
  // The lookup callback may be unset or may find nothing; both cases fall back to Launcher.exe
  // directly in the folder.
  if (context.launcher_in_dir) found = context.launcher_in_dir(folder);
  const fs::path launcher = found.value_or(folder / "Launcher.exe");
  const std::string launcher_text = core::path_text(launcher);
  if (!is_file(launcher)) {
    run.warned_step(kId, kTitle, StepStatus::Warn, texts::le_launcher_missing(launcher_text));
    return;
  }
  if (options.dry_run) {
    run.step(kId, kTitle, StepStatus::Done, texts::le_dry_run_start(launcher_text, core::path_text(folder)));
    return;
  }
  if (auto started = start_program(context.machine.programs, launcher, folder); !started) {
    run.warned_step(kId, kTitle, StepStatus::Warn, texts::le_not_started(started.error()));
    return;
  }
  report.launched.push_back(launcher);
  // The wait comes before the step is reported, so the callback hears of the start two seconds
  // late and the mod manager is started after the pause.
  context.machine.sleeper.sleep_for(std::chrono::milliseconds(2000));
  run.step(kId, kTitle, StepStatus::Done, texts::le_started(launcher_text));
}

// "done", "skipped", "warn" or "error".
std::string_view step_status_text(StepStatus s) {
  switch (s) {
    case StepStatus::Done:
      return "done";
    case StepStatus::Skipped:
      return "skipped";
    case StepStatus::Warn:
      return "warn";
    case StepStatus::Error:
      // Error leaves the switch and shares the final return, which also covers a value outside the
      // enumeration.
      break;
  }
  return "error";
}

}  // namespace

core::OrderedJson launch_step_json(const LaunchStep& step) {
  return {{"id", step.id}, {"title", step.title}, {"status", step_status_text(step.status)}, {"detail", step.detail}};
}

std::expected<core::Json, std::string> serialize_launch_report(const LaunchReport& report) {
  core::Json steps = core::Json::array();
  for (const LaunchStep& s : report.steps) steps.push_back(core::Json(launch_step_json(s)));
  core::Json launched = core::Json::array();
  for (const fs::path& p : report.launched) {
    auto text = core::exact_path_text(p);
    // One path that is not valid UTF-8 fails the whole report, so no altered path is written.
    if (!text) return std::unexpected(std::string(texts::kPathNotUtf8));
    launched.push_back(std::move(*text));
  }
  return core::Json{{"steps", std::move(steps)}, {"warnings", report.warnings}, {"launched", std::move(launched)}};
}

// A run that passes the guard records nine steps, whether or not the Live Editor is skipped; a run
// stopped by the guard records one. Failures are returned inside the report, so callers must look
// at the step statuses.
LaunchReport launch_pack(const PackInfo& pack, bool skip_le, const LaunchOptions& options, const StepCallback& on_step,
                         const LaunchContext& context) {
  LaunchReport report;
  StepRecorder run(report, on_step);
  const platform::Machine& machine = context.machine;
  const bool dry = options.dry_run;
  const fs::path exe = pack.mm_dir / core::path_from_utf8(kModManagerExe);
  const std::string exe_text = core::path_text(exe);

  constexpr std::string_view kGuard = "guard", kGuardTitle = texts::kStepGuard;
  if (mod_manager_running(machine.processes)) {
    run.warned_step(kGuard, kGuardTitle, StepStatus::Error, texts::kModManagerRunning);
    return report;
  }
  // This check also applies to a dry run, which therefore fails when the program file is missing.
  if (!is_file(exe)) {
    run.warned_step(kGuard, kGuardTitle, StepStatus::Error, texts::mod_manager_missing(exe_text));
    return report;
  }
  run.step(kGuard, kGuardTitle, StepStatus::Done, texts::kModManagerReady);

  copy_squads(pack, dry, machine.environment, run, report.warnings);

  const std::optional<ModLibrary> library = find_mod_library(pack, machine);
  if (library) {
    run.step("find_library", texts::kStepFindLibrary, StepStatus::Done,
             texts::library_found(core::path_text(library->path), report_label(library->source)));
  } else {
    run.step("find_library", texts::kStepFindLibrary, StepStatus::Done,
             texts::library_fallback(core::path_text(pack.mm_dir / "Mods" / core::path_from_utf8(core::edition_code(pack.game)))));
  }

  // The sync is called even when no library was found, and it names the folder it worked on in
  // sync.library. The hash step below needs that folder, so it has to come after the sync.
  ModSyncResult sync = sync_mod_library(pack, library, dry, machine);
  report.warnings.insert(report.warnings.end(), sync.warnings.begin(), sync.warnings.end());
  run.step("install_mods", texts::kStepInstallMods, sync.status, std::move(sync.detail));

  StepOutcome hashes = verify_mod_hashes(pack, sync.library, library, dry, machine, report.warnings);
  run.step("verify_hashes", texts::kStepVerifyHashes, hashes.status, std::move(hashes.detail));

  ProfileCheck profile = check_pack_profile(pack, dry);
  if (profile.warning) report.warnings.push_back(*profile.warning);
  run.step("check_profile", texts::kStepCheckProfile, profile.status, std::move(profile.detail));

  // Skipping still records both steps, so a listener sees the same ids in the same order.
  if (skip_le) {
    run.step("configure_le", texts::kStepConfigureLe, StepStatus::Skipped, texts::kLeConfigSkipped);
    run.step("launch_le", texts::kStepLaunchLe, StepStatus::Skipped, texts::kLeLaunchSkipped);
  } else {
    StepOutcome config = configure_live_editor(context.le_data_dir, pack.game, dry);
    run.step("configure_le", texts::kStepConfigureLe, config.status, std::move(config.detail));
    start_live_editor(pack, options, context, report, run);
  }

  constexpr std::string_view kMm = "launch_mm", kMmTitle = texts::kStepLaunchMm;
  if (dry) {
    run.step(kMm, kMmTitle, StepStatus::Done, texts::mm_dry_run_start(exe_text, core::path_text(pack.mm_dir)));
  } else if (auto started = start_program(machine.programs, exe, pack.mm_dir); !started) {
    // When this start fails, report.launched may still hold the Live Editor started just before;
    // it is not stopped again.
    run.warned_step(kMm, kMmTitle, StepStatus::Error, texts::mm_not_started(started.error()));
  } else {
    report.launched.push_back(exe);
    run.step(kMm, kMmTitle, StepStatus::Done, texts::mm_started(exe_text));
  }
  return report;
}

}  // namespace vnk::launch
