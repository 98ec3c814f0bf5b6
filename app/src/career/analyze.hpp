// The analysis of one Career save of the game's settings folder: the work behind the
// `analyze_save` command, the refresh after a launch and the self-test.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/app.hpp"
#include "program/app_state.hpp"
#include "vnk/core/json.hpp"
#include "vnk/save/analyze.hpp"
#include "vnk/save/names.hpp"
#include "vnk/shell/shell.hpp"

namespace vnk::app {

inline constexpr std::string_view kSaveOutsideSettingsText = "File save không nằm trong thư mục settings của game.";
// Followed by the save reader's error text.
inline constexpr std::string_view kSaveUnreadablePrefix =
    "Không đọc được save (game có thể đang ghi, thử lại sau vài giây): ";

// What one analysis gives: the analysis and the career's history (none when none is kept).
struct SaveAnalysis {
  save::CareerAnalysis analysis;
  std::optional<core::Json> history;
  // The save's decoded payload in bytes. The answer's text is given room for as much at once:
  // it is smaller, and growing it step by step would copy megabytes and hold two copies.
  std::size_t payload_size = 0;
};

// Reads the save at `path` (a file directly in the game's settings folder) with the edited
// names of the squad files, runs the analysis and keeps the career's history current. Runs
// on the calling thread and blocks until done.
std::expected<SaveAnalysis, std::string> analyze_career_save(AppState& state, const Services& services,
                                                             std::string_view path);

// The edition's name resolver with the edited names of the squad files: the current pack's,
// then the settings folder's newest, a later file's name replacing an earlier one's. A file
// that cannot be read is skipped.
save::NameResolver names_with_edits(const AppState& state, const std::filesystem::path& settings_dir, core::GameEdition edition);

// The options of the analysis of `save_path`: live data from the running game only for the
// newest career save of the settings folder, and only for FC 27.
save::AnalysisOptions analysis_options(AppState& state, const Services& services,
                                       const std::filesystem::path& settings_dir,
                                       const std::filesystem::path& save_path, core::GameEdition edition);

// The analyze_save answer for the save at `path`, as analyze_career_save and
// save_analysis_text give it; the answer's text is written while the history is updated, and
// kept in the pieces it is handed over in (about 256 KiB each).
shell::CommandAnswer analyze_save_answer(AppState& state, const Services& services, std::string_view path);

// The answer as compact JSON text: an object of 19 members in byte order of their keys, the
// analysis lists, `career`, `club` and `history` (null when absent).
std::string save_analysis_text(const SaveAnalysis& result);
// The same answer as a value.
core::Json save_analysis_json(const SaveAnalysis& result);

// Held around the history and award writes of an analysis, so two analyses of one career
// never interleave their files. One lock for the whole process.
std::mutex& career_files_lock();

}  // namespace vnk::app
