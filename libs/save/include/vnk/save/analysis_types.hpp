// The rows of the career analysis's lists. Fields are in declared order; integers are signed
// 64-bit, texts UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vnk/save/players.hpp"

namespace vnk::save {

struct UserTeam {
  std::int64_t teamid = 0;
  std::string name;
  friend bool operator==(const UserTeam&, const UserTeam&) = default;
};

struct SaveInfo {
  std::string title;
  std::uint64_t decompressed_len = 0;
  friend bool operator==(const SaveInfo&, const SaveInfo&) = default;
};

// One team of a league table, the game's own figures.
struct LeagueTableRow {
  std::int64_t pos = 0;
  std::int64_t teamid = 0;
  std::string team;
  std::int64_t played = 0;
  std::int64_t won = 0;
  std::int64_t drawn = 0;
  std::int64_t lost = 0;
  std::int64_t gf = 0;
  std::int64_t ga = 0;
  std::int64_t gd = 0;
  std::int64_t pts = 0;
  std::int64_t last_result = 0;
  bool champion = false;
  bool unbeaten_league = false;
  std::int64_t prev_pos = 0;
  std::int64_t prev_league_id = 0;
  friend bool operator==(const LeagueTableRow&, const LeagueTableRow&) = default;
};

struct LeagueTable {
  std::int64_t leagueid = 0;
  std::string name;
  std::int64_t countryid = 0;
  std::string country;
  std::int64_t level = 0;
  bool is_international = false;
  bool has_stats = false;
  std::int64_t groups = 1;
  std::vector<LeagueTableRow> rows;
  friend bool operator==(const LeagueTable&, const LeagueTable&) = default;
};

struct ScorerRow {
  std::int64_t playerid = 0;
  std::string name;
  std::int64_t teamid = 0;
  std::string team;
  std::int64_t leagueid = 0;
  std::string league;
  std::int64_t goals = 0;
  std::int64_t apps = 0;
  std::int64_t yellows = 0;
  std::int64_t reds = 0;
  std::int64_t form = 0;
  friend bool operator==(const ScorerRow&, const ScorerRow&) = default;
};

struct DisciplineRow {
  ScorerRow scorer;
  std::int64_t points = 0;
  friend bool operator==(const DisciplineRow&, const DisciplineRow&) = default;
};

// A player the game generated during the career: the player row's nine fields, then these.
struct GeneratedPlayerRow {
  PlayerRow player;
  std::string source;  // "academy", "mine" or "other"
  std::string joined;  // date text, empty without a join date
  bool is_new = false;
  friend bool operator==(const GeneratedPlayerRow&, const GeneratedPlayerRow&) = default;
};

struct DirectoryEntry {
  std::string name;
  std::string birth_date;
  std::int64_t playerid = 0;
  std::int64_t teamid = 0;
  std::int64_t overall = 0;
  std::int64_t potential = 0;
  std::int64_t position = 0;
  std::string nation;
  friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// One club (id = teamid, name = team) or one nation (id = countryid, name = nation).
struct CoefficientRow {
  std::int64_t id = 0;
  std::string name;
  double points = 0;
  std::array<double, 5> years{};
  friend bool operator==(const CoefficientRow&, const CoefficientRow&) = default;
};

struct GrowthRow {
  std::int64_t playerid = 0;
  std::string name;
  std::map<std::string, std::int64_t> values;  // every other integer column, by long name
  friend bool operator==(const GrowthRow&, const GrowthRow&) = default;
};

struct AwardRow {
  std::int64_t playerid = 0;
  std::string name;
  std::int64_t teamid = 0;
  std::string team;
  std::int64_t season = 0;
  std::int64_t type_id = 0;  // the `typeid` cell
  std::int64_t count = 0;
  friend bool operator==(const AwardRow&, const AwardRow&) = default;
};

struct TeamOfWeekRow {
  std::int64_t playerid = 0;
  std::string name;
  std::int64_t month = 0;
  std::int64_t weekswon = 0;
  std::int64_t matchrating = 0;
  friend bool operator==(const TeamOfWeekRow&, const TeamOfWeekRow&) = default;
};

// One player of the user's squad as handed to the career history.
struct UserSquadEntry {
  std::string name;
  std::string position;
  std::int64_t playerid = 0;
  std::int64_t overall = 0;
  std::int64_t potential = 0;
  friend bool operator==(const UserSquadEntry&, const UserSquadEntry&) = default;
};

}  // namespace vnk::save
