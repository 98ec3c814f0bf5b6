/*
 * Converts between day numbers and calendar dates, labels positions, and builds the player index
 * and player list rows from the `players` table. Day number 0 is 1582-10-14, and birthdate cells
 * go through the same conversion as any other day number. The index is gathered in pieces of rows
 * and merged afterwards; the list rows are built from picks that already carry their figures, so
 * the table is read again only for the name.
 */
#include "player_index.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "vnk/core/thread.hpp"
#include "player_names.hpp"
#include "row_pieces.hpp"
#include "vnk/core/time.hpp"

namespace vnk::save {

namespace {

// Days from 0000-03-01 to 1582-10-14.
constexpr std::int64_t kShiftToMarchEra = 578040;

constexpr std::array<std::string_view, 28> kPositionLabels{
    "GK",  "SW",  "RWB", "RB",  "RCB", "CB",  "LCB", "LB",  "LWB", "RDM",
    "CDM", "LDM", "RM",  "RCM", "CM",  "LCM", "LM",  "RAM", "CAM", "LAM",
    "RF",  "CF",  "LF",  "RW",  "RS",  "ST",  "LS",  "LW"};

}  // namespace

// Works in years that start on 1 March, so a leap day falls at the end of its year, and in eras of
// 400 years or 146097 days. Day 0 gives z = 578040, era 3, doe 139749, yoe 382, doy 227 and mp 7,
// which is 14 October 1582.
CivilDate civil_date_from_days(std::int64_t day_number) {
  // 128-bit arithmetic: no day number can overflow; the year wraps to 32 bits.
  const __int128 z = static_cast<__int128>(day_number) + kShiftToMarchEra;
  // Division truncates toward zero, so negative values are shifted first to round down: z = -1
  // gives era -1 and doe 146096, not era 0 and a negative doe.
  const __int128 era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<std::int64_t>(z - era * 146097);  // 0..146096
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Five months from March on hold 153 days (31+30+31+30+31), which gives the month without a
  // table; mp 0 is March and 11 is February.
  const std::int64_t mp = (5 * doy + 2) / 153;
  CivilDate d;
  d.day = static_cast<std::uint8_t>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<std::uint8_t>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next calendar year.
  const __int128 year = yoe + era * 400 + (d.month <= 2 ? 1 : 0);
  d.year = static_cast<std::int32_t>(static_cast<std::uint32_t>(year));
  return d;
}

std::int64_t days_from_civil_date(const CivilDate& date) {
  return core::days_from_civil(date.year, date.month, date.day) - core::days_from_civil(1582, 10, 14);
}

std::string format_civil_date(const CivilDate& date) {
  // The digit path below holds only for four-digit years and two-digit months and days; a negative
  // year would give characters that are not digits.
  if (date.year < 0 || date.year > 9999 || date.month > 99 || date.day > 99) {
    return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
  }
  // The common case, written digit by digit: a list holds one date per player.
  const auto digit = [](int v) { return static_cast<char>('0' + v % 10); };
  const int y = date.year;
  return std::string{digit(y / 1000), digit(y / 100), digit(y / 10), digit(y),   '-', digit(date.month / 10),
                     digit(date.month), '-', digit(date.day / 10), digit(date.day)};
}

std::string format_day_number(std::int64_t day_number) {
  return format_civil_date(civil_date_from_days(day_number));
}

std::string_view position_label(std::int64_t id) {
  // The cast turns a negative id into a huge index, so one comparison rejects both ends: 27 gives
  // "LW", while 28 and -1 give an empty label.
  const auto index = static_cast<std::uint64_t>(id);
  return index < kPositionLabels.size() ? kPositionLabels[index] : std::string_view();
}

PlayerIndex index_players(const Table* players, const std::set<std::int64_t>& ids,
                          const NameResolver& resolver) {
  PlayerIndex out;
  if (players == nullptr) return out;
  const auto id_col = column_index(*players, "playerid");
  if (!id_col) return out;
  const auto overall_col = column_index(*players, "overallrating");
  const auto potential_col = column_index(*players, "potential");
  const auto birth_col = column_index(*players, "birthdate");
  const auto position_col = column_index(*players, "preferredposition1");
  const auto nation_col = column_index(*players, "nationality");
  const PlayerNameColumns name_columns(*players);
  using Found = std::vector<std::pair<std::int64_t, PlayerInfo>>;
  // Each piece fills a list of its own, so pieces share no output while they are gathered.
  std::vector<Found> pieces = in_row_pieces(players->row_count, 4096, [&](std::size_t begin, std::size_t end) {
    Found found;
    for (std::size_t row = begin; row < end; ++row) {
      const auto id = int_cell(*players, row, id_col);
      // Checked before any name is resolved, so rows of unwanted players cost only the id lookup.
      if (!id || !ids.contains(*id)) continue;
      PlayerInfo& info = found.emplace_back(*id, PlayerInfo{}).second;
      info.name = player_display_name(resolver, *players, row, name_columns);
      info.nation = nation_name(resolver, int_cell(*players, row, nation_col).value_or(0));
      // The fallback is -1 because 0 is a real position, "GK".
      info.position = int_cell(*players, row, position_col).value_or(-1);
      info.overall = int_cell(*players, row, overall_col).value_or(0);
      info.potential = int_cell(*players, row, potential_col).value_or(0);
      if (const auto birth = int_cell(*players, row, birth_col)) info.birth = civil_date_from_days(*birth);
    }
    return found;
  });
  out.reserve(ids.size());
  for (Found& found : pieces) {
    // Overwriting is what lets a later row of the same id win, so the pieces must be merged in row
    // order.
    for (auto& [id, info] : found) out.insert_or_assign(id, std::move(info));
  }
  return out;
}

std::vector<PlayerRow> build_player_rows(std::vector<PlayerPick> picks, const Table& players,
                                         const PlayerTeams& player_club,
                                         const PlayerTeams& player_team,
                                         const NameResolver& resolver, const TeamNames& teams) {
  std::vector<PlayerRow> rows;
  rows.reserve(picks.size());
  for (const PlayerPick& pick : picks) {
    // The row is used to read the name from the table, so an index outside it stops here.
    if (pick.row >= players.row_count) core::panic("valid row_idx");
    PlayerRow row;
    row.playerid = pick.playerid;
    // The club map takes precedence and the team map is asked only when it has no entry; with
    // neither, teamid keeps its default.
    if (auto c = player_club.find(pick.playerid); c != player_club.end()) {
      row.teamid = c->second;
    } else if (auto t = player_team.find(pick.playerid); t != player_team.end()) {
      row.teamid = t->second;
    }
    row.name = player_display_name(resolver, players, pick.row);
    if (auto n = teams.find(row.teamid); n != teams.end()) row.team = n->second;
    row.overall = pick.overall;
    row.potential = pick.potential;
    row.birth_date = format_civil_date(pick.birth);
    row.position = pick.position;
    row.nation = nation_name(resolver, pick.nationality);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vnk::save
