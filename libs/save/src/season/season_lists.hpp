// The lists of the season summary, each built, ordered and cut: the competitions of the
// season, the players' statistics rows, the five leader lists, the player-of-the-season and
// young-player rankings, and the Golden Shoe.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "season/award_scores.hpp"
#include "season/competitions.hpp"
#include "season/season_lines.hpp"
#include "vnk/save/career.hpp"

namespace vnk::save {

inline constexpr std::size_t kLeaderLimit = 50;
inline constexpr std::size_t kAwardRankingLimit = 30;
inline constexpr std::size_t kGoldenShoeLimit = 30;

// One row per competition with an appearance, each description kept in `competitions`.
std::vector<CompetitionRow> collect_competitions(const SeasonLines& lines, const IdCounts& played_fixtures,
                                                 SeasonCompetitions& competitions);
// Kind rank, then competition id.
void sort_competitions(std::vector<CompetitionRow>& rows);

struct PlayerStatContext {
  const PlayerIndex* players = nullptr;
  const NameResolver* names = nullptr;
  const CompetitionMap* known = nullptr;
  const TeamNames* teams = nullptr;
  CivilDate today;
  std::optional<std::int64_t> user_teamid;
};
// The slots' indices in the rows' order: competition ascending, goals descending, appearances
// descending, player id ascending; equal slots keep their order.
std::vector<std::size_t> player_stat_order(const std::vector<StatSlot>& slots);
// The row of each slot of `order`, in that order.
std::vector<PlayerStatRow> build_player_stat_rows(const std::vector<StatSlot>& slots, std::span<const std::size_t> order,
                                                  const PlayerStatContext& ctx);

std::vector<PlayerSeasonTotals> collect_season_totals(RowsByPlayer<PlayerSeasonTotals> totals);
// The most appearances of a player; 0 without players.
std::int64_t largest_appearances(const std::vector<PlayerSeasonTotals>& totals);
// The most official matches of a player, never below 0 and ignoring values that are not numbers.
double largest_official_matches(const std::vector<PlayerSeasonTotals>& totals);
// The five lists, each sorted and cut to kLeaderLimit rows.
SeasonLeaders build_season_leaders(const std::vector<PlayerSeasonTotals>& totals, const TeamNames& teams,
                                   const PlayerIndex& players);

// An eligible player with what his ranking is ordered by; his row is built only when it is
// shown.
struct RankedAward {
  const PlayerSeasonTotals* totals = nullptr;
  double points = 0;          // one decimal
  std::int64_t overall = 0;   // of the player index; 0 when he is not in it
  bool under21 = false;       // under 21 on the season's start date
};
struct RankingContext {
  const PlayerIndex* players = nullptr;
  CivilDate today;
  CivilDate season_start;
  const std::unordered_map<std::int64_t, double>* place_bonus = nullptr;
  const TeamNames* teams = nullptr;
};
// The eligible players, in totals order (which must outlive them).
std::vector<RankedAward> collect_award_rankings(const std::vector<PlayerSeasonTotals>& totals,
                                                double largest_official, const RankingContext& ctx);
// The row of a ranked player, `rank` 0.
AwardRankingRow award_ranking_row(const RankedAward& ranked, const RankingContext& ctx);
// Puts the first `count` rows of the ranking order first, in that order (the others follow in
// no order): points, goals, man-of-the-match awards, overall descending; then player id.
void order_award_rankings(std::vector<RankedAward>& rows, std::size_t count);
// The first kAwardRankingLimit rows, ranked.
std::vector<AwardRankingRow> take_ballon_dor_rows(const std::vector<RankedAward>& rows, const RankingContext& ctx);
// The first kAwardRankingLimit rows of players under 21, ranked.
std::vector<AwardRankingRow> kopa_rows(const std::vector<RankedAward>& rows, const RankingContext& ctx);

// The Golden Shoe: the tallies with goals by points (one decimal), goals descending, then
// appearances, player id ascending; the first kGoldenShoeLimit, ranked 1, 2, ...
std::vector<GoldenShoeRow> golden_shoe_rows(const RowsByPlayer<GoldenShoeTally>& tallies,
                                            const PlayerTeams& player_club, const TeamNames& teams);

}  // namespace vnk::save
