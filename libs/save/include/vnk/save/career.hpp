// The season summary of a career save: the `career` record of the analysis. The season's
// competitions, every player's figures per competition, the five leader lists, the league
// tables (from the save's fixtures or the running game's tables), the player-of-the-season,
// young-player and Golden Shoe rankings, and the text that explains the award score.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vnk::save {

struct CompetitionRow {
  std::int64_t compobjid = 0;
  std::string code;
  std::string name;
  std::string kind;    // "league", "continental", "cup", "international" or "friendly"
  std::string region;  // "europe", "world" or "international"
  std::int64_t countryid = 0;
  std::int64_t level = 0;
  std::int64_t matches_played = 0;
  std::int64_t players = 0;
  friend bool operator==(const CompetitionRow&, const CompetitionRow&) = default;
};

// One player's figures for one team in one competition. A season has tens of thousands: the
// region and the position are views of the analysis's own constant texts.
struct PlayerStatRow {
  std::string name;
  std::int64_t teamid = 0;
  std::string team;
  std::int64_t compobjid = 0;
  std::string_view region;
  std::int64_t app = 0;
  std::int64_t rated_app = 0;
  std::int64_t mins = 0;
  std::int64_t goals = 0;
  std::int64_t assists = 0;
  std::int64_t motm = 0;
  std::optional<double> avg_rating;  // two decimals; none without a rated appearance
  std::int64_t yellow = 0;
  std::int64_t red = 0;
  std::int64_t clean_sheets = 0;
  std::int64_t saves = 0;
  std::int64_t goals_conceded = 0;
  std::string_view position;
  std::int32_t age = 0;
  bool is_user_team = false;
  std::int64_t overall = 0;
  std::int64_t playerid = 0;
  friend bool operator==(const PlayerStatRow&, const PlayerStatRow&) = default;
};

// A row of a leader list; `value` is the figure ranked.
template <class Value>
struct LeaderRowOf {
  std::int64_t playerid = 0;
  std::string name;
  std::string team;
  std::int64_t teamid = 0;
  Value value{};
  std::int64_t app = 0;
  friend bool operator==(const LeaderRowOf&, const LeaderRowOf&) = default;
};
using LeaderRow = LeaderRowOf<std::int64_t>;
using RatingLeaderRow = LeaderRowOf<double>;  // two decimals

struct SeasonLeaders {
  std::vector<LeaderRow> goals;
  std::vector<LeaderRow> assists;
  std::vector<RatingLeaderRow> avg_rating;
  std::vector<LeaderRow> motm;
  std::vector<LeaderRow> clean_sheets;
  friend bool operator==(const SeasonLeaders&, const SeasonLeaders&) = default;
};

struct StandingsRow {
  std::int64_t pos = 0;  // 1-based place once the rows are sorted
  std::int64_t teamid = 0;
  std::string team;
  std::int64_t p = 0;
  std::int64_t w = 0;
  std::int64_t d = 0;
  std::int64_t l = 0;
  std::int64_t gf = 0;
  std::int64_t ga = 0;
  std::int64_t gd = 0;
  std::int64_t pts = 0;
  bool is_user = false;
  friend bool operator==(const StandingsRow&, const StandingsRow&) = default;
};

struct StandingsTable {
  std::int64_t compobjid = 0;
  std::string name;
  std::vector<StandingsRow> rows;
  std::int64_t played = 0;  // matches played so far
  std::int64_t total = 0;   // matches of the season
  friend bool operator==(const StandingsTable&, const StandingsTable&) = default;
};

struct AwardRankingRow {
  std::uint64_t rank = 0;
  std::int64_t playerid = 0;
  std::string name;
  std::string team;
  std::int64_t teamid = 0;
  std::string nation;
  std::int32_t age = 0;
  std::string position;
  std::int64_t overall = 0;
  double points = 0;  // one decimal
  std::int64_t goals = 0;
  std::int64_t assists = 0;
  std::int64_t motm = 0;
  std::optional<double> avg_rating;
  std::int64_t app = 0;
  std::int64_t clean_sheets = 0;
  friend bool operator==(const AwardRankingRow&, const AwardRankingRow&) = default;
};

struct GoldenShoeRow {
  std::uint64_t rank = 0;
  std::int64_t playerid = 0;
  std::string name;
  std::string team;
  std::int64_t teamid = 0;
  std::string league;
  std::int64_t goals = 0;
  double factor = 0;
  double points = 0;  // one decimal
  friend bool operator==(const GoldenShoeRow&, const GoldenShoeRow&) = default;
};

struct CareerSummary {
  bool live = false;  // built with the running game's data
  std::string date;   // the current date, "YYYY-MM-DD"
  std::int32_t season_start = 0;
  std::string season_label;  // "2025/26"
  std::optional<std::int64_t> user_teamid;
  std::vector<CompetitionRow> competitions;
  std::vector<PlayerStatRow> player_stats;
  SeasonLeaders leaders;
  std::vector<StandingsTable> standings;
  std::vector<AwardRankingRow> ballon_dor;
  std::vector<AwardRankingRow> kopa;
  std::vector<GoldenShoeRow> golden_shoe;
  std::string formula;
  friend bool operator==(const CareerSummary&, const CareerSummary&) = default;
};

}  // namespace vnk::save
