// The player index, the rows of the player lists, position labels and the game's dates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vnk/save/names.hpp"
#include "vnk/save/t3db.hpp"

namespace vnk::save {

// A calendar date of the proleptic Gregorian calendar.
struct CivilDate {
  std::int32_t year = 0;
  std::uint8_t month = 1;  // 1..12
  std::uint8_t day = 1;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Day numbers count days with day 0 = 1582-10-14; negative numbers count backwards.
CivilDate civil_date_from_days(std::int64_t day_number);
std::int64_t days_from_civil_date(const CivilDate& date);
// "YYYY-MM-DD", the year zero-padded to at least four digits.
std::string format_civil_date(const CivilDate& date);
std::string format_day_number(std::int64_t day_number);

// The label of a `preferredposition1` id 0..27 ("GK" .. "LW"); empty for any other id.
std::string_view position_label(std::int64_t id);

struct PlayerInfo {
  std::string name;
  std::string nation;
  std::int64_t position = -1;
  std::int64_t overall = 0;
  std::int64_t potential = 0;
  std::optional<CivilDate> birth;
};

// The facts of the `players` rows whose ids are in `ids`; the later row of a repeated id wins.
PlayerIndex index_players(const Table* players, const std::set<std::int64_t>& ids,
                          const NameResolver& resolver);

// Working indexes of the analysis, looked up by id: player id -> team id, team id -> team name.
using PlayerTeams = std::unordered_map<std::int64_t, std::int64_t>;
using TeamNames = std::unordered_map<std::int64_t, std::string>;

struct PlayerPick {
  std::size_t row = 0;  // row of the players table
  std::int64_t playerid = 0;
  std::int64_t overall = 0;
  std::int64_t potential = 0;
  std::int64_t position = 0;
  std::int64_t nationality = 0;
  CivilDate birth;
};

struct PlayerRow {
  std::int64_t playerid = 0;
  std::string name;
  std::int64_t teamid = 0;
  std::string team;
  std::int64_t overall = 0;
  std::int64_t potential = 0;
  std::string birth_date;
  std::int64_t position = 0;
  std::string nation;
  friend bool operator==(const PlayerRow&, const PlayerRow&) = default;
};

// One row per pick, in the picks' order. A pick's row must lie inside `players`.
std::vector<PlayerRow> build_player_rows(std::vector<PlayerPick> picks, const Table& players,
                                         const PlayerTeams& player_club,
                                         const PlayerTeams& player_team,
                                         const NameResolver& resolver, const TeamNames& teams);

}  // namespace vnk::save
