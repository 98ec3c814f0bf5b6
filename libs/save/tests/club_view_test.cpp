// The club view of small hand-made worlds: when there is none, the club and its league row,
// ratings, trophies and shelf, the matches (form, next match, head-to-head), and the `club`
// member of the answer.
#include <gtest/gtest.h>

#include <cmath>

#include "club_fixture.hpp"
#include "vnk/save/analysis_json.hpp"

namespace vnk::save {
namespace club_view_test {

using namespace club_fixture;

// Builds a club view from a ClubWorld whose tables, tree, fixtures and summary a test changes
// before asking for the result. view() returns an optional for the cases where no view may come
// out, while must_view() hands back the view itself. This first test also calls build_club_view
// directly, because only then can the sections or the summary be passed as null. The last test
// leaves the builder out: it fills a ClubView by hand and checks only what append_club_json
// writes.
TEST(ClubView, AbsentWithoutSummarySectionsClubOrDate) {
  ClubWorld w;
  const CareerSave save = w.save();
  const SeasonSections sec = w.season_sections();
  const ClubTables tables{w.objectives, w.prizes};
  // The sections and the summary come in as pointers, and either one being null is enough for no
  // view, even with all the other inputs in place.
  EXPECT_FALSE(build_club_view(save, &sec, w.names, w.user, w.teams, w.leagues, w.team_league, nullptr, tables));
  EXPECT_FALSE(build_club_view(save, nullptr, w.names, w.user, w.teams, w.leagues, w.team_league, &w.summary, tables));
  // Only the edition differs in this copy, so the tables cannot be the cause of the empty answer.
  CareerSave fc26 = save;
  fc26.edition = core::GameEdition::Fc26;
  EXPECT_FALSE(build_club_view(fc26, &sec, w.names, w.user, w.teams, w.leagues, w.team_league, &w.summary, tables));

  // The club: mboc's team when the teams map knows it, else the user team, else none.
  struct Case {
    const char* what;
    // Nullopt leaves the world's own sections as they are.
    std::optional<std::uint32_t> mboc_team;
    std::optional<I> user;
    // The expected teamid; nullopt means that no view may come out at all.
    std::optional<I> club;
  };
  // Team 5 is in the teams map, so it wins over user team 1. Team 77 is not, so the answer falls
  // back to 1, or to no view when there is no user team either.
  for (const Case& c : {Case{"user team", std::nullopt, 1, 1}, Case{"mboc team", 5u, 1, 5},
                        Case{"mboc team unknown", 77u, 1, 1}, Case{"neither", 77u, std::nullopt, std::nullopt},
                        Case{"no user team", std::nullopt, std::nullopt, std::nullopt}}) {
    ClubWorld x;
    x.user = c.user;
    if (c.mboc_team) x.sections["mboc"] = test::write_mboc(*c.mboc_team, 50, 60);
    const std::optional<ClubView> v = x.view();
    // Presence is compared first and stops the test on a mismatch, so the club is dereferenced
    // below only when both sides have one.
    ASSERT_EQ(v.has_value(), c.club.has_value()) << c.what;
    if (v) {
      EXPECT_EQ(v->teamid, *c.club) << c.what;
    }
  }

  // The date text read back: three pieces of numbers, not range-checked.
  for (const auto& [date, ok] : std::vector<std::pair<std::string, bool>>{
           {"2026-07-05", true}, {"2026-07", false}, {"2026-x-05", false}, {"+2026-07-05", true},
           {"2026-13-40", true}, {"2026--05", false}, {"2026-07-256", false}, {"2026-07-05-9", true}}) {
    // Month 13 and day 40 pass, but a day of 256 is refused. An empty or non-numeric piece fails,
    // a leading plus is accepted, and anything after the third piece is ignored.
    ClubWorld x;
    x.summary.date = date;
    EXPECT_EQ(x.view().has_value(), ok) << date;
  }
}

TEST(ClubView, LeagueRowAndRatings) {
  ClubWorld w;
  std::vector<I> order = teams_in_order(20);
  // Index 9 becomes position 10, since positions count from 1.
  std::swap(order[0], order[9]);  // the club 10th
  // The first table holds the club alone. Picking a table by order instead of by compobjid would
  // give one team and position 1 in place of 20 and 10.
  w.summary.standings = {league_table({1}), league_table(order)};
  w.summary.standings[0].compobjid = 999;  // another league's table comes first
  const ClubView v = w.must_view();
  EXPECT_EQ(v.name, "Đội 1");
  ASSERT_TRUE(v.league);
  EXPECT_EQ(v.league->compobjid, kLeague);
  EXPECT_EQ(v.league->leagueid, 13);
  EXPECT_EQ(v.league->teams, 20u);
  // Two matches against each of the other 19 teams: 2 x (20 - 1) = 38.
  EXPECT_EQ(v.league->total_rounds, 38);
  EXPECT_EQ(v.league->position, 10);
  EXPECT_EQ(v.league->points, 33);
  EXPECT_EQ(v.league->played, 12);
  // The order is overall, attack, midfield, defence.
  EXPECT_EQ(v.ratings, (ClubRatings{80, 82, 79, 78}));

  ClubWorld one;
  // With one team the same sum gives 2 x 0 = 0, which is reported as no value instead of zero
  // rounds.
  one.summary.standings = {league_table({1})};
  EXPECT_EQ(one.must_view().league->total_rounds, std::nullopt);

  ClubWorld missing;  // the club is not in its league's table
  // The league itself is still found, so the row stays: the position is empty, the points fall to
  // 0 and the team count comes from the three rows present.
  missing.summary.standings = {league_table({3, 4, 5})};
  const ClubView m = missing.must_view();
  ASSERT_TRUE(m.league);
  EXPECT_EQ(m.league->position, std::nullopt);
  EXPECT_EQ(m.league->points, 0);
  EXPECT_EQ(m.league->teams, 3u);

  ClubWorld two_nodes;  // two level-3 nodes named "C13": the smaller id; a stage of that name is ignored
  two_nodes.tree[700] = {"C13", 2, 4};
  two_nodes.tree[900] = {"C13", 2, 3};
  EXPECT_EQ(two_nodes.must_view().league->compobjid, kLeague);
  // The id is settled before a table is looked for. Node 600 wins as the smallest level-3 id, and
  // there is no fall-back to the node that does have a table.
  two_nodes.tree[600] = {"C13", 2, 3};
  EXPECT_FALSE(two_nodes.must_view().league);  // node 600 has no table

  ClubWorld no_league;
  // The view survives without a league; only this member is empty.
  no_league.team_league.erase(1);
  EXPECT_FALSE(no_league.must_view().league);

  ClubWorld no_defence;
  // Renaming one column hides it from the lookup. The ratings come as a whole set or not at all,
  // so a single missing column empties all four.
  no_defence.squad_tables[0].columns[5] = "othercolumn";
  EXPECT_FALSE(no_defence.must_view().ratings);
}

TEST(ClubView, TrophiesAndShelf) {
  ClubWorld w;
  // The second number decides whether a record is a trophy: the two with 1 are listed in record
  // order, the league with 3 is not. The cup is given by its stage, yet the row carries the name
  // of the competition.
  w.sections["mcca"] = test::write_mcca({{kCupStage, 1}, {kLeague, 3}, {kEuropa, 1}});
  w.sections["momc"] = test::write_momc(1, {{1, {{kCupStage, 1, 7, 0}, {kLeagueStage, 0, 6, 0}, {kEuropa, 1, 5, 0}}}});
  const ClubView v = w.must_view();
  ASSERT_EQ(v.trophies.size(), 2u);
  EXPECT_EQ(v.trophies[0], (TrophyRow{"FA Cup", "2025/26"}));
  EXPECT_EQ(v.trophies[1].comp, "UEFA Europa League");
  // League, continental, cup; the pre-season friendly left out; the cup met twice listed once.
  EXPECT_EQ(v.trophy_shelf, (std::vector<std::string>{"Premier League", "UEFA Europa League", "FA Cup"}));

  ClubWorld short_mcca;
  // The four-byte record count starts at byte 12, so 15 bytes cut off its last byte. That costs
  // the trophies but not the view.
  short_mcca.sections["mcca"] = test::write_mcca({{kCup, 1}}).substr(0, 15);
  EXPECT_TRUE(short_mcca.must_view().trophies.empty());

  ClubWorld huge;  // a claim of a million records reads at most 5000
  // More real records than the limit, so it is the limit that stops the reading and not the end of
  // the data.
  std::vector<test::TrophySpec> many(5003, test::TrophySpec{kCup, 1});
  std::string bytes = test::write_mcca(many);
  // Little-endian: 0x000F4240 is 1,000,000.
  bytes[12] = 0x40, bytes[13] = 0x42, bytes[14] = 0x0F, bytes[15] = 0;  // 1,000,000
  huge.sections["mcca"] = bytes;
  EXPECT_EQ(huge.must_view().trophies.size(), 5000u);
}

TEST(ClubView, FormNextMatchAndHeadToHead) {
  ClubWorld w;
  const ClubView v = w.must_view();
  ASSERT_EQ(v.form.size(), 5u);
  std::string letters;
  for (const FormRow& r : v.form) letters += r.result;
  EXPECT_EQ(letters, "WDWLW");  // oldest first, the friendly left out
  EXPECT_EQ(v.form[2].comp, "FA Cup");
  // The shoot-out is told from the club's side, 5-4 in a row whose letter is W.
  EXPECT_EQ(v.form[2].pen_us, 5);
  EXPECT_EQ(v.form[2].pen_them, 4);
  // A match without a shoot-out has no value here, which keeps it apart from a shoot-out score of
  // 0.
  EXPECT_EQ(v.form[1].pen_us, std::nullopt);
  EXPECT_EQ(v.form[1].date, "2025-08-17");
  EXPECT_FALSE(v.form[1].home);
  EXPECT_EQ(v.form[1].opp, "Đội 4");

  ASSERT_TRUE(v.next_match);
  EXPECT_EQ(v.next_match->date, "2026-01-20");
  EXPECT_EQ(v.next_match->time, "15:00");
  EXPECT_FALSE(v.next_match->home);
  EXPECT_EQ(v.next_match->opp_teamid, kOpponent);
  EXPECT_EQ(v.next_match->opp_position, 2);
  EXPECT_EQ(v.next_match->opp_points, 57);
  EXPECT_EQ(v.next_match->opp_form, (std::vector<std::string>{"L"}));
  EXPECT_EQ(v.next_match->stadium, std::nullopt);
  ASSERT_EQ(v.h2h.size(), 1u);  // the friendly counts here
  // These rows keep the home and away sides of the match, unlike the form rows, whose gf and ga
  // are the club's own.
  EXPECT_EQ(v.h2h[0].home_goals, 0);
  EXPECT_EQ(v.h2h[0].away_goals, 3);
  EXPECT_EQ(v.h2h[0].home_pen, std::nullopt);

  ClubWorld many;  // twelve official matches: the last five, oldest first
  many.fixtures.clear();
  // Match i ends i-0, so the goals tell the matches apart: of 0 to 11, the last five are 7 to 11.
  for (int i = 0; i < 12; ++i) many.fixtures.push_back(fixture(kLeagueStage, 20250801 + i, 0, 2, i, 0, 1));
  const ClubView m = many.must_view();
  ASSERT_EQ(m.form.size(), 5u);
  EXPECT_EQ(m.form.front().gf, 7);
  EXPECT_EQ(m.form.back().gf, 11);
  // All twelve matches are played, so there is no next opponent, and everything drawn from one
  // stays empty too.
  EXPECT_FALSE(m.next_match);
  EXPECT_TRUE(m.h2h.empty());
  EXPECT_FALSE(m.compare);
  EXPECT_FALSE(m.opp_style);
  EXPECT_TRUE(m.opp_key_players.empty());

  ClubWorld friendly_next;  // a friendly can be the next match; times order one day's matches
  // The teams are given by index, one below the team id: 0 is the club, team 1, and 9 is team 10.
  // Without scores both matches are still to be played.
  friendly_next.fixtures = {fixture(kPreSeason, 20260101, 0, 9), fixture(kLeagueStage, 20260101, 0, 2)};
  friendly_next.summary.standings = {league_table({1, 2, 3})};
  friendly_next.fixtures[0].time = 1930;
  friendly_next.fixtures[1].time = 2000;
  friendly_next.fixtures[1].date = 19991231;  // does not decode, sorts first
  const ClubView f = friendly_next.must_view();
  ASSERT_TRUE(f.next_match);
  // A date that does not decode does not drop the match. It is shown as empty text, and the time
  // 2000 still reads 20:00.
  EXPECT_EQ(f.next_match->date, "");
  EXPECT_EQ(f.next_match->time, "20:00");
  // Now the dates are equal and the time decides: 1930 comes before 2000, so the friendly is next.
  friendly_next.fixtures[1].date = 20260101;
  const ClubView g = friendly_next.must_view();
  EXPECT_EQ(g.next_match->time, "19:30");
  EXPECT_EQ(g.next_match->comp, "Pre-season");
  EXPECT_EQ(g.next_match->opp_position, std::nullopt);  // team 10 is not in the league's table
  EXPECT_EQ(g.next_match->opp_points, std::nullopt);
}

TEST(ClubView, ClubMember) {
  std::string text;
  append_club_json(text, std::nullopt);
  EXPECT_EQ(text, "null");

  ClubView bare;
  bare.teamid = 7;
  bare.name = "Đội 7";
  // The text is appended to, so the earlier null has to go first.
  text.clear();
  append_club_json(text, bare);
  // An unfilled view still writes each key: absent members as null, lists as empty arrays, and the
  // injuries source as "unknown".
  EXPECT_EQ(core::Json::parse(text), core::Json::parse(R"({"board":null,"compare":null,"finance":null,"fitness":null,
      "form":[],"h2h":[],"injuries":[],"injuries_source":"unknown","league":null,"manager":null,"name":"Đội 7",
      "next_match":null,"opp_key_players":[],"opp_style":null,"ratings":null,"suspensions":[],"teamid":7,
      "trophies":[],"trophy_shelf":[]})"));

  ClubView v = bare;
  // These values are given by position, so swapping two fields of the same type would still
  // compile. The expected JSON below ties each value to its key.
  v.league = ClubLeague{820, 13, "L", std::nullopt, 0, 0, 38, 0, 0, 0, 0, 0, 20};
  v.ratings = ClubRatings{1, 2, 3, 4};
  v.form = {FormRow{"2025-08-10", 820, "L", true, 3, "Đội 3", 2, 0, std::nullopt, std::nullopt, "W"}};
  v.next_match = NextMatch{"2026-01-20", "19:30", 820, "L", false, 2, "Đội 2", 2, 57, {"L", "W"}, std::nullopt};
  // An empty date stays an empty string in the answer and does not become null.
  v.h2h = {H2hRow{"", "C", 1, "A", 2, "B", 1, 1, 4, 3}};
  // JSON has no NaN, so the average age is written as null, just like a missing value. A true 0.0
  // stays a number.
  v.compare = TeamCompare{{80, 25.5, 1.8, 1.0, std::nullopt}, {std::nullopt, std::nan(""), 0.0, 2.0, 6.75}};
  v.opp_style = OppStyle{"4-4-2", {{"Độ dâng hàng thủ", 50}}, "Cân bằng", std::nullopt};
  v.opp_key_players = {KeyPlayerRow{"P", "ST", "7,26", "điểm TB", 201, 81}};
  v.injuries = {InjuryRow{102, "Q", "GK", 70, "Ốm", 2, std::nullopt, "2026-01-28", 20, 13, {{"2026-01-20", "B", "L"}}}};
  v.injuries_source = "save";
  v.suspensions = {SuspensionRow{101, "R", "CB", 84, 3}};
  v.fitness = FitnessView{"save", {FitnessRow{"R", "CB", 101, 84, 100, false}}};
  v.finance = FinanceView{5, std::nullopt, 130000, 7, std::nullopt, 6, {PrizeRow{"Vô địch", 1, 4500000, true}},
                          "n", {WageRow{"R", "CB", "06/2027", 101, 90000}}};
  v.manager = ManagerView{"M", 14, "Anh", 45, "2024-07-01", std::nullopt, 5, 3, 1, 1, 9, 5};
  v.board = BoardView{80, std::nullopt, "Hài lòng", {ObjectiveRow{"a", "b", "c", "ok", "trophy"}}};
  v.trophies = {TrophyRow{"FA Cup", "2025/26"}};
  v.trophy_shelf = {"L", "FA Cup"};
  text.clear();
  append_club_json(text, v);
  // Comparing parsed values cannot see the layout, so this looks at the raw text: keys in
  // alphabetical order and no spaces.
  EXPECT_NE(text.find(R"("form":[{"comp":"L","compobjid":820,"date":"2025-08-10","ga":0,"gf":2,"home":true,)"
                      R"("opp":"Đội 3","opp_teamid":3,"pen_them":null,"pen_us":null,"result":"W"}])"),
            std::string::npos);
  // Both sides are parsed, so the order of keys and the line breaks of the expected text do not
  // matter.
  EXPECT_EQ(core::Json::parse(text), core::Json::parse(R"({
    "teamid":7,"name":"Đội 7",
    "league":{"compobjid":820,"leagueid":13,"name":"L","position":null,"points":0,"played":0,"total_rounds":38,
              "w":0,"d":0,"l":0,"gf":0,"ga":0,"teams":20},
    "ratings":{"ovr":1,"att":2,"mid":3,"def":4},
    "form":[{"date":"2025-08-10","compobjid":820,"comp":"L","home":true,"opp_teamid":3,"opp":"Đội 3","gf":2,"ga":0,
             "pen_us":null,"pen_them":null,"result":"W"}],
    "next_match":{"date":"2026-01-20","time":"19:30","compobjid":820,"comp":"L","home":false,"opp_teamid":2,
                  "opp":"Đội 2","opp_position":2,"opp_points":57,"opp_form":["L","W"],"stadium":null},
    "h2h":[{"date":"","comp":"C","home_teamid":1,"home":"A","away_teamid":2,"away":"B","home_goals":1,
            "away_goals":1,"home_pen":4,"away_pen":3}],
    "compare":{"us":{"ovr":80,"avg_age":25.5,"gf_pg":1.8,"ga_pg":1.0,"avg_rating":null},
               "them":{"ovr":null,"avg_age":null,"gf_pg":0.0,"ga_pg":2.0,"avg_rating":6.75}},
    "opp_style":{"formation":"4-4-2","items":[{"label":"Độ dâng hàng thủ","value":50}],"build_up":"Cân bằng",
                 "tip":null},
    "opp_key_players":[{"playerid":201,"name":"P","position":"ST","overall":81,"stat":"7,26","stat_label":"điểm TB"}],
    "injuries":[{"playerid":102,"name":"Q","position":"GK","overall":70,"injury":"Ốm","severity":2,"start":null,
                 "return_date":"2026-01-28","days_total":20,"days_left":13,
                 "missed":[{"date":"2026-01-20","opp":"B","comp":"L"}]}],
    "injuries_source":"save",
    "suspensions":[{"playerid":101,"name":"R","position":"CB","overall":84,"games":3}],
    "fitness":{"source":"save","players":[{"playerid":101,"name":"R","position":"CB","overall":84,"fitness":100,
                                           "out":false}]},
    "finance":{"transfer_budget":5,"start_transfer_budget":null,"wage_bill_week":130000,"club_worth":7,
               "income_season":null,"expense_season":6,
               "prize":[{"label":"Vô địch","position":1,"amount":4500000,"current":true}],"prize_note":"n",
               "top_wages":[{"playerid":101,"name":"R","position":"CB","wage_week":90000,"contract_until":"06/2027"}]},
    "manager":{"name":"M","nationality_id":14,"nationality":"Anh","age":45,"since":"2024-07-01","seasons":null,
               "games":5,"w":3,"d":1,"l":1,"gf":9,"ga":5},
    "board":{"satisfaction":80,"start_rating":null,"label":"Hài lòng",
             "objectives":[{"label":"a","short":"b","detail":"c","status":"ok","icon":"trophy"}]},
    "trophies":[{"comp":"FA Cup","season_label":"2025/26"}],
    "trophy_shelf":["L","FA Cup"]})"));
}

}  // namespace club_view_test
}  // namespace vnk::save
