/*
 * Ranks players' season totals into short leader lists and supplies the maxima of appearances and
 * official matches. Each list first gathers pointers to the totals that qualify, paired with the
 * figure to rank by, and top_rows then sorts only the leading part and builds rows for it. The
 * pointers refer into the caller's vector, which must not change while a list is being built. The
 * rating list also needs the largest appearance count of all players, which sets its entry
 * threshold.
 */
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "cells.hpp"
#include "season_lists.hpp"
#include "season_math.hpp"
#include "analysis_orders.hpp"

namespace vnk::save {

namespace {

// What a leader list is ordered by; the player id makes the order total.
template <class Value>
struct LeaderKey {
  Value value;
  std::int64_t app;
  std::int64_t playerid;
};

template <class Value>
LeaderRowOf<Value> leader_row(const PlayerSeasonTotals& t, const TeamNames& teams, Value value) {
  // The values are matched by position, so their order must follow the members of LeaderRowOf;
  // swapped integers could go unnoticed by the compiler.
  return {t.playerid, std::string(t.name), cells::text_in(teams, t.teamid), t.teamid, value, t.app};
}

// The first kLeaderLimit of `candidates` in the order `before`, as rows.
// Only the rows kept are built: a season has tens of thousands of candidates.
template <class Value, class Before>
std::vector<LeaderRowOf<Value>> top_rows(std::vector<std::pair<const PlayerSeasonTotals*, Value>>& candidates,
                                         const TeamNames& teams, Before before) {
  // Capped at the number of candidates, so a short or empty list gives an `end` that is still
  // valid.
  const auto end = candidates.begin() + static_cast<std::ptrdiff_t>(std::min(candidates.size(), kLeaderLimit));
  std::partial_sort(candidates.begin(), end, candidates.end(), [&](const auto& a, const auto& b) {
    const LeaderKey<Value> x{a.second, a.first->app, a.first->playerid};
    const LeaderKey<Value> y{b.second, b.first->app, b.first->playerid};
    if (before(x, y)) return true;
    // std::partial_sort is not stable, so equal keys need a rule of their own. All pointers refer
    // to one vector, and the lower address is therefore the earlier entry.
    return !before(y, x) && a.first < b.first;  // equal keys keep the totals' order
  });
  std::vector<LeaderRowOf<Value>> rows;
  rows.reserve(static_cast<std::size_t>(end - candidates.begin()));
  for (auto it = candidates.begin(); it != end; ++it) rows.push_back(leader_row(*it->first, teams, it->second));
  return rows;
}

// The players whose figure is above 0 and who `qualify`, by figure descending, then fewer
// appearances, then player id; cut to kLeaderLimit.
template <class Figure, class Qualify>
std::vector<LeaderRow> counting_leaders(const std::vector<PlayerSeasonTotals>& totals, const TeamNames& teams,
                                        Figure figure, Qualify qualify) {
  std::vector<std::pair<const PlayerSeasonTotals*, std::int64_t>> candidates;
  for (const PlayerSeasonTotals& t : totals) {
    // A figure of 0 never qualifies, so a list can be shorter than the limit or empty.
    if (figure(t) > 0 && qualify(t)) candidates.emplace_back(&t, figure(t));
  }
  return top_rows(candidates, teams, [](const LeaderKey<std::int64_t>& a, const LeaderKey<std::int64_t>& b) {
    if (a.value != b.value) return a.value > b.value;
    // With 12 goals each, a player with 20 appearances ranks ahead of one with 25.
    if (a.app != b.app) return a.app < b.app;
    return a.playerid < b.playerid;
  });
}

std::vector<RatingLeaderRow> rating_leaders(const std::vector<PlayerSeasonTotals>& totals, const TeamNames& teams,
                                            std::int64_t largest_app) {
  std::vector<std::pair<const PlayerSeasonTotals*, double>> candidates;
  // A player needs 5 appearances and 30 percent of the largest count. With a largest count of 33,
  // 10 are needed (1000 >= 990) and 9 fall short; with 10, the floor of 5 decides.
  for (const PlayerSeasonTotals& t : totals) {
    // Compared wider than 64 bits: appearances read from the game can be any value.
    const bool enough = t.app >= 5 && static_cast<__int128>(t.app) * 100 >= static_cast<__int128>(largest_app) * 30;
    if (t.rated_app <= 0 || !enough) continue;
    // Rounding comes before ranking, so players with the same rounded rating tie and appearances
    // decide. The test above keeps the divisor above 0.
    candidates.emplace_back(&t, round_to(average_rating(t.rating_sum_x10, t.rated_app), 100.0));
  }
  return top_rows(candidates, teams, [](const LeaderKey<double>& a, const LeaderKey<double>& b) {
    if (total_order_less(b.value, a.value)) return true;
    if (total_order_less(a.value, b.value)) return false;
    // More appearances win here, the reverse of the counting lists. This is reached only when
    // neither rating orders before the other.
    if (a.app != b.app) return a.app > b.app;
    return a.playerid < b.playerid;
  });
}

}  // namespace

std::vector<PlayerSeasonTotals> collect_season_totals(RowsByPlayer<PlayerSeasonTotals> totals) {
  // A member of a parameter is not moved implicitly on return; without std::move all rows would be
  // copied.
  return std::move(totals.rows);
}

std::int64_t largest_appearances(const std::vector<PlayerSeasonTotals>& totals) {
  if (totals.empty()) return 0;
  // Starting from the first entry instead of 0 keeps the result right even if every count is
  // negative.
  std::int64_t best = totals.front().app;
  for (const PlayerSeasonTotals& t : totals) best = std::max(best, t.app);
  return best;
}

double largest_official_matches(const std::vector<PlayerSeasonTotals>& totals) {
  double best = 0.0;
  for (const PlayerSeasonTotals& t : totals) {
    // NaN entries are passed over, and the result never falls below 0.
    if (!std::isnan(t.official_matches) && t.official_matches > best) best = t.official_matches;
  }
  return best;
}

SeasonLeaders build_season_leaders(const std::vector<PlayerSeasonTotals>& totals, const TeamNames& teams,
                                   const PlayerIndex& players) {
  const auto any = [](const PlayerSeasonTotals&) { return true; };
  const auto goalkeeper = [&](const PlayerSeasonTotals& t) {
    const PlayerInfo* info = players.find(t.playerid);
    // A player missing from the index does not count as a goalkeeper and so stays off the clean
    // sheet list.
    return info != nullptr && info->position == 0;
  };
  SeasonLeaders out;
  out.goals = counting_leaders(totals, teams, [](const PlayerSeasonTotals& t) { return t.goals; }, any);
  out.assists = counting_leaders(totals, teams, [](const PlayerSeasonTotals& t) { return t.assists; }, any);
  out.motm = counting_leaders(totals, teams, [](const PlayerSeasonTotals& t) { return t.motm; }, any);
  out.clean_sheets =
      counting_leaders(totals, teams, [](const PlayerSeasonTotals& t) { return t.clean_sheets; }, goalkeeper);
  // The threshold is based on everyone in `totals`, including players without a rated appearance.
  out.avg_rating = rating_leaders(totals, teams, largest_appearances(totals));
  return out;
}

}  // namespace vnk::save
