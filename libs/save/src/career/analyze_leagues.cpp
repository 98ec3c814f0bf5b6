// League tables, the walk over `teamplayerlinks`, scorers and discipline.
#include <algorithm>
#include <utility>

#include "season/analysis_orders.hpp"
#include "career/analysis_steps.hpp"
#include "t3db/cells.hpp"
#include "career/player_index.hpp"
#include "career/player_names.hpp"

namespace vnk::save {

using cells::Column;
using cells::int_of;
using cells::text_in;

namespace {

// The column handles are looked up by name once per table and then reused for each row, so the row
// loop does no name lookups. The member order has to match the initializer list, because members
// are initialized in declaration order.
struct LeagueTeamColumns {
  Column leagueid, teamid, pos, prev_pos, prev_league, played, home_wins, away_wins, home_draws, away_draws,
      home_losses, away_losses, home_gf, away_gf, home_ga, away_ga, points, last_result, champion, unbeaten;

  explicit LeagueTeamColumns(const Table& t)
      : leagueid(cells::column(t, "leagueid")),
        teamid(cells::column(t, "teamid")),
        pos(cells::column(t, "currenttableposition")),
        prev_pos(cells::column(t, "previousyeartableposition")),
        prev_league(cells::column(t, "prevleagueid")),
        played(cells::column(t, "nummatchesplayed")),
        home_wins(cells::column(t, "homewins")),
        away_wins(cells::column(t, "awaywins")),
        home_draws(cells::column(t, "homedraws")),
        away_draws(cells::column(t, "awaydraws")),
        home_losses(cells::column(t, "homelosses")),
        away_losses(cells::column(t, "awaylosses")),
        home_gf(cells::column(t, "homegf")),
        away_gf(cells::column(t, "awaygf")),
        home_ga(cells::column(t, "homega")),
        away_ga(cells::column(t, "awayga")),
        points(cells::column(t, "points")),
        last_result(cells::column(t, "lastgameresult")),
        champion(cells::column(t, "champion")),
        unbeaten(cells::column(t, "unbeatenleague")) {}
};

// The table stores home and away figures separately, and each total here is their sum. The goal
// difference comes from those sums: 20 home and 15 away goals for, 10 and 12 against, give gf 35,
// ga 22 and gd 13. Points are taken from their own column, not worked out from wins and draws.
LeagueTableRow league_table_row(const Table& t, std::size_t row, const LeagueTeamColumns& c, const TeamNames& teams) {
  LeagueTableRow r;
  r.pos = int_of(t, row, c.pos);
  r.teamid = int_of(t, row, c.teamid);
  r.team = text_in(teams, r.teamid);
  r.played = int_of(t, row, c.played);
  r.won = int_of(t, row, c.home_wins) + int_of(t, row, c.away_wins);
  r.drawn = int_of(t, row, c.home_draws) + int_of(t, row, c.away_draws);
  r.lost = int_of(t, row, c.home_losses) + int_of(t, row, c.away_losses);
  r.gf = int_of(t, row, c.home_gf) + int_of(t, row, c.away_gf);
  r.ga = int_of(t, row, c.home_ga) + int_of(t, row, c.away_ga);
  r.gd = r.gf - r.ga;
  r.pts = int_of(t, row, c.points);
  r.last_result = int_of(t, row, c.last_result);
  r.champion = cells::flag_of(t, row, c.champion);
  r.unbeaten_league = cells::flag_of(t, row, c.unbeaten);
  r.prev_pos = int_of(t, row, c.prev_pos);
  r.prev_league_id = int_of(t, row, c.prev_league);
  return r;
}

// True when no team has played, or when some team's table carries results.
bool league_has_stats(const std::vector<LeagueTableRow>& rows) {
  const bool any_played = std::any_of(rows.begin(), rows.end(), [](const LeagueTableRow& r) { return r.played > 0; });
  // Before the first match, all-zero results are the correct figures, so the league counts as
  // having statistics. False is left for a league whose teams have played while each row's wins,
  // draws, losses and points are still zero.
  if (!any_played) return true;
  return std::any_of(rows.begin(), rows.end(),
                     [](const LeagueTableRow& r) { return r.won + r.drawn + r.lost + r.pts > 0; });
}

// The most rows sharing one position above 0; at least 1.
std::int64_t league_groups(const std::vector<LeagueTableRow>& rows) {
  // Parallel groups repeat the same positions, so the highest repeat count is the number of
  // groups: positions 1, 2, 1, 2 give 2. Rows at position 0 are not counted, and a table holding
  // only those gives 1.
  std::map<std::int64_t, std::int64_t> per_pos;
  std::int64_t most = 1;
  for (const LeagueTableRow& r : rows) {
    if (r.pos > 0) most = std::max(most, ++per_pos[r.pos]);
  }
  return most;
}

}  // namespace

// Besides returning the tables, this fills `team_league`, which walk_team_player_links reads, so
// it has to run before that walk. The ordered map makes the tables come out by ascending league
// id.
std::vector<LeagueTable> build_league_tables(const Database& squad_db, const LeagueMap& leagues,
                                             const TeamNames& teams, const NameResolver& names,
                                             TeamLeagues& team_league) {
  std::vector<LeagueTable> out;
  const Table* t = find_table(squad_db, "leagueteamlinks");
  if (t == nullptr) return out;
  const LeagueTeamColumns c(*t);
  std::map<std::int64_t, std::vector<LeagueTableRow>> groups;
  team_league.reserve(t->row_count);
  for (std::size_t row = 0; row < t->row_count; ++row) {
    const std::int64_t leagueid = int_of(*t, row, c.leagueid);
    const std::int64_t teamid = int_of(*t, row, c.teamid);
    const auto league = leagues.find(leagueid);
    // A league missing from `leagues` is treated as domestic. When a team has several such rows
    // the last one wins. Rows of international leagues still reach their own table below but never
    // set the team's domestic league.
    if (league == leagues.end() || !league->second.is_international) team_league.insert_or_assign(teamid, leagueid);
    groups[leagueid].push_back(league_table_row(*t, row, c, teams));
  }
  out.reserve(groups.size());
  for (auto& [leagueid, rows] : groups) {
    // Equal positions in all rows, such as all 0, carry no ranking, and the flag tells the sort
    // so. A group exists only once a row has been pushed into it, so front() is valid here.
    const bool all_equal = std::all_of(rows.begin(), rows.end(),
                                       [&](const LeagueTableRow& r) { return r.pos == rows.front().pos; });
    sort_league_table(rows, !all_equal);
    LeagueTable table;
    table.leagueid = leagueid;
    // A league without an entry in `leagues` still gets its table and rows; only the descriptive
    // fields stay at their initial values.
    if (const auto info = leagues.find(leagueid); info != leagues.end()) {
      table.name = info->second.name;
      table.countryid = info->second.countryid;
      table.level = info->second.level;
      table.is_international = info->second.is_international;
    }
    table.country = nation_name(names, table.countryid);
    table.has_stats = league_has_stats(rows);
    table.groups = league_groups(rows);
    // The rows are moved out last, because has_stats and groups are computed from them above.
    table.rows = std::move(rows);
    out.push_back(std::move(table));
  }
  return out;
}

// Expects `growth_set` and `team_league` to be filled already: an empty `growth_set` leaves the
// growth counts empty, and an empty `team_league` yields no club and no statistics line. Without
// the table, the indexes stay as they were.
LeagueStatLines walk_team_player_links(const Database& squad_db, AnalysisIndexes& ix) {
  LeagueStatLines out;
  const Table* t = find_table(squad_db, "teamplayerlinks");
  if (t == nullptr) return out;
  const Column player = cells::column(*t, "playerid"), team = cells::column(*t, "teamid"),
               goals = cells::column(*t, "leaguegoals"), apps = cells::column(*t, "leagueappearances"),
               yellows = cells::column(*t, "yellows"), reds = cells::column(*t, "reds"), form = cells::column(*t, "form");
  ix.player_team.reserve(t->row_count);
  ix.player_club.reserve(t->row_count);
  for (std::size_t row = 0; row < t->row_count; ++row) {
    const std::int64_t playerid = int_of(*t, row, player);
    const std::int64_t teamid = int_of(*t, row, team);
    // try_emplace keeps the first row's team when a player has several links; later rows do not
    // replace it.
    ix.player_team.try_emplace(playerid, teamid);
    // Counted before the league check below, so teams outside a domestic league collect growth
    // links too. pick_user_team can then choose among them.
    if (ix.growth_set.contains(playerid)) ++ix.growth_count[teamid];
    const auto league = ix.team_league.find(teamid);
    if (league == ix.team_league.end()) continue;
    // Reached only for teams with a domestic league. A player linked first to a team without one
    // and then to a league club therefore gets different entries in `player_team` and
    // `player_club`.
    ix.player_club.try_emplace(playerid, teamid);
    const LeagueStatLine line{playerid,
                              teamid,
                              league->second,
                              int_of(*t, row, goals),
                              int_of(*t, row, apps),
                              int_of(*t, row, yellows),
                              int_of(*t, row, reds),
                              int_of(*t, row, form)};
    // The two lists are independent: a line with one goal and one yellow card goes into both, and
    // one without goals or cards into neither.
    if (line.goals >= 1) out.scorers.push_back(line);
    if (discipline_points(line) >= 1) out.discipline.push_back(line);
  }
  return out;
}

ScorerRow scorer_row(const LeagueStatLine& line, const PlayerRowIndex& rows, const NameResolver& names,
                     const TeamNames& teams, const LeagueMap& leagues) {
  ScorerRow r;
  r.playerid = line.playerid;
  r.name = player_name_of_id(rows, names, line.playerid);
  r.teamid = line.teamid;
  r.team = text_in(teams, line.teamid);
  r.leagueid = line.leagueid;
  // An unknown league leaves the name as the row was created, while the league id is still set.
  if (const auto league = leagues.find(line.leagueid); league != leagues.end()) r.league = league->second.name;
  r.goals = line.goals;
  r.apps = line.apps;
  r.yellows = line.yellows;
  r.reds = line.reds;
  r.form = line.form;
  return r;
}

// One sort serves both lists. As the lines arrive best first, the first kLeagueScorerLimit lines
// met for a league are its top scorers, and later ones are skipped before a row is built for them.
void add_scorer_lists(CareerAnalysis& out, std::vector<LeagueStatLine> lines, std::size_t world_limit,
                      const AnalysisIndexes& ix, const NameResolver& names) {
  sort_scorers(lines);
  for (const LeagueStatLine& line : lines) {
    std::vector<ScorerRow>& list = out.scorers_by_league[line.leagueid];
    if (list.size() < kLeagueScorerLimit) list.push_back(scorer_row(line, ix.player_rows, names, ix.teams, ix.leagues));
  }
  // `world_limit` may exceed the number of lines, so the smaller of the two bounds the loop.
  const std::size_t n = std::min(lines.size(), world_limit);
  out.scorers_world.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.scorers_world.push_back(scorer_row(lines[i], ix.player_rows, names, ix.teams, ix.leagues));
  }
}

std::vector<DisciplineRow> build_discipline(std::vector<LeagueStatLine> lines, const AnalysisIndexes& ix,
                                            const NameResolver& names) {
  sort_discipline(lines);
  // Cutting has to follow the sort, or the list would hold the first lines in table order instead
  // of the highest ones.
  if (lines.size() > kDisciplineLimit) lines.resize(kDisciplineLimit);
  std::vector<DisciplineRow> out;
  out.reserve(lines.size());
  for (const LeagueStatLine& line : lines) {
    out.push_back({scorer_row(line, ix.player_rows, names, ix.teams, ix.leagues), discipline_points(line)});
  }
  return out;
}

}  // namespace vnk::save
