// The award layout written into FC 27 Live Editor's layout library: one panel group each
// for the Ballon d'Or, the Golden Boy and the Golden Shoe, naming the winner of the newest
// closed season that has one, else the leader of the running season, else the award's date.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_file.hpp"
#include "vnk/core/json.hpp"

namespace vnk::app {

// Where the layout lies below Live Editor's data folder.
std::filesystem::path award_xml_path(const std::filesystem::path& le_data_dir);

struct AwardLeader {
  const SeasonSnapshot* season = nullptr;
  std::string name;  // the first name of the podium, trimmed
};

// `podium` 0, 1 or 2: the Ballon d'Or, Kopa or Golden Shoe list. Of the seasons whose
// `final` equals `closed` that count (a closed one with appearances or champions, an open
// one with appearances) and whose podium starts with a name, the one with the greatest
// season start; on equal starts the later in the list.
std::optional<AwardLeader> pick_award_leader(const std::vector<SeasonSnapshot>& seasons, int podium, bool closed);
// At most 22 characters: "First. Rest" for a longer name with a blank, then cut.
std::string shorten_award_name(std::string_view name);
// ASCII only, fit for an attribute value: entities for & < > ", a blank for control
// characters, a decimal reference for every character from U+0080.
std::string xml_escape(std::string_view text);

// The whole file: CR LF line ends, no byte-order mark.
std::string award_xml_text(const std::vector<SeasonSnapshot>& seasons);

// Writes the layout of the history's `seasons` when its text differs from the file's. Does
// nothing when `seasons` does not read or the data folder is not a folder; the data folder
// is never created. Reports nothing.
void write_award_xml(const std::filesystem::path& le_data_dir, const core::Json& history);

}  // namespace vnk::app
