/*
 * Keeps a per-save career history on disk and turns it into the JSON answer. An update derives the
 * file name from the save, loads that file or adopts the newest one with the same career identity,
 * merges the analysis, writes the text if it differs and builds the answer from the merged
 * history. The load result steers the whole update: a file that could not be read or moved away
 * ends it before anything is written. Growth rows and club records are computed from the stored
 * history on each answer and are not stored themselves.
 */
#include "history/history.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "history/history_merge.hpp"
#include "vnk/core/files.hpp"
#include "vnk/save/save.hpp"

namespace vnk::app {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMostClubRecords = 10;
// A history of a long career stays far below this; a larger file is not read.
constexpr std::size_t kHistoryFileLimit = 64u << 20;

// The update tells these apart by what it may do next: `file` and `missing` may lead to a write,
// `missing` also allows adoption, and the last two stop it so that the file on disk is not
// overwritten.
enum class Loaded { file, missing, unreadable, set_aside_failed };

// Reads the save's own history file into `history`. A file that does not read is set aside
// and counts as missing; one that cannot be read, or cannot be set aside, is left alone.
Loaded load_own_history(const fs::path& file, StoredHistory& history, const core::LogLine& log) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  // Tested before `ec`, because a path that does not exist can set the error code too. In the
  // other order a save without a history would count as unreadable and never get one.
  if (st.type() == fs::file_type::not_found) return Loaded::missing;
  if (ec || st.type() != fs::file_type::regular) return Loaded::unreadable;
  auto bytes = core::read_state_file(file, kHistoryFileLimit);
  // A read error without `unusable` leaves the file in place; one with it goes on to be set aside,
  // like text that does not parse.
  if (!bytes && !bytes.error().unusable) return Loaded::unreadable;
  std::string reason;
  if (bytes) {
    auto parsed = parse_stored_history(*bytes);
    if (parsed) {
      history = std::move(*parsed);
      return Loaded::file;
    }
    reason = std::move(parsed.error());
  } else {
    reason = std::move(bytes.error().text);
  }
  const auto bad = core::set_aside_invalid_file(file, reason, nullptr, ".bad");
  if (!bad) return Loaded::set_aside_failed;
  if (log) {
    log(fmt::format("Lịch sử career {} không đọc được, đã cất sang {}", core::path_text(file.filename()),
                    core::path_text(bad->filename())));
  }
  return Loaded::missing;
}

// The newest history file of the folder that belongs to the career; on equal times the
// greater name, as the names are visited in byte order.
std::optional<StoredHistory> adopt_history(const fs::path& dir, std::string_view identity) {
  std::error_code ec;
  std::vector<fs::path> files;
  // An error while listing ends the loop, and the names gathered so far are still considered.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  std::optional<std::pair<fs::file_time_type, StoredHistory>> best;
  for (const fs::path& file : files) {
    auto found = load_history_by_key(identity, file);
    // Names come in ascending order, so `>=` lets the later one win a tie: with equal times,
    // `b.json` replaces `a.json`.
    if (found && (!best || found->first >= best->first)) best = std::move(found);
  }
  if (!best) return std::nullopt;
  return std::move(best->second);
}

struct ClubPlayer {
  std::string name;
  std::int64_t apps = 0;
  std::int64_t goals = 0;
};

// `figure` selects the member to rank by, so one function serves both lists. Players with 0 are
// left out before ranking, so the list can be shorter than ten.
core::Json record_rows(const std::map<std::int64_t, ClubPlayer>& players, std::int64_t ClubPlayer::*figure) {
  // The rows point into `players`, which must stay unchanged until the JSON is built.
  std::vector<std::pair<std::int64_t, const ClubPlayer*>> rows;
  for (const auto& [id, p] : players) {
    if (p.*figure > 0) rows.emplace_back(id, &p);
  }
  // Ids ascend already: a stable sort by value keeps them so among equal values.
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return a.second->*figure > b.second->*figure; });
  core::Json out = core::Json::array();
  for (std::size_t i = 0; i < rows.size() && i < kMostClubRecords; ++i)
    out.push_back({{"playerid", rows[i].first}, {"name", rows[i].second->name}, {"value", rows[i].second->*figure}});
  return out;
}

}  // namespace

// The stem becomes the history's file name, so the strict character set keeps separators and dots
// out of it. `Career20.sav` gives `Career20`; `Career.v2.sav` gives none, as its stem still holds
// a dot.
std::optional<std::string> history_stem(const fs::path& save_path) {
  const std::string stem = core::path_text(save_path.filename().stem());
  if (stem.empty()) return std::nullopt;
  const bool plain = std::all_of(stem.begin(), stem.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
  if (!plain) return std::nullopt;
  return stem;
}

// Does not tell a failed read from another career's file: both give none, so adoption passes over
// either and leaves the file where it is.
std::optional<std::pair<fs::file_time_type, StoredHistory>> load_history_by_key(std::string_view wanted,
                                                                                 const fs::path& file) {
  std::error_code ec;
  const fs::file_time_type time = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  auto bytes = core::read_state_file(file, kHistoryFileLimit);
  if (!bytes) return std::nullopt;
  auto history = parse_stored_history(*bytes);
  if (!history || history->career_id != wanted) return std::nullopt;
  return std::pair{time, std::move(*history)};
}

core::Json collect_growth_rows(const std::vector<save::UserSquadEntry>& squad, const StoredHistory& history) {
  core::Json rows = core::Json::array();
  for (const save::UserSquadEntry& row : squad) {
    const auto entry = history.growth_by_player.find(row.playerid);
    // A player without points gets no row, so an empty `points` list is not answered.
    if (entry == history.growth_by_player.end() || entry->second.points.empty()) continue;
    core::Json points = core::Json::array();
    for (const GrowthPoint& p : entry->second.points)
      points.push_back({{"date", p.date}, {"overall", p.overall}, {"potential", p.potential}});
    rows.push_back({{"playerid", row.playerid}, {"name", row.name}, {"position", row.position}, {"points", points}});
  }
  return rows;
}

core::Json club_records(const StoredHistory& history, const std::vector<save::UserSquadEntry>& squad) {
  std::map<std::int64_t, ClubPlayer> players;
  for (const auto& [season, entry] : history.season_user_players) {
    for (const StoredPlayerSeasonTotal& t : entry.players) {
      ClubPlayer& p = players[t.playerid];
      // Seasons are visited in ascending order, so the name from the latest stored season remains.
      p.name = t.name;
      p.apps = add_saturating(p.apps, t.app);
      p.goals = add_saturating(p.goals, t.goals);
    }
  }
  for (const save::UserSquadEntry& row : squad) {
    // A current squad name overrides the stored one. Squad members without stored totals are not
    // added, as they have no figures to rank.
    if (auto p = players.find(row.playerid); p != players.end()) p->second.name = row.name;
  }
  return {{"apps", record_rows(players, &ClubPlayer::apps)}, {"goals", record_rows(players, &ClubPlayer::goals)}};
}

core::Json history_value(const StoredHistory& history, const std::vector<save::UserSquadEntry>& squad) {
  core::Json seasons = core::Json::array();
  for (const SeasonSnapshot& s : history.seasons) seasons.push_back(season_snapshot_to_value(s));
  return {{"career_key", history.career_key},
          {"club_records", club_records(history, squad)},
          {"growth", collect_growth_rows(squad, history)},
          {"seasons", std::move(seasons)}};
}

std::optional<core::Json> update_career_history(const fs::path& history_dir, std::string_view save_path,
                                                const save::CareerAnalysis& analysis,
                                                const std::vector<save::UserSquadEntry>& squad,
                                                const core::LogLine& log) {
  const fs::path save = core::path_from_utf8(save_path);
  const auto stem = history_stem(save);
  if (!stem) return std::nullopt;
  const fs::path file = history_dir / vnk::core::path_from_utf8(*stem + ".json");
  const auto identity = save::career_identity(save);

  StoredHistory history;
  const Loaded loaded = load_own_history(file, history, log);
  // Leaving here keeps the existing file as it is; going on would replace it with a history
  // holding just this analysis.
  if (loaded == Loaded::unreadable || loaded == Loaded::set_aside_failed) return std::nullopt;
  // Adoption is tried when the save has no usable file of its own. Without an identity nothing can
  // be matched, and the history starts empty.
  if (loaded == Loaded::missing && identity) {
    if (auto adopted = adopt_history(history_dir, *identity)) history = std::move(*adopted);
  }
  // An adopted history still carries the earlier save's stem, so the key is set after loading. The
  // adopted file itself is not changed.
  history.career_key = *stem;
  // When the header gives no identity, the id already stored is kept.
  if (identity) history.career_id = *identity;

  // With no career summary there is nothing to merge or write. The save's own stored history is
  // still answered, but an adopted one is not.
  if (!analysis.career) {
    if (loaded != Loaded::file) return std::nullopt;
    return history_value(history, squad);
  }
  merge_history(history, analysis, squad);
  if (!core::create_dirs(history_dir)) return std::nullopt;
  // The same save analysed again leaves the file as it was: it is written only when it changes,
  // or when a leftover stands at its temporary name (the write clears that).
  const std::string text = format_stored_history(history);
  // Must be the same name the write below uses, hence the same ".tmp" suffix in both places.
  fs::path temporary = file;
  temporary += ".tmp";
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link at the temporary name counts as a
  // leftover too.
  const bool leftover = fs::symlink_status(temporary, ec).type() != fs::file_type::not_found;
  // A history that was adopted or newly started is written in any case, since `loaded` is then
  // `missing`.
  const bool unchanged = !leftover && loaded == Loaded::file && core::read_file(file).value_or(std::string()) == text;
  if (!unchanged && !core::write_file_atomic_fixed_temp(file, text, ".tmp")) return std::nullopt;
  return history_value(history, squad);
}

}  // namespace vnk::app
