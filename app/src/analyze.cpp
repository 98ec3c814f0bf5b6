/*
 * Turns one Career save into an analysis together with the career's history, and serialises that
 * result as JSON. analyze_career_save checks the path first, then reads the save while the squad
 * files' names load on a second thread, and runs the analysis once both are there. The history
 * update and the award layout come last, under one process-wide lock, since both write files that
 * outlive the call. A refused path or an unreadable save comes back as error text before anything
 * is written.
 */
#include "analyze.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "award_xml.hpp"
#include "error_log.hpp"
#include "history.hpp"
#include "live.hpp"
#include "settings.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/launch/le_choice.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/save/analysis_json.hpp"
#include "vnk/save/save.hpp"
#include "vnk/save/saves.hpp"

namespace vnk::app {

namespace fs = std::filesystem;

save::NameResolver names_with_edits(const AppState& state, const fs::path& settings_dir, core::GameEdition edition) {
  save::NameResolver names = save::new_name_resolver(edition);
  std::vector<fs::path> pack_squads;
  // The pointer is held only while the list is copied, so the loop below works on its own paths.
  // Without a current pack the list starts empty and only the settings folder contributes.
  if (PackPtr pack = current_pack(state)) pack_squads = pack->squads;
  for (const fs::path& file : save::list_squad_files(std::move(pack_squads), settings_dir)) {
    (void)save::read_squad_file_names(names, file, edition);
  }
  return names;
}

namespace {

// Both halves are always filled: the names are complete even when the save holds an error, so the
// caller tests only the save.
struct SaveAndNames {
  std::expected<save::CareerSave, save::SaveError> save;
  save::NameResolver names;
};

// The save, and the edited names of the squad files read on a thread of their own meanwhile
// (on this thread after the save when no thread can be had).
SaveAndNames read_save_and_names(const AppState& state, const fs::path& settings_dir, const fs::path& save_path,
                                 core::GameEdition edition) {
  // Still empty after the join means that the thread never ran or that its work threw; the fault
  // tells the two apart.
  std::optional<save::NameResolver> names;
  std::exception_ptr fault;
  auto reader = core::spawn_thread(std::string("squad-names"), core::kDefaultThreadStack, [&] {
    try {
      names = names_with_edits(state, settings_dir, edition);
    } catch (...) {
      // Kept here and thrown again on the calling thread, so a failure surfaces the same way with
      // or without the thread.
      fault = std::current_exception();
    }
  });
  auto save = save::read_career_save(save_path, edition, save::SaveKeeping::ForAnalysis);
  // The thread writes to this function's locals by reference, so it must have ended before either
  // of them is looked at.
  if (reader) reader->join();
  if (fault) std::rethrow_exception(fault);
  if (!names) names = names_with_edits(state, settings_dir, edition);
  return {std::move(save), std::move(*names)};
}

}  // namespace

// The mutex is built on the first call, which C++ makes safe even when two threads arrive
// together.
std::mutex& career_files_lock() {
  static std::mutex lock;
  return lock;
}

std::string save_analysis_text(const SaveAnalysis& r) {
  std::vector<save::JsonMember> members = save::analysis_list_members(r.analysis);
  // This writer owns its value, whereas the career and club writers only refer to the result,
  // which must therefore live until the object is written.
  const auto value = [](core::Json v) {
    return [v = std::move(v)](std::string& out) { save::append_json_value(out, v); };
  };
  members.push_back({"career", [&r](std::string& out) { save::append_career_json(out, r.analysis.career); }});
  members.push_back({"club", [&r](std::string& out) { save::append_club_json(out, r.analysis.club); }});
  members.push_back({"history", value(r.history ? *r.history : core::Json(nullptr))});
  std::string out;
  out.reserve(r.payload_size);
  save::append_json_object(out, std::move(members));
  return out;
}

core::Json save_analysis_json(const SaveAnalysis& r) { return core::Json::parse(save_analysis_text(r)); }

save::AnalysisOptions analysis_options(AppState& state, const Services& services, const fs::path& settings_dir,
                                       const fs::path& save_path, core::GameEdition edition) {
  save::AnalysisOptions options;
  // The edition is tested first, so for other editions the settings folder is not searched at all.
  if (edition == core::GameEdition::Fc27 && save::is_newest_career_save(settings_dir, save_path)) {
    options.live = read_live_data(state.live_reader, *services.machine);
  }
  return options;
}

std::expected<SaveAnalysis, std::string> analyze_career_save(AppState& state, const Services& services,
                                                             std::string_view path) {
  const fs::path settings_dir = game_settings_dir(state);
  // The check comes before any reading, so a path elsewhere costs no file access to the save.
  if (!save::is_directly_in_folder(path, core::path_text(settings_dir))) {
    return std::unexpected(std::string(kSaveOutsideSettingsText));
  }
  const core::GameEdition edition = current_edition(state);
  const fs::path save_path = core::path_from_utf8(path);
  auto [save, names] = read_save_and_names(state, settings_dir, save_path, edition);
  if (!save) return std::unexpected(std::string(kSaveUnreadablePrefix) + save.error().message());

  const save::AnalysisOptions options = analysis_options(state, services, settings_dir, save_path, edition);
  SaveAnalysis result;
  result.payload_size = save->decompressed_len;
  result.analysis = save::run_save_analysis(*save, names, options);
  // Has to follow the analysis, which is what determines the user's team.
  const std::vector<save::UserSquadEntry> squad = save::user_squad_rows(*save, result.analysis.user_team, names);
  {
    // The block ends the lock before the result is returned; reading and analysing the save stay
    // outside it, so a second analysis waits only for the file writes.
    const std::lock_guard<std::mutex> hold(career_files_lock());
    result.history = update_career_history(state.folders.app_data / "career_history", path, result.analysis, squad,
                                           [&state](std::string_view line) { log_error_line(state.folders, line); });
    // The newest save is looked up again: the game may have written another meanwhile.
    if (edition == core::GameEdition::Fc27 && result.history && save::is_newest_career_save(settings_dir, save_path)) {
      write_award_xml(launch::live_editor_data_dir(core::GameEdition::Fc27, *services.machine), *result.history);
    }
  }
  return result;
}

}  // namespace vnk::app
