#include <algorithm>
#include <cmath>

#include "cells.hpp"
#include "season_lists.hpp"
#include "season_math.hpp"
#include "analysis_orders.hpp"

namespace vnk::save {

namespace {

template <class Value>
LeaderRowOf<Value> leader_row(const PlayerSeasonTotals& t, const TeamNames& teams, Value value) {
  return {t.playerid, t.name, cells::text_in(teams, t.teamid), t.teamid, value, t.app};
}

// The players whose figure is above 0 and who `qualify`, by figure descending, then fewer
// appearances, then player id; cut to kLeaderLimit.
template <class Figure, class Qualify>
std::vector<LeaderRow> counting_leaders(const std::vector<PlayerSeasonTotals>& totals, const TeamNames& teams,
                                        Figure figure, Qualify qualify) {
  std::vector<LeaderRow> rows;
  for (const PlayerSeasonTotals& t : totals) {
    if (figure(t) > 0 && qualify(t)) rows.push_back(leader_row(t, teams, figure(t)));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const LeaderRow& a, const LeaderRow& b) {
    if (a.value != b.value) return a.value > b.value;
    if (a.app != b.app) return a.app < b.app;
    return a.playerid < b.playerid;
  });
  if (rows.size() > kLeaderLimit) rows.resize(kLeaderLimit);
  return rows;
}

std::vector<RatingLeaderRow> rating_leaders(const std::vector<PlayerSeasonTotals>& totals, const TeamNames& teams,
                                            std::int64_t largest_app) {
  std::vector<RatingLeaderRow> rows;
  for (const PlayerSeasonTotals& t : totals) {
    // Compared wider than 64 bits: appearances read from the game can be any value.
    const bool enough = t.app >= 5 && static_cast<__int128>(t.app) * 100 >= static_cast<__int128>(largest_app) * 30;
    if (t.rated_app <= 0 || !enough) continue;
    rows.push_back(leader_row(t, teams, round_to(average_rating(t.rating_sum_x10, t.rated_app), 100.0)));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const RatingLeaderRow& a, const RatingLeaderRow& b) {
    if (total_order_less(b.value, a.value)) return true;
    if (total_order_less(a.value, b.value)) return false;
    if (a.app != b.app) return a.app > b.app;
    return a.playerid < b.playerid;
  });
  if (rows.size() > kLeaderLimit) rows.resize(kLeaderLimit);
  return rows;
}

}  // namespace

std::vector<PlayerSeasonTotals> collect_season_totals(std::map<std::int64_t, PlayerSeasonTotals> totals) {
  std::vector<PlayerSeasonTotals> out;
  out.reserve(totals.size());
  for (auto& [id, t] : totals) out.push_back(std::move(t));
  return out;
}

std::int64_t largest_appearances(const std::vector<PlayerSeasonTotals>& totals) {
  if (totals.empty()) return 0;
  std::int64_t best = totals.front().app;
  for (const PlayerSeasonTotals& t : totals) best = std::max(best, t.app);
  return best;
}

double largest_official_matches(const std::vector<PlayerSeasonTotals>& totals) {
  double best = 0.0;
  for (const PlayerSeasonTotals& t : totals) {
    if (!std::isnan(t.official_matches) && t.official_matches > best) best = t.official_matches;
  }
  return best;
}

SeasonLeaders build_season_leaders(const std::vector<PlayerSeasonTotals>& totals, const TeamNames& teams,
                                   const PlayerIndex& players) {
  const auto any = [](const PlayerSeasonTotals&) { return true; };
  const auto goalkeeper = [&](const PlayerSeasonTotals& t) {
    const auto it = players.find(t.playerid);
    return it != players.end() && it->second.position == 0;
  };
  SeasonLeaders out;
  out.goals = counting_leaders(totals, teams, [](const PlayerSeasonTotals& t) { return t.goals; }, any);
  out.assists = counting_leaders(totals, teams, [](const PlayerSeasonTotals& t) { return t.assists; }, any);
  out.motm = counting_leaders(totals, teams, [](const PlayerSeasonTotals& t) { return t.motm; }, any);
  out.clean_sheets =
      counting_leaders(totals, teams, [](const PlayerSeasonTotals& t) { return t.clean_sheets; }, goalkeeper);
  out.avg_rating = rating_leaders(totals, teams, largest_appearances(totals));
  return out;
}

}  // namespace vnk::save
