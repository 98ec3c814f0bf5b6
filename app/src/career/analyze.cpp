#include "career/analyze.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "career/award_xml.hpp"
#include "program/error_log.hpp"
#include "history/history.hpp"
#include "overlay/live.hpp"
#include "program/settings.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/core/workers.hpp"
#include "vnk/launch/le.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/save/analysis_json.hpp"
#include "vnk/save/save.hpp"
#include "vnk/save/saves.hpp"

namespace vnk::app {

namespace fs = std::filesystem;

save::NameResolver names_with_edits(const AppState& state, const fs::path& settings_dir, core::GameEdition edition) {
  save::NameResolver names = save::new_name_resolver(edition);
  std::vector<fs::path> pack_squads;
  if (PackPtr pack = current_pack(state)) pack_squads = pack->squads;
  for (const fs::path& file : save::list_squad_files(std::move(pack_squads), settings_dir)) {
    (void)save::read_squad_file_names(names, file, edition);
  }
  return names;
}

namespace {

struct SaveAndNames {
  std::expected<save::CareerSave, save::SaveError> save;
  save::NameResolver names;
};

// The save, and the edited names of the squad files read on a kept thread meanwhile (on this
// thread after the save when no thread can be had).
SaveAndNames read_save_and_names(const AppState& state, const fs::path& settings_dir, const fs::path& save_path,
                                 core::GameEdition edition) {
  std::optional<core::Joined<save::NameResolver>> reader;
  try {
    reader.emplace(core::on_worker([&] { return names_with_edits(state, settings_dir, edition); }));
  } catch (const std::system_error&) {
  }
  auto save = save::read_career_save(save_path, edition, save::SaveKeeping::ForAnalysis);
  save::NameResolver names = reader ? reader->get() : names_with_edits(state, settings_dir, edition);
  return {std::move(save), std::move(names)};
}

}  // namespace

std::mutex& career_files_lock() {
  static std::mutex lock;
  return lock;
}

namespace {

// The answer's members in the order they are written; `history` reads the result when it is
// written, so it may be filled after the list is made.
std::vector<save::JsonMember> answer_members(const SaveAnalysis& r) {
  std::vector<save::JsonMember> members = save::analysis_list_members(r.analysis);
  members.push_back({"career", [&r](std::string& out) { save::append_career_json(out, r.analysis.career); }});
  members.push_back({"club", [&r](std::string& out) { save::append_club_json(out, r.analysis.club); }});
  members.push_back({"history", [&r](std::string& out) {
                       if (r.history) {
                         save::append_json_value(out, *r.history);
                       } else {
                         out += "null";
                       }
                     }});
  save::sort_json_members(members);
  return members;
}

}  // namespace

std::string save_analysis_text(const SaveAnalysis& r) {
  const std::vector<save::JsonMember> members = answer_members(r);
  std::string out;
  out.reserve(r.payload_size);
  save::append_json_members(out, members, 0, members.size());
  return out;
}

core::Json save_analysis_json(const SaveAnalysis& r) { return core::Json::parse(save_analysis_text(r)); }

save::AnalysisOptions analysis_options(AppState& state, const Services& services, const fs::path& settings_dir,
                                       const fs::path& save_path, core::GameEdition edition) {
  save::AnalysisOptions options;
  if (edition == core::GameEdition::Fc27 && save::is_newest_career_save(settings_dir, save_path)) {
    options.live = read_live_data(state.live_reader, services);
  }
  return options;
}

namespace {

// A save read and analysed, before its history is written.
struct Analysed {
  SaveAnalysis result;
  std::vector<save::UserSquadEntry> squad;
  fs::path settings_dir;
  fs::path save_path;
  core::GameEdition edition = core::GameEdition::Fc27;
};

std::expected<Analysed, std::string> analyse(AppState& state, const Services& services, std::string_view path) {
  Analysed a;
  a.settings_dir = game_settings_dir(state);
  if (!save::is_directly_in_folder(path, core::path_text(a.settings_dir))) {
    return std::unexpected(std::string(kSaveOutsideSettingsText));
  }
  a.edition = current_edition(state);
  a.save_path = core::path_from_utf8(path);
  // The live data (a look through the running processes) are read on a kept thread while
  // the save is read (here after it when no thread can be had).
  std::optional<core::Joined<save::AnalysisOptions>> options_read;
  try {
    options_read.emplace(
        core::on_worker([&] { return analysis_options(state, services, a.settings_dir, a.save_path, a.edition); }));
  } catch (const std::system_error&) {
  }
  auto [save, names] = read_save_and_names(state, a.settings_dir, a.save_path, a.edition);
  if (!save) return std::unexpected(std::string(kSaveUnreadablePrefix) + save.error().message());

  const save::AnalysisOptions options =
      options_read ? options_read->get() : analysis_options(state, services, a.settings_dir, a.save_path, a.edition);
  a.result.payload_size = save->decompressed_len;
  a.result.analysis = save::run_save_analysis(*save, names, options);
  a.squad = save::user_squad_rows(*save, a.result.analysis.user_team, names);
  return a;
}

// Keeps the career's history current and, for the newest FC 27 save, Live Editor's award
// layouts; the history's value goes into the result. Only reads the analysis.
void record_history(AppState& state, const Services& services, Analysed& a) {
  const std::lock_guard<std::mutex> hold(career_files_lock());
  a.result.history =
      update_career_history(state.folders.app_data / core::path_from_utf8(platform::kHistoryFolderName), core::path_text(a.save_path), a.result.analysis,
                            a.squad, [&state](std::string_view line) { log_error_line(state.folders, line); });
  // The newest save is looked up again: the game may have written another meanwhile.
  if (a.edition == core::GameEdition::Fc27 && a.result.history && save::is_newest_career_save(a.settings_dir, a.save_path)) {
    write_award_xml(launch::live_editor_data_dir(core::GameEdition::Fc27, *services.machine), *a.result.history);
  }
}

}  // namespace

std::expected<SaveAnalysis, std::string> analyze_career_save(AppState& state, const Services& services,
                                                             std::string_view path) {
  auto a = analyse(state, services, path);
  if (!a) return std::unexpected(std::move(a.error()));
  record_history(state, services, *a);
  return std::move(a->result);
}

shell::CommandAnswer analyze_save_answer(AppState& state, const Services& services, std::string_view path) {
  auto a = analyse(state, services, path);
  if (!a) return std::unexpected(std::move(a.error()));
  const std::vector<save::JsonMember> members = answer_members(a->result);
  const std::size_t history_at = static_cast<std::size_t>(
      std::find_if(members.begin(), members.end(), [](const save::JsonMember& m) { return m.key == "history"; }) -
      members.begin());
  // The text is kept in the pieces the writer hands over, in order.
  shell::AnswerText text;
  const auto write = [&](std::size_t begin, std::size_t end) {
    const save::TextHandOver hand_over([&text](std::string&& piece) { text.more.push_back(std::move(piece)); });
    std::string out;
    save::append_json_members(out, members, begin, end);
    save::TextHandOver::hand_over(out);
  };
  // The members before `history`, nearly all of the answer, are written beside the history
  // update: both only read the analysis. Without a thread they are written first.
  std::optional<core::Joined<void>> head;
  try {
    head.emplace(core::on_worker([&] { write(0, history_at); }));
  } catch (const std::system_error&) {
  }
  if (!head) write(0, history_at);
  record_history(state, services, *a);  // should it throw, the head's writing ends first
  if (head) head->get();
  write(history_at, members.size());
  // The analysis holds tens of thousands of rows: they are let go on a kept thread, so the
  // answer goes out without waiting for that (here when no thread can be had).
  auto held = std::make_shared<Analysed>(std::move(*a));
  try {
    core::start_on_worker([held = std::move(held)]() mutable { held.reset(); });
  } catch (const std::system_error&) {
  }
  return text;
}

}  // namespace vnk::app
