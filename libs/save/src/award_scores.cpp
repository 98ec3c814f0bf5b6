/*
 * Turns a season's statistics lines into award points per player, with a golden shoe tally for
 * goals in European first divisions and a place bonus per team. accumulate_awards drives the work:
 * it takes the bonuses from the standings, walks the lines once to count appearances in the world
 * region, then walks them again to add each non-friendly line to its player's totals. The first
 * walk has to finish before the second starts, because the scaling of a line depends on the
 * player's whole count. Both walks share one LineCompetitions cache.
 */
#include "award_scores.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "competition_weight.hpp"
#include "player_names.hpp"
#include "season_math.hpp"
#include "standings.hpp"
#include "analysis_orders.hpp"

namespace vnk::save {


namespace {

constexpr double kGoalPoints = 4.0;
constexpr double kAssistPoints = 3.0;
constexpr double kMotmPoints = 2.5;
constexpr double kCleanSheetPoints = 2.0;
constexpr double kUnknownCompetitionWeight = 0.2;
constexpr double kPlaceBonus[3] = {12.0, 6.0, 3.0};

std::optional<std::int64_t> rank_of(const UefaRanks& ranks, std::int64_t countryid) {
  const auto it = ranks.find(countryid);
  return it == ranks.end() ? std::nullopt : std::optional(it->second);
}

// The kind is passed apart from `info` because the callers differ: a statistics line is weighed by
// its competition's own kind, a standings table as a league whatever its kind is.
double weight_of(const CompetitionInfo& info, std::string_view kind, const UefaRanks& ranks) {
  return competition_weight(kind, info.name, info.region, info.countryid, info.level, rank_of(ranks, info.countryid));
}

// An unranked country gets the same 1.0 as one ranked below 21. Twenty goals are worth 40 points
// at rank 5, 30 at rank 6 and 20 at rank 22.
double golden_shoe_factor(std::optional<std::int64_t> rank) {
  if (rank && *rank >= 1 && *rank <= 5) return 2.0;
  if (rank && *rank >= 6 && *rank <= 21) return 1.5;
  return 1.0;
}

// A goalkeeper or defender (positions 0..8) of the player index.
bool keeps_clean_sheets(const PlayerIndex& players, std::int64_t playerid) {
  const auto it = players.find(playerid);
  return it != players.end() && it->second.position >= 0 && it->second.position <= 8;
}

// What the pass needs of a line's competition, worked out once per competition.
struct LineCompetition {
  const CompetitionInfo* info = nullptr;  // null: not described
  double weight = kUnknownCompetitionWeight;
  std::optional<double> golden_shoe_factor;  // a European first division
  bool friendly = false;
  bool world = false;
};

LineCompetition line_competition(const AwardInputs& in, std::int64_t compobjid) {
  LineCompetition c;
  c.info = known_competition(*in.competitions, compobjid);
  if (c.info == nullptr) return c;
  const CompetitionInfo& info = *c.info;
  c.friendly = info.kind == kKindFriendly;
  c.world = info.region == kRegionWorld;
  if (c.friendly) return c;
  c.weight = weight_of(info, info.kind, *in.ranks);
  if (info.kind == kKindLeague && info.level == 1 && is_european_country(info.countryid)) {
    c.golden_shoe_factor = golden_shoe_factor(rank_of(*in.ranks, info.countryid));
  }
  return c;
}

// The competitions of the lines, each worked out once.
class LineCompetitions {
 public:
  explicit LineCompetitions(const AwardInputs& in) : in_(in) {}
  const LineCompetition& of(std::int64_t compobjid) {
    const auto [it, created] = by_id_.try_emplace(compobjid);
    if (created) it->second = line_competition(in_, compobjid);
    return it->second;
  }

 private:
  const AwardInputs& in_;
  std::unordered_map<std::int64_t, LineCompetition> by_id_;
};

// Appearances in described competitions of the region "world" that are not friendlies.
std::unordered_map<std::int64_t, std::int64_t> apps_outside_europe(const AwardInputs& in, LineCompetitions& comps) {
  std::unordered_map<std::int64_t, std::int64_t> out;
  for (const StatSlot& s : *in.slots) {
    const LineCompetition& c = comps.of(s.compobjid);
    if (c.info == nullptr || !c.world || c.friendly) continue;
    std::int64_t& apps = out[s.playerid];
    apps = wrap_add(apps, s.app);
  }
  return out;
}

// Name, id and club are filled in on the player's first line only; later calls return the entry
// untouched, so a team picked by choose_team survives. A team id of 0 after the club lookup lets
// choose_team act.
PlayerSeasonTotals& totals_of(AwardPass& pass, const AwardInputs& in, std::int64_t playerid) {
  const auto [it, created] = pass.totals.try_emplace(playerid);
  PlayerSeasonTotals& t = it->second;
  if (!created) return t;
  const auto indexed = in.players->find(playerid);
  t.name = indexed != in.players->end() ? indexed->second.name : player_name_by_id(*in.names, playerid);
  t.playerid = playerid;
  if (const auto club = in.player_club->find(playerid); club != in.player_club->end()) t.teamid = club->second;
  t.choose_team = t.teamid == 0;
  return t;
}

// A player without a club link shows the team of his club line with the most appearances,
// else of his international line with the most.
void choose_team(PlayerSeasonTotals& t, const StatSlot& s, std::string_view kind) {
  if (!t.choose_team) return;
  // Lines of 10 international, 3 club, 7 club and 12 international appearances end on the team of
  // the 7: a club line overrides an international one whatever its count, and then closes the
  // second branch. The comparisons are strict, so the earlier of two equal lines keeps the team.
  if (kind != kKindInternational && s.app > t.club_team_app) {
    t.club_team_app = s.app;
    t.teamid = s.teamid;
  } else if (t.club_team_app == 0 && s.app > t.intl_team_app) {
    t.intl_team_app = s.app;
    t.teamid = s.teamid;
  }
}

void add_line(PlayerSeasonTotals& t, const StatSlot& s, double contribution, double factor) {
  t.app = wrap_add(t.app, s.app);
  t.rated_app = wrap_add(t.rated_app, s.rated_app);
  t.rating_sum_x10 = wrap_add(t.rating_sum_x10, s.rating_sum_x10);
  t.goals = wrap_add(t.goals, s.goals);
  t.assists = wrap_add(t.assists, s.assists);
  t.motm = wrap_add(t.motm, s.motm);
  t.clean_sheets = wrap_add(t.clean_sheets, s.clean_sheets);
  t.award_points = contribution + t.award_points;
  t.official_matches = factor * static_cast<double>(s.app) + t.official_matches;
}

// Two lines of 6 and 4 goals in the same league for different teams, at a factor of 1.5, give a
// tally of 10 goals and 15 points, one league entry of 15 and two team entries of 9 and 6.
void add_golden_shoe(AwardPass& pass, const PlayerSeasonTotals& t, const StatSlot& s, const CompetitionInfo& info,
                     double factor) {
  const double points = static_cast<double>(s.goals) * factor;
  auto [it, created] = pass.tallies.try_emplace(s.playerid);
  GoldenShoeTally& g = it->second;
  if (created) {
    g.name = t.name;
    g.playerid = s.playerid;
  }
  g.goals = wrap_add(g.goals, s.goals);
  g.app = wrap_add(g.app, s.app);
  g.points += points;
  auto league = std::find_if(g.leagues.begin(), g.leagues.end(),
                             [&](const GoldenShoeLeague& l) { return l.compobjid == s.compobjid; });
  if (league == g.leagues.end()) {
    g.leagues.push_back({s.compobjid, s.goals, points, factor, info.name});
  } else {
    league->goals = wrap_add(league->goals, s.goals);
    league->points += points;
  }
  auto team = std::find_if(g.teams.begin(), g.teams.end(), [&](const GoldenShoeTeam& x) { return x.teamid == s.teamid; });
  if (team == g.teams.end()) {
    g.teams.push_back({s.teamid, s.goals, points});
  } else {
    team->goals = wrap_add(team->goals, s.goals);
    team->points += points;
  }
}

}  // namespace

UefaRanks uefa_ranks(const std::vector<CoefficientRow>& nation_coefficients) {
  std::vector<const CoefficientRow*> european;
  for (const CoefficientRow& r : nation_coefficients) {
    if (is_european_country(r.id)) european.push_back(&r);
  }
  // Ids 5, 9 and 7 with 90, 80 and 80 points get ranks 1, 3 and 2: at equal points the lower id
  // goes first. Ranks count European rows alone, since the others were dropped above.
  std::stable_sort(european.begin(), european.end(), [](const CoefficientRow* a, const CoefficientRow* b) {
    if (total_order_less(b->points, a->points)) return true;
    if (total_order_less(a->points, b->points)) return false;
    return a->id < b->id;
  });
  UefaRanks ranks;
  for (std::size_t k = 0; k < european.size(); ++k) {
    ranks.insert_or_assign(european[k]->id, static_cast<std::int64_t>(k + 1));
  }
  return ranks;
}

std::unordered_map<std::int64_t, double> team_place_bonus(const AwardInputs& in) {
  std::unordered_map<std::int64_t, double> bonus;
  const std::optional<double> season = season_progress(*in.standings, *in.competitions);
  for (const StandingsTable& table : *in.standings) {
    if (table.played <= 0) continue;
    double progress = table.total > 0
                          ? std::min(1.0, static_cast<double>(table.played) / static_cast<double>(table.total))
                          : 0.0;
    const CompetitionInfo info = competition_info(*in.competitions, table.compobjid);
    if (season && !std::isnan(*season) && !is_european_country(info.countryid)) progress = std::min(progress, *season);
    const double weight = weight_of(info, kKindLeague, *in.ranks);
    for (const StandingsRow& row : table.rows) {
      if (row.pos < 1 || row.pos > 3) continue;
      const double b = (kPlaceBonus[row.pos - 1] * weight) * progress;
      const auto [it, created] = bonus.try_emplace(row.teamid, b);
      // A NaN bonus does not displace a stored value, and a stored NaN gives way to the first real
      // number, so the order of the tables does not decide whether NaN stays.
      if (!created && !std::isnan(b) && (std::isnan(it->second) || b > it->second)) it->second = b;
    }
  }
  return bonus;
}

AwardPass accumulate_awards(const AwardInputs& in) {
  AwardPass pass;
  pass.place_bonus = team_place_bonus(in);
  // Without a reference count `ref` is 0, which switches the scaling below off.
  const std::int64_t ref = reference_league_apps(*in.slots, in.competitions->known).value_or(0);
  LineCompetitions comps(in);
  const auto outside = apps_outside_europe(in, comps);
  // Each player's totals, and whether his clean sheets count, looked up once.
  std::unordered_map<std::int64_t, std::pair<PlayerSeasonTotals*, bool>> seen;
  seen.reserve(in.slots->size());
  for (const StatSlot& s : *in.slots) {
    const LineCompetition& c = comps.of(s.compobjid);
    if (c.friendly) continue;
    const CompetitionInfo* info = c.info;
    // An undescribed competition passes as a cup, so choose_team treats its lines as club lines.
    const std::string_view kind = info != nullptr ? std::string_view(info->kind) : kKindCup;
    auto [player, created] = seen.try_emplace(s.playerid);
    // The stored pointer serves all later lines of the player, so entries of `pass.totals` must
    // keep their address while other players are added.
    if (created) player->second = {&totals_of(pass, in, s.playerid), keeps_clean_sheets(*in.players, s.playerid)};
    const auto [totals, clean_sheets_count] = player->second;
    const double cs = clean_sheets_count ? kCleanSheetPoints * static_cast<double>(s.clean_sheets) : 0.0;
    double factor = 1.0;
    if (info != nullptr && c.world && ref > 0) {
      const auto apps = outside.find(s.playerid);
      // With a reference of 30 and 60 appearances in the world region, each such line is scaled by
      // 30 / 60 = 0.5. A count at or below the reference keeps 1.0.
      if (apps != outside.end() && apps->second > ref) {
        factor = static_cast<double>(ref) / static_cast<double>(apps->second);
      }
    }
    // For a forward, 2 goals, 1 assist and 1 `motm` give 8 + 3 + 2.5 = 13.5; in an undescribed
    // competition, with weight 0.2 and factor 1.0, the line adds 2.7.
    const double contribution =
        (cs + (static_cast<double>(s.motm) * kMotmPoints +
               (static_cast<double>(s.assists) * kAssistPoints + static_cast<double>(s.goals) * kGoalPoints))) *
        (c.weight * factor);
    PlayerSeasonTotals& t = *totals;
    choose_team(t, s, kind);
    add_line(t, s, contribution, factor);
    // The factor is set only for described competitions, so `info` is not null here.
    if (c.golden_shoe_factor) add_golden_shoe(pass, t, s, *info, *c.golden_shoe_factor);
  }
  return pass;
}

}  // namespace vnk::save
