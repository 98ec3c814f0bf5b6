// The career analysis over small hand-made databases: indexes, the user team, league tables,
// scorers, discipline, player lists, directory, generated players and the table walks.
#include "vnk/save/analyze.hpp"

#include <gtest/gtest.h>

#include "season/analysis_orders.hpp"
#include "career/analysis_steps.hpp"
#include "container/container.hpp"
#include "career/player_names.hpp"
#include "test_util.hpp"

namespace vnk::save {
namespace analyze_test {

using testing::AnyCell;
using testing::TableOf;
using testing::tables_db;
using Row = std::vector<AnyCell>;
using I = std::int64_t;

// The table is a function-local static because resolvers keep a bare pointer to it; it has to
// outlive them all. First name 10 and last name 11 are the ids players_table writes for each
// player, so a resolved player is called "Văn An".
const RawNamesJson& names_table() {
  static const RawNamesJson t = [] {
    RawNamesJson n;
    n.names = {{10, "Văn"}, {11, "An"}, {12, "Bình"}};
    n.nations = {{1, "Việt Nam"}, {2, "Thái Lan"}};
    return n;
  }();
  return t;
}

// Returned by value, so a test can add edited names to its own copy without touching the shared
// table behind the pointer.
NameResolver test_names() {
  NameResolver r;
  r.names_table = &names_table();
  return r;
}

// Builds a save in memory, without a file. The two lists go to separate databases, and a table put
// in the wrong one is simply not found by the analysis. The title and the length 1234 are fixed
// because a test compares them.
CareerSave save_of(std::vector<TableOf> career, std::vector<TableOf> squad) {
  CareerSave s;
  s.title = "Sự nghiệp";
  s.decompressed_len = 1234;
  auto data = std::make_shared<SaveData>();
  data->career_db = tables_db(career);
  data->squad_db = tables_db(squad);
  s.data = std::move(data);
  return s;
}

TableOf teams_table(std::vector<std::pair<I, std::string>> teams) {
  TableOf t{"teams", {"teamid", "teamname"}, {}};
  for (auto& [id, name] : teams) t.rows.push_back({id, name});
  return t;
}

// leagueid, name, countryid, level, international
TableOf leagues_table(std::vector<std::tuple<I, std::string, I, I, I>> leagues) {
  // The columns must stand in the same order as the tuple's values, since cells are matched to
  // columns by position.
  TableOf t{"leagues", {"leagueid", "leaguename", "countryid", "level", "isinternationalleague"}, {}};
  for (auto& [id, name, country, level, intl] : leagues) t.rows.push_back({id, name, country, level, intl});
  return t;
}

// One `leagueteamlinks` row: leagueid, teamid, pos, played, wins (home), draws (home), losses
// (home), gf (home), ga (home), points.
struct Link {
  // Figures left out are 0, so {1, 20} links team 20 to league 1 with no position and no matches.
  I league, team, pos = 0, played = 0, won = 0, drawn = 0, lost = 0, gf = 0, ga = 0, pts = 0;
};
TableOf league_links(std::vector<Link> links) {
  // The table has home figures and no away ones, so the expected totals are the home figures
  // alone: 3 home wins give won = 3.
  TableOf t{"leagueteamlinks",
            {"leagueid", "teamid", "currenttableposition", "nummatchesplayed", "homewins", "homedraws",
             "homelosses", "homegf", "homega", "points"},
            {}};
  for (const Link& l : links) t.rows.push_back({l.league, l.team, l.pos, l.played, l.won, l.drawn, l.lost, l.gf, l.ga, l.pts});
  return t;
}

// One `teamplayerlinks` row: playerid, teamid, goals, apps, yellows, reds.
struct PlayerLink {
  // Without goals or cards a link puts its player in neither the scorer lists nor the discipline
  // list, but it still ties him to a team.
  I player, team, goals = 0, apps = 0, yellows = 0, reds = 0;
};
TableOf player_links(std::vector<PlayerLink> links) {
  // The form column has no field in PlayerLink; each row gets a 3 for it.
  TableOf t{"teamplayerlinks", {"playerid", "teamid", "leaguegoals", "leagueappearances", "yellows", "reds", "form"}, {}};
  for (const PlayerLink& l : links) t.rows.push_back({l.player, l.team, l.goals, l.apps, l.yellows, l.reds, I{3}});
  return t;
}

// One `players` row: playerid, overall, potential, birthdate, position, nationality.
struct Player {
  // A general cell instead of an integer, so that a test can give a row a text id, which the
  // directory must leave out.
  AnyCell id;
  // The default birth day falls in 2004, just too early for the 2005 prospect floor used below. A
  // join of 0 stands for no join date.
  I overall = 60, potential = 70, birth = 154000, position = 25, nation = 1, join = 0;
};
// Nationality is the last column, so it can be dropped without moving the others. Header and rows
// must agree: both additions below depend on the same flag.
TableOf players_table(std::vector<Player> players, bool with_nationality = true) {
  TableOf t{"players",
            {"playerid", "overallrating", "potential", "birthdate", "preferredposition1", "playerjointeamdate",
             "firstnameid", "lastnameid"},
            {}};
  if (with_nationality) t.columns.push_back("nationality");
  for (const Player& p : players) {
    // The cells follow the column order, not the struct's: join comes before the name ids, and
    // nation is appended last.
    Row r{p.id, p.overall, p.potential, p.birth, p.position, p.join, I{10}, I{11}};
    if (with_nationality) r.push_back(p.nation);
    t.rows.push_back(std::move(r));
  }
  return t;
}

// The ids listed here are what ties a save to its user: the team most of these players are linked
// to is taken as the user's.
TableOf growth_table(std::vector<I> players) {
  TableOf t{"career_playergrowthuserseason", {"playerid", "overall"}, {}};
  for (I p : players) t.rows.push_back({p, I{70}});
  return t;
}

// Keeps the order of the rows, so the checks cover ranking as well as membership.
std::vector<I> ids_of(const std::vector<ScorerRow>& rows) {
  std::vector<I> out;
  for (const auto& r : rows) out.push_back(r.playerid);
  return out;
}

// The choice is tested twice: first directly on ready-made link counts, then through a whole save
// where the counts have to be derived from the tables.
TEST(Analysis, UserTeamByGrowthLinks) {
  const TeamLeagues domestic = {{20, 1}, {30, 1}};
  const TeamNames teams = {{20, "Hà Nội"}, {30, "Hải Phòng"}};
  struct Case {
    const char* what;
    // Team id to number of growth players linked to it. The map has no order, so the result may
    // not depend on how it is walked.
    std::unordered_map<I, I> counts;
    std::optional<I> team;
  };
  // The rules apply in turn: count, then domestic league, then lower id. In the first case team 10
  // wins with 5 although it is in no domestic league; in the second, with 4 each, team 30 beats
  // the lower id 10 because it is in one.
  const Case cases[] = {
      {"the highest count", {{10, 5}, {20, 3}, {30, 4}}, 10},
      {"equal counts: the team of a domestic league", {{10, 4}, {30, 4}}, 30},
      {"equal counts, both domestic: the lower id", {{30, 4}, {20, 4}, {10, 2}}, 20},
      {"equal counts, neither domestic: the lower id", {{50, 1}, {40, 1}}, 40},
      {"no growth link", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto user = pick_user_team(c.counts, domestic, teams);
    // Presence is asserted first, because the id check below dereferences the expected team.
    ASSERT_EQ(user.has_value(), c.team.has_value()) << c.what;
    if (user) {
      EXPECT_EQ(user->teamid, *c.team) << c.what;
    }
  }
  EXPECT_EQ(pick_user_team({{20, 1}}, domestic, teams)->name, "Hà Nội");
  // A team without a known name is still chosen; its name is left empty.
  EXPECT_EQ(pick_user_team({{99, 1}}, domestic, teams)->name, "");

  // Through the save: growth players linked to teams 30 (twice) and 20 (once).
  const CareerSave save = save_of({growth_table({1, 2, 3})},
                                  {teams_table({{20, "Hà Nội"}, {30, "Hải Phòng"}}),
                                   league_links({{1, 20}, {1, 30}}),
                                   player_links({{1, 30}, {2, 30}, {3, 20}, {4, 20}, {5, 20}})});
  // Players 4 and 5 have no growth row and must not count. Team 30 then leads 2 to 1; counting
  // them would give team 20 three links and the win.
  const CareerAnalysis a = run_save_analysis(save, test_names(), {});
  ASSERT_TRUE(a.user_team.has_value());
  EXPECT_EQ(*a.user_team, (UserTeam{30, "Hải Phòng"}));
  EXPECT_EQ(a.save, (SaveInfo{"Sự nghiệp", 1234}));

  // No growth player is linked: no user team, and live data is withheld.
  const CareerSave none = save_of({growth_table({9})}, {player_links({{1, 30}})});
  const CareerAnalysis b = run_save_analysis(none, test_names(), {});
  EXPECT_FALSE(b.user_team.has_value());
  EXPECT_FALSE(b.career.has_value());
  EXPECT_FALSE(b.club.has_value());
}

// Live data is handed on only when its user_teamid equals the id of the team found in the save.
// Names play no part, as the empty ones here show.
TEST(Analysis, LiveDataOnlyForTheSavesUserTeam) {
  AnalysisOptions o;
  EXPECT_EQ(live_for_summary(o, UserTeam{30, ""}), nullptr);
  o.live = LiveCareerInput{};
  o.live->user_teamid = 30;
  // The result points at the options' own object, not at a copy, so the options must outlive its
  // use.
  EXPECT_EQ(live_for_summary(o, UserTeam{30, ""}), &*o.live);
  EXPECT_EQ(live_for_summary(o, UserTeam{31, ""}), nullptr);
  // Without a user team there is nothing to match, so live data is refused even though it is
  // present.
  EXPECT_EQ(live_for_summary(o, std::nullopt), nullptr);
}

TEST(Analysis, LeagueTablesFromTheGamesFigures) {
  const CareerSave save = save_of(
      {}, {teams_table({{1, "Alpha"}, {2, "Alph"}, {3, "Beta"}, {4, "Gamma"}, {5, "Delta"}, {6, "Eps"}}),
           leagues_table({{10, "V.League", 1, 1, 0}, {20, "Hạng Nhất", 2, 2, 0}, {30, "Cúp", 0, 1, 1}}),
           league_links({
               // League 10: all positions equal: points, gd, gf, name, id.
               {10, 1, 1, 3, 1, 0, 2, 5, 4, 3},
               {10, 2, 1, 3, 1, 0, 2, 5, 4, 3},   // "Alph" is a prefix of "Alpha": first
               {10, 3, 1, 3, 2, 0, 1, 3, 2, 6},
               {10, 4, 1, 3, 1, 0, 2, 6, 5, 3},   // same points and gd, more goals
               // League 20: positions 1, 2, 2, 3; the two at 2 by points.
               {20, 5, 3, 3, 0, 0, 3, 0, 3, 0},
               {20, 6, 2, 3, 1, 0, 2, 1, 2, 3},
               {20, 1, 1, 3, 3, 0, 0, 6, 0, 9},
               {20, 3, 2, 3, 2, 0, 1, 4, 2, 6},
               // League 30 is international: two groups with positions 1 and 2.
               {30, 1, 1}, {30, 2, 2}, {30, 3, 1}, {30, 4, 2},
               // League 40 is unknown to `leagues`: domestic, no name.
               {40, 6, 0, 0},
           })});
  // Rows sort by table position first, and the other figures only break ties. The leagues are
  // built to reach one tie-break after another.
  const CareerAnalysis a = run_save_analysis(save, test_names(), {});
  ASSERT_EQ(a.leagues.size(), 4u);
  const auto teams_of = [](const LeagueTable& l) {
    std::vector<I> out;
    for (const auto& r : l.rows) out.push_back(r.teamid);
    return out;
  };
  const LeagueTable& first = a.leagues[0];
  EXPECT_EQ(first.leagueid, 10);
  EXPECT_EQ(first.name, "V.League");
  EXPECT_EQ(first.country, "Việt Nam");
  // All four have goal difference +1. Team 3 leads with 6 points; of the three on 3 points, team 4
  // has scored 6 against 5; teams 2 and 1 are then level and the name decides, ahead of the lower
  // id.
  EXPECT_EQ(teams_of(first), (std::vector<I>{3, 4, 2, 1}));
  EXPECT_EQ(first.groups, 4);  // four rows share position 1
  EXPECT_TRUE(first.has_stats);

  const LeagueTable& second = a.leagues[1];
  // Teams 3 and 6 share position 2, and 6 points go before 3. Team 5 is last because of its
  // position.
  EXPECT_EQ(teams_of(second), (std::vector<I>{1, 3, 6, 5}));
  // The group count is the largest number of rows sharing one position above 0. Positions 1, 2, 2,
  // 3 give 2, even in a domestic league.
  EXPECT_EQ(second.groups, 2);
  EXPECT_EQ(second.level, 2);
  const LeagueTableRow& top = second.rows[0];
  EXPECT_EQ(top.team, "Alpha");
  EXPECT_EQ(top.won, 3);
  EXPECT_EQ(top.gf, 6);
  // Derived as goals for less goals against, here 6 - 0.
  EXPECT_EQ(top.gd, 6);
  EXPECT_EQ(top.pts, 9);

  EXPECT_TRUE(a.leagues[2].is_international);
  EXPECT_EQ(a.leagues[2].groups, 2);
  // Group mates are not kept together: both leaders come first, then both runners-up. Within a
  // position points and goals are all 0, so names decide, Alpha before Beta and Alph before Gamma.
  EXPECT_EQ(teams_of(a.leagues[2]), (std::vector<I>{1, 3, 2, 4}));

  // A league known only from its links still gets a table, with the fields that leagues would
  // supply left at their defaults.
  const LeagueTable& unknown = a.leagues[3];
  EXPECT_EQ(unknown.leagueid, 40);
  EXPECT_EQ(unknown.name, "");
  EXPECT_EQ(unknown.country, "");
  EXPECT_EQ(unknown.countryid, 0);
  EXPECT_FALSE(unknown.is_international);
  EXPECT_EQ(unknown.groups, 1);  // no position above 0
}

TEST(Analysis, LeagueHasStats) {
  struct Case {
    const char* what;
    std::vector<Link> links;
    bool has_stats;
  };
  // Statistics are missing only if matches were played and no row shows a win, draw or loss. In
  // the second case one draw by team 1 is enough, although team 2 has 3 matches and no result.
  const Case cases[] = {
      {"nobody has played", {{1, 1}, {1, 2}}, true},
      {"played with results", {{1, 1, 0, 3, 0, 1}, {1, 2, 0, 3}}, true},
      {"played without any result", {{1, 1, 0, 3}, {1, 2, 0, 3}}, false},
  };
  for (const Case& c : cases) {
    // There is no leagues table here, so league 1 is unknown, and it must still yield exactly one
    // table.
    const CareerAnalysis a = run_save_analysis(save_of({}, {league_links(c.links)}), test_names(), {});
    ASSERT_EQ(a.leagues.size(), 1u);
    EXPECT_EQ(a.leagues[0].has_stats, c.has_stats) << c.what;
  }
}

TEST(Analysis, TeamsToDomesticLeagues) {
  // Team 10 is in both domestic leagues and then in the cup, team 20 in the cup alone, and team 30
  // in league 5, which leagues does not list.
  Database squad = tables_db({leagues_table({{1, "A", 1, 1, 0}, {2, "B", 1, 1, 0}, {9, "Cup", 0, 1, 1}}),
                              league_links({{1, 10}, {2, 10}, {9, 20}, {9, 10}, {5, 30}})});
  TeamLeagues map;
  // The map is an output argument filled while the tables are built; later steps use it to tell a
  // club from an international side.
  build_league_tables(squad, read_leagues_map(squad), {}, test_names(), map);
  // The later domestic row wins; international links never enter; unknown leagues count.
  EXPECT_EQ(map, (TeamLeagues{{10, 2}, {30, 5}}));
}

// League 1 has 42 scorers and league 2 has 25, so the 67 together overrun the world limit of 50,
// and each league overruns its own limit of 20.
TEST(Analysis, ScorersWorldAndPerLeague) {
  std::vector<TableOf> squad = {leagues_table({{1, "A", 1, 1, 0}, {2, "B", 1, 1, 0}, {3, "Cup", 0, 1, 1}}),
                                league_links({{1, 100}, {2, 200}, {3, 300}})};
  std::vector<PlayerLink> links;
  // League 1: players 1..40 with 1..40 goals; league 2: players 101..125 with 100..124 goals.
  for (I p = 1; p <= 40; ++p) links.push_back({p, 100, p, 10});
  // Goals are one less than the id: player 125 has 124 and player 101 has 100, more than anyone in
  // league 1.
  for (I p = 101; p <= 125; ++p) links.push_back({p, 200, p - 1, 10});
  links.push_back({500, 300, 99, 10});  // international league only: in no list
  links.push_back({600, 100, 0, 3, 1}); // no goal: discipline only
  // 30 goals each, like player 30 (10 appearances): more appearances first.
  links.push_back({700, 100, 30, 20});
  links.push_back({701, 100, 30, 25});
  squad.push_back(player_links(links));
  const CareerSave save = save_of({}, squad);
  const CareerAnalysis a = run_save_analysis(save, test_names(), {});

  ASSERT_EQ(a.scorers_world.size(), 50u);
  EXPECT_EQ(a.scorers_world.front().playerid, 125);
  EXPECT_EQ(a.scorers_world.front().goals, 124);
  EXPECT_EQ(a.scorers_world.front().league, "B");
  EXPECT_EQ(a.scorers_world[25].playerid, 40);  // all 25 of league 2 first, then league 1
  ASSERT_EQ(a.scorers_by_league.size(), 2u);
  ASSERT_EQ(a.scorers_by_league.at(1).size(), 20u);
  ASSERT_EQ(a.scorers_by_league.at(2).size(), 20u);
  // Twenty places run from player 125 down to 106.
  EXPECT_EQ(a.scorers_by_league.at(2).back().playerid, 106);
  // The five of league 2 cut from its list are still among the world's 50.
  const auto world = ids_of(a.scorers_world);
  // Player 101 is 25th in the world. This holds only if the world list is made from all scorers
  // and not from the lists already cut to 20.
  EXPECT_NE(std::find(world.begin(), world.end(), 101), world.end());
  for (const auto& r : a.scorers_world) EXPECT_NE(r.playerid, 500);

  const auto league1 = ids_of(a.scorers_by_league.at(1));
  const auto at701 = std::find(league1.begin(), league1.end(), 701);
  // The checks below read the two entries after this one. That stays inside the list: ten players
  // have 31 to 40 goals, so the three on 30 take places 11 to 13 of 20.
  ASSERT_NE(at701, league1.end());
  EXPECT_EQ(*(at701 + 1), 700);
  EXPECT_EQ(*(at701 + 2), 30);

  AnalysisOptions no_world;
  no_world.world_scorer_limit = 0;
  // A limit of 0 means no entries, not an unlimited list.
  EXPECT_TRUE(run_save_analysis(save, test_names(), no_world).scorers_world.empty());

  // Without teamplayerlinks, or with no domestic league, every list is empty.
  for (const CareerSave& empty : {save_of({}, {leagues_table({{1, "A", 1, 1, 0}}), league_links({{1, 100}})}),
                                  save_of({}, {league_links({{3, 300}}), leagues_table({{3, "C", 0, 1, 1}}),
                                               player_links({{1, 300, 5, 5, 5, 5}})})}) {
    const CareerAnalysis e = run_save_analysis(empty, test_names(), {});
    EXPECT_TRUE(e.scorers_world.empty() && e.scorers_by_league.empty() && e.discipline.empty());
  }
}

TEST(Analysis, DisciplineCountsARedAsThreeYellows) {
  std::vector<PlayerLink> links = {
      {1, 100, 0, 5, 3, 0},  // 3 points
      {2, 100, 0, 5, 0, 1},  // 3 points, a red: before player 1
      {3, 100, 2, 5, 1, 0},  // 1 point, also a scorer
      {4, 100, 0, 5, 2, 1},  // 5 points
      {5, 100, 0, 5, 0, 0},  // none
  };
  // Thirty more players with one point each push the list past its limit of 20.
  for (I p = 10; p < 40; ++p) links.push_back({p, 100, 0, 1, 1, 0});
  const CareerSave save = save_of({}, {league_links({{1, 100}}), player_links(links)});
  const CareerAnalysis a = run_save_analysis(save, test_names(), {});
  ASSERT_EQ(a.discipline.size(), 20u);
  // Points are yellows plus three per red: player 4 has 2 + 3 = 5.
  EXPECT_EQ(a.discipline[0].scorer.playerid, 4);
  EXPECT_EQ(a.discipline[0].points, 5);
  EXPECT_EQ(a.discipline[1].scorer.playerid, 2);
  EXPECT_EQ(a.discipline[2].scorer.playerid, 1);
  EXPECT_EQ(a.discipline[3].scorer.playerid, 3);  // 1 point, lowest id among them
  EXPECT_EQ(a.discipline[3].points, 1);
  // After players 4, 2, 1 and 3 the one-point players follow by id from 10, so index 19 holds 10 +
  // 15 = 25. Player 5 has no points and takes no place.
  EXPECT_EQ(a.discipline[19].scorer.playerid, 25);
  // Player 3 is the only one with a goal; being in one list does not keep him out of the other.
  EXPECT_EQ(ids_of(a.scorers_world), (std::vector<I>{3}));
}

TEST(Analysis, SeasonDateAndProspectFloor) {
  EXPECT_EQ(parse_season_date("2025-08-01"), (CivilDate{2025, 8, 1}));
  // A plus sign before a number is accepted, and whatever follows the third field is ignored.
  EXPECT_EQ(parse_season_date("+2025-+8-01-extra"), (CivilDate{2025, 8, 1}));
  // These cover missing fields, month and day outside 1 to 12 and 1 to 31, text, a month of 256
  // that would not fit in one byte, a leading minus and a space inside a field.
  for (const char* bad : {"", "2025-08", "2025-13-01", "2025-00-10", "2025-01-32", "2025-01-00", "x-01-01",
                          "2025-256-01", "-2025-01-01", "2025- 1-01"}) {
    EXPECT_EQ(parse_season_date(bad), std::nullopt) << bad;
  }
  // The floor is the later of the given year and the season year less 21: 2030 gives 2009, while
  // 2024 would give 2003 and so stays at 2005. Month and day do not matter, and without a date the
  // given year stands.
  EXPECT_EQ(prospect_floor(2005, CivilDate{2030, 1, 1}), 2009);
  EXPECT_EQ(prospect_floor(2005, CivilDate{2024, 7, 1}), 2005);
  EXPECT_EQ(prospect_floor(2005, CivilDate{2031, 1, 10}), 2010);
  EXPECT_EQ(prospect_floor(2005, std::nullopt), 2005);
}

TEST(Analysis, TopPlayersAndProspects) {
  std::vector<Player> players;
  // 150 players: overall 150 - i; born 2004-12-31 (i odd) or 2005-01-01 (i even).
  const I end_2004 = days_from_civil_date({2004, 12, 31});
  // Player ids are i + 1, so the odd ids are the ones born in 2005. Overall and potential both
  // fall as the id rises, which makes the expected order the id order.
  for (I i = 0; i < 150; ++i) players.push_back({I{i + 1}, 150 - i, 160 - i, end_2004 + (i % 2 == 0 ? 1 : 0)});
  players.push_back({I{0}, 200, 10});  // id 0 is ranked too
  Database squad = tables_db({players_table(players), player_links({{1, 7}}), teams_table({{7, "Bảy"}})});
  // The indexes are filled by hand instead of through run_save_analysis, so that the floor year
  // can be passed directly.
  AnalysisIndexes ix;
  ix.teams = read_teams_map(squad);
  walk_team_player_links(squad, ix);

  CareerAnalysis a;
  add_top_players_and_prospects(a, squad, ix, test_names(), 2005);
  ASSERT_EQ(a.top_players.size(), 100u);
  // Id 0 leads with overall 200, but his potential of 10 and his birth in 2004 keep him out of the
  // prospects.
  EXPECT_EQ(a.top_players[0].playerid, 0);
  EXPECT_EQ(a.top_players[1].playerid, 1);
  EXPECT_EQ(a.top_players[1].team, "Bảy");
  EXPECT_EQ(a.top_players[1].nation, "Việt Nam");
  EXPECT_EQ(a.top_players[1].name, "Văn An");
  EXPECT_EQ(a.top_players[1].birth_date, "2005-01-01");
  ASSERT_EQ(a.prospects.size(), 75u);  // born in 2005 (the floor counts), not 2004
  EXPECT_EQ(a.prospects[0].playerid, 1);
  // Player 2 has the second highest potential but was born one day too early, so player 3 follows
  // player 1.
  EXPECT_EQ(a.prospects[1].playerid, 3);

  CareerAnalysis later;
  add_top_players_and_prospects(later, squad, ix, test_names(), 2006);
  // The floor is compared with the birth year, so raising it by one removes all 75.
  EXPECT_TRUE(later.prospects.empty());

  // Without `nationality` no list is made.
  Database bare = tables_db({players_table(players, false)});
  CareerAnalysis b;
  add_top_players_and_prospects(b, bare, ix, test_names(), 2005);
  add_directory(b, bare, ix, index_all_players(find_table(bare, "players"), test_names()));
  EXPECT_TRUE(b.top_players.empty() && b.prospects.empty() && b.directory.empty() && b.directory_teams.empty());
}

TEST(Analysis, Directory) {
  const CareerSave save = save_of(
      {}, {players_table({{I{1}, 70, 80, 160000, 3, 2}, {I{0}}, {std::string("x")}, {I{2}}, {I{3}}, {I{4}}}),
           teams_table({{100, "Club"}, {200, "Intl"}}), leagues_table({{9, "Cup", 0, 1, 1}}),
           league_links({{1, 100}, {9, 200}}),
           // Player 2 is linked to an international team first, then to his club.
           player_links({{1, 100}, {2, 200}, {2, 100}, {3, 200}})});
  // Team 100 counts as a club because its league 1 is not in leagues, and an unlisted league is
  // taken as domestic.
  const CareerAnalysis a = run_save_analysis(save, test_names(), {});
  ASSERT_EQ(a.directory.size(), 4u);  // ids 0 and "x" are left out
  const DirectoryEntry& first = a.directory[0];
  EXPECT_EQ(first.playerid, 1);
  EXPECT_EQ(first.teamid, 100);
  EXPECT_EQ(first.overall, 70);
  EXPECT_EQ(first.potential, 80);
  EXPECT_EQ(first.birth_date, "2020-11-06");
  EXPECT_EQ(first.position, 3);
  EXPECT_EQ(first.nation, "Thái Lan");
  EXPECT_EQ(a.directory[1].teamid, 100);  // the club beats the first link
  EXPECT_EQ(a.directory[2].teamid, 200);  // no club: the first link
  EXPECT_EQ(a.directory[3].teamid, 0);    // no link at all
  // Id 0 gets its own label because player 4 points to it; readers can look up a teamid from the
  // directory here without a special case.
  EXPECT_EQ(a.directory_teams, (std::map<I, std::string>{{0, "Tự do"}, {100, "Club"}, {200, "Intl"}}));
}

TEST(Analysis, TeamLabels) {
  const TeamNames teams = {{5, "Năm"}};
  // An academy label is built from the user's team name and ignores the team id: team 5 is "Năm",
  // yet that name does not appear.
  EXPECT_EQ(team_label("academy", 5, std::string_view("Hà Nội"), teams), "Học viện Hà Nội");
  EXPECT_EQ(team_label("academy", 5, std::nullopt, teams), "Học viện của bạn");
  EXPECT_EQ(team_label("other", 0, std::nullopt, teams), "Tự do");
  // Two team ids stand for free agents and have fixed labels. They are tested before the team
  // names, and the source "mine" does not change that.
  EXPECT_EQ(team_label("mine", 111592, std::nullopt, teams), "Tự do");
  EXPECT_EQ(team_label("other", 131368, std::nullopt, teams), "Tự do (nữ)");
  EXPECT_EQ(team_label("other", 5, std::nullopt, teams), "Năm");
  // An unknown team gives an empty label, not the free agent one.
  EXPECT_EQ(team_label("other", 6, std::nullopt, teams), "");
}

TEST(Analysis, GeneratedPlayerIdRuns) {
  struct Case {
    std::vector<I> ids;
    std::vector<I> run;
  };
  // Ids below 460000 never count, and the run must begin by 465000: 465001 is too late and takes
  // 466000 with it. Inside a run 467999 may follow 463000, but 470000 does not follow 460001.
  const Case cases[] = {
      {{460001, 460000, 470000, 12}, {460000, 460001}},
      {{467999, 463000}, {463000, 467999}},
      {{465001, 466000}, {}},
      {{465000}, {465000}},
      {{100, 459999}, {}},
  };
  for (const Case& c : cases) {
    // The input may be unsorted, as the first two cases are; the result is a set, so order is not
    // compared.
    const IdSet got = generated_player_ids(c.ids);
    EXPECT_EQ(got, IdSet(c.run.begin(), c.run.end())) << ::testing::PrintToString(c.ids);
  }
}

TEST(Analysis, GeneratedPlayers) {
  // The season date as a day number. The join days below are given relative to it, to sit on
  // either side of the limits for a new player.
  const I today = 160000;
  const CareerSave save = save_of(
      {TableOf{"career_youthplayers", {"playerid"}, {{I{460000}}, {I{460003}}}}},
      {players_table({
           {I{460000}, 60, 80, 158000, 25, 1, today - 45},  // academy, in the user's team
           {I{460003}, 61, 80, 158000, 25, 1, today - 10},  // academy
           {I{460006}, 62, 85, 158000, 25, 1, today - 46},  // mine
           {I{460009}, 63, 70, 158000, 25, 1, today + 1},   // other, joined after the season date
           {I{460012}, 64, 70, 158000, 25, 1, today - 60},  // the earliest join: never new
           {I{460015}, 65, 70, 158000, 25, 1, 0},           // free agent, no join date
           {I{460016}, 66, 70, 158000, 25, 1, today},       // women's free agents
           {I{12}},
       }),
       teams_table({{1, "Người dùng"}, {2, "Khác"}}), league_links({{1, 1}, {1, 2}}),
       player_links({{460000, 1}, {460003, 2}, {460006, 1}, {460009, 2}, {460012, 111592}, {460016, 131368}})});
  // These steps have an order: teams and leagues feed build_league_tables, which fills
  // team_league, and the walk over player links comes last, when ix holds all three.
  AnalysisIndexes ix;
  ix.teams = read_teams_map(squad_db(save));
  ix.leagues = read_leagues_map(squad_db(save));
  build_league_tables(squad_db(save), ix.leagues, ix.teams, test_names(), ix.team_league);
  walk_team_player_links(squad_db(save), ix);
  const std::optional<UserTeam> user = UserTeam{1, "Người dùng"};

  const auto rows = build_generated(career_db(save), squad_db(save), ix, test_names(), user, today);
  // Seven of the eight players; id 12 is outside the generated run.
  ASSERT_EQ(rows.size(), 7u);
  std::map<I, GeneratedPlayerRow> by_id;
  // Rows are sorted by rating, so the checks below look them up by id.
  for (const auto& r : rows) by_id[r.player.playerid] = r;
  EXPECT_EQ(rows[0].player.playerid, 460006);  // potential 85 first
  EXPECT_EQ(rows[1].player.playerid, 460003);  // potential 80: overall 61 before 60
  EXPECT_EQ(rows[2].player.playerid, 460000);

  // He is both a youth player and in the user's team; the youth table is asked first, so he is not
  // "mine".
  EXPECT_EQ(by_id[460000].source, "academy");
  EXPECT_EQ(by_id[460000].player.team, "Học viện Người dùng");
  EXPECT_EQ(by_id[460000].player.teamid, 1);
  EXPECT_TRUE(by_id[460000].is_new);  // today - 45
  // Linked to team 2, and still from the academy, because the youth table outranks the team link.
  EXPECT_EQ(by_id[460003].source, "academy");
  EXPECT_TRUE(by_id[460003].is_new);
  EXPECT_EQ(by_id[460006].source, "mine");
  EXPECT_EQ(by_id[460006].player.team, "Người dùng");
  // New means joined at most 45 days before the season date: 45 still counts, 46 does not.
  EXPECT_FALSE(by_id[460006].is_new);  // today - 46
  EXPECT_EQ(by_id[460009].source, "other");
  EXPECT_EQ(by_id[460009].player.team, "Khác");
  EXPECT_FALSE(by_id[460009].is_new);  // after the season date
  EXPECT_FALSE(by_id[460012].is_new);  // equal to the earliest join date
  EXPECT_EQ(by_id[460012].player.team, "Tự do");
  EXPECT_EQ(by_id[460015].player.team, "Tự do");
  EXPECT_EQ(by_id[460015].player.teamid, 0);
  // A join day of 0 gives empty text instead of the calendar's first day.
  EXPECT_EQ(by_id[460015].joined, "");
  EXPECT_FALSE(by_id[460015].is_new);
  EXPECT_EQ(by_id[460016].player.team, "Tự do (nữ)");
  EXPECT_EQ(by_id[460016].joined, format_day_number(today));
  EXPECT_EQ(by_id[460000].player.birth_date, format_day_number(158000));
  EXPECT_EQ(by_id[460000].player.nation, "Việt Nam");

  // Without a season date nobody is new; without a user team the academy label is generic
  // and nobody is "mine".
  for (const auto& r : build_generated(career_db(save), squad_db(save), ix, test_names(), std::nullopt, std::nullopt)) {
    EXPECT_FALSE(r.is_new);
    EXPECT_NE(r.source, "mine");
    if (r.source == "academy") {
      EXPECT_EQ(r.player.team, "Học viện của bạn");
    }
  }
  // Without career_youthplayers nobody is from the academy.
  for (const auto& r : build_generated(Database{}, squad_db(save), ix, test_names(), user, today)) {
    EXPECT_NE(r.source, "academy");
  }
}

TEST(Analysis, CoefficientsScaled) {
  const CareerSave save = save_of(
      {TableOf{"clubcoefficients",
               {"teamid", "points", "year1", "year2", "year4", "year5"},
               {{I{7}, I{12345}, I{250}, I{1}, I{2}, I{3}}, {I{5}, I{12345}, I{0}, I{0}, I{0}, I{0}},
                {I{9}, I{20000}, I{0}, I{0}, I{0}, I{0}}}},
       TableOf{"nationcoefficients",
               {"countryid", "points", "year1", "year2", "year3", "year4", "year5"},
               {{I{2}, I{12345}, I{250}, I{0}, I{0}, I{0}, I{1}}}}},
      {teams_table({{7, "Bảy"}})});
  const CareerAnalysis a = run_save_analysis(save, test_names(), {});
  ASSERT_EQ(a.club_coefficients.size(), 3u);
  // 20000 becomes 20.0, ahead of the two at 12.345.
  EXPECT_EQ(a.club_coefficients[0].id, 9);
  EXPECT_EQ(a.club_coefficients[1].id, 5);  // equal points: lower id first
  const CoefficientRow& seven = a.club_coefficients[2];
  EXPECT_EQ(seven.name, "Bảy");
  EXPECT_DOUBLE_EQ(seven.points, 12.345);
  // Club points are divided by 1000 but club years by 100, so 250 is 2.5. The missing year3 keeps
  // its slot as 0.0; otherwise year4 and year5 would each move up one place.
  EXPECT_EQ(seven.years, (std::array<double, 5>{2.5, 0.01, 0.0, 0.02, 0.03}));  // no year3 column
  ASSERT_EQ(a.nation_coefficients.size(), 1u);
  EXPECT_EQ(a.nation_coefficients[0].name, "Thái Lan");
  EXPECT_DOUBLE_EQ(a.nation_coefficients[0].points, 12.345);
  // Nation years, unlike club years, are divided by 1000: the same 250 gives 0.25 here.
  EXPECT_DOUBLE_EQ(a.nation_coefficients[0].years[0], 0.25);
  EXPECT_DOUBLE_EQ(a.nation_coefficients[0].years[4], 0.001);

  const CareerAnalysis none = run_save_analysis(save_of({}, {}), test_names(), {});
  EXPECT_TRUE(none.club_coefficients.empty() && none.nation_coefficients.empty());
}

TEST(Analysis, GrowthAwardsAndTeamOfTheWeek) {
  NameResolver names = test_names();
  // Player 99 is absent from the players table, so the edited name is the one source for him.
  names.edited[99] = "Đã sửa";
  const CareerSave save = save_of(
      {TableOf{"career_playergrowthuserseason",
               {"playerid", "stamina", "form_real", "note", "overall"},
               {{I{1}, I{80}, 1.5, std::string("x"), I{70}}, {I{99}, I{60}, 0.5, std::string("y"), I{65}}}},
       TableOf{"career_playerawards", {"playerid", "teamid", "season", "typeid", "count"},
               {{I{1}, I{7}, I{2}, I{4}, I{1}}, {I{5}, I{8}, I{1}, I{3}, I{2}}}},
       TableOf{"career_teamofweek", {"playerid", "month", "weekswon", "matchrating"},
               {{I{5}, I{3}, I{2}, I{88}}}}},
      {players_table({{I{1}}}), teams_table({{7, "Bảy"}})});
  const CareerAnalysis a = run_save_analysis(save, names, {});
  ASSERT_EQ(a.user_growth.size(), 2u);
  EXPECT_EQ(a.user_growth[0].playerid, 1);
  EXPECT_EQ(a.user_growth[0].name, "Văn An");
  // Integer columns alone become attributes. The real form_real, the text note and the row's own
  // playerid are left out.
  EXPECT_EQ(a.user_growth[0].values, (std::map<std::string, I>{{"overall", 70}, {"stamina", 80}}));
  EXPECT_EQ(a.user_growth[1].name, "Đã sửa");  // not in players: the edited name
  ASSERT_EQ(a.awards.size(), 2u);
  EXPECT_EQ(a.awards[0], (AwardRow{1, "Văn An", 7, "Bảy", 2, 4, 1}));
  // A player found nowhere is shown as "#" and his id, while an unknown team is left blank.
  EXPECT_EQ(a.awards[1], (AwardRow{5, "#5", 8, "", 1, 3, 2}));
  ASSERT_EQ(a.team_of_week.size(), 1u);
  EXPECT_EQ(a.team_of_week[0], (TeamOfWeekRow{5, "#5", 3, 2, 88}));

  // A growth table whose only integer column is playerid.
  const CareerSave bare = save_of({TableOf{"career_playergrowthuserseason", {"playerid"}, {{I{1}}}}}, {});
  // The row itself remains, with no attributes; at(0) would throw if it had been dropped.
  EXPECT_TRUE(run_save_analysis(bare, names, {}).user_growth.at(0).values.empty());
}

TEST(Analysis, MissingTablesGiveEmptyLists) {
  const CareerAnalysis a = run_save_analysis(save_of({}, {}), test_names(), {});
  EXPECT_FALSE(a.user_team.has_value());
  EXPECT_TRUE(a.leagues.empty() && a.scorers_world.empty() && a.discipline.empty() && a.top_players.empty() &&
              a.prospects.empty() && a.generated.empty() && a.directory.empty() && a.user_growth.empty() &&
              a.awards.empty() && a.team_of_week.empty());
  // Without `teams` names are empty but the lists are filled.
  const CareerSave no_teams = save_of({}, {league_links({{1, 100}}), player_links({{1, 100, 3, 3}}), players_table({{I{1}}})});
  const CareerAnalysis b = run_save_analysis(no_teams, test_names(), {});
  ASSERT_EQ(b.scorers_world.size(), 1u);
  EXPECT_EQ(b.scorers_world[0].team, "");
  EXPECT_EQ(b.leagues.at(0).rows.at(0).team, "");
  // A player without any team link is still ranked.
  EXPECT_EQ(b.top_players.size(), 1u);
}

TEST(AnalysisOrders, ListOrders) {
  // Scorers: goals, then appearances, then id; identical lines keep their order.
  std::vector<LeagueStatLine> s = {{3, 1, 1, 9, 20}, {2, 1, 1, 9, 25}, {1, 1, 1, 9, 20}, {4, 1, 1, 10, 1},
                                   {1, 2, 1, 9, 20}};
  // Player 4 leads on goals and player 2 on appearances. Player 1 has two lines that differ only
  // by team, and these must keep their input order, which needs a stable sort.
  sort_scorers(s);
  std::vector<std::pair<I, I>> got;
  for (const auto& l : s) got.emplace_back(l.playerid, l.teamid);
  EXPECT_EQ(got, (std::vector<std::pair<I, I>>{{4, 1}, {2, 1}, {1, 1}, {1, 2}, {3, 1}}));

  std::vector<LeagueStatLine> d = {{1, 0, 0, 0, 0, 3, 0}, {2, 0, 0, 0, 0, 0, 1}, {3, 0, 0, 0, 0, 4, 0}};
  // 4 yellows make 4 points. One red and 3 yellows both make 3, and there the red goes first
  // although its player has the higher id.
  sort_discipline(d);
  EXPECT_EQ(d[0].playerid, 3);
  EXPECT_EQ(d[1].playerid, 2);

  std::vector<CoefficientRow> c = {{5, "", 1.5, {}}, {3, "", 1.5, {}}, {9, "", 2.0, {}}, {1, "", -0.0, {}},
                                   {2, "", 0.0, {}}};
  // An ordinary comparison treats the two zeros as equal and would let id 1 go before id 2; the
  // total order separates them first.
  sort_coefficients(c);
  std::vector<I> ids;
  for (const auto& r : c) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<I>{9, 3, 5, 2, 1}));  // +0.0 before -0.0
  EXPECT_TRUE(total_order_less(-2.0, -1.0));
  // Equal values must not be less than each other, as a standard sort requires of its comparison.
  EXPECT_FALSE(total_order_less(1.0, 1.0));

  std::vector<PlayerPick> picks = {{0, 1, 80, 85}, {1, 2, 80, 90}, {2, 3, 85, 86}, {3, 4, 70, 90}};
  // Overall decides first and potential breaks the tie: players 2 and 1 both have 80, and 90 goes
  // before 85.
  sort_top_players(picks);
  EXPECT_EQ((std::vector<I>{picks[0].playerid, picks[1].playerid, picks[2].playerid, picks[3].playerid}),
            (std::vector<I>{3, 2, 1, 4}));
  // The roles are swapped here: potential first, then overall, so player 2 with 90 and 80 goes
  // before player 4 with 90 and 70.
  sort_prospects(picks);
  EXPECT_EQ((std::vector<I>{picks[0].playerid, picks[1].playerid, picks[2].playerid, picks[3].playerid}),
            (std::vector<I>{2, 4, 3, 1}));

  std::vector<LeagueTableRow> rows(2);
  sort_league_table(rows, false);  // lists of equal rows stay as they are
  EXPECT_EQ(rows.size(), 2u);
}

}  // namespace analyze_test
}  // namespace vnk::save
