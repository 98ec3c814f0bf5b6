// Folding analyses into a career's history: the seasons placed, replaced, closed and ordered,
// the user players' season totals, the top scorer and assistant, and the growth points.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>
#include <tuple>

#include "history_fixtures.hpp"
#include "history/history_merge.hpp"

using namespace vnk;
using namespace vnk::app;

namespace history_merge_test {

using history_fixtures::analysis_of;
using history_fixtures::summary;

// "start final last_date matches champions" for every season, newest first.
std::string seasons_text(const StoredHistory& h) {
  std::string out;
  for (const SeasonSnapshot& s : h.seasons) {
    std::string champions;
    for (const SeasonChampion& c : s.champions) champions += fmt::format("{},", c.compobjid);
    out += fmt::format("{} {} {} {} {};", s.season_start, s.final ? "F" : "-", s.last_date, s.matches_played,
                       champions);
  }
  return out;
}

std::string season_players_text(const StoredHistory& h) {
  std::string out;
  for (const auto& [start, e] : h.season_user_players) {
    out += fmt::format("{} {}", start, e.last_date);
    for (const StoredPlayerSeasonTotal& p : e.players) out += fmt::format(" {}:{}:{}", p.playerid, p.app, p.goals);
    out += ";";
  }
  return out;
}

TEST(HistoryMerge, ChainedAnalysesOfOneCareer) {
  struct Step {
    const char* what;
    save::CareerSummary career;
    std::string seasons;
    std::string season_players;
  };
  const std::vector<Step> steps = {
      {"first analysis", summary(2026, "2026-09-01", {{10, 4}, {20, 2}}, 3), "2026 - 2026-09-01 12 10,20,;",
       "2026 2026-09-01 7:3:1;"},
      {"more matches, a table gone: replaced, its champion kept",
       summary(2026, "2026-10-01", {{10, 8}}, 5), "2026 - 2026-10-01 16 10,20,;", "2026 2026-10-01 7:5:2;"},
      {"an older save of the season: nothing changes", summary(2026, "2026-09-15", {{10, 10}}, 9),
       "2026 - 2026-10-01 16 10,20,;", "2026 2026-10-01 7:5:2;"},
      {"under half the matches: closed, moved to the date", summary(2026, "2026-11-01", {{10, 3}}, 9),
       "2026 F 2026-11-01 16 10,20,;", "2026 2026-10-01 7:5:2;"},
      {"half the matches again: replaced, open again", summary(2026, "2026-11-02", {{10, 4}}, 6),
       "2026 - 2026-11-02 8 10,20,;", "2026 2026-11-02 7:6:3;"},
      {"a new season: appended first, the old one closed", summary(2027, "2027-08-01", {{10, 1}}, 1),
       "2027 - 2027-08-01 2 10,;2026 F 2026-11-02 8 10,20,;", "2026 2026-11-02 7:6:3;2027 2027-08-01 7:1:0;"},
      {"an empty analysis of a season with data: closed", summary(2027, "2027-08-02", {{10, 0}}, 0),
       "2027 F 2027-08-02 2 10,;2026 F 2026-11-02 8 10,20,;", "2026 2026-11-02 7:6:3;2027 2027-08-01 7:1:0;"},
  };
  StoredHistory h;
  for (const Step& step : steps) {
    merge_history(h, analysis_of(step.career), {});
    EXPECT_EQ(seasons_text(h), step.seasons) << step.what;
    EXPECT_EQ(season_players_text(h), step.season_players) << step.what;
  }
}

TEST(HistoryMerge, LaterSeasonsAndAnEmptyStoredSeason) {
  StoredHistory h;
  SeasonSnapshot empty_future{2029, "2029/30", "2029-08-01"};
  SeasonSnapshot future_with_data{2030, "2030/31", "2030-08-01"};
  future_with_data.user_totals.app = 4;
  SeasonSnapshot empty_same{2026, "2026/27", "2026-12-31"};
  h.seasons = {empty_future, empty_same, future_with_data};
  merge_history(h, analysis_of(summary(2026, "2026-09-01", {{10, 2}}, 1)), {});
  // The empty stored season is replaced even by an older date; the empty later one goes; the
  // later one with data stays open.
  EXPECT_EQ(seasons_text(h), "2030 - 2030-08-01 0 ;2026 - 2026-09-01 4 10,;");
}

TEST(HistoryMerge, UserPlayersTopScorerAndAssistant) {
  save::CareerSummary c = summary(2026, "2026-09-01", {}, 0);
  c.player_stats.clear();
  const auto add = [&](std::int64_t id, std::int64_t comp, std::int64_t app, std::int64_t goals, std::int64_t assists,
                       bool user = true) {
    save::PlayerStatRow r;
    r.playerid = id;
    r.name = fmt::format("P{}", id);
    r.compobjid = comp;
    r.app = app;
    r.goals = goals;
    r.assists = assists;
    r.is_user_team = user;
    c.player_stats.push_back(r);
  };
  add(9, 10, 10, 5, 1);
  add(9, 20, 2, 1, 0);   // a cup counts: 12 apps, 6 goals
  add(9, 30, 5, 9, 9);   // friendlies do not
  add(9, 99, 5, 9, 9);   // nor a competition not listed
  add(4, 10, 12, 6, 3);  // equal goals and apps: the smaller id
  add(3, 10, 13, 6, 3);  // equal goals, more apps
  add(8, 10, 1, 0, 3);   // equal assists, fewest apps
  add(2, 10, 1, 20, 20, false);
  const SeasonSnapshot s = season_snapshot_of(c, std::nullopt);
  ASSERT_TRUE(s.user_top_scorer && s.user_top_assist);
  EXPECT_EQ(s.user_top_scorer->name, "P4");
  EXPECT_EQ(s.user_top_scorer->goals, 6);
  EXPECT_EQ(s.user_top_assist->name, "P8");
  EXPECT_EQ((std::tuple{s.user_totals.app, s.user_totals.goals, s.user_totals.assists}), (std::tuple{38, 18, 10}));
  EXPECT_FALSE(s.user_team);
  EXPECT_FALSE(s.user_position);

  c.player_stats.resize(1);
  c.player_stats[0].goals = 0;
  c.player_stats[0].assists = 0;
  const SeasonSnapshot none = season_snapshot_of(c, std::nullopt);
  EXPECT_FALSE(none.user_top_scorer);
  EXPECT_FALSE(none.user_top_assist);
}

TEST(HistoryMerge, PodiumsPositionAndScoresThatAreNotFinite) {
  save::CareerSummary c = summary(2026, "2026-09-01", {{10, 0}, {20, 3}}, 1);
  for (int i = 0; i < 4; ++i) {
    c.ballon_dor.push_back({static_cast<std::uint64_t>(i + 1), i, fmt::format("B{}", i), "T", 0, "", 0, "", 0,
                            i == 0 ? std::numeric_limits<double>::infinity() : 10.0 - i});
    c.golden_shoe.push_back({static_cast<std::uint64_t>(i + 1), i, fmt::format("G{}", i), "T", 0, "", 9, 1.5,
                             std::numeric_limits<double>::quiet_NaN()});
  }
  const SeasonSnapshot s = season_snapshot_of(c, save::UserTeam{1, "Đội nhà"});
  ASSERT_EQ(s.ballon_dor_top3.size(), 3u);
  EXPECT_EQ(s.ballon_dor_top3[0].points, 0.0);
  EXPECT_EQ(s.ballon_dor_top3[2].name, "B2");
  EXPECT_TRUE(s.kopa_top3.empty());
  ASSERT_EQ(s.golden_shoe_top3.size(), 3u);
  EXPECT_EQ(s.golden_shoe_top3[1].points, 0.0);
  // The first table holds the user's row even though it has no match yet; only the second
  // has a leader who played.
  EXPECT_EQ(s.user_position, (UserPosition{10, "Giải 10", 2}));
  ASSERT_EQ(s.champions.size(), 1u);
  EXPECT_EQ(s.champions[0], (SeasonChampion{20, "Giải 20", "Đội 20"}));
  EXPECT_EQ(s.user_team, (HistoryTeamRef{1, "Đội nhà"}));
  EXPECT_EQ(s.matches_played, 6);
}

TEST(HistoryMerge, GrowthPointsPerDateUpToSixty) {
  StoredHistory h;
  const std::vector<save::UserSquadEntry> squad = {{"Mới", "ST", 7, 70, 80}};
  for (int i = 0; i < 60; ++i) {
    merge_history(h, analysis_of(summary(2026, fmt::format("2026-{:02}-{:02}", 1 + i / 28, 1 + i % 28), {}, 0)),
                  squad);
  }
  const StoredPlayerGrowth& g = h.growth_by_player.at(7);
  ASSERT_EQ(g.points.size(), 60u);
  EXPECT_EQ(g.name, "Mới");
  // The same date again changes that point in place.
  merge_history(h, analysis_of(summary(2026, "2026-01-05", {}, 0)), {{"Mới", "CF", 7, 72, 81}});
  EXPECT_EQ(g.points.size(), 60u);
  EXPECT_EQ(g.points[4], (GrowthPoint{"2026-01-05", 72, 81}));
  EXPECT_EQ(g.position, "CF");
  // A 61st, later point drops the oldest; one older than all is dropped at once.
  merge_history(h, analysis_of(summary(2026, "2026-12-01", {}, 0)), squad);
  EXPECT_EQ(g.points.front().date, "2026-01-02");
  EXPECT_EQ(g.points.back().date, "2026-12-01");
  merge_history(h, analysis_of(summary(2026, "2025-01-01", {}, 0)), squad);
  EXPECT_EQ(g.points.front().date, "2026-01-02");
  EXPECT_EQ(g.points.size(), 60u);
  // A player who left keeps his entry and gets no point.
  merge_history(h, analysis_of(summary(2026, "2026-12-02", {}, 0)), {{"Khác", "GK", 8, 60, 61}});
  EXPECT_EQ(g.points.back().date, "2026-12-01");
  EXPECT_EQ(h.growth_by_player.at(8).points.size(), 1u);
}

}  // namespace history_merge_test
