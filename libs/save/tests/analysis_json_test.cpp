// The JSON form of the analysis lists, and the analysis of a realistic synthetic career.
#include "vnk/save/analysis_json.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/synthetic_save.hpp"
#include "test_util.hpp"
#include "vnk/save/embedded.hpp"

namespace vnk::save {
namespace analysis_json_test {

using core::Json;

// Keys come back in the object's own iteration order. The expectations below count on that order
// being sorted by key text, so a changed order fails a test just as a missing key does.
std::vector<std::string> keys_of(const Json& j) {
  std::vector<std::string> out;
  for (const auto& [k, v] : j.items()) out.push_back(k);
  return out;
}

// A default analysis still writes its lists, as [] or {}, and an absent user team as null, so a
// reader need not test for missing keys. Comparing the whole text also pins the key order and
// shows that the career and club parts of the analysis do not appear in this JSON.
TEST(AnalysisJson, EmptyAnalysis) {
  const Json j = analysis_lists_json(CareerAnalysis{});
  EXPECT_EQ(core::json_compact(j),
            R"({"awards":[],"club_coefficients":[],"directory":[],"directory_teams":{},"discipline":[],)"
            R"("generated":[],"leagues":[],"nation_coefficients":[],"prospects":[],)"
            R"("save":{"decompressed_len":0,"title":""},"scorers_by_league":{},"scorers_world":[],)"
            R"("team_of_week":[],"top_players":[],"user_growth":[],"user_team":null})");
}

TEST(AnalysisJson, RecordShapes) {
  CareerAnalysis a;
  a.user_team = UserTeam{7, "Bảy"};
  LeagueTable league;
  league.leagueid = 13;
  league.rows.push_back(LeagueTableRow{});
  a.leagues.push_back(league);
  // The values are positional: player 1, team 7, league 13, then 9 goals, 20 appearances, 1
  // yellow, 0 reds and form 3. The check of scorers_by_league below shows which JSON name each one
  // gets.
  const ScorerRow scorer{1, "An", 7, "Bảy", 13, "Giải", 9, 20, 1, 0, 3};
  // League -2 has no scorers, which shows that an empty list keeps its key in the output.
  a.scorers_by_league = {{9, {scorer}}, {10, {scorer}}, {-2, {}}};
  a.discipline.push_back({scorer, 1});
  GeneratedPlayerRow g;
  g.source = "academy";
  a.generated.push_back(g);
  a.directory.push_back({"An", "2005-03-07", 1, 7, 70, 80, 25, "Việt Nam"});
  a.directory_teams = {{0, "Tự do"}, {7, "Bảy"}};
  // JSON has no form for NaN or infinity, so both must come out as null, each in its own slot so
  // that the later years do not shift.
  a.club_coefficients.push_back({7, "Bảy", 12.345, {2.5, std::nan(""), std::numeric_limits<double>::infinity(), 0, 1}});
  a.nation_coefficients.push_back({2, "Thái Lan", 1, {}});
  a.user_growth.push_back({1, "An", {{"stamina", 80}, {"name", 5}}});
  a.awards.push_back({1, "An", 7, "Bảy", 2, 4, 1});
  a.team_of_week.push_back({1, "An", 3, 2, 88});
  const Json j = analysis_lists_json(a);

  EXPECT_EQ(j["user_team"], Json({{"name", "Bảy"}, {"teamid", 7}}));
  EXPECT_EQ(keys_of(j["leagues"][0]), (std::vector<std::string>{"country", "countryid", "groups", "has_stats",
                                                                  "is_international", "leagueid", "level", "name",
                                                                  "rows"}));
  EXPECT_EQ(keys_of(j["leagues"][0]["rows"][0]),
            (std::vector<std::string>{"champion", "drawn", "ga", "gd", "gf", "last_result", "lost", "played", "pos",
                                      "prev_league_id", "prev_pos", "pts", "team", "teamid", "unbeaten_league", "won"}));
  // Integer keys are written as strings and therefore sort as text, with "10" before "9".
  EXPECT_EQ(keys_of(j["scorers_by_league"]), (std::vector<std::string>{"-2", "10", "9"}));
  EXPECT_EQ(j["scorers_by_league"]["9"][0],
            Json({{"playerid", 1}, {"name", "An"}, {"teamid", 7}, {"team", "Bảy"}, {"leagueid", 13},
                  {"league", "Giải"}, {"goals", 9}, {"apps", 20}, {"yellows", 1}, {"reds", 0}, {"form", 3}}));
  // The 11 scorer members lie flat beside points, which makes 12; a nested scorer object would
  // give 2.
  EXPECT_EQ(j["discipline"][0].size(), 12u);
  EXPECT_EQ(j["discipline"][0]["points"], 1);
  // The nested player record of a generated row is flattened too, so its fields stand next to
  // source, joined and is_new.
  EXPECT_EQ(keys_of(j["generated"][0]),
            (std::vector<std::string>{"birth_date", "is_new", "joined", "name", "nation", "overall", "playerid",
                                      "position", "potential", "source", "team", "teamid"}));
  // A directory entry is an array, not an object, so a value is known by its position alone. The
  // order differs from the struct's, where name and birth date come first.
  EXPECT_EQ(j["directory"][0], Json::array({1, "An", 7, 70, 80, "2005-03-07", 25, "Việt Nam"}));
  EXPECT_EQ(j["directory_teams"], Json({{"0", "Tự do"}, {"7", "Bảy"}}));
  // Compared as text because that shows the nulls and that whole years stay floating point, as 0.0
  // and 1.0.
  EXPECT_EQ(core::json_compact(j["club_coefficients"][0]),
            R"({"points":12.345,"team":"Bảy","teamid":7,"years":[2.5,null,null,0.0,1.0]})");
  EXPECT_EQ(keys_of(j["nation_coefficients"][0]), (std::vector<std::string>{"countryid", "nation", "points", "years"}));
  // An attribute named like a member replaces it.
  EXPECT_EQ(j["user_growth"][0], Json({{"playerid", 1}, {"name", 5}, {"stamina", 80}}));
  EXPECT_EQ(j["awards"][0], Json({{"playerid", 1}, {"name", "An"}, {"teamid", 7}, {"team", "Bảy"}, {"season", 2},
                                  {"typeid", 4}, {"count", 1}}));
  EXPECT_EQ(j["team_of_week"][0],
            Json({{"playerid", 1}, {"name", "An"}, {"month", 3}, {"weekswon", 2}, {"matchrating", 88}}));
}

TEST(AnalysisJson, RealisticSyntheticCareer) {
  test::SyntheticSaveOptions o;
  o.players = 400;
  o.team_player_links = 500;
  o.teams = 40;
  o.leagues = 4;
  o.generated_players = 12;
  const auto synthetic = test::make_synthetic_save(embedded_file("data/meta.json"), o);
  testing::ScratchDir dir;
  auto save = read_career_save(dir.write("CmMgrC01", synthetic.save), core::GameEdition::Fc27);
  // The save is dereferenced below, so a failed read has to end the test here with its message.
  ASSERT_TRUE(save.has_value()) << save.error().message();
  NameResolver names = new_name_resolver(core::GameEdition::Fc27);
  const CareerAnalysis a = run_save_analysis(*save, names, {});

  ASSERT_TRUE(a.user_team.has_value());
  EXPECT_EQ(*a.user_team, (UserTeam{synthetic.user_teamid, "Đội 1"}));
  // Four domestic leagues from the options plus one international league, which comes last.
  ASSERT_EQ(a.leagues.size(), 5u);
  for (std::size_t l = 0; l < 4; ++l) {
    EXPECT_EQ(a.leagues[l].name, "Giải " + std::to_string(l + 1));
    // 40 teams spread over 4 leagues give 10 rows each.
    ASSERT_EQ(a.leagues[l].rows.size(), 10u);
    EXPECT_EQ(a.leagues[l].rows[0].pos, 1);
    EXPECT_EQ(a.leagues[l].rows[0].won, 20);
    EXPECT_EQ(a.leagues[l].rows[0].pts, 60);
    EXPECT_TRUE(a.leagues[l].has_stats);
  }
  EXPECT_TRUE(a.leagues[4].is_international);
  EXPECT_EQ(a.leagues[4].rows.size(), 8u);
  EXPECT_EQ(a.leagues[4].groups, 2);
  EXPECT_EQ(a.scorers_world.size(), 50u);
  // The international league gets no scorer list, hence 4 and not 5.
  EXPECT_EQ(a.scorers_by_league.size(), 4u);
  EXPECT_EQ(a.discipline.size(), 20u);
  EXPECT_EQ(a.top_players.size(), 100u);
  EXPECT_FALSE(a.prospects.empty());
  EXPECT_EQ(a.directory.size(), 400u);
  EXPECT_EQ(a.directory_teams.size(), 40u);
  ASSERT_EQ(a.generated.size(), 12u);
  std::size_t academy = 0, mine = 0;
  for (const auto& g : a.generated) {
    // The comparison yields 0 or 1, so the sum counts the matching rows.
    academy += g.source == "academy";
    mine += g.source == "mine";
  }
  EXPECT_EQ(academy, 6u);
  EXPECT_EQ(mine, 2u);  // generated rows 3 and 9 play for the user's team
  EXPECT_EQ(a.club_coefficients.size(), 30u);
  EXPECT_EQ(a.club_coefficients[0].name, "Đội 1");
  EXPECT_DOUBLE_EQ(a.club_coefficients[0].points, 100.0);
  EXPECT_EQ(a.nation_coefficients.size(), 20u);
  EXPECT_EQ(a.user_growth.size(), 20u);
  EXPECT_EQ(a.awards.size(), 10u);
  EXPECT_EQ(a.team_of_week.size(), 8u);
  EXPECT_EQ(a.save.decompressed_len, synthetic.payload_size);
}

}  // namespace analysis_json_test
}  // namespace vnk::save
