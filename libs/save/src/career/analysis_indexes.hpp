// The working indexes of the analysis, built from the save's tables and lent read-only to its
// passes, the season summary and the club view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "memory/id_map.hpp"
#include "t3db/t3db.hpp"

namespace vnk::save {

struct LeagueInfo {
  std::string name;
  std::int64_t countryid = 0;
  std::int64_t level = 0;
  bool is_international = false;
  friend bool operator==(const LeagueInfo&, const LeagueInfo&) = default;
};

// leagueid -> league.
using LeagueMap = std::unordered_map<std::int64_t, LeagueInfo>;
// teamid -> leagueid of the team's domestic league.
using TeamLeagues = std::unordered_map<std::int64_t, std::int64_t>;
using IdSet = std::unordered_set<std::int64_t>;

// playerid -> row of the `players` table, with that table (null when the save has none).
struct PlayerRowIndex {
  const Table* players = nullptr;
  IdMap<std::size_t> rows;
};

// Player id -> team id, and team id -> team name.
using PlayerTeams = IdMap<std::int64_t>;
using TeamNames = std::unordered_map<std::int64_t, std::string>;

// A player's league figures for one team of a domestic league (one `teamplayerlinks` row).
struct LeagueStatLine {
  std::int64_t playerid = 0;
  std::int64_t teamid = 0;
  std::int64_t leagueid = 0;
  std::int64_t goals = 0;
  std::int64_t apps = 0;
  std::int64_t yellows = 0;
  std::int64_t reds = 0;
  std::int64_t form = 0;
  friend bool operator==(const LeagueStatLine&, const LeagueStatLine&) = default;
};

// yellows + 3 x reds.
inline std::int64_t discipline_points(const LeagueStatLine& l) { return l.yellows + 3 * l.reds; }

// The indexes that the passes share, built from the save's tables in this order.
struct AnalysisIndexes {
  TeamNames teams;
  LeagueMap leagues;
  TeamLeagues team_league;
  PlayerRowIndex player_rows;
  IdSet growth_set;
  PlayerTeams player_team;  // the team of the player's first `teamplayerlinks` row
  PlayerTeams player_club;  // the first of those rows whose team plays in a domestic league
  std::unordered_map<std::int64_t, std::int64_t> growth_count;  // teamid -> growth-set links
};

}  // namespace vnk::save
