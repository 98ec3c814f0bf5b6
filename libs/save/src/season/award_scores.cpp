/*
 * Turns the season's statistics lines into award points, match totals and Golden Shoe tallies in
 * one walk over the lines grouped by player. accumulate_awards drives it: place bonuses first,
 * then a list of line pointers sorted by player id, then add_player for each group. What a line
 * needs of its competition is cached by id and shared by all players. Because players arrive by
 * ascending id, totals and tallies come out sorted, which the binary search in RowsByPlayer
 * depends on. The views into the league and team lists are set last, since those lists can move
 * while they grow.
 */
#include "season/award_scores.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "season/competition_weight.hpp"
#include "career/player_names.hpp"
#include "season/season_math.hpp"
#include "season/standings.hpp"
#include "season/analysis_orders.hpp"

namespace vnk::save {


namespace {

constexpr double kGoalPoints = 4.0;
constexpr double kAssistPoints = 3.0;
constexpr double kMotmPoints = 2.5;
constexpr double kCleanSheetPoints = 2.0;
// Weight of a competition that known_competition does not find. Such a line still earns something:
// one goal there gives 4.0 * 0.2 = 0.8 points.
constexpr double kUnknownCompetitionWeight = 0.2;
// Indexed by league position minus one, so the position must be checked to lie in 1..3 first.
constexpr double kPlaceBonus[3] = {12.0, 6.0, 3.0};

std::optional<std::int64_t> rank_of(const UefaRanks& ranks, std::int64_t countryid) {
  const auto it = ranks.find(countryid);
  return it == ranks.end() ? std::nullopt : std::optional(it->second);
}

// The kind is passed apart from the info because team_place_bonus weighs each table as a league,
// whatever its description says, while the statistics lines use the described kind.
double weight_of(const CompetitionInfo& info, std::string_view kind, const UefaRanks& ranks) {
  return competition_weight(kind, info.name, info.region, info.countryid, info.level, rank_of(ranks, info.countryid));
}

// A country with no rank or one below 21st gets 1.0. Ten goals are worth 20 points at rank 3, 15
// at rank 12 and 10 at rank 30.
double golden_shoe_factor(std::optional<std::int64_t> rank) {
  if (rank && *rank >= 1 && *rank <= 5) return 2.0;
  if (rank && *rank >= 6 && *rank <= 21) return 1.5;
  return 1.0;
}

// What the pass needs of a line's competition, worked out once per competition.
struct LineCompetition {
  const CompetitionInfo* info = nullptr;  // null: not described
  double weight = kUnknownCompetitionWeight;
  std::optional<double> golden_shoe_factor;  // a European first division
  bool friendly = false;
  bool world = false;
};

// An undescribed competition keeps the default weight, and a friendly returns before its weight is
// worked out because add_player skips its lines. The info pointer leads into the map of known
// competitions, which must stay alive and keep that entry while the result is used.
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
    // try_emplace tells a new id from a cached one with a single lookup. The reference returned
    // stays valid as more ids are added, since an unordered_map does not move its elements when it
    // rehashes.
    const auto [it, created] = by_id_.try_emplace(compobjid);
    if (created) it->second = line_competition(in_, compobjid);
    return it->second;
  }

 private:
  const AwardInputs& in_;
  std::unordered_map<std::int64_t, LineCompetition> by_id_;
};

// Where each tally's leagues and teams begin in the pass's lists, while the pass goes on.
using TallyStarts = std::vector<std::pair<std::size_t, std::size_t>>;

// A player's totals, added after those of every smaller id.
PlayerSeasonTotals& new_totals(AwardPass& pass, const AwardInputs& in, std::int64_t playerid, const PlayerInfo* indexed) {
  PlayerSeasonTotals& t = pass.totals.rows.emplace_back();
  // The name is only a view, so a name looked up here needs an owner: the pass's deque. Growing a
  // deque at its end leaves earlier strings in place, whereas a vector could move them and break
  // views of short strings.
  t.name = indexed != nullptr ? std::string_view(indexed->name)
                              : std::string_view(pass.unindexed_names.emplace_back(player_name_by_id(*in.names, playerid)));
  t.playerid = playerid;
  t.indexed = indexed;
  if (const auto club = in.player_club->find(playerid); club != in.player_club->end()) t.teamid = club->second;
  // Tests the id and not the lookup, so a club link to team 0 also leaves the choice to the lines.
  t.choose_team = t.teamid == 0;
  return t;
}

// A player without a club link shows the team of his club line with the most appearances,
// else of his international line with the most.
void choose_team(PlayerSeasonTotals& t, const StatSlot& s, std::string_view kind) {
  if (!t.choose_team) return;
  // Both comparisons are strict, so the earlier line wins a tie and a line without appearances
  // sets no team. With 5 international, then 3 club, then 9 international appearances, the team is
  // first the international side, then the club, and stays the club because club_team_app is no
  // longer 0.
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
  // Only this total is scaled; app keeps the raw count. Twenty appearances at factor 0.5 add 20 to
  // app but 10.0 here.
  t.official_matches = factor * static_cast<double>(s.app) + t.official_matches;
}

// Adds a line to the last tally, whose leagues and teams are the last of the pass's lists,
// from `start` on.
void add_golden_shoe(AwardPass& pass, std::pair<std::size_t, std::size_t> start, const StatSlot& s,
                     const CompetitionInfo& info, double factor) {
  // The last tally must already be that of the player in hand; add_player adds it before the first
  // call.
  GoldenShoeTally& g = pass.tallies.rows.back();
  const double points = static_cast<double>(s.goals) * factor;
  g.goals = wrap_add(g.goals, s.goals);
  g.app = wrap_add(g.app, s.app);
  g.points += points;
  std::vector<GoldenShoeLeague>& leagues = pass.golden_leagues;
  // Searching from the player's own start keeps him from adding to an entry that an earlier player
  // has for the same league.
  auto league = std::find_if(leagues.begin() + static_cast<std::ptrdiff_t>(start.first), leagues.end(),
                             [&](const GoldenShoeLeague& l) { return l.compobjid == s.compobjid; });
  if (league == leagues.end()) {
    leagues.push_back({s.compobjid, s.goals, points, factor, info.name});
  } else {
    league->goals = wrap_add(league->goals, s.goals);
    league->points += points;
  }
  // Teams are gathered across leagues. Ten goals for one team at factor 2.0 and four for another
  // at 1.5 give 20 and 6 points here, and 26 in the tally.
  std::vector<GoldenShoeTeam>& teams = pass.golden_teams;
  auto team = std::find_if(teams.begin() + static_cast<std::ptrdiff_t>(start.second), teams.end(),
                           [&](const GoldenShoeTeam& x) { return x.teamid == s.teamid; });
  if (team == teams.end()) {
    teams.push_back({s.teamid, s.goals, points});
  } else {
    team->goals = wrap_add(team->goals, s.goals);
    team->points += points;
  }
}

// Once the lists are whole, each tally views its part of them.
void set_tally_views(AwardPass& pass, const TallyStarts& starts) {
  std::vector<GoldenShoeTally>& tallies = pass.tallies.rows;
  // A tally's part ends where the next one begins, and the last runs to the end of the list.
  // League starts 0, 2 and 5 in a list of 6 give parts of 2, 3 and 1 entries. This needs exactly
  // one start per tally, in the same order.
  for (std::size_t i = 0; i < tallies.size(); ++i) {
    const std::size_t league_end = i + 1 < tallies.size() ? starts[i + 1].first : pass.golden_leagues.size();
    const std::size_t team_end = i + 1 < tallies.size() ? starts[i + 1].second : pass.golden_teams.size();
    tallies[i].leagues = std::span(pass.golden_leagues).subspan(starts[i].first, league_end - starts[i].first);
    tallies[i].teams = std::span(pass.golden_teams).subspan(starts[i].second, team_end - starts[i].second);
  }
}

// The lines of each player together, players by ascending id, each player's in line order.
std::vector<const StatSlot*> lines_by_player(const std::vector<StatSlot>& slots) {
  std::vector<const StatSlot*> out;
  out.reserve(slots.size());
  for (const StatSlot& s : slots) out.push_back(&s);
  // The sort has to be stable: line order settles ties in choose_team and the order in which
  // leagues and teams are first met.
  std::stable_sort(out.begin(), out.end(), [](const StatSlot* a, const StatSlot* b) { return a->playerid < b->playerid; });
  return out;
}

struct PlayerPass {
  const AwardInputs& in;
  LineCompetitions& comps;
  std::int64_t reference_apps = 0;  // 0: matches outside Europe are taken as they are
};

// The lines of one player, in line order: his totals (when a line is not a friendly) and his
// Golden Shoe tally (when a line is of a European first division).
void add_player(AwardPass& pass, TallyStarts& starts, const PlayerPass& p, std::span<const StatSlot* const> lines) {
  // The span must hold at least one line, and all its lines must be of the same player.
  const std::int64_t playerid = lines.front()->playerid;
  // Appearances in described competitions of the region "world" that are not friendlies.
  std::int64_t outside = 0;
  // Needs a loop of its own, because the factor derived from the sum already applies to the
  // player's first line.
  for (const StatSlot* s : lines) {
    const LineCompetition& c = p.comps.of(s->compobjid);
    if (c.info != nullptr && c.world && !c.friendly) outside = wrap_add(outside, s->app);
  }
  // Scales matches outside Europe down to the reference, never up. With a reference of 38 and 50
  // appearances outside, the factor is 0.76, so the 50 count as 38 matches.
  const double world_factor = p.reference_apps > 0 && outside > p.reference_apps
                                  ? static_cast<double>(p.reference_apps) / static_cast<double>(outside)
                                  : 1.0;
  PlayerSeasonTotals* totals = nullptr;
  GoldenShoeTally* tally = nullptr;
  bool clean_sheets_count = false;
  for (const StatSlot* line : lines) {
    const StatSlot& s = *line;
    const LineCompetition& c = p.comps.of(s.compobjid);
    if (c.friendly) continue;
    if (totals == nullptr) {
      // The position comes only from the index, so a player missing there earns no points for
      // clean sheets, although add_line still counts them.
      const PlayerInfo* info = p.in.players->find(playerid);
      totals = &new_totals(pass, p.in, playerid, info);
      // A goalkeeper or defender (positions 0..8) of the player index.
      clean_sheets_count = info != nullptr && info->position >= 0 && info->position <= 8;
    }
    const CompetitionInfo* info = c.info;
    // An undescribed competition passes as a cup, which makes it a club line for choose_team. Its
    // weight is not affected.
    const std::string_view kind = info != nullptr ? std::string_view(info->kind) : kKindCup;
    const double cs = clean_sheets_count ? kCleanSheetPoints * static_cast<double>(s.clean_sheets) : 0.0;
    const double factor = info != nullptr && c.world ? world_factor : 1.0;
    // With 2 goals, 1 assist, 1 motm and 3 counting clean sheets at weight 0.8 and factor 1.0 this
    // is (6 + 2.5 + 3 + 8) * 0.8 = 15.6. Regrouping the sum can change the last bits of the
    // result.
    const double contribution =
        (cs + (static_cast<double>(s.motm) * kMotmPoints +
               (static_cast<double>(s.assists) * kAssistPoints + static_cast<double>(s.goals) * kGoalPoints))) *
        (c.weight * factor);
    choose_team(*totals, s, kind);
    add_line(*totals, s, contribution, factor);
    if (!c.golden_shoe_factor) continue;
    if (tally == nullptr) {
      tally = &pass.tallies.rows.emplace_back();
      tally->name = totals->name;
      tally->playerid = playerid;
      // Taken before the player's first entry is added, so both numbers are the indexes where his
      // own entries will begin.
      starts.emplace_back(pass.golden_leagues.size(), pass.golden_teams.size());
    }
    // Dereferencing info is valid here because line_competition sets a Golden Shoe factor only for
    // a described competition.
    add_golden_shoe(pass, starts.back(), s, *info, *c.golden_shoe_factor);
  }
}

}  // namespace

UefaRanks uefa_ranks(const std::vector<CoefficientRow>& nation_coefficients) {
  std::vector<const CoefficientRow*> european;
  for (const CoefficientRow& r : nation_coefficients) {
    // Filtering before ranking means a country outside Europe takes up no place, however many
    // points it has.
    if (is_european_country(r.id)) european.push_back(&r);
  }
  std::stable_sort(european.begin(), european.end(), [](const CoefficientRow* a, const CoefficientRow* b) {
    if (total_order_less(b->points, a->points)) return true;
    if (total_order_less(a->points, b->points)) return false;
    return a->id < b->id;
  });
  UefaRanks ranks;
  for (std::size_t k = 0; k < european.size(); ++k) {
    // An id that occurs twice keeps its later, lower place, and both places are used up: sorted
    // ids 14, 18, 14 give 18 rank 2 and 14 rank 3.
    ranks.insert_or_assign(european[k]->id, static_cast<std::int64_t>(k + 1));
  }
  return ranks;
}

std::unordered_map<std::int64_t, double> team_place_bonus(const AwardInputs& in) {
  std::unordered_map<std::int64_t, double> bonus;
  const std::optional<double> season = season_progress(*in.standings, *in.competitions);
  for (const StandingsTable& table : *in.standings) {
    if (table.played <= 0) continue;
    // The share of the table's matches already played, at most 1. A table without a total gets 0,
    // and so a bonus of 0.
    double progress = table.total > 0
                          ? std::min(1.0, static_cast<double>(table.played) / static_cast<double>(table.total))
                          : 0.0;
    // Unlike the lines, a table whose competition is not among the known ones is described on the
    // spot.
    const CompetitionInfo info = competition_info(*in.competitions, table.compobjid);
    // Outside Europe a table counts as no further along than the season value: 20 of 30 played
    // with a season value of 0.5 gives 0.5, not 0.67. A missing or NaN value sets no limit.
    if (season && !std::isnan(*season) && !is_european_country(info.countryid)) progress = std::min(progress, *season);
    const double weight = weight_of(info, kKindLeague, *in.ranks);
    for (const StandingsRow& row : table.rows) {
      if (row.pos < 1 || row.pos > 3) continue;
      // Second place at weight 0.8 with 19 of 38 matches played gives 6 * 0.8 * 0.5 = 2.4.
      const double b = (kPlaceBonus[row.pos - 1] * weight) * progress;
      const auto [it, created] = bonus.try_emplace(row.teamid, b);
      // A team in several tables keeps its largest bonus. The NaN tests let a number replace a NaN
      // but not the reverse, which a plain comparison would not do.
      if (!created && !std::isnan(b) && (std::isnan(it->second) || b > it->second)) it->second = b;
    }
  }
  return bonus;
}

AwardPass accumulate_awards(const AwardInputs& in) {
  AwardPass pass;
  pass.place_bonus = team_place_bonus(in);
  LineCompetitions comps(in);
  const PlayerPass p{in, comps, reference_league_apps(*in.slots, in.competitions->known).value_or(0)};
  const std::vector<const StatSlot*> lines = lines_by_player(*in.slots);
  const std::span<const StatSlot* const> all(lines);
  std::size_t players = 0;
  // Counts the changes of id in the sorted list to reserve the most rows the totals can need;
  // players with nothing but friendlies leave some unused.
  for (std::size_t i = 0; i < all.size(); ++i) players += i == 0 || all[i]->playerid != all[i - 1]->playerid ? 1 : 0;
  pass.totals.rows.reserve(players);
  TallyStarts starts;
  // Each round takes one run of equal ids. As end starts one past begin, a run is never empty and
  // the loop always advances.
  for (std::size_t begin = 0; begin < all.size();) {
    std::size_t end = begin + 1;
    while (end < all.size() && all[end]->playerid == all[begin]->playerid) ++end;
    add_player(pass, starts, p, all.subspan(begin, end - begin));
    begin = end;
  }
  // Has to follow the last add_player, since a later push_back could move a list and leave the
  // spans dangling. Returning the pass keeps them valid, because a moved vector hands over its
  // buffer.
  set_tally_views(pass, starts);
  return pass;
}

}  // namespace vnk::save
