// What the season summary accumulates for its award races in one pass over the season's
// statistics lines: each player's weighted award points, official match count and totals,
// the league place bonus of each team, and the Golden Shoe tallies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "career/analysis_indexes.hpp"
#include "season/competitions.hpp"
#include "career/player_index.hpp"
#include "season/season_sections.hpp"
#include "vnk/save/analysis_types.hpp"
#include "vnk/save/career.hpp"
#include "vnk/save/names.hpp"

namespace vnk::save {

// The names are views: of the player index, the pass's own names or the competitions.
struct PlayerSeasonTotals {
  std::string_view name;
  const PlayerInfo* indexed = nullptr;  // the player's entry of the index, found once by the pass
  std::int64_t playerid = 0;
  std::int64_t teamid = 0;  // the team shown for the player; 0 while none is chosen
  std::int64_t club_team_app = 0;
  std::int64_t intl_team_app = 0;
  std::int64_t app = 0;
  std::int64_t rated_app = 0;
  std::int64_t rating_sum_x10 = 0;
  std::int64_t goals = 0;
  std::int64_t assists = 0;
  std::int64_t motm = 0;
  std::int64_t clean_sheets = 0;
  double award_points = 0;
  double official_matches = 0;
  bool choose_team = false;  // no club link: the team follows the player's lines
};

struct GoldenShoeLeague {
  std::int64_t compobjid = 0;
  std::int64_t goals = 0;
  double points = 0;
  double factor = 0;
  std::string_view name;
};

struct GoldenShoeTeam {
  std::int64_t teamid = 0;
  std::int64_t goals = 0;
  double points = 0;
};

// The leagues and teams are views of the pass's own lists.
struct GoldenShoeTally {
  std::string_view name;
  std::span<const GoldenShoeLeague> leagues;  // in the order first met
  std::span<const GoldenShoeTeam> teams;      // in the order first met
  std::int64_t playerid = 0;
  std::int64_t goals = 0;
  std::int64_t app = 0;
  double points = 0;
};

using UefaRanks = std::unordered_map<std::int64_t, std::int64_t>;  // countryid -> 1-based rank

// The ranks of the European nations by coefficient points descending, then country id.
UefaRanks uefa_ranks(const std::vector<CoefficientRow>& nation_coefficients);

struct AwardInputs {
  const std::vector<StandingsTable>* standings = nullptr;  // in summary order
  const std::vector<StatSlot>* slots = nullptr;
  const SeasonCompetitions* competitions = nullptr;
  const UefaRanks* ranks = nullptr;
  const PlayerIndex* players = nullptr;
  const NameResolver* names = nullptr;
  const PlayerTeams* player_club = nullptr;
};

// The player's entry of `players`: the one the pass found, else looked up.
inline const PlayerInfo* indexed_player(const PlayerSeasonTotals& t, const PlayerIndex& players) {
  return t.indexed != nullptr ? t.indexed : players.find(t.playerid);
}

// Rows of distinct players, by ascending player id.
template <class Row>
struct RowsByPlayer {
  std::vector<Row> rows;

  const Row* find(std::int64_t playerid) const {
    const auto it = std::lower_bound(rows.begin(), rows.end(), playerid,
                                     [](const Row& r, std::int64_t id) { return r.playerid < id; });
    return it != rows.end() && it->playerid == playerid ? &*it : nullptr;
  }
  const Row& at(std::int64_t playerid) const {
    if (const Row* r = find(playerid)) return *r;
    throw std::out_of_range("no row of this player");
  }
  bool contains(std::int64_t playerid) const { return find(playerid) != nullptr; }
  std::size_t size() const { return rows.size(); }
  bool empty() const { return rows.empty(); }
};

// Moved, never copied: the tallies and totals view its own lists.
struct AwardPass {
  AwardPass() = default;
  AwardPass(AwardPass&&) = default;
  AwardPass& operator=(AwardPass&&) = default;
  AwardPass(const AwardPass&) = delete;
  AwardPass& operator=(const AwardPass&) = delete;

  std::deque<std::string> unindexed_names;  // of the players the index does not know
  RowsByPlayer<PlayerSeasonTotals> totals;
  RowsByPlayer<GoldenShoeTally> tallies;  // added by ascending player id, as the totals
  std::vector<GoldenShoeLeague> golden_leagues;  // what the tallies' views show
  std::vector<GoldenShoeTeam> golden_teams;
  std::unordered_map<std::int64_t, double> place_bonus;  // team id -> largest league place bonus
};

// The largest league place bonus of each team of the tables' first three places.
std::unordered_map<std::int64_t, double> team_place_bonus(const AwardInputs& in);
AwardPass accumulate_awards(const AwardInputs& in);

}  // namespace vnk::save
