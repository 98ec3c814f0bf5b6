/*
 * Folds one career analysis into the stored history without letting an older or much emptier save
 * erase a fuller season. The user's player totals are summed first and feed both the season
 * snapshot and the season's player list. The snapshot is then placed among the seasons, which are
 * tidied and sorted. Placement decides whether the player list may be replaced, while growth
 * points are recorded either way. Dates are compared as strings, which works because "YYYY-MM-DD"
 * text sorts in time order.
 */
#include "history/history_merge.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace vnk::app {

namespace {

constexpr std::size_t kPodium = 3;
constexpr std::size_t kMostGrowthPoints = 60;

// One user player's sums over the competitions that count.
struct UserPlayer {
  std::string name;
  std::int64_t app = 0;
  std::int64_t goals = 0;
  std::int64_t assists = 0;
};
using UserPlayers = std::map<std::int64_t, UserPlayer>;

// A real that is not finite would be written as null, which cannot fill a required `points` number
// when the file is read again.
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// Collects the ids of the competitions that are not friendlies, then sums the user team's rows in
// those. A row whose competition is not listed is dropped as well. With 10 league goals, 5 cup
// goals and 3 in a friendly, a player ends at 15.
UserPlayers user_players(const save::CareerSummary& career) {
  std::set<std::int64_t> counted;
  for (const save::CompetitionRow& c : career.competitions) {
    if (c.kind != "friendly") counted.insert(c.compobjid);
  }
  UserPlayers players;
  for (const save::PlayerStatRow& row : career.player_stats) {
    if (!row.is_user_team || !counted.contains(row.compobjid)) continue;
    // The first counted row of a player sets the name; later rows add to the figures.
    UserPlayer& p = players.try_emplace(row.playerid, UserPlayer{row.name}).first->second;
    p.app = add_saturating(p.app, row.app);
    p.goals = add_saturating(p.goals, row.goals);
    p.assists = add_saturating(p.assists, row.assists);
  }
  return players;
}

// The player with the most of `figure` (at least 1); then fewer appearances; then the
// smaller id (the map's order, as only a strictly better entry replaces the best).
template <class Figure>
std::optional<std::pair<std::string, std::int64_t>> best_user_player(const UserPlayers& players, Figure figure) {
  const UserPlayers::value_type* best = nullptr;
  for (const auto& entry : players) {
    const std::int64_t v = figure(entry.second);
    if (v < 1) continue;
    // With 20 goals each, a player with 28 appearances replaces one with 30. If the appearances
    // are equal too, the earlier entry stays.
    if (!best || v > figure(best->second) || (v == figure(best->second) && entry.second.app < best->second.app))
      best = &entry;
  }
  if (!best) return std::nullopt;
  return std::pair{best->second.name, figure(best->second)};
}

std::vector<AwardTop3> award_top3(const std::vector<save::AwardRankingRow>& rows) {
  std::vector<AwardTop3> out;
  for (std::size_t i = 0; i < rows.size() && i < kPodium; ++i)
    out.push_back({rows[i].name, rows[i].team, finite_or_zero(rows[i].points)});
  return out;
}

// Adds to `s` rather than resetting it, so it expects a fresh snapshot.
void set_standings_parts(SeasonSnapshot& s, const std::vector<save::StandingsTable>& standings) {
  for (const save::StandingsTable& table : standings) {
    for (const save::StandingsRow& row : table.rows) {
      // Sums `p` over the rows of all tables, so 20 rows of 38 make 760. The total serves as a
      // measure of progress when two snapshots of a season are compared.
      s.matches_played = add_saturating(s.matches_played, row.p);
      // The first table that lists the user's club gives the position; later tables do not replace
      // it.
      if (row.is_user && !s.user_position) s.user_position = UserPosition{table.compobjid, table.name, row.pos};
    }
    // The first row is taken as the leader, so tables must arrive ranked. A table whose first row
    // has `p` at 0 adds no champion.
    if (!table.rows.empty() && table.rows.front().p > 0)
      s.champions.push_back({table.compobjid, table.name, table.rows.front().team});
  }
}

// Leaves `final` false; closing a season is left to placement and tidying, which know the stored
// seasons.
SeasonSnapshot snapshot_of(const save::CareerSummary& career, const std::optional<save::UserTeam>& user_team,
                           const UserPlayers& players) {
  SeasonSnapshot s;
  s.season_start = career.season_start;
  s.season_label = career.season_label;
  s.last_date = career.date;
  if (user_team) s.user_team = HistoryTeamRef{user_team->teamid, user_team->name};
  set_standings_parts(s, career.standings);
  s.ballon_dor_top3 = award_top3(career.ballon_dor);
  s.kopa_top3 = award_top3(career.kopa);
  for (std::size_t i = 0; i < career.golden_shoe.size() && i < kPodium; ++i) {
    const save::GoldenShoeRow& r = career.golden_shoe[i];
    s.golden_shoe_top3.push_back({r.name, r.team, r.goals, finite_or_zero(r.points)});
  }
  if (auto top = best_user_player(players, [](const UserPlayer& p) { return p.goals; }))
    s.user_top_scorer = TopScorerRef{top->first, top->second};
  if (auto top = best_user_player(players, [](const UserPlayer& p) { return p.assists; }))
    s.user_top_assist = TopAssistRef{top->first, top->second};
  for (const auto& [id, p] : players) {
    s.user_totals.app = add_saturating(s.user_totals.app, p.app);
    s.user_totals.goals = add_saturating(s.user_totals.goals, p.goals);
    s.user_totals.assists = add_saturating(s.user_totals.assists, p.assists);
  }
  return s;
}

// Such a season may be overwritten by any snapshot and is dropped when it lies after the analysed
// one.
bool is_empty(const SeasonSnapshot& s) { return s.champions.empty() && s.user_totals.app == 0; }

// At least half of the stored season's progress: its matches, or its champions when it
// counted no match.
bool carries_half(const SeasonSnapshot& snap, const SeasonSnapshot& stored) {
  // Doubling one side avoids rounding a half, and the wider type keeps it from overflowing when a
  // sum stands at its bound. Against 760 stored, 380 passes and 379 does not (758 < 760).
  if (stored.matches_played > 0) return 2 * static_cast<__int128>(snap.matches_played) >= stored.matches_played;
  // Against 3 stored champions, 2 are enough (4 >= 3) but 1 is not (2 < 3).
  return 2 * snap.champions.size() >= stored.champions.size();
}

// Places the snapshot among the seasons; false when the stored season was found fuller and
// only closed, so that its season players stay as they were.
bool place_snapshot(std::vector<SeasonSnapshot>& seasons, SeasonSnapshot snap) {
  // The order of the cases below matters. An empty stored season is replaced before dates are
  // looked at, so even an older save can fill it. Equal dates are not older, so analysing the same
  // save again reaches the half test and replaces the season.
  auto stored = std::find_if(seasons.begin(), seasons.end(),
                             [&](const SeasonSnapshot& s) { return s.season_start == snap.season_start; });
  if (stored == seasons.end()) {
    seasons.push_back(std::move(snap));
  } else if (is_empty(*stored)) {
    *stored = std::move(snap);
  } else if (snap.last_date < stored->last_date) {
    // An older save of the season: the stored season stays.
  } else if (!is_empty(snap) && carries_half(snap, *stored)) {
    // Competitions known earlier but absent from the newer snapshot keep their champion. Stored 10
    // and 11 with a snapshot of 10 alone gives the new 10 followed by the old 11.
    for (const SeasonChampion& c : stored->champions) {
      const bool listed = std::any_of(snap.champions.begin(), snap.champions.end(),
                                      [&](const SeasonChampion& n) { return n.compobjid == c.compobjid; });
      if (!listed) snap.champions.push_back(c);
    }
    *stored = std::move(snap);
  } else {
    // The newer save holds too little to replace the season, so the stored figures stay. Taking
    // over its date makes later saves be compared with this one.
    stored->final = true;
    stored->last_date = snap.last_date;
    return false;
  }
  return true;
}

void tidy_seasons(std::vector<SeasonSnapshot>& seasons, std::int32_t season_start) {
  // An empty season after the analysed one is removed; one with content stays, so going back to an
  // earlier save does not lose it.
  std::erase_if(seasons, [&](const SeasonSnapshot& s) { return s.season_start > season_start && is_empty(s); });
  for (SeasonSnapshot& s : seasons) {
    // Earlier seasons are closed because the career has moved past them. The analysed season and
    // later ones keep their flag.
    if (s.season_start < season_start) s.final = true;
  }
  std::stable_sort(seasons.begin(), seasons.end(),
                   [](const SeasonSnapshot& a, const SeasonSnapshot& b) { return a.season_start > b.season_start; });
}

void record_season_players(StoredHistory& history, const save::CareerSummary& career, const UserPlayers& players) {
  const auto stored = history.season_user_players.find(career.season_start);
  // Needed although the caller checks placement first: placement also answers true for an older
  // save, and this test keeps the newer totals in that case. An equal date replaces them.
  if (stored != history.season_user_players.end() && stored->second.last_date > career.date) return;
  StoredSeasonPlayers entry{career.date, {}};
  // Walking the map by id gives the stored list its order by playerid.
  for (const auto& [id, p] : players) entry.players.push_back({id, p.name, p.app, p.goals});
  history.season_user_players.insert_or_assign(career.season_start, std::move(entry));
}

// Players who have left the squad are not touched, so their earlier points remain.
void record_growth(StoredHistory& history, const std::string& date, const std::vector<save::UserSquadEntry>& squad) {
  for (const save::UserSquadEntry& row : squad) {
    StoredPlayerGrowth& g = history.growth_by_player[row.playerid];
    g.name = row.name;
    g.position = row.position;
    auto same = std::find_if(g.points.begin(), g.points.end(), [&](const GrowthPoint& p) { return p.date == date; });
    // One point per date: analysing again on the same date updates it instead of adding a second.
    if (same != g.points.end()) {
      same->overall = row.overall;
      same->potential = row.potential;
      continue;
    }
    g.points.push_back({date, row.overall, row.potential});
    std::stable_sort(g.points.begin(), g.points.end(),
                     [](const GrowthPoint& a, const GrowthPoint& b) { return a.date < b.date; });
    // Runs after the sort, so the oldest points go first: of 61, the first is erased. A point
    // older than 60 stored ones is thus removed again at once.
    if (g.points.size() > kMostGrowthPoints)
      g.points.erase(g.points.begin(), g.points.end() - static_cast<std::ptrdiff_t>(kMostGrowthPoints));
  }
}

}  // namespace

std::int64_t add_saturating(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum can overflow only when both numbers have the same sign, so the sign of `b` tells which
  // bound was passed: INT64_MAX + 1 stays at INT64_MAX.
  return b > 0 ? INT64_MAX : INT64_MIN;
}

SeasonSnapshot season_snapshot_of(const save::CareerSummary& career, const std::optional<save::UserTeam>& user_team) {
  return snapshot_of(career, user_team, user_players(career));
}

void merge_history(StoredHistory& history, const save::CareerAnalysis& analysis,
                   const std::vector<save::UserSquadEntry>& squad) {
  if (!analysis.career) return;
  const save::CareerSummary& career = *analysis.career;
  const UserPlayers players = user_players(career);
  // The snapshot is built from the same `players` that are recorded below, so the season's totals
  // and its player list agree.
  const bool keep_players = place_snapshot(history.seasons, snapshot_of(career, analysis.user_team, players));
  // Must follow placement, which appends a new season at the end; the sort here brings it to its
  // place.
  tidy_seasons(history.seasons, career.season_start);
  if (keep_players) record_season_players(history, career, players);
  record_growth(history, career.date, squad);
}

}  // namespace vnk::app
