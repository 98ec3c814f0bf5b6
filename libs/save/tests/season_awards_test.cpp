// The season's award pass and the lists built from it: award points with their weights and
// normalisation, club place bonuses, Golden Shoe tallies, the team shown for a player, the
// leaders, the award rankings and the Golden Shoe rows, and the figures read from the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <tuple>

#include "season/award_scores.hpp"
#include "career/player_names.hpp"
#include "season/season_lists.hpp"
#include "season/standings.hpp"

namespace vnk::save {
namespace season_awards_test {

using I = std::int64_t;

// Every SeasonCompetitions from season() points to these two, so they live at namespace scope and
// outlast the tests.
const CompetitionTree kEmptyTree;
const LeagueMap kNoLeagues;
// names holds a pointer to table, so both are static and table comes first.
const NameResolver& no_names() {
  static const RawNamesJson table;
  static const NameResolver names{&table, {}};
  return names;
}

// 1 Europa League, 2 Champions League, 3 pre-season, 4 an Asian cup ("world"), 5 and 6 the
// first and second divisions of country 14, 7 a national-team competition, 8 a first
// division of country 83.
SeasonCompetitions season() {
  SeasonCompetitions s{&kEmptyTree, &kNoLeagues, {}, {}};
  // Each entry gives a code, a name, a kind, a region, a country and a division. Ids 99 and 42 are
  // absent on purpose: later tests use them as competitions without a description.
  s.known = {{1, {"C224", "UEFA Europa League", "continental", "europe", 0, 0}},
             {2, {"C223", "UEFA Champions League", "continental", "europe", 0, 0}},
             {3, {"CRTR", "Pre-season", "friendly", "world", 0, 0}},
             {4, {"C3005", "AFC Champions League Elite", "continental", "world", 0, 0}},
             {5, {"C13", "Liga 5", "league", "europe", 14, 1}},
             {6, {"C14", "Liga 6", "league", "europe", 14, 2}},
             {7, {"C980", "UEFA European Championship", "international", "international", 0, 0}},
             {8, {"C83", "Liga MX", "league", "world", 83, 1}}};
  return s;
}

StatSlot line(I player, I team, I comp, I app, I goals = 0, I assists = 0, I motm = 0, I clean = 0) {
  StatSlot s;
  s.playerid = player;
  s.teamid = team;
  s.compobjid = comp;
  s.app = app;
  s.goals = goals;
  s.assists = assists;
  s.motm = motm;
  s.clean_sheets = clean;
  return s;
}

// Owns everything a pass reads and hands out pointers to it in run(). The totals only view their
// names, so keep the Pass alive while its result is in use. Country 14 is ranked third unless a
// test changes it.
struct Pass {
  std::vector<StatSlot> slots;
  std::vector<StandingsTable> standings;
  SeasonCompetitions competitions = season();
  UefaRanks ranks = {{14, 3}};
  PlayerIndex players;
  PlayerTeams player_club;
  AwardPass run() const {
    return accumulate_awards(
        AwardInputs{&standings, &slots, &competitions, &ranks, &players, &no_names(), &player_club});
  }
};

PlayerInfo info(I position, I overall = 0, std::optional<CivilDate> birth = std::nullopt) {
  PlayerInfo p;
  p.name = "P";
  p.position = position;
  p.overall = overall;
  p.birth = birth;
  return p;
}

TEST(SeasonAwards, PointsWeightsAndCleanSheets) {
  Pass p;
  p.players = {{2, info(0)}, {5, info(5)}, {9, info(9)}};
  // A goal is worth 4 points: player 11 gets 2 x 4 x 0.2 = 1.6. A clean sheet is worth 2 to
  // goalkeepers and defenders, so player 2 gets 12 x 2 x 1.5 = 36. Players 7 and 9 have five
  // matches and five clean sheets but no points, which shows that appearances alone earn nothing
  // either.
  p.slots = {line(1, 1, 1, 10, 10, 5, 3), line(2, 1, 2, 12, 0, 0, 0, 12), line(5, 1, 1, 5, 0, 0, 0, 1),
             line(7, 1, 1, 5, 0, 0, 0, 5),  line(9, 1, 1, 5, 0, 0, 0, 5),  line(11, 1, 99, 3, 2),
             line(10, 1, 3, 5, 5)};
  const AwardPass pass = p.run();
  EXPECT_DOUBLE_EQ(pass.totals.at(1).award_points, 62.5);
  EXPECT_DOUBLE_EQ(pass.totals.at(2).award_points, 36.0);  // a goalkeeper's clean sheets, weight 1.5
  EXPECT_DOUBLE_EQ(pass.totals.at(5).award_points, 2.0);   // a defender of the index
  EXPECT_DOUBLE_EQ(pass.totals.at(7).award_points, 0.0);   // not in the index
  EXPECT_DOUBLE_EQ(pass.totals.at(9).award_points, 0.0);   // a midfielder
  EXPECT_DOUBLE_EQ(pass.totals.at(11).award_points, 1.6);  // no description: weight 0.2
  EXPECT_DOUBLE_EQ(pass.totals.at(11).official_matches, 3.0);
  EXPECT_FALSE(pass.totals.contains(10));                  // pre-season counts for nothing
  EXPECT_EQ(pass.totals.at(7).name, "#7");
  EXPECT_TRUE(pass.tallies.empty());
}

// Among thousands of players each comes out as he does alone, in id order, whether the index
// knows him or not, his Golden Shoe tally with its own leagues and teams; one with friendlies
// only has no totals.
TEST(SeasonAwards, ManyPlayersComeOutAsEachAlone) {
  Pass all;
  // Ids fall into three groups by their remainder: 1 is known to the index, 2 is unknown and will
  // be named "#id", 0 plays friendlies only. The row is added before its id entry, so size() - 1
  // is its place, and the ids ascend.
  for (I id = 1; id <= 9000; ++id) {
    if (id % 3 == 1) all.players.rows.push_back(info(id % 2 == 0 ? 0 : 12));
    if (id % 3 == 1) all.players.ids.emplace_back(id, all.players.rows.size() - 1);
  }
  // Slots go in from the highest id down, so totals in ascending order must come from the pass and
  // not from the input.
  for (I id = 9000; id >= 1; --id) {
    if (id % 3 == 0) {
      all.slots.push_back(line(id, 1, 3, 4, 2));
      continue;
    }
    all.slots.push_back(line(id, 1 + id % 7, 5, 10 + id % 5, id % 4, id % 3, id % 2, id % 6));
    all.slots.push_back(line(id, 2, 1, 3, id % 2, 1));
  }
  const AwardPass pass = all.run();
  ASSERT_EQ(pass.totals.size(), 6000u);
  ASSERT_EQ(pass.tallies.size(), 6000u);
  for (std::size_t k = 1; k < pass.totals.size(); ++k) ASSERT_LT(pass.totals.rows[k - 1].playerid, pass.totals.rows[k].playerid);
  // The ids lie at both ends of the range and next to multiples of 2048. Of these, 2049 and 9000
  // are divisible by 3 and must have no totals.
  for (const I id : {I{1}, I{2}, I{2048}, I{2049}, I{4097}, I{6143}, I{6145}, I{8999}, I{9000}}) {
    Pass one = all;
    std::erase_if(one.slots, [&](const StatSlot& s) { return s.playerid != id; });
    const AwardPass alone = one.run();
    EXPECT_EQ(pass.totals.contains(id), id % 3 != 0) << id;
    if (id % 3 == 0) continue;
    const PlayerSeasonTotals& a = pass.totals.at(id);
    const PlayerSeasonTotals& b = alone.totals.at(id);
    EXPECT_EQ(a.name, b.name) << id;
    EXPECT_EQ(a.name, id % 3 == 1 ? "P" : "#" + std::to_string(id));
    EXPECT_EQ(std::tie(a.teamid, a.app, a.goals, a.assists, a.motm, a.clean_sheets),
              std::tie(b.teamid, b.app, b.goals, b.assists, b.motm, b.clean_sheets)) << id;
    // Compared exactly, without a tolerance: a player's points must not depend on how many others
    // are in the pass.
    EXPECT_EQ(a.award_points, b.award_points) << id;
    EXPECT_EQ(a.official_matches, b.official_matches) << id;
    const GoldenShoeTally& g = pass.tallies.at(id);
    EXPECT_EQ(g.name, a.name);
    EXPECT_EQ(g.points, alone.tallies.at(id).points) << id;
    ASSERT_EQ(g.leagues.size(), 1u);
    EXPECT_EQ(g.leagues[0].name, "Liga 5");
    // The Europa League line for team 2 adds to the totals but not to the tally, which holds the
    // league line alone. A tally is made even for a player without goals.
    ASSERT_EQ(g.teams.size(), 1u);
    EXPECT_EQ(g.teams[0].teamid, 1 + id % 7);
    EXPECT_EQ(g.teams[0].goals, id % 4);
  }
}

TEST(SeasonAwards, MatchesOutsideEuropeAreBroughtToTheEuropeanCount) {
  Pass p;
  // Player 20 sets the European count of 30 league matches. Player 21 has 25 + 15 = 40 outside
  // Europe, so his figures are multiplied by 30 / 40 = 0.75. Player 22 has 25, below the count,
  // and keeps his 4 x 4 x 0.5 = 8 points.
  p.slots = {line(20, 1, 5, 30), line(21, 1, 4, 25, 4), line(21, 2, 4, 15), line(22, 3, 4, 25, 4)};
  AwardPass pass = p.run();
  EXPECT_DOUBLE_EQ(pass.totals.at(21).official_matches, 30.0);  // 40 matches x 0.75
  EXPECT_DOUBLE_EQ(pass.totals.at(21).award_points, 6.0);       // 16 x 0.5 x 0.75
  EXPECT_DOUBLE_EQ(pass.totals.at(22).official_matches, 25.0);
  EXPECT_DOUBLE_EQ(pass.totals.at(22).award_points, 8.0);
  p.slots.erase(p.slots.begin());  // no European first division: nothing is normalised
  pass = p.run();
  EXPECT_DOUBLE_EQ(pass.totals.at(21).official_matches, 40.0);
}

TEST(SeasonAwards, GoldenShoeByTheLeaguesRank) {
  // The pairs give the points for 20 goals: 2 each at rank 3, 1.5 at ranks 8 and 21, 1 at rank 30
  // or without a rank. The player's 21st goal, for another team of the same league, makes 42 at
  // rank 3.
  for (const auto& [rank, points] : std::vector<std::pair<std::optional<I>, double>>{
           {3, 40.0}, {8, 30.0}, {21, 30.0}, {30, 20.0}, {std::nullopt, 20.0}}) {
    Pass p;
    p.ranks.clear();
    if (rank) p.ranks[14] = *rank;
    p.slots = {line(30, 1, 5, 20, 20), line(30, 2, 5, 3, 1), line(31, 1, 6, 20, 20), line(32, 1, 8, 20, 20)};
    const AwardPass pass = p.run();
    ASSERT_EQ(pass.tallies.size(), 1u);  // not the second division, not outside Europe
    const GoldenShoeTally& t = pass.tallies.at(30);
    EXPECT_DOUBLE_EQ(t.points, points * 21 / 20);
    EXPECT_EQ(t.goals, 21);
    EXPECT_EQ(t.app, 23);
    ASSERT_EQ(t.leagues.size(), 1u);
    EXPECT_DOUBLE_EQ(t.leagues[0].points, points * 21 / 20);
    EXPECT_EQ(t.leagues[0].name, "Liga 5");
    ASSERT_EQ(t.teams.size(), 2u);
    EXPECT_EQ(t.teams[1].goals, 1);
  }
}

TEST(SeasonAwards, TeamShownForAPlayer) {
  Pass p;
  p.player_club = {{43, 8}};
  // Player 40 has more matches for the national team and is still shown with his club. Players 42
  // and 43 have national lines alone, but 43 is linked to club 8 and that link decides. Player 44
  // has two matches for each of two teams.
  p.slots = {line(40, 900, 7, 3), line(40, 4, 1, 2),  line(41, 5, 1, 2),   line(41, 901, 7, 9),
             line(42, 902, 7, 2), line(42, 903, 7, 5), line(43, 904, 7, 9), line(44, 6, 1, 2), line(44, 7, 99, 2)};
  const AwardPass pass = p.run();
  EXPECT_EQ(pass.totals.at(40).teamid, 4);    // a club line wins over the national team
  EXPECT_EQ(pass.totals.at(41).teamid, 5);
  EXPECT_EQ(pass.totals.at(42).teamid, 903);  // no club line: the national team with most matches
  EXPECT_EQ(pass.totals.at(43).teamid, 8);    // the club of the player's link
  EXPECT_EQ(pass.totals.at(44).teamid, 6);    // equal counts: the earlier line
}

TEST(SeasonAwards, PlaceBonusAndRanks) {
  // The last two numbers are matches played and matches in all, so this season stands at 19 / 38 =
  // 0.5. Places 1 to 3 are worth 12, 6 and 3, which at weight 0.8 gives 4.8, 2.4 and 1.2; fourth
  // place earns nothing. Team 1 appears in two tables and keeps the larger bonus instead of the
  // sum.
  StandingsTable europe{5, "Liga 5", {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, 19, 38};
  StandingsTable mexico{8, "Liga MX", {{1, 11}, {2, 1}}, 342, 380};
  StandingsTable unplayed{6, "Liga 6", {{1, 21}}, 0, 38};
  Pass p;
  p.ranks = {{14, 7}};
  p.standings = {europe, mexico, unplayed};
  const auto bonus = team_place_bonus(AwardInputs{&p.standings, &p.slots, &p.competitions, &p.ranks, &p.players,
                                                  &no_names(), &p.player_club});
  EXPECT_DOUBLE_EQ(bonus.at(1), 4.8);  // 12 x 0.8 x 0.5, more than 6 x 0.4 x 0.5 in Mexico
  EXPECT_DOUBLE_EQ(bonus.at(2), 2.4);
  EXPECT_DOUBLE_EQ(bonus.at(3), 1.2);
  EXPECT_DOUBLE_EQ(bonus.at(11), 2.4);  // progress 0.9 held to the season's 0.5
  EXPECT_FALSE(bonus.contains(4));
  // A champion of a table without a match played gets no entry at all, not a bonus of 0.
  EXPECT_FALSE(bonus.contains(21));

  // Country 83 is left out in spite of the highest value. Countries 14 and 4 both have 50.0, and
  // the lower id is ranked first.
  const UefaRanks ranks = uefa_ranks({{14, "", 50.0, {}}, {21, "", 60.0, {}}, {83, "", 99.0, {}}, {4, "", 50.0, {}},
                                      {51, "", NAN, {}}});
  EXPECT_EQ(ranks, (UefaRanks{{51, 1}, {21, 2}, {4, 3}, {14, 4}}));  // NaN is the largest in the total order
}

TEST(SeasonAwards, TablesOrderProgressAndReference) {
  // No figures are set, so the names decide: the empty one, then "A", "Ar" and "As". The two "Ar"
  // teams follow by id, 2 before 4.
  std::vector<StandingsRow> rows = {{0, 9, "As"}, {0, 4, "Ar"}, {0, 3, "A"}, {0, 8, ""}, {0, 2, "Ar"}};
  sort_standings_rows(rows);
  std::vector<I> ids;
  for (const StandingsRow& r : rows) ids.push_back(r.teamid);
  EXPECT_EQ(ids, (std::vector<I>{8, 3, 2, 4, 9}));

  std::vector<StandingsTable> list;
  // Tables of one name compete for one place: 17 matches replace 14 where the old table stood, and
  // a later table with 17 does not replace its equal. "Cup" keeps its own entry.
  add_standings_table(list, {1, "Liga", {}, 14, 0});
  add_standings_table(list, {2, "Cup", {}, 3, 0});
  add_standings_table(list, {3, "Liga", {}, 17, 0});
  add_standings_table(list, {4, "Liga", {}, 17, 0});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].compobjid, 3);
  StandingsRow user_row;
  user_row.is_user = true;
  // The user's table comes first although nothing was played in it, then the one with matches,
  // then the others by id, 5 before 9, not by name.
  list = {{9, "A", {}, 0, 0}, {7, "B", {}, 3, 0}, {12, "C", {user_row}, 0, 0}, {5, "D", {}, 0, 0}};
  sort_standings_tables(list);
  EXPECT_EQ(std::vector<I>({list[0].compobjid, list[1].compobjid, list[2].compobjid, list[3].compobjid}),
            (std::vector<I>{12, 7, 5, 9}));

  const SeasonCompetitions s = season();
  // Just European first divisions count, so a second division and one outside Europe give no
  // progress at all.
  EXPECT_FALSE(season_progress({{6, "", {}, 10, 20}, {8, "", {}, 10, 20}}, s));
  // 0.621 is 190 / 306. The other table's 17 / 380 is not used, nor the pooled 207 / 686. In the
  // next check a total of 0 gives 0.0 and is not divided by.
  EXPECT_NEAR(*season_progress({{5, "", {}, 17, 380}, {5, "", {}, 190, 306}}, s), 0.621, 0.001);
  EXPECT_EQ(season_progress({{5, "", {}, 17, 0}}, s), 0.0);
  // The 46 matches of a second division and the 60 of an undescribed competition are passed over,
  // though both are higher than 38.
  EXPECT_EQ(reference_league_apps({line(1, 1, 5, 38), line(2, 1, 6, 46), line(3, 1, 99, 60)}, s.known), 38);
  EXPECT_FALSE(reference_league_apps({line(2, 1, 6, 46)}, s.known));
}

// A deque keeps its elements in place when it grows at the end, so the names that earlier totals
// view stay valid. A vector could move them.
PlayerSeasonTotals totals(I player, I app, I goals = 0) {
  static std::deque<std::string> names;  // the totals only view their names
  PlayerSeasonTotals t;
  t.name = names.emplace_back("P" + std::to_string(player));
  t.playerid = player;
  t.teamid = 1;
  t.app = app;
  t.goals = goals;
  return t;
}

TEST(SeasonAwards, Leaders) {
  EXPECT_EQ(build_season_leaders({}, {}, {}), SeasonLeaders{});
  EXPECT_EQ(largest_appearances({}), 0);
  std::vector<PlayerSeasonTotals> all;
  const auto rated = [](I player, I app, I sum_x10) {
    PlayerSeasonTotals t = totals(player, app);
    t.rated_app = app;
    t.rating_sum_x10 = sum_x10;
    return t;
  };
  // The sums are in tenths: 2600 / 40 / 10 is 6.5. Player 2 has the best average, 990 / 11 / 10 =
  // 9.0, but 11 matches are below 30% of the highest count, which is 12.
  all.push_back(rated(1, 40, 2600));
  all.push_back(rated(2, 11, 990));
  all.push_back(rated(3, 12, 870));   // 7.25
  all.push_back(rated(4, 15, 1088));  // 7.2533 -> 7.25 over more matches
  all.push_back(totals(5, 12, 10));
  all.push_back(totals(6, 15, 10));
  all.back().clean_sheets = 9;
  all.push_back(totals(7, 3));
  all.back().clean_sheets = 4;
  // Player 7 has four clean sheets and is missing here, so they do not count; player 6 is the only
  // goalkeeper.
  PlayerIndex index = {{6, info(0)}, {1, info(5)}};
  const SeasonLeaders l = build_season_leaders(all, {{1, "Đội 1"}}, index);
  std::vector<I> ids;
  for (const auto& r : l.avg_rating) ids.push_back(r.playerid);
  EXPECT_EQ(ids, (std::vector<I>{4, 3, 1}));  // 11 of 40 appearances is too few, 12 is enough
  EXPECT_DOUBLE_EQ(l.avg_rating[0].value, 7.25);
  ASSERT_EQ(l.goals.size(), 2u);
  EXPECT_EQ(l.goals[0].playerid, 5);  // 10 goals in fewer matches
  EXPECT_EQ(l.goals[0].team, "Đội 1");
  ASSERT_EQ(l.clean_sheets.size(), 1u);  // only a goalkeeper of the index
  EXPECT_EQ(l.clean_sheets[0].playerid, 6);
  EXPECT_TRUE(l.motm.empty() && l.assists.empty());

  // Four matches are all there are, so the 30% are met, but there is a fixed minimum too. Five are
  // enough, as the last check of this test shows.
  EXPECT_TRUE(build_season_leaders({rated(8, 4, 300)}, {}, {}).avg_rating.empty());
  std::vector<PlayerSeasonTotals> many;
  // Goals run from 1 to 51, so the limit of 50 drops player 100 with his single goal and player
  // 101 comes last.
  for (I i = 0; i < 51; ++i) many.push_back(totals(100 + i, 5, 1 + i));
  const SeasonLeaders cut = build_season_leaders(many, {}, {});
  ASSERT_EQ(cut.goals.size(), 50u);
  EXPECT_EQ(cut.goals.back().playerid, 101);

  PlayerSeasonTotals avg = rated(9, 3, 203);
  // The minimum looks at matches played, 5, while the average divides by the 3 rated ones: 203 / 3
  // / 10 = 6.77.
  avg.app = 5;
  EXPECT_DOUBLE_EQ(build_season_leaders({avg}, {}, {}).avg_rating.at(0).value, 6.77);
}

TEST(SeasonAwards, AwardRankings) {
  const auto candidate = [](I player, double official, double points, I goals = 0, I motm = 0) {
    PlayerSeasonTotals t = totals(player, 10, goals);
    t.official_matches = official;
    t.award_points = points;
    t.motm = motm;
    return t;
  };
  // Keyed by team, not by player: totals() puts everyone in team 1, so each candidate gets this
  // 1.0.
  const std::unordered_map<I, double> bonus = {{1, 1.0}};
  PlayerIndex index = {{1, info(25, 85, CivilDate{2005, 1, 1})}, {2, info(0, 60, CivilDate{1995, 1, 1})}};
  index.at(1).nation = "Việt Nam";
  const TeamNames teams = {{1, "Đội 1"}};
  const RankingContext c{&index, {2026, 1, 15}, {2025, 7, 1}, &bonus, &teams};

  // Eligibility: at least 5 matches and 30% of the most.
  const std::vector<PlayerSeasonTotals> three = {candidate(3, 5.0, 1), candidate(4, 6.0, 1), candidate(5, 20.0, 1)};
  // 30% of 20 is 6, so player 4 just passes and player 3 fails with 5. The rows point into the
  // list they were collected from, so it has to outlive them; the temporary lists below are only
  // asked for emptiness.
  auto rows = collect_award_rankings(three, 20.0, c);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].totals->playerid, 4);
  EXPECT_TRUE(collect_award_rankings({candidate(6, 4.9, 1)}, 4.9, c).empty());
  EXPECT_TRUE(collect_award_rankings({candidate(6, NAN, 1)}, 0.0, c).empty());

  // 50 award points, a rating term of 6.0 (7.0 over 15 matches), overall 85, no bonus.
  std::vector<PlayerSeasonTotals> stars = {candidate(1, 15.0, 50.0 - 1.0)};
  PlayerSeasonTotals& star = stars[0];
  star.rated_app = 15;
  star.rating_sum_x10 = 1050;
  rows = collect_award_rankings(stars, 15.0, c);
  // 49 points and the team's 1.0 make 50, the rating adds 6.0 and overall 85 adds 8.5, which gives
  // 64.5.
  const AwardRankingRow row = award_ranking_row(rows.at(0), c);
  EXPECT_DOUBLE_EQ(row.points, 64.5);
  EXPECT_EQ(row.avg_rating, 7.0);
  EXPECT_EQ(row.age, 21);
  EXPECT_TRUE(rows[0].under21);  // 20 on the season's start
  EXPECT_EQ(row.nation, "Việt Nam");
  EXPECT_EQ(row.position, "ST");
  // More official matches raise the rating term from 6.0 to 12.0, with the average still 7.0. It
  // grows by less than 40 / 15 would give.
  star.official_matches = 40.0;
  star.rating_sum_x10 = 1050;
  EXPECT_DOUBLE_EQ(collect_award_rankings(stars, 40.0, c).at(0).points, 64.5 + 6.0);

  // Order: points, goals, awards, overall, id; the young-player list ranks from 1.
  std::vector<PlayerSeasonTotals> field = {candidate(9, 10, 30.0, 1),    candidate(8, 10, 30.0, 2),
                                           candidate(7, 10, 30.0, 2, 1), candidate(2, 10, 24.0, 2, 1),
                                           candidate(6, 10, 30.0, 2, 1), candidate(1, 10, 40.0)};
  // Player 1 leads with 40 + 1 + 8.5 = 49.5, and the other five all reach 31.0. Player 9 has one
  // goal and goes last, and 8 lacks the award. 2, 6 and 7 are still level, so overall puts 2 ahead
  // and the id puts 6 before 7.
  rows = collect_award_rankings(field, 10.0, c);
  order_award_rankings(rows, kAwardRankingLimit);
  std::vector<I> ids;
  for (const auto& r : rows) ids.push_back(r.totals->playerid);
  EXPECT_EQ(ids, (std::vector<I>{1, 2, 6, 7, 8, 9}));  // 2: 24 + 6.0 for overall 60
  EXPECT_DOUBLE_EQ(rows[1].points, 31.0);
  const auto ballon = take_ballon_dor_rows(rows, c);
  EXPECT_EQ(ballon.size(), 6u);
  EXPECT_EQ(ballon[5].rank, 6u);
  EXPECT_DOUBLE_EQ(ballon[1].points, 31.0);
  const auto kopa = kopa_rows(rows, c);
  ASSERT_EQ(kopa.size(), 1u);
  EXPECT_EQ(kopa[0].playerid, 1);
  EXPECT_EQ(kopa[0].rank, 1u);
  // No rated match means no average, not an average of 0.
  EXPECT_FALSE(kopa[0].avg_rating);
}

TEST(SeasonAwards, GoldenShoeRows) {
  EXPECT_TRUE(golden_shoe_rows({}, {}, {}).empty());
  // Both leagues have equal figures and the higher id stands first, so taking the first entry
  // would not give the expected "Liga 4".
  const std::vector<GoldenShoeLeague> leagues_a = {{9, 10, 20.0, 2.0, "Liga 9"}, {4, 10, 20.0, 2.0, "Liga 4"}};
  const std::vector<GoldenShoeTeam> teams_a = {{7, 10, 20.0}, {5, 10, 20.0}};
  const std::vector<GoldenShoeTeam> teams_d = {{8, 10, 20.0}, {6, 10, 20.0}};
  RowsByPlayer<GoldenShoeTally> tallies;
  // The last three numbers are goals, matches and points. C has 0 points and gets no row. 25.25
  // rounds up to 25.3 and 25.24 down to 25.2. B and D are level on points and goals, and B's 20
  // matches against 25 put him first.
  tallies.rows = {
      {"A", leagues_a, teams_a, 1, 20, 30, 25.25},
      {"B", {}, {}, 2, 12, 20, 25.24},
      {"C", {}, {}, 3, 0, 5, 0.0},
      {"D", {}, teams_d, 4, 12, 25, 25.24},
  };
  const std::vector<GoldenShoeRow> rows = golden_shoe_rows(tallies, {{1, 7}}, {{7, "Đội 7"}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].league, "Liga 4");
  EXPECT_EQ(rows[0].teamid, 7);  // the player's club among equals
  EXPECT_EQ(rows[0].team, "Đội 7");
  EXPECT_DOUBLE_EQ(rows[0].points, 25.3);
  EXPECT_EQ(rows[1].playerid, 2);  // equal points and goals: fewer matches first
  EXPECT_EQ(rows[1].league, "");
  EXPECT_EQ(rows[1].factor, 0.0);
  EXPECT_EQ(rows[1].teamid, 0);
  EXPECT_DOUBLE_EQ(rows[1].points, 25.2);
  EXPECT_EQ(rows[2].teamid, 6);  // not his club's: the lower id
  EXPECT_EQ(rows[2].rank, 3u);

  RowsByPlayer<GoldenShoeTally> many;
  // Points equal the player's number, so 31 is first and player 1 falls out at the limit of 30.
  for (I i = 1; i <= 31; ++i) many.rows.push_back({"P", {}, {}, i, i, 1, static_cast<double>(i)});
  const std::vector<GoldenShoeRow> shoe = golden_shoe_rows(many, {}, {});
  ASSERT_EQ(shoe.size(), 30u);
  EXPECT_EQ(shoe.front().playerid, 31);
  EXPECT_EQ(shoe.back().rank, 30u);
}

TEST(SeasonAwards, PlayerStatRows) {
  PlayerIndex index = {{1, info(3, 77, CivilDate{2004, 5, 15})}, {2, info(0, 60)}};
  const SeasonCompetitions s = season();
  const TeamNames teams = {{1, "Đội 1"}};
  StatSlot rated = line(1, 1, 5, 4);
  rated.rated_app = 3;
  rated.rating_sum_x10 = 203;
  // The rating sum is 70 but no match is rated. The average must then be empty, since there is
  // nothing to divide by.
  StatSlot unrated = line(3, 2, 42, 2);
  unrated.rating_sum_x10 = 70;
  std::vector<StatSlot> slots = {rated, line(2, 1, 5, 1), unrated};
  const auto rows_on = [&](CivilDate today) {
    return build_player_stat_rows(slots, std::vector<std::size_t>{0, 1, 2},
                                  PlayerStatContext{&index, &no_names(), &s.known, &teams, today, 1});
  };
  // Player 1 was born on 15 May 2004 and turns 21 on this very day; a day earlier he is still 20.
  auto rows = rows_on({2025, 5, 15});
  EXPECT_EQ(rows[0].age, 21);
  EXPECT_EQ(rows_on({2025, 5, 14})[0].age, 20);
  EXPECT_EQ(rows[0].avg_rating, 6.77);
  EXPECT_EQ(rows[0].position, "RB");
  EXPECT_EQ(rows[0].region, "europe");
  EXPECT_TRUE(rows[0].is_user_team);
  EXPECT_EQ(rows[1].age, 0);  // no birth date
  EXPECT_EQ(rows[2].name, "#3");
  EXPECT_EQ(rows[2].region, "world");  // a competition not described
  EXPECT_EQ(rows[2].team, "");
  EXPECT_FALSE(rows[2].avg_rating);
  EXPECT_FALSE(rows[2].is_user_team);
  // The copy has 9 matches against 4, and all slots have no goals, so it sorts first although it
  // was added last. Slot 2 has more matches than slot 1 but belongs to competition 42 and ends the
  // list.
  slots.push_back(rated);
  slots.back().playerid = 0;
  slots.back().app = 9;
  const std::vector<std::size_t> order = player_stat_order(slots);
  EXPECT_EQ(order, (std::vector<std::size_t>{3, 0, 1, 2}));  // more matches at equal goals; competition 42 last
  // The second argument holds places in slots, so the rows follow the order given and the slots
  // themselves are not moved.
  rows = build_player_stat_rows(slots, order, PlayerStatContext{&index, &no_names(), &s.known, &teams, {2025, 5, 15}, 1});
  EXPECT_EQ(rows[0].playerid, 0);
  EXPECT_EQ(rows[3].compobjid, 42);
  // Some slots only, or one slot twice: a row for each index given, in its order.
  const auto ids_of = [&](std::vector<std::size_t> given) {
    std::vector<I> ids;
    for (const PlayerStatRow& r : build_player_stat_rows(
             slots, given, PlayerStatContext{&index, &no_names(), &s.known, &teams, {2025, 5, 15}, 1})) {
      ids.push_back(r.playerid);
    }
    return ids;
  };
  EXPECT_EQ(ids_of({2, 0}), (std::vector<I>{3, 1}));
  EXPECT_EQ(ids_of({1, 1, 0}), (std::vector<I>{2, 2, 1}));
  EXPECT_EQ(ids_of({}), std::vector<I>{});
}

}  // namespace season_awards_test
}  // namespace vnk::save
