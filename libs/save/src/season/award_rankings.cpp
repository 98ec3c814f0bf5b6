/*
 * Ranks players for the season awards and the golden shoe. For the awards, eligible players are
 * first collected with their points, then ordered, and only then cut into the overall list and the
 * under-21 list, both of which trust the order they are given. The golden shoe takes its own
 * tallies through filtering, ordering and row building in one call. Candidates point into the
 * caller's data, so full rows are built only for the places that are kept.
 */
#include <algorithm>
#include <span>
#include <utility>

#include "t3db/cells.hpp"
#include "season/season_lists.hpp"
#include "season/season_math.hpp"
#include "season/analysis_orders.hpp"

namespace vnk::save {

namespace {

// Eligible: at least 5 official matches and at least 30% of the most any player has.
bool award_eligible(double official, double largest_official) {
  // The small tolerances let through a fractional match count that rounding left just short. If
  // the largest count is 20, the bar is 6 matches; if it is 10, 30% is only 3 and the floor of 5
  // decides.
  return official >= 4.999999999 && official >= largest_official * 0.3 + (-0.000000001);
}

// The points of the ranking, from the overall of the player index (0 when the player is not
// in it), the place bonus of his team, his ratings and his award points.
double ranking_points(const PlayerSeasonTotals& t, std::int64_t overall, const RankingContext& ctx) {
  // With overall 85, 40 official matches, an average of 7.5, a place bonus of 2 and 3 award
  // points, the rating term is 30 x 18 / 30 = 18 and the total 8.5 + 2 + 18 + 3 = 31.5. Matches
  // beyond 30 add nothing, 15 matches would halve the term, and an average below 6 makes it
  // negative.
  double rating_term = 0.0;
  if (t.rated_app >= 1) {
    const double avg = average_rating(t.rating_sum_x10, t.rated_app);
    rating_term = std::min(t.official_matches, 30.0) * ((avg + (-6.0)) * 12.0) / 30.0;
  }
  const auto bonus = ctx.place_bonus->find(t.teamid);
  const double place = bonus != ctx.place_bonus->end() ? bonus->second : 0.0;
  return round_to(static_cast<double>(overall) * 0.1 + (place + (rating_term + t.award_points)), 10.0);
}

template <class Row>
void number_ranks(std::vector<Row>& rows) {
  // Ranks are plain places from 1, with no shared ranks for equal points, so this must run once
  // the list is final.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].rank = i + 1;
}

// The entry with the most goals, then the most points; `tie` breaks what remains.
template <class Entry, class Tie>
const Entry* best_entry(std::span<const Entry> entries, Tie tie) {
  // Stays null when there are no entries, which callers must check.
  const Entry* best = nullptr;
  for (const Entry& e : entries) {
    if (best == nullptr) {
      best = &e;
    } else if (e.goals != best->goals) {
      // Goals differ here, so the entry with fewer is passed over without looking at its points.
      if (e.goals > best->goals) best = &e;
    } else if (total_order_less(e.points, best->points) != total_order_less(best->points, e.points)) {
      if (total_order_less(best->points, e.points)) best = &e;
    } else if (tie(e, *best)) {
      best = &e;
    }
  }
  return best;
}

}  // namespace

std::vector<RankedAward> collect_award_rankings(const std::vector<PlayerSeasonTotals>& totals,
                                                double largest_official, const RankingContext& ctx) {
  std::vector<RankedAward> rows;
  for (const PlayerSeasonTotals& t : totals) {
    if (!award_eligible(t.official_matches, largest_official)) continue;
    RankedAward r;
    // Points into `totals`, which must stay alive and unmoved for as long as the collected rows
    // are used.
    r.totals = &t;
    if (const PlayerInfo* indexed = indexed_player(t, *ctx.players)) {
      const PlayerInfo& info = *indexed;
      r.overall = info.overall;
      // Age counts at the start of the season, whereas the displayed age is taken today, so an
      // under-21 player may be shown as 21. Without a birth date he does not qualify.
      r.under21 = info.birth && age_on(*info.birth, ctx.season_start) < 21;
    }
    r.points = ranking_points(t, r.overall, ctx);
    rows.push_back(r);
  }
  return rows;
}

AwardRankingRow award_ranking_row(const RankedAward& ranked, const RankingContext& ctx) {
  const PlayerSeasonTotals& t = *ranked.totals;
  AwardRankingRow r;
  if (const PlayerInfo* indexed = indexed_player(t, *ctx.players)) {
    const PlayerInfo& info = *indexed;
    r.position = std::string(position_label(info.position));
    r.nation = info.nation;
    if (info.birth) r.age = age_on(*info.birth, ctx.today);
  }
  if (t.rated_app >= 1) r.avg_rating = round_to(average_rating(t.rating_sum_x10, t.rated_app), 100.0);
  r.overall = ranked.overall;
  r.points = ranked.points;
  r.playerid = t.playerid;
  r.name = t.name;
  r.team = cells::text_in(*ctx.teams, t.teamid);
  r.teamid = t.teamid;
  r.goals = t.goals;
  r.assists = t.assists;
  r.motm = t.motm;
  r.app = t.app;
  r.clean_sheets = t.clean_sheets;
  return r;
}

void order_award_rankings(std::vector<RankedAward>& rows, std::size_t count) {
  // A player has one entry, so the order is total and the first rows need no stable sort.
  const auto end = rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), count));
  // Only the first `count` rows end up ordered; those behind them are in no particular order.
  std::partial_sort(rows.begin(), end, rows.end(), [](const RankedAward& x, const RankedAward& y) {
    const PlayerSeasonTotals& a = *x.totals;
    const PlayerSeasonTotals& b = *y.totals;
    if (total_order_less(y.points, x.points)) return true;
    if (total_order_less(x.points, y.points)) return false;
    if (a.goals != b.goals) return a.goals > b.goals;
    if (a.motm != b.motm) return a.motm > b.motm;
    if (x.overall != y.overall) return x.overall > y.overall;
    return a.playerid < b.playerid;
  });
}

std::vector<AwardRankingRow> take_ballon_dor_rows(const std::vector<RankedAward>& rows, const RankingContext& ctx) {
  std::vector<AwardRankingRow> out;
  for (std::size_t i = 0; i < rows.size() && i < kAwardRankingLimit; ++i) out.push_back(award_ranking_row(rows[i], ctx));
  number_ranks(out);
  return out;
}

std::vector<AwardRankingRow> kopa_rows(const std::vector<RankedAward>& rows, const RankingContext& ctx) {
  std::vector<AwardRankingRow> out;
  // Eligible players can lie far down the list, so `rows` must be ordered as deep as this walk may
  // go, not just to the limit.
  for (const RankedAward& r : rows) {
    if (out.size() == kAwardRankingLimit) break;
    if (r.under21) out.push_back(award_ranking_row(r, ctx));
  }
  number_ranks(out);
  return out;
}

std::vector<GoldenShoeRow> golden_shoe_rows(const RowsByPlayer<GoldenShoeTally>& tallies,
                                            const PlayerTeams& player_club, const TeamNames& teams) {
  // What the rows are ordered by; only the rows kept are built. A player has one tally, so
  // the order is total.
  struct Candidate {
    const GoldenShoeTally* tally;
    double points;  // one decimal
  };
  std::vector<Candidate> candidates;
  for (const GoldenShoeTally& g : tallies.rows) {
    // Points are rounded before they are compared, so 40.04 and 40.01 tie at 40.0 and goals
    // decide. Players without a goal never enter.
    if (g.goals > 0) candidates.push_back({&g, round_to(g.points, 10.0)});
  }
  const auto end =
      candidates.begin() + static_cast<std::ptrdiff_t>(std::min(candidates.size(), kGoldenShoeLimit));
  std::partial_sort(candidates.begin(), end, candidates.end(), [](const Candidate& x, const Candidate& y) {
    if (total_order_less(y.points, x.points)) return true;
    if (total_order_less(x.points, y.points)) return false;
    if (x.tally->goals != y.tally->goals) return x.tally->goals > y.tally->goals;
    // Unlike in the scorer lists, fewer appearances win: the same goals in fewer matches rank
    // higher.
    if (x.tally->app != y.tally->app) return x.tally->app < y.tally->app;
    return x.tally->playerid < y.tally->playerid;
  });
  std::vector<GoldenShoeRow> rows;
  rows.reserve(static_cast<std::size_t>(end - candidates.begin()));
  for (auto it = candidates.begin(); it != end; ++it) {
    const GoldenShoeTally& g = *it->tally;
    GoldenShoeRow& r = rows.emplace_back();
    const auto low_id = [](const GoldenShoeLeague& a, const GoldenShoeLeague& b) { return a.compobjid < b.compobjid; };
    // A player may have scored in several leagues; the row names the one with the most goals,
    // while its goals and points remain those of the whole tally.
    if (const GoldenShoeLeague* league = best_entry(g.leagues, low_id)) {
      r.league = league->name;
      r.factor = league->factor;
    }
    const auto club = player_club.find(g.playerid);
    const std::int64_t club_team = club != player_club.end() ? club->second : 0;
    const auto club_then_low_id = [&](const GoldenShoeTeam& a, const GoldenShoeTeam& b) {
      // On equal goals and points the player's current club wins, and the lower teamid decides
      // only if neither or both entries are that club.
      if ((a.teamid == club_team) != (b.teamid == club_team)) return a.teamid == club_team;
      return a.teamid < b.teamid;
    };
    if (const GoldenShoeTeam* team = best_entry(g.teams, club_then_low_id)) {
      r.teamid = team->teamid;
      r.team = cells::text_in(teams, team->teamid);
    }
    r.points = it->points;
    r.name = g.name;
    r.playerid = g.playerid;
    r.goals = g.goals;
  }
  number_ranks(rows);
  return rows;
}

}  // namespace vnk::save
