#include "mods_util.hpp"
#include "vnk/launch/mods_pipeline.hpp"

#include <chrono>

#include <fmt/format.h>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/launch/detect.hpp"
#include "vnk/launch/env.hpp"
#include "vnk/launch/mods_config.hpp"
#include "vnk/launch/mods_hash.hpp"
#include "vnk/platform/program_folders.hpp"

namespace vnk::launch {

namespace {

using core::is_file;
using detail::join;

// Hands each finished step to the callback, then keeps it.
class StepRecorder {
 public:
  StepRecorder(LaunchReport& report, const StepCallback& on_step) : report_(report), on_step_(on_step) {}

  void step(std::string_view id, std::string_view title, StepStatus status, std::string detail) {
    LaunchStep s{std::string(id), std::string(title), status, std::move(detail)};
    if (on_step_) on_step_(s);
    report_.steps.push_back(std::move(s));
  }
  // A step whose detail is also a warning.
  void warned_step(std::string_view id, std::string_view title, StepStatus status, std::string detail) {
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

void copy_squads(const PackInfo& pack, bool dry_run, const platform::Environment& env, StepRecorder& run,
                 std::vector<std::string>& warnings) {
  constexpr std::string_view kId = "copy_squads", kTitle = "Chép file đội hình (Squads)";
  if (pack.squads.empty()) {
    run.step(kId, kTitle, StepStatus::Skipped, "Bản Mod này không kèm file đội hình, bỏ qua bước chép Squads.");
    return;
  }
  auto local = platform::local_app_data_dir(env);
  if (!local) {
    run.warned_step(kId, kTitle, StepStatus::Warn,
                    "Không xác định được thư mục AppData (LOCALAPPDATA), bỏ qua bước chép Squads.");
    return;
  }
  const fs::path target = core::game_settings_folder(*local, pack.game);
  const std::string target_text = core::path_text(target);
  std::vector<std::pair<fs::path, std::string>> files;
  for (const fs::path& s : pack.squads)
    if (!s.filename().empty()) files.emplace_back(s, core::path_text(s.filename()));
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.second);
  if (dry_run) {
    run.step(kId, kTitle, StepStatus::Done,
             fmt::format("Dry-run: sẽ chép {} file đội hình ({}) vào \"{}\".", files.size(), join(names, ", "),
                         target_text));
    return;
  }
  if (auto made = core::create_dirs(target); !made) {
    run.warned_step(kId, kTitle, StepStatus::Warn,
                    fmt::format("Không tạo được thư mục settings \"{}\" ({}).", target_text, made.error()));
    return;
  }
  std::vector<std::string> copied, failed;
  for (const auto& [path, name] : files) {
    std::error_code ec;
    fs::copy_file(path, target / path.filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) {
      failed.push_back(name);
      warnings.push_back(fmt::format(
          "Không chép được \"{}\" vào thư mục settings của game (game đang mở, file chỉ-đọc hoặc bị chặn).", name));
    } else {
      copied.push_back(name);
    }
  }
  if (!failed.empty()) {
    run.step(kId, kTitle, StepStatus::Warn,
             fmt::format("Đã chép: [{}]; không chép được: [{}].", join(copied, ", "), join(failed, ", ")));
  } else {
    run.step(kId, kTitle, StepStatus::Done,
             fmt::format("Đã chép đội hình vào \"{}\": {}.", target_text, join(copied, ", ")));
  }
}

void start_live_editor(const PackInfo& pack, const LaunchOptions& options, const LaunchContext& context,
                       LaunchReport& report, StepRecorder& run) {
  constexpr std::string_view kId = "launch_le", kTitle = "Mở Live Editor";
  const fs::path folder = options.live_editor_dir.value_or(pack.le_dir);
  std::optional<fs::path> found;
  if (context.launcher_in_dir) found = context.launcher_in_dir(folder);
  const fs::path launcher = found.value_or(folder / "Launcher.exe");
  const std::string launcher_text = core::path_text(launcher);
  if (!is_file(launcher)) {
    run.warned_step(kId, kTitle, StepStatus::Warn,
                    fmt::format("Không tìm thấy \"{}\" (có thể bị phần mềm diệt virus xoá). Bỏ qua Live Editor.",
                                launcher_text));
    return;
  }
  if (options.dry_run) {
    run.step(kId, kTitle, StepStatus::Done,
             fmt::format("Dry-run: sẽ mở \"{}\" tại thư mục \"{}\" và chờ 2 giây.", launcher_text,
                         core::path_text(folder)));
    return;
  }
  if (auto started = start_program(context.machine.programs, launcher, folder); !started) {
    run.warned_step(kId, kTitle, StepStatus::Warn,
                    fmt::format("Không mở được Live Editor ({}). Bỏ qua Live Editor.", started.error()));
    return;
  }
  report.launched.push_back(launcher);
  context.sleeper.sleep_for(std::chrono::milliseconds(2000));
  run.step(kId, kTitle, StepStatus::Done, fmt::format("Đã mở Live Editor ({}) và chờ 2 giây.", launcher_text));
}

}  // namespace

LaunchReport launch_pack(const PackInfo& pack, bool skip_le, const LaunchOptions& options, const StepCallback& on_step,
                         const LaunchContext& context) {
  LaunchReport report;
  StepRecorder run(report, on_step);
  const platform::Machine& machine = context.machine;
  const bool dry = options.dry_run;
  const fs::path exe = pack.mm_dir / kModManagerExe;
  const std::string exe_text = core::path_text(exe);

  constexpr std::string_view kGuard = "guard", kGuardTitle = "Kiểm tra điều kiện mở";
  if (mod_manager_running(machine.processes)) {
    run.warned_step(kGuard, kGuardTitle, StepStatus::Error,
                    "FIFA Mod Manager đang mở. Hãy đóng cửa sổ Mod Manager cũ rồi thử lại.");
    return report;
  }
  if (!is_file(exe)) {
    run.warned_step(kGuard, kGuardTitle, StepStatus::Error,
                    fmt::format("Không tìm thấy \"{}\". Hãy giải nén lại đầy đủ bản Mod.", exe_text));
    return report;
  }
  run.step(kGuard, kGuardTitle, StepStatus::Done, "FIFA Mod Manager chưa chạy và đã sẵn sàng.");

  copy_squads(pack, dry, machine.environment, run, report.warnings);

  const std::optional<ModLibrary> library = find_mod_library(pack, machine);
  if (library) {
    run.step("find_library", "Tìm kho mod", StepStatus::Done,
             fmt::format("Kho mod: \"{}\" (tìm theo {}).", core::path_text(library->path), report_label(library->source)));
  } else {
    run.step("find_library", "Tìm kho mod", StepStatus::Done,
             fmt::format("Chưa tìm được kho mod chung, sẽ dùng \"{}\" để Mod Manager tự chuyển.",
                         core::path_text(pack.mm_dir / "Mods" / core::edition_code(pack.game))));
  }

  ModSyncResult sync = sync_mod_library(pack, library, dry, machine);
  report.warnings.insert(report.warnings.end(), sync.warnings.begin(), sync.warnings.end());
  run.step("install_mods", "Nạp mod vào kho", sync.status, std::move(sync.detail));

  StepOutcome hashes = verify_mod_hashes(pack, sync.library, library, dry, machine, report.warnings);
  run.step("verify_hashes", "Kiểm tra mã băm SHA-256 mod", hashes.status, std::move(hashes.detail));

  ProfileCheck profile = check_pack_profile(pack, dry);
  if (profile.warning) report.warnings.push_back(*profile.warning);
  run.step("check_profile", "Kiểm tra profile Mod Manager", profile.status, std::move(profile.detail));

  if (skip_le) {
    run.step("configure_le", "Cấu hình Live Editor", StepStatus::Skipped,
             "Chế độ không dùng Live Editor, bỏ qua cấu hình Live Editor.");
    run.step("launch_le", "Mở Live Editor", StepStatus::Skipped, "Chế độ không dùng Live Editor, bỏ qua Launcher.exe.");
  } else {
    StepOutcome config = configure_live_editor(context.le_data_dir, pack.game, dry);
    run.step("configure_le", "Cấu hình Live Editor", config.status, std::move(config.detail));
    start_live_editor(pack, options, context, report, run);
  }

  constexpr std::string_view kMm = "launch_mm", kMmTitle = "Mở FIFA Mod Manager";
  if (dry) {
    run.step(kMm, kMmTitle, StepStatus::Done,
             fmt::format("Dry-run: sẽ mở \"{}\" tại thư mục \"{}\".", exe_text, core::path_text(pack.mm_dir)));
  } else if (auto started = start_program(machine.programs, exe, pack.mm_dir); !started) {
    run.warned_step(kMm, kMmTitle, StepStatus::Error,
                    fmt::format("Không mở được FIFA Mod Manager ({}).", started.error()));
  } else {
    report.launched.push_back(exe);
    run.step(kMm, kMmTitle, StepStatus::Done, fmt::format("Đã mở FIFA Mod Manager ({}).", exe_text));
  }
  return report;
}

}  // namespace vnk::launch
