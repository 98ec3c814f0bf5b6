/*
 * Builds league tables from two sources, the save's fixtures and the running game's rows, and
 * gathers them in one list. Both paths sort a table's rows, number them and hand the table to
 * add_standings_table, which keeps one table per name. Since a table already in the list wins when
 * match counts are equal, the order in which the sources are added can decide which one is kept.
 * Fixture tables must also pass consistency checks before they are added, while live rows are
 * taken over as given.
 */
#include "season/standings.hpp"

#include <algorithm>
#include <utility>

#include "season/season_math.hpp"

namespace vnk::save {

namespace {

// Sums a tally of one side of a played fixture.
void add_result(TeamTally& t, std::int64_t scored, std::int64_t conceded) {
  // Called once for each side with the scores swapped. A 2-1 gives the home side a win, 3 points,
  // gf 2 and ga 1, and the away side a loss, gf 1 and ga 2. Penalty goals are not passed in, so a
  // level score counts as a draw.
  ++t.played;
  t.gf += scored;
  t.ga += conceded;
  if (scored > conceded) {
    ++t.w;
    t.pts += 3;
  } else if (scored == conceded) {
    ++t.d;
    t.pts += 1;
  } else {
    ++t.l;
  }
}

std::int64_t count_in(const IdCounts& counts, std::int64_t id) {
  const auto it = counts.find(id);
  // An id without an entry counts as 0, so callers cannot tell it from a stored 0.
  return it == counts.end() ? 0 : it->second;
}

// The tallies of a league's fixtures, with the number of played fixtures counted; none when a
// played fixture names an unknown team or has no score.
std::optional<std::pair<TeamTallies, std::int64_t>> tally_fixtures(const std::vector<FixtureEntry>& fixtures,
                                                                    const TeamSlots& slots) {
  TeamTallies tallies;
  std::int64_t processed = 0;
  for (const FixtureEntry& f : fixtures) {
    const auto home = slots.empty() ? std::nullopt : slots.team_of(f.home_slot);
    const auto away = slots.empty() ? std::nullopt : slots.team_of(f.away_slot);
    if (!home || !away) {
      // An unplayed fixture with an unknown team is merely skipped, but a played one rejects the
      // league, since its points would be missing from the table.
      if (f.status != 0) return std::nullopt;
      continue;
    }
    // Both entries are created before the status test, so a team with no match played still gets a
    // row of zeros. The first reference stays valid when the second entry is inserted because
    // TeamTallies is a std::map.
    TeamTally& h = tallies[*home];
    TeamTally& a = tallies[*away];
    if (f.status == 0) continue;
    // 255 must be caught before the sums, where it would count as 255 goals.
    if (f.home_goals == kNoScore || f.away_goals == kNoScore) return std::nullopt;
    add_result(h, f.home_goals, f.away_goals);
    add_result(a, f.away_goals, f.home_goals);
    ++processed;
  }
  return std::pair(std::move(tallies), processed);
}

}  // namespace

void sort_standings_rows(std::vector<StandingsRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const StandingsRow& a, const StandingsRow& b) {
    if (a.pts != b.pts) return a.pts > b.pts;
    if (a.gd != b.gd) return a.gd > b.gd;
    if (a.gf != b.gf) return a.gf > b.gf;
    // Name and id only settle teams level on points, goal difference and goals. A team whose name
    // was not found compares by the name its row was left with.
    if (a.team != b.team) return a.team < b.team;
    return a.teamid < b.teamid;
  });
}

void number_standings_rows(std::vector<StandingsRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].pos = static_cast<std::int64_t>(i + 1);
}

void add_standings_table(std::vector<StandingsTable>& list, StandingsTable table) {
  const auto same = std::find_if(list.begin(), list.end(), [&](const StandingsTable& t) { return t.name == table.name; });
  if (same == list.end()) {
    // Only a strictly larger count replaces: 12 matches displace 10, but another table with 10 is
    // dropped. The replacement takes over the old position in the list.
    list.push_back(std::move(table));
  } else if (table.played > same->played) {
    *same = std::move(table);
  }
}

std::vector<StandingsRow> build_standings_rows(const TeamTallies& tallies, const TeamNames& teams,
                                               std::optional<std::int64_t> user_teamid) {
  std::vector<StandingsRow> rows;
  rows.reserve(tallies.size());
  for (const auto& [teamid, t] : tallies) {
    StandingsRow r;
    r.teamid = teamid;
    if (const auto name = teams.find(teamid); name != teams.end()) r.team = name->second;
    r.p = t.played;
    r.w = t.w;
    r.d = t.d;
    r.l = t.l;
    r.gf = t.gf;
    r.ga = t.ga;
    r.gd = t.gf - t.ga;
    r.pts = t.pts;
    // Without a user team the optional is empty and compares unequal to every id, so no row is
    // marked.
    r.is_user = user_teamid == teamid;
    rows.push_back(std::move(r));
  }
  return rows;
}

void apply_live_standings(const LiveCareerInput& live, std::optional<std::int64_t> user_teamid,
                          const TeamNames& teams, const SeasonCompetitions& competitions,
                          std::vector<StandingsTable>& list) {
  const IdCounts played_of = live_played_fixtures(live.fixtures);
  IdCounts total_of;
  // If a competition occurs twice, the last total counts.
  for (const LiveFixtureCountInput& f : live.fixtures) total_of.insert_or_assign(f.compobjid, f.total);
  // Sorting pointers leaves the caller's input untouched and avoids copying its rows.
  std::vector<const LiveStandingInput*> order;
  for (const LiveStandingInput& s : live.standings) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->compobjid < b->compobjid; });
  for (const LiveStandingInput* s : order) {
    const CompetitionInfo info = competition_info(competitions, s->compobjid);
    if (info.kind != kKindLeague || s->rows.empty()) continue;
    StandingsTable table;
    std::int64_t p_sum = 0;
    for (const LiveStandingRowInput& in : s->rows) {
      StandingsRow r;
      if (const auto name = teams.find(in.teamid); name != teams.end()) r.team = name->second;
      r.teamid = in.teamid;
      // Figures from the running game can be any value, so sums wrap instead of running into
      // signed overflow, which is undefined.
      r.p = wrap_add(wrap_add(in.w, in.d), in.l);
      r.w = in.w;
      r.d = in.d;
      r.l = in.l;
      r.gf = in.gf;
      r.ga = in.ga;
      r.gd = wrap_sub(in.gf, in.ga);
      // Points are taken over from the game and not worked out from wins and draws.
      r.pts = in.pts;
      r.is_user = user_teamid == in.teamid;
      p_sum = wrap_add(p_sum, r.p);
      table.rows.push_back(std::move(r));
    }
    sort_standings_rows(table.rows);
    // Each match appears in the rows of two teams: 20 teams with 10 matches each sum to 200, which
    // makes 100 matches. This estimate stands only when the fixture counts below have no entry.
    table.played = p_sum / 2;
    if (const auto it = played_of.find(s->compobjid); it != played_of.end()) {
      table.played = it->second;
      // at throws for a missing id, so live_played_fixtures may return only ids that occur in
      // live.fixtures.
      table.total = total_of.at(s->compobjid);
    }
    // Must follow the sort, since positions are simply the row order.
    number_standings_rows(table.rows);
    table.name = info.name;
    table.compobjid = s->compobjid;
    add_standings_table(list, std::move(table));
  }
}

void sort_league_entries(std::vector<LeagueEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LeagueEntry& a, const LeagueEntry& b) { return a.compobjid < b.compobjid; });
}

std::optional<StandingsTable> league_table_from_fixtures(const FixtureStandingsInput& in, const LeagueEntry& league) {
  // The pointers in `in` are used without a null test, so the caller has to set all of them before
  // this call.
  const auto list = in.fixtures->by_competition.find(league.compobjid);
  if (list == in.fixtures->by_competition.end()) return std::nullopt;
  const std::int64_t played = count_in(in.fixtures->played, league.compobjid);
  // With nothing played the comparison is skipped, so a league that has not started can still give
  // a table of zeros.
  if (played > 0 && played != count_in(*in.competition_matches, league.compobjid)) return std::nullopt;
  auto tallied = tally_fixtures(list->second, *in.slots);
  if (!tallied) return std::nullopt;
  const auto& [tallies, processed] = *tallied;
  std::int64_t sum_played = 0, sum_gf = 0, sum_ga = 0;
  for (const auto& [teamid, t] : tallies) {
    sum_played += t.played;
    sum_gf += t.gf;
    sum_ga += t.ga;
  }
  // Three played matches must give 6 appearances of teams in the tallies, and every goal scored
  // must also be one conceded. `processed` ties the tally to the separately supplied played count.
  if (processed != played || sum_played != 2 * played || sum_gf != sum_ga) return std::nullopt;
  StandingsTable table;
  table.rows = build_standings_rows(tallies, *in.teams, in.user_teamid);
  // Happens when no listed fixture has two known teams and none of them is played.
  if (table.rows.empty()) return std::nullopt;
  sort_standings_rows(table.rows);
  number_standings_rows(table.rows);
  table.name = league.name;
  table.compobjid = league.compobjid;
  table.played = played;
  // Counts every listed fixture, including unplayed ones skipped for an unknown team.
  table.total = static_cast<std::int64_t>(list->second.size());
  return table;
}

void add_fixture_standings(const FixtureStandingsInput& in, const SeasonCompetitions& competitions,
                           std::vector<StandingsTable>& list) {
  std::vector<LeagueEntry> leagues;
  for (const auto& [compobjid, fixtures] : in.fixtures->by_competition) {
    CompetitionInfo info = competition_info(competitions, compobjid);
    if (info.kind == kKindLeague) leagues.push_back({compobjid, std::move(info.name)});
  }
  sort_league_entries(leagues);
  for (const LeagueEntry& league : leagues) {
    // A league that fails its checks is left out and the others go on.
    if (auto table = league_table_from_fixtures(in, league)) add_standings_table(list, std::move(*table));
  }
}

void sort_standings_tables(std::vector<StandingsTable>& list) {
  const auto has_user = [](const StandingsTable& t) {
    return std::any_of(t.rows.begin(), t.rows.end(), [](const StandingsRow& r) { return r.is_user; });
  };
  std::stable_sort(list.begin(), list.end(), [&](const StandingsTable& a, const StandingsTable& b) {
    const bool ua = has_user(a), ub = has_user(b);
    if (ua != ub) return ua;
    // Reached with exactly one table at 0 played, so `a` comes first precisely when `b` is the one
    // without matches.
    if ((a.played == 0) != (b.played == 0)) return b.played == 0;
    return a.compobjid < b.compobjid;
  });
}

std::optional<double> season_progress(const std::vector<StandingsTable>& list, const SeasonCompetitions& competitions) {
  std::optional<double> best;
  for (const StandingsTable& t : list) {
    if (!is_european_top_league(competitions, t.compobjid)) continue;
    // A table with no known total counts as 0.0, so 0.0 still says that a top league is present,
    // while none says there is not. 190 of 380 matches give 0.5.
    double share = t.total > 0 ? static_cast<double>(t.played) / static_cast<double>(t.total) : 0.0;
    // Played and total can come from different counts, so the share is held within 0 to 1.
    share = std::clamp(share, 0.0, 1.0);
    if (!best || share > *best) best = share;
  }
  return best;
}

std::optional<std::int64_t> reference_league_apps(const std::vector<StatSlot>& slots, const CompetitionMap& known) {
  std::optional<std::int64_t> best;
  for (const StatSlot& s : slots) {
    const auto it = known.find(s.compobjid);
    if (it == known.end()) continue;
    const CompetitionInfo& info = it->second;
    if (info.kind != kKindLeague || info.level != 1 || !is_european_country(info.countryid)) continue;
    // Takes the largest single line; a player's lines for several teams are not added up.
    if (!best || s.app > *best) best = s.app;
  }
  return best;
}

}  // namespace vnk::save
