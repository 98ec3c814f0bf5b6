// The career history store: one file per career save in the history folder, named by the
// save's stem, continued from an earlier save of the same career (found by the identity in
// the save's header), merged with each analysis and written whole under a temporary name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history/history_file.hpp"
#include "vnk/core/json.hpp"
#include "vnk/core/state_file.hpp"
#include "vnk/save/analyze.hpp"

namespace vnk::app {

// The save's file name without its last extension, when it is made only of ASCII letters
// and digits; none otherwise (no history is kept for such a save).
std::optional<std::string> history_stem(const std::filesystem::path& save_path);

// A history file of the folder and its last-write time, when it reads and belongs to the
// career `wanted`.
std::optional<std::pair<std::filesystem::file_time_type, StoredHistory>> load_history_by_key(
    std::string_view wanted, const std::filesystem::path& file);

// The squad's players that have growth points, in the squad's order, named as in the squad.
core::Json collect_growth_rows(const std::vector<save::UserSquadEntry>& squad, const StoredHistory& history);
// The ten players with the most appearances and goals over the stored seasons.
core::Json club_records(const StoredHistory& history, const std::vector<save::UserSquadEntry>& squad);
// The answer's `history`: `career_key`, `club_records`, `growth`, `seasons`.
core::Json history_value(const StoredHistory& history, const std::vector<save::UserSquadEntry>& squad);

// Loads (or adopts) the save's history, merges the analysis into it, writes the file and
// answers the history's value; none when no history is kept or the write failed. A history
// file that does not read is set aside as `<stem>.json.bad` (numbered when taken), logged
// through `log`, and the career goes on as if it had none.
std::optional<core::Json> update_career_history(const std::filesystem::path& history_dir, std::string_view save_path,
                                                const save::CareerAnalysis& analysis,
                                                const std::vector<save::UserSquadEntry>& squad,
                                                const core::LogLine& log);

}  // namespace vnk::app
