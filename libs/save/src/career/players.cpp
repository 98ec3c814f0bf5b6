/*
 * Gathers the facts of the players table into an index searched by player id, and makes the rows
 * of player lists from picks. Each index holds its facts in `rows` and a sorted list of ids
 * pointing into them; find() searches that list by halves, so it must be sorted and free of
 * repeats before use. The names come from the resolver's tables. The conversions between day
 * numbers, dates and position labels that these rows need are here too, with day 0 being
 * 1582-10-14.
 */
#include "career/player_index.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "vnk/core/thread.hpp"
#include "career/player_names.hpp"
#include "career/row_pieces.hpp"
#include "vnk/core/time.hpp"

namespace vnk::save {

namespace {

// Days from 0000-03-01 to 1582-10-14.
constexpr std::int64_t kShiftToMarchEra = 578040;

// The place in the array is the position id, so the order must not change: 0 is "GK", 14 "CM", 25
// "ST".
constexpr std::array<std::string_view, 28> kPositionLabels{
    "GK",  "SW",  "RWB", "RB",  "RCB", "CB",  "LCB", "LB",  "LWB", "RDM",
    "CDM", "LDM", "RM",  "RCM", "CM",  "LCM", "LM",  "RAM", "CAM", "LAM",
    "RF",  "CF",  "LF",  "RW",  "RS",  "ST",  "LS",  "LW"};


// The columns the facts of a player are read from.
struct IndexColumns {
  explicit IndexColumns(const Table& players)
      : playerid(column_index(players, "playerid")),
        overall(column_index(players, "overallrating")),
        potential(column_index(players, "potential")),
        birth(column_index(players, "birthdate")),
        position(column_index(players, "preferredposition1")),
        nation(column_index(players, "nationality")),
        names(players) {}
  std::optional<std::size_t> playerid, overall, potential, birth, position, nation;
  PlayerNameColumns names;
};

PlayerInfo player_info(const Table& players, std::size_t row, const IndexColumns& c, const NameResolver& resolver) {
  PlayerInfo info;
  info.name = player_display_name(resolver, players, row, c.names);
  info.nation = nation_text(resolver, int_cell(players, row, c.nation).value_or(0));
  // The fallback is -1 because 0 is a real position, "GK"; position_label gives an empty text for
  // -1.
  info.position = int_cell(players, row, c.position).value_or(-1);
  info.overall = int_cell(players, row, c.overall).value_or(0);
  info.potential = int_cell(players, row, c.potential).value_or(0);
  if (const auto birth = int_cell(players, row, c.birth)) info.birth = civil_date_from_days(*birth);
  return info;
}

// Sorts (id, row) pairs given in row order by id, keeping only the later row of an id.
void keep_later_rows(std::vector<std::pair<std::int64_t, std::size_t>>& ids) {
  // The sort must be stable for the last pair of a run to be the later row. (7,0), (3,1), (7,2)
  // sort to (3,1), (7,0), (7,2), and (3,1), (7,2) are kept.
  std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i + 1 < ids.size() && ids[i + 1].first == ids[i].first) continue;
    ids[kept++] = ids[i];
  }
  ids.resize(kept);
}

}  // namespace

// Counts in years that start in March, which puts the leap day at the end of the year. Day 0 gives
// z = 578040, era 3, doe 139749, yoe 382 and doy 227; then mp is 7, so the month is 10, the day
// 227 - 214 + 1 = 14 and the year 382 + 1200 = 1582.
CivilDate civil_date_from_days(std::int64_t day_number) {
  // 128-bit arithmetic: no day number can overflow; the year wraps to 32 bits.
  const __int128 z = static_cast<__int128>(day_number) + kShiftToMarchEra;
  // Division rounds toward zero, so a negative z is shifted first to round down: z = -1 gives era
  // -1 and doe 146096, within its range.
  const __int128 era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<std::int64_t>(z - era * 146097);  // 0..146096
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  CivilDate d;
  d.day = static_cast<std::uint8_t>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<std::uint8_t>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year counted from March, so they belong to the next calendar
  // year.
  const __int128 year = yoe + era * 400 + (d.month <= 2 ? 1 : 0);
  d.year = static_cast<std::int32_t>(static_cast<std::uint32_t>(year));
  return d;
}

std::int64_t days_from_civil_date(const CivilDate& date) {
  return core::days_from_civil(date.year, date.month, date.day) - core::days_from_civil(1582, 10, 14);
}

std::string format_civil_date(const CivilDate& date) {
  // Values that do not fit four and two digits go to fmt, since the digit writer below would cut
  // them off or, for a negative year, write characters that are no digits.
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
  // A negative id becomes a huge unsigned number, so the one comparison turns away ids on both
  // sides of the table.
  const auto index = static_cast<std::uint64_t>(id);
  return index < kPositionLabels.size() ? kPositionLabels[index] : std::string_view();
}

PlayerIndex::PlayerIndex(std::initializer_list<std::pair<std::int64_t, PlayerInfo>> players) {
  for (const auto& [id, info] : players) {
    // The index is taken before the push, so it names the slot the row is about to fill. A
    // repeated id keeps its earlier row in `rows`, where no id leads to it any more.
    ids.emplace_back(id, rows.size());
    rows.push_back(info);
  }
  keep_later_rows(ids);
}

const PlayerInfo* PlayerIndex::find(std::int64_t playerid) const {
  const auto it = std::lower_bound(ids.begin(), ids.end(), playerid,
                                   [](const std::pair<std::int64_t, std::size_t>& e, std::int64_t id) { return e.first < id; });
  return it != ids.end() && it->first == playerid ? &rows[it->second] : nullptr;
}

const PlayerInfo& PlayerIndex::at(std::int64_t playerid) const {
  if (const PlayerInfo* info = find(playerid)) return *info;
  throw std::out_of_range("no player of this id");
}

PlayerIndex index_players(const Table* players, const std::set<std::int64_t>& ids,
                          const NameResolver& resolver) {
  PlayerIndex out;
  if (players == nullptr) return out;
  const IndexColumns c(*players);
  if (!c.playerid) return out;
  for (std::size_t row = 0; row < players->row_count; ++row) {
    const auto id = int_cell(*players, row, c.playerid);
    if (!id || !ids.contains(*id)) continue;
    // `rows` holds only the wanted players, so the index stored is the place in `rows` and not the
    // row of the table.
    out.ids.emplace_back(*id, out.rows.size());
    out.rows.push_back(player_info(*players, row, c, resolver));
  }
  keep_later_rows(out.ids);
  return out;
}

PlayerIndex index_all_players(const Table* players, const NameResolver& resolver) {
  PlayerIndex out;
  if (players == nullptr) return out;
  const IndexColumns c(*players);
  if (!c.playerid) return out;
  // The columns are decoded first, several at a time (each is decoded whole on first use).
  std::vector<std::size_t> columns;
  for (const auto column : {c.playerid, c.overall, c.potential, c.birth, c.position, c.nation, c.names.common_name,
                            c.names.first_name, c.names.last_name}) {
    if (column) columns.push_back(*column);
  }
  // Called for the decoding alone; the 0 is there because the results are collected in a vector,
  // which cannot hold void. All pieces are finished when this returns, so the loop below reads
  // columns already decoded. Nine columns in four pieces split at 2, 4 and 6.
  in_row_pieces(columns.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) (void)players->column_cells(columns[i]);
    return 0;
  });
  // The rows on this thread alone: a row's facts take a name each, and names made on several
  // threads at once wait on each other in the allocator longer than one thread takes for all.
  out.rows.resize(players->row_count);
  out.ids.reserve(players->row_count);
  for (std::size_t row = 0; row < players->row_count; ++row) {
    const auto id = int_cell(*players, row, c.playerid);
    if (!id) continue;
    out.ids.emplace_back(*id, row);
    out.rows[row] = player_info(*players, row, c, resolver);
  }
  keep_later_rows(out.ids);
  return out;
}

std::vector<PlayerRow> build_player_rows(std::vector<PlayerPick> picks, const Table& players,
                                         const PlayerTeams& player_club,
                                         const PlayerTeams& player_team,
                                         const NameResolver& resolver, const TeamNames& teams) {
  std::vector<PlayerRow> rows;
  rows.reserve(picks.size());
  for (const PlayerPick& pick : picks) {
    if (pick.row >= players.row_count) core::panic("valid row_idx");
    PlayerRow row;
    row.playerid = pick.playerid;
    // The club's entry wins over `player_team`, which is asked only when the club map lacks the
    // player. With neither, the team id keeps its default.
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
    row.nation = nation_text(resolver, pick.nationality);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vnk::save
