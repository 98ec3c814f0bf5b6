/*
 * Runs one self-test chosen by a command-line switch and writes its result as JSON to the file
 * named in the argument after it. selected_self_test decides whether the arguments ask for a test;
 * run_self_test relies on that check, builds the result and passes it to write_json_pretty. The
 * checks built here load fresh state from the settings and use a HeadlessShell where an App is
 * needed. In them, a failed save analysis or panel build becomes an "error" member of the JSON and
 * does not change the exit code.
 */
#include "program/self_test.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "career/analyze.hpp"
#include "program/commands.hpp"
#include "packs/launch.hpp"
#include "packs/le_pick.hpp"
#include "overlay/overlay_data.hpp"
#include "packs/packs.hpp"
#include "program/settings.hpp"
#include "program/startup.hpp"
#include "vnk/core/files.hpp"
#include "vnk/launch/mods_pipeline.hpp"
#include "vnk/save/saves.hpp"

namespace vnk::app {
namespace {

namespace fs = std::filesystem;

void write_result_text(const fs::path& path, const std::string& text, bool make_folder) {
  std::error_code ec;
  // The error code is not looked at: if the folder could not be made, the write below fails and
  // reports it.
  if (make_folder && path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (auto w = core::write_file(path, text); !w)
    std::fprintf(stderr, "Không ghi được file kết quả %s: %s\n", core::path_text(path).c_str(), w.error().c_str());
}

// The self-check: the current pack as a normal start finds it, the Live Editor search on this
// thread, the saves with the newest one analysed, and a launch dry run.
core::Json self_check(const std::vector<std::string>& args, const Services& services) {
  std::unique_ptr<AppState> state = load_settings(app_program_folders(services.machine->environment));
  // The fourth argument is optional here and names the pack folder to use.
  std::optional<std::string> given = args.size() >= 4 ? std::optional<std::string>(args[3]) : std::nullopt;
  // The current pack must be set before the steps below, since the pack list, the pack info and
  // the dry run read it from this state.
  state->current_pack_slot.set(startup_pack(*state, find_pack_dir(given, services.machine->environment)));
  const launch::ScanStats stats = detect_live_editors(state->le_scan, state->le_scan_lock, collect_packs(*state), *services.machine);
  HeadlessShell shell;
  App app{*state, shell, services};

  core::Json saves = save::list_saves(game_settings_dir(*state));
  core::Json analysis = nullptr;
  // The first list entry is analysed only if it has a text path; otherwise "analysis" stays null.
  // A failed analysis gives an object with "error" instead, so the two cases can be told apart.
  if (!saves.empty() && saves[0].contains("path") && saves[0]["path"].is_string()) {
    auto result = analyze_career_save(*state, app.services, saves[0]["path"].get<std::string>());
    analysis = result ? save_analysis_json(*result) : core::Json{{"error", result.error()}};
  }
  core::Json dry_run = nullptr;
  // Without a current pack there is nothing to launch and the result stays null. It also stays
  // null if the launch command or the serialization fails, so null alone does not tell which
  // happened. The step callback is empty because only the final report is wanted.
  if (current_pack(*state)) {
    auto report = launch_game_command(app, "le", true, [](const launch::LaunchStep&) {});
    if (report)
      if (auto json = launch::serialize_launch_report(*report)) dry_run = std::move(*json);
  }
  core::Json packs = core::Json::array();
  for (const PackPtr& p : collect_packs(*state))
    packs.push_back({{"game", std::string(core::edition_code(p->game))}, {"name", p->name}, {"root", core::path_text(p->root)}});
  return {{"analysis", std::move(analysis)},
          {"launch_dry_run", std::move(dry_run)},
          {"le_scan",
           {{"duration_ms", stats.duration_ms},
            {"registry_hits", stats.registry_hits},
            {"scan_hits", stats.scan_hits},
            {"timed_out", stats.timed_out}}},
          {"live_editors", le_pick_command(*state, false, *services.machine)},
          {"pack_info", pack_info(*state, *app.services.machine)},
          {"packs", std::move(packs)},
          {"saves", std::move(saves)}};
}

// The analysis of the newest manager-career save of the game's settings folder.
core::Json newest_career_analysis(const Services& services) {
  std::unique_ptr<AppState> state = load_settings(app_program_folders(services.machine->environment));
  const fs::path folder = game_settings_dir(*state);
  std::optional<fs::path> newest;
  // Has no meaningful value until newest is set; the test on newest below comes first, so it is
  // not compared before then.
  fs::file_time_type newest_time;
  std::error_code ec;
  // A folder that cannot be opened ends the loop at once, giving the "error" answer. If stepping
  // fails midway, the newest save found so far is still used.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code for each entry, so one unreadable file is skipped without ending the
    // walk.
    std::error_code entry_ec;
    if (!save::is_manager_career_save_name(core::path_text(it->path().filename())) || !it->is_regular_file(entry_ec))
      continue;
    const fs::file_time_type t = it->last_write_time(entry_ec);
    if (entry_ec) continue;
    // On equal times the later entry wins: with times 10, 20 and 20 the third file is chosen. The
    // order of entries is up to the file system, so which of two equal files wins is not fixed.
    if (!newest || t >= newest_time) {
      newest = it->path();
      newest_time = t;
    }
  }
  if (!newest) return {{"error", "không có save Career"}};
  HeadlessShell shell;
  App app{*state, shell, services};
  auto result = analyze_career_save(*state, app.services, core::path_text(*newest));
  return result ? save_analysis_json(*result) : core::Json{{"error", result.error()}};
}

// The panel's data from the settings file's state (no current pack, so FC 27), or its error.
core::Json overlay_data_result(const Services& services) {
  std::unique_ptr<AppState> state = load_settings(app_program_folders(services.machine->environment));
  auto data = build_overlay_data(*state, services);
  return data ? std::move(*data) : core::Json{{"error", data.error()}};
}

std::optional<AppConfig> config_for_switch(const Services& services) { return build_context_on_own_thread(services.site); }

}  // namespace

// args[0] is the program, args[1] the switch and args[2] the result file, so fewer than three
// arguments never select a test. The one switch checked apart needs a fourth argument too; without
// it the program gets no test name.
std::optional<std::string> selected_self_test(const std::vector<std::string>& args) {
  if (args.size() < 3) return std::nullopt;
  const std::string& s = args[1];
  if (s == "--tu-kiem" || s == "--thu-cap-nhat" || s == "--thu-web-mods" || s == "--thu-truc-tiep" ||
      s == "--thu-lop-phu-du-lieu")
    return s;
  if (s == "--thu-bat-buoc" && args.size() >= 4) return s;
  return std::nullopt;
}

void write_json_pretty(const fs::path& path, const core::OrderedJson& value, bool make_folder) {
  write_result_text(path, core::json_pretty(value), make_folder);
}

void write_json_pretty(const fs::path& path, const core::Json& value, bool make_folder) {
  write_result_text(path, core::json_pretty(value), make_folder);
}

// Call it only with a name from selected_self_test: args[2] is read unchecked, and a name not
// listed falls into the last branch. The code is 101 when no configuration could be built, in
// which case no result file is written, and 0 otherwise. A failed write only prints to the error
// stream, so a caller should look for the file as well.
int run_self_test(const std::string& name, const std::vector<std::string>& args, const Services& services) {
  const fs::path out = core::path_from_utf8(args[2]);
  if (name == "--thu-cap-nhat" || name == "--thu-bat-buoc") {
    std::optional<AppConfig> config = config_for_switch(services);
    if (!config) return 101;
    write_json_pretty(out, name == "--thu-cap-nhat" ? update_switch_result(args, *config, services) : gate_switch_result(args, *config, services));
  } else if (name == "--thu-web-mods") {
    write_json_pretty(out, web_mods_switch_result(args, services));
  } else if (name == "--tu-kiem") {
    // With false the result's folder is not created, so it must exist already; the same holds for
    // the two branches below.
    write_json_pretty(out, self_check(args, services), false);
  } else if (name == "--thu-truc-tiep") {
    write_json_pretty(out, newest_career_analysis(services), false);
  } else {
    write_json_pretty(out, overlay_data_result(services), false);
  }
  return 0;
}

}  // namespace vnk::app
