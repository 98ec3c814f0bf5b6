// The season summary of small hand-made saves: when there is none, its dates, the statistics
// lines it counts, the competitions, the standings from the save's fixtures or the running
// game's tables, and the `career` member of the answer.
#include "vnk/save/career.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "career/career_summary.hpp"
#include "container/container.hpp"
#include "career/player_names.hpp"
#include "season/season_sections.hpp"
#include "support/season_writer.hpp"
#include "test_util.hpp"
#include "vnk/save/analysis_json.hpp"

namespace vnk::save {
namespace career_test {

using test::SeasonFixtureRecord;
using test::SeasonStatRecord;
using testing::AnyCell;
using testing::TableOf;
using I = std::int64_t;

// Nodes: 3 the league "C13" (stage 4), 5 the league "C14", 6 the Europa League, 7 the
// pre-season, 8 a cup. Slots 0..5 hold teams 1..6.
test::MecfLayout base_layout() {
  // Fixtures and statistics lines name a competition by its index in this list, and the same index
  // comes back as compobjid in the summary. The third value of a node is the index of its parent,
  // so S1 at index 4 hangs under C13 at index 3. Append new nodes at the end; inserting one shifts
  // the numbers the tests expect.
  test::MecfLayout l;
  l.nodes = {{"FIFA", 0, -1}, {"UEFA", 1, 0}, {"K014", 2, 1}, {"C13", 3, 2}, {"S1", 4, 3},
             {"C14", 3, 2},   {"C224", 3, 1}, {"CRTR", 3, 0}, {"C201", 3, 2}};
  // Fixtures point to teams through this list, statistics lines hold the team id itself: home 0 in
  // a fixture is team 1, the same team as the 1 in a statistics line.
  l.slot_teams = {1, 2, 3, 4, 5, 6};
  // Status 1 is what makes a fixture count as played; the two fixtures built without this helper
  // keep the default status and no score.
  const auto played = [](std::uint16_t comp, std::uint16_t home, std::uint16_t away, std::uint8_t hg, std::uint8_t ag) {
    SeasonFixtureRecord f;
    f.comp = comp;
    f.home = home;
    f.away = away;
    f.hg = hg;
    f.ag = ag;
    f.status = 1;
    return f;
  };
  // Teams 2 and 4 still have to meet. This fixture raises the league's total to 4 while its played
  // count stays 3.
  SeasonFixtureRecord unplayed;
  unplayed.comp = 4;
  unplayed.home = 1;
  unplayed.away = 3;
  // This fixture names the league node itself, not a stage under it. Being its only one, it gives
  // league 5 a table of teams 5 and 6 with nothing played.
  SeasonFixtureRecord second_league;
  second_league.comp = 5;
  second_league.home = 4;
  second_league.away = 5;
  // Two played fixtures belong to stage 4 and one to node 3, and all three count for league 3.
  // Team 1 wins 2-1 and draws 1-1 for 4 points, team 3 draws twice for 2, team 4 draws once for 1,
  // team 2 loses once for 0. The last field of the statistics lines sums to 2 + 0 + 1 + 0 = 3,
  // equal to the played fixtures; a new played fixture needs a matching award.
  l.fixtures = {played(4, 0, 1, 2, 1), played(4, 2, 3, 0, 0), played(3, 0, 2, 1, 1), unplayed, second_league};
  // One man of the match per played fixture of the league (node 3).
  l.stats = {
      {1, 1, 11, 3, 2, 2, 180, 150, 3, 0, 2},  // team 1, player 11: two matches, two awards
      {1, 2, 12, 3, 1, 1, 90, 60, 1, 0, 0},   {1, 3, 13, 3, 2, 2, 180, 130, 1, 1, 1},
      {1, 4, 14, 3, 1, 1, 90, 65, 0, 0, 0},
  };
  return l;
}

// A save and its indexes in editable form. A test changes the members first and then calls
// summary(), which builds a new save from their current values on each call, so a later change
// shows up in the next summary.
struct Season {
  test::MecfLayout layout = base_layout();
  // Season start and current date as yyyymmdd numbers. Reset it to leave the section out, and the
  // header date below takes over as long as date_valid holds.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> mdlc = std::pair(20250701u, 20260115u);
  bool with_mecf = true;
  bool date_valid = true;
  std::int32_t header_year = 2026;
  std::uint8_t header_month = 1, header_day = 20;
  TeamNames teams = {{1, "Đội 1"}, {2, "Đội 2"}, {3, "Đội 3"}, {4, "Đội 4"}, {5, "Đội 5"}, {6, "Đội 6"}};
  // The keys are the numbers in the node names: C13 finds entry 13. There is no entry for the cup
  // C201.
  LeagueMap leagues = {{13, {"Premier League", 14, 1, false}}, {14, {"Championship", 14, 2, false}}};
  std::vector<CoefficientRow> nations = {{14, "Anh", 90.0, {}}};
  PlayerTeams player_club = {{11, 1}, {12, 2}, {13, 3}, {14, 4}};
  std::optional<I> user = 1;
  // Players 14 to 17 of the statistics lines have no row here, which is how the tests reach a
  // player without position or age.
  std::vector<std::vector<AnyCell>> players = {
      // playerid, overallrating, birthdate, preferredposition1
      {I{11}, I{80}, I{150000}, I{25}},
      {I{12}, I{70}, I{151000}, I{0}},
      {I{13}, I{75}, I{152000}, I{5}},
  };

  // Lays the sections end to end in one payload and records each one's offset and length. Without
  // mdlc, mecf starts at offset 0, otherwise right behind it.
  CareerSave save() const {
    auto data = std::make_shared<SaveData>();
    std::string payload;
    if (mdlc) {
      // The length 64 is written by hand and has to match what write_mdlc returns.
      // AbsentWithoutItsSections also counts on mecf starting at byte 64.
      data->sections.push_back({"mdlc", 0, 64});
      payload += test::write_mdlc(mdlc->first, mdlc->second);
    }
    if (with_mecf) {
      const std::string mecf = test::write_mecf(layout).bytes;
      // The offset is the payload size before mecf is appended, so this line has to stay above the
      // append.
      data->sections.push_back({"mecf", payload.size(), mecf.size()});
      payload += mecf;
    }
    data->payload.assign(payload.begin(), payload.end());
    data->squad_db = testing::tables_db(
        {TableOf{"players", {"playerid", "overallrating", "birthdate", "preferredposition1"}, players}});
    CareerSave s;
    s.decompressed_len = payload.size();
    s.date_valid = date_valid;
    s.year = header_year;
    s.month = header_month;
    s.day = header_day;
    s.data = std::move(data);
    return s;
  }
  // The summary of `save` with this season's indexes, its sections read as the analysis reads them.
  std::optional<CareerSummary> summary_of(const CareerSave& save, std::optional<I> user_teamid,
                                          const LiveCareerInput* live = nullptr) const {
    // An empty name table: no player has a stored name, so names fall back to the id, as in "#16".
    // The resolver keeps only a pointer to it, so the table has to outlive the resolver.
    static const RawNamesJson no_names;
    NameResolver names;
    names.names_table = &no_names;
    // Kept in a local because the builder receives a pointer into it. When the sections can't be
    // read, the builder gets a null pointer and decides itself what to return.
    const std::optional<SeasonSections> sections = read_season_sections(save);
    return build_career_summary({.save = &save,
                                 .sections = sections ? &*sections : nullptr,
                                 .names = &names,
                                 .user_teamid = user_teamid,
                                 .teams = &teams,
                                 .leagues = &leagues,
                                 .nation_coefficients = &nations,
                                 .player_club = &player_club,
                                 .live = live});
  }
  // The save is a temporary that is gone when this returns, so the summary must not refer back
  // into it.
  std::optional<CareerSummary> summary(const LiveCareerInput* live = nullptr) const {
    return summary_of(save(), user, live);
  }
};

TEST(CareerSummary, AbsentWithoutItsSections) {
  // Each case starts from a new Season that would give a summary and changes one condition, so the
  // absence comes from that change.
  const auto absent = [](const char* what, auto change) {
    Season s;
    change(s);
    EXPECT_FALSE(s.summary()) << what;
  };
  absent("no mecf", [](Season& s) { s.with_mecf = false; });
  // Both date sources have to go. With only mdlc removed, the header date would still give a
  // summary, as the first rows of SeasonDates show.
  absent("no date", [](Season& s) {
    s.mdlc.reset();
    s.date_valid = false;
  });
  // Three records are written but all carry marker 0, so the bytes are there and still no
  // statistics table is recognised.
  absent("no statistics table", [](Season& s) { s.layout.stats = std::vector<SeasonStatRecord>(3, SeasonStatRecord{0}); });
  Season s;
  CareerSave save = s.save();
  // The same save gives nothing as Fc26 and a summary as Fc27, so the edition alone decides here.
  save.edition = core::GameEdition::Fc26;
  EXPECT_FALSE(s.summary_of(save, 1));
  save.edition = core::GameEdition::Fc27;
  EXPECT_TRUE(s.summary_of(save, 1));
  // The save holds its data as const, hence the cast. Byte 64 is the start of mecf, behind the 64
  // bytes of mdlc, and byte 7 of it lies in the section's tag. The check just above passed on the
  // same data, so this one byte makes the difference.
  std::const_pointer_cast<SaveData>(save.data)->payload[64 + 7] = 'X';  // "meXf"
  EXPECT_FALSE(s.summary_of(save, 1));
}

TEST(CareerSummary, SeasonDates) {
  struct Case {
    const char* what;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> mdlc;
    std::int32_t year;
    std::uint8_t month, day;
    const char* date;
    std::int32_t start;
    const char* label;
  };
  // A date before July belongs to the season begun the year before: 30 June 2026 gives 2025, 1
  // July gives 2026. 30 February passes because the day is not checked against its month, while
  // month 13 is refused and the header date steps in. A start in 1999 is refused as well, and the
  // year then follows from the current date. The label keeps two digits of the second year, so
  // 2099 + 1 prints as 00.
  const std::vector<Case> cases = {
      {"30 June, header date", std::nullopt, 2026, 6, 30, "2026-06-30", 2025, "2025/26"},
      {"1 July, header date", std::nullopt, 2026, 7, 1, "2026-07-01", 2026, "2026/27"},
      {"mdlc dates", std::pair(20250701u, 20260230u), 2020, 1, 1, "2026-02-30", 2025, "2025/26"},
      {"invalid mdlc current date", std::pair(20250701u, 20261301u), 2026, 3, 4, "2026-03-04", 2025, "2025/26"},
      {"invalid mdlc start date", std::pair(19990701u, 20260304u), 2020, 1, 1, "2026-03-04", 2025, "2025/26"},
      {"2099", std::pair(20990701u, 21000101u), 2020, 1, 1, "2100-01-01", 2099, "2099/00"},
  };
  for (const Case& c : cases) {
    // The header date is set in all cases, also where mdlc should win; the year 2020 in the result
    // would show that the wrong source was used.
    Season s;
    s.mdlc = c.mdlc;
    s.header_year = c.year;
    s.header_month = c.month;
    s.header_day = c.day;
    const auto summary = s.summary();
    ASSERT_TRUE(summary) << c.what;
    EXPECT_EQ(summary->date, c.date) << c.what;
    EXPECT_EQ(summary->season_start, c.start) << c.what;
    EXPECT_EQ(summary->season_label, c.label) << c.what;
    EXPECT_FALSE(summary->live);
    EXPECT_EQ(summary->user_teamid, 1);
    // Pins the length of the formula text in bytes. Any edit that changes the length needs this
    // number and the one in CareerMember updated together.
    EXPECT_EQ(summary->formula.size(), 1123u);
  }
  // The running game's date moves the season start.
  Season s;
  // The live date replaces the 15 January 2026 of mdlc. August moves the season to 2026, and March
  // below brings it back to 2025.
  LiveCareerInput live;
  live.date = {2026, 8, 2};
  const auto moved = s.summary(&live);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->date, "2026-08-02");
  EXPECT_EQ(moved->season_start, 2026);
  EXPECT_TRUE(moved->live);
  live.date = {2026, 3, 2};
  EXPECT_EQ(s.summary(&live)->season_start, 2025);
}

TEST(CareerSummary, StatisticsLinesAndCompetitions) {
  Season s;
  // Nine lines join the four of base_layout(). Five of them give no player row: marker 0, no team,
  // no player, no competition, no appearance. That leaves 4 + 9 - 5 = 8 rows.
  auto& st = s.layout.stats;
  st.push_back({0, 5, 15, 6, 4, 4, 360, 280, 9});  // marker 0
  st.push_back({1, -1, 15, 6, 4});                 // no team
  st.push_back({1, 5, 0, 6, 4});                   // player field 1
  st.push_back({1, 5, 15, 0, 4});                  // no competition
  st.push_back({1, 5, 15, 6, 0, 0, 0, 0, 0, 0, 4});  // no appearance: only its awards count
  st.push_back({1, 5, 15, 6, 1, 0, 0, 0, 0, 0, 5});  // the Europa League: no fixture, 9 awards
  st.push_back({1, 6, 16, 8, 1});                  // the cup: no played fixture, no award
  st.push_back({1, 2, 11, 3, 1, 1, 90, 70});       // player 11 for a second team in the league
  st.push_back({1, 5, 17, 7, 1, 1, 90, 70});       // pre-season
  const auto summary = s.summary();
  ASSERT_TRUE(summary);
  std::vector<std::tuple<I, std::string, I, I>> got;
  // The last value counts player rows, not different players: the league has 5 because player 11
  // appears for two teams. The Europa League has no fixture, so its matches are its awards, 4 + 5
  // = 9, though the line with 4 adds no player. The cup stands before the friendly despite its
  // higher id, so the order goes by kind.
  for (const CompetitionRow& c : summary->competitions) got.emplace_back(c.compobjid, c.kind, c.matches_played, c.players);
  EXPECT_EQ(got, (std::vector<std::tuple<I, std::string, I, I>>{
                     {3, "league", 3, 5}, {6, "continental", 9, 1}, {8, "cup", 0, 1}, {7, "friendly", 0, 1}}));
  EXPECT_EQ(summary->competitions[0].name, "Premier League");
  EXPECT_EQ(summary->competitions[0].region, "europe");
  // The league map has no entry 201, so the cup's name and country come from another source than
  // that map.
  EXPECT_EQ(summary->competitions[2].name, "FA Cup");
  EXPECT_EQ(summary->competitions[2].countryid, 14);
  ASSERT_EQ(summary->player_stats.size(), 8u);
  std::vector<I> order;
  // Within league 3, player 11 leads with 3 goals. Players 13 and 12 have one goal each, and 13
  // goes first with two appearances against one. The second line of player 11 and the line of 14
  // tie on both, so the smaller id decides.
  for (const PlayerStatRow& r : summary->player_stats) order.push_back(r.playerid);
  EXPECT_EQ(order, (std::vector<I>{11, 13, 12, 11, 14, 15, 17, 16}));
  // Competition ascending, goals descending, appearances descending, player id.
  EXPECT_EQ(summary->player_stats[0].playerid, 11);
  EXPECT_EQ(summary->player_stats[0].goals, 3);
  EXPECT_EQ(summary->player_stats[0].team, "Đội 1");
  EXPECT_TRUE(summary->player_stats[0].is_user_team);
  EXPECT_EQ(summary->player_stats[0].position, "ST");
  EXPECT_EQ(summary->player_stats[0].overall, 80);
  // The stored ratings are sums of tenths over the matches: 150 / 2 appearances / 10 = 7.5.
  EXPECT_EQ(summary->player_stats[0].avg_rating, 7.5);
  // This line stops after its one appearance and stores no rating, so the average stays empty
  // instead of becoming 0.
  const PlayerStatRow& unknown = summary->player_stats.back();
  EXPECT_EQ(unknown.playerid, 16);
  EXPECT_EQ(unknown.name, "#16");
  EXPECT_EQ(unknown.position, "");
  EXPECT_EQ(unknown.age, 0);
  EXPECT_FALSE(unknown.avg_rating);
  // Matches played: the competition's awards when it has no played fixture.
  Season awards_only;
  // With no fixtures at all, the league's matches come from the awards, 2 + 1 = 3.
  awards_only.layout.fixtures.clear();
  EXPECT_EQ(awards_only.summary()->competitions[0].matches_played, 3);
}

// Flattens a table into position, team, played, won, drawn, lost, goal difference and points, so a
// test can compare whole tables and their row order in one check.
std::vector<std::tuple<I, I, I, I, I, I, I, I>> rows_of(const StandingsTable& t) {
  std::vector<std::tuple<I, I, I, I, I, I, I, I>> out;
  for (const StandingsRow& r : t.rows) out.emplace_back(r.pos, r.teamid, r.p, r.w, r.d, r.l, r.gd, r.pts);
  return out;
}

TEST(CareerSummary, StandingsFromTheSavesFixtures) {
  Season s;
  const auto summary = s.summary();
  ASSERT_TRUE(summary);
  // Only the two league nodes give a table; the cup, the Europa League and the pre-season give
  // none.
  ASSERT_EQ(summary->standings.size(), 2u);
  const StandingsTable& league = summary->standings[0];
  EXPECT_EQ(league.compobjid, 3);
  EXPECT_EQ(league.name, "Premier League");
  EXPECT_EQ(league.played, 3);
  EXPECT_EQ(league.total, 4);
  EXPECT_EQ(rows_of(league), (std::vector<std::tuple<I, I, I, I, I, I, I, I>>{
                                 {1, 1, 2, 1, 1, 0, 1, 4}, {2, 3, 2, 0, 2, 0, 0, 2}, {3, 4, 1, 0, 1, 0, 0, 1},
                                 {4, 2, 1, 0, 0, 1, -1, 0}}));
  EXPECT_TRUE(league.rows[0].is_user);
  EXPECT_EQ(league.rows[0].team, "Đội 1");
  // A league with no played fixture lists its teams with zeros, after the one with matches.
  const StandingsTable& second = summary->standings[1];
  EXPECT_EQ(second.compobjid, 5);
  EXPECT_EQ(second.played, 0);
  EXPECT_EQ(second.total, 1);
  EXPECT_EQ(rows_of(second), (std::vector<std::tuple<I, I, I, I, I, I, I, I>>{{1, 5, 0, 0, 0, 0, 0, 0},
                                                                               {2, 6, 0, 0, 0, 0, 0, 0}}));
  // The user's table comes first, whatever its id and matches.
  Season user5;
  // League 5 has no played match and the higher id, so only the user's team can bring it to the
  // front.
  user5.user = 5;
  EXPECT_EQ(user5.summary()->standings[0].compobjid, 5);

  // Applies one change to a new Season and returns the ids of the tables left. It reads the
  // summary unchecked, so the change must leave the date and the statistics in place.
  const auto tables = [](auto change) {
    Season t;
    change(t);
    std::vector<I> ids;
    const auto summary = t.summary();
    for (const StandingsTable& table : summary->standings) ids.push_back(table.compobjid);
    return ids;
  };
  // A league whose results are in doubt loses its table completely; a partly counted one is never
  // shown. League 5 stays because none of the three changes touches it. In the first, the awards
  // fall to 1 + 1 = 2 against 3 played fixtures.
  const std::vector<I> second_only = {5};
  EXPECT_EQ(tables([](Season& t) { t.layout.stats[0].motm = 1; }), second_only);  // played fixtures != awards
  EXPECT_EQ(tables([](Season& t) { t.layout.fixtures[1].ag = 255; }), second_only);  // no score
  EXPECT_EQ(tables([](Season& t) { t.layout.fixtures[0].away = 40; }), second_only);  // unknown slot
  // Without slots no team is known: the played league is left out, the other has no rows.
  EXPECT_TRUE(tables([](Season& t) { t.layout.slot_teams.clear(); }).empty());
  // An unknown slot in a fixture not yet played is passed over.
  Season unplayed_unknown;
  // Fixture 3 is the unplayed one between teams 2 and 4. Both also have a played fixture, so the
  // table keeps its four rows.
  unplayed_unknown.layout.fixtures[3].away = 40;
  EXPECT_EQ(unplayed_unknown.summary()->standings[0].rows.size(), 4u);
}

TEST(CareerSummary, LiveData) {
  Season s;
  s.leagues[14].name = "Premier League";  // two competitions of one name
  LiveCareerInput live;
  live.date = {2026, 1, 20};
  live.user_teamid = 1;
  // The save's filters hold for live lines too: the second has no team, the third no player, the
  // fourth no competition. Two rows remain, and the 5 goals of player 11 show that they come from
  // here and not from the save.
  live.slots = {{1, 11, 3, 900, 300, 5, 1, 0, 4, 4, 2, 2},
                {-1, 12, 3, 90, 60, 1, 0, 0, 1, 1},
                {2, 0, 3, 90, 60, 1, 0, 0, 1, 1},
                {2, 12, 0, 90, 60, 1, 0, 0, 1, 1},
                {2, 12, 3, 90, 60, 1, 0, 0, 1, 1}};
  // Competition, matches played, matches in total. Only league 3 also has player lines, so it is
  // the only competition listed, with these 14 matches in place of the save's 3.
  live.fixtures = {{3, 14, 38}, {5, 17, 38}, {6, 2, 10}};
  // A row holds team, won, drawn, lost, goals for, goals against and points. Matches and goal
  // difference are derived: team 5 has 10 + 5 + 2 = 17 matches, team 6 has 10 - 30 = -20.
  live.standings = {{5, "C14", {{5, 10, 5, 2, 30, 10, 35}, {6, 2, 5, 10, 10, 30, 11}}},
                    {3, "C13", {{1, 9, 3, 2, 20, 9, 30}, {2, 2, 3, 9, 9, 20, 9}}},
                    {8, "C201", {{1, 1, 0, 0, 2, 0, 3}}},
                    {4, "S1", {}}};
  const auto summary = s.summary(&live);
  ASSERT_TRUE(summary);
  ASSERT_EQ(summary->player_stats.size(), 2u);
  EXPECT_EQ(summary->player_stats[0].goals, 5);
  EXPECT_EQ(summary->competitions.size(), 1u);
  EXPECT_EQ(summary->competitions[0].matches_played, 14);
  ASSERT_EQ(summary->standings.size(), 1u);  // the cup and the table without rows give none
  // Of two leagues with one name, the one with more matches is kept, 17 against 14, even though
  // the user's team 1 plays in the other.
  EXPECT_EQ(summary->standings[0].compobjid, 5);
  EXPECT_EQ(summary->standings[0].played, 17);
  EXPECT_EQ(summary->standings[0].total, 38);
  EXPECT_EQ(summary->standings[0].rows[0].p, 17);
  EXPECT_EQ(summary->standings[0].rows[1].gd, -20);

  // League 3 is kept on equal matches although league 5 stands first in live.standings.
  live.fixtures = {{3, 17, 38}, {5, 17, 38}};
  EXPECT_EQ(s.summary(&live)->standings[0].compobjid, 3);  // equal: the first processed
  // Without fixture counts, the matches are read from the table rows, and the total is 0 because
  // the rows can't tell it.
  live.fixtures.clear();
  const auto counted = s.summary(&live);
  EXPECT_EQ(counted->standings[0].compobjid, 5);  // 17 matches against 14 from the rows
  EXPECT_EQ(counted->standings[0].played, 17);
  EXPECT_EQ(counted->standings[0].total, 0);
}

TEST(CareerSummary, CareerMember) {
  std::string null_text;
  // The function appends to the text it is given, so the caller starts with an empty string here.
  append_career_json(null_text, std::nullopt);
  EXPECT_EQ(null_text, "null");

  Season s;
  s.user.reset();
  auto summary = s.summary();
  ASSERT_TRUE(summary);
  // JSON has no form for NaN or infinity. Both are planted here, and the checks below want null in
  // their place while the finite points of the same row stay 4.0.
  summary->player_stats[0].avg_rating = std::numeric_limits<double>::quiet_NaN();
  summary->golden_shoe.push_back({1, 11, "A", "B", 1, "L", 2, INFINITY, 4.0});
  std::string text;
  append_career_json(text, summary);
  // Parsing comes first, so malformed text fails here before any single member is looked at.
  const core::Json j = core::Json::parse(text);
  // Pins the number of members, as the 22 does for a player row. A member added to the answer has
  // to be counted here too.
  EXPECT_EQ(j.size(), 13u);
  EXPECT_TRUE(j["user_teamid"].is_null());
  EXPECT_EQ(j["season_label"], "2025/26");
  EXPECT_EQ(j["season_start"], 2025);
  EXPECT_EQ(j["leaders"].size(), 5u);
  EXPECT_TRUE(j["player_stats"][0]["avg_rating"].is_null());
  EXPECT_EQ(j["player_stats"][0].size(), 22u);
  EXPECT_EQ(j["player_stats"][0]["playerid"], 11);
  EXPECT_TRUE(j["golden_shoe"].back()["factor"].is_null());
  EXPECT_EQ(j["golden_shoe"].back()["points"], 4.0);
  EXPECT_EQ(j["formula"].get<std::string>().size(), 1123u);
  EXPECT_EQ(j["competitions"][0], (core::Json{{"code", "C13"}, {"compobjid", 3}, {"countryid", 14}, {"kind", "league"},
                                             {"level", 1}, {"matches_played", 3}, {"name", "Premier League"},
                                             {"players", 4}, {"region", "europe"}}));
  // Keys in byte order, as a key-sorted value prints them.
  EXPECT_EQ(text, core::json_compact(j));
  // In byte order "d" is the first key of a standings row, so this finds the first such row. The
  // row holds no nested object, so the next closing brace ends it. Team 1 has goals 2 + 1 = 3 for
  // and 1 + 1 = 2 against, and is_user is false because the user was reset above.
  const std::size_t row = text.find("{\"d\":");
  ASSERT_NE(row, std::string::npos);
  EXPECT_EQ(text.substr(row, text.find('}', row) - row + 1),
            R"({"d":1,"ga":2,"gd":1,"gf":3,"is_user":false,"l":0,"p":2,"pos":1,"pts":4,"team":"Đội 1","teamid":1,"w":1})");
}

}  // namespace career_test
}  // namespace vnk::save
