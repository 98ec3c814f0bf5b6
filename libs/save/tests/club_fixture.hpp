// A small club world for the club view's tests: a 20-team league (node 820, its stage 133),
// a cup, a continental cup and the pre-season; the club is team 1 and its next opponent team
// 2; the season's matches, the summary's league table and player figures, the world tables
// and the club sections, each changeable by a test before the view is built.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "club/club_view.hpp"
#include "container/container.hpp"
#include "career/player_names.hpp"
#include "season/season_sections.hpp"
#include "support/club_writer.hpp"
#include "test_util.hpp"

namespace vnk::save::club_fixture {

using testing::AnyCell;
using testing::TableOf;
using I = std::int64_t;

// Competition nodes.
inline constexpr I kLeague = 820, kLeagueStage = 133, kCup = 7, kCupStage = 8, kEuropa = 5, kPreSeason = 6;
// Both are team ids. Slots run one lower, so the club sits in slot 0 and the opponent in slot 1 of
// the fixtures below.
inline constexpr I kClub = 1, kOpponent = 2;

// Takes slots, not team ids: fixture(kLeagueStage, 20260120, 1, 0) is team 2 at home to team 1.
// Dates are yyyymmdd numbers. Leaving out the goals and status gives an unplayed match; the played
// ones in this world pass status 1, or 3 for the tie settled on penalties.
inline FixtureEntry fixture(std::uint16_t comp, std::int32_t date, std::uint16_t home_slot, std::uint16_t away_slot,
                            std::uint8_t hg = kNoScore, std::uint8_t ag = kNoScore, std::uint8_t status = 0) {
  FixtureEntry f;
  f.compobjid = comp;
  f.date = date;
  f.time = 1500;
  f.home_slot = home_slot;
  f.away_slot = away_slot;
  f.home_goals = hg;
  f.away_goals = ag;
  f.status = status;
  return f;
}

// Slot s holds team s + 1.
inline std::uint16_t slot_of(I team) { return static_cast<std::uint16_t>(team - 1); }

// A league table of `order.size()` rows: row k (place k + 1) is team order[k] with
// 60 - 3k points after `played` matches.
inline StandingsTable league_table(const std::vector<I>& order, I played = 12) {
  StandingsTable t;
  t.compobjid = kLeague;
  t.name = "Premier League";
  for (std::size_t k = 0; k < order.size(); ++k) {
    StandingsRow r;
    r.pos = static_cast<I>(k) + 1;
    r.teamid = order[k];
    r.p = played;
    r.w = 6;
    r.d = 3;
    // Six wins and three draws leave played - 9 losses, so the three add up to the matches played:
    // 12 gives 3. A value below 9 would turn the losses negative.
    r.l = played - 9;
    r.gf = 20;
    r.ga = 10;
    // Set by rank alone, not from the wins and draws, so no two rows tie: the first of 20 rows
    // gets 60 and the last 3. From the 22nd row on the points would be negative.
    r.pts = 60 - 3 * static_cast<I>(k);
    t.rows.push_back(r);
  }
  return t;
}

inline std::vector<I> teams_in_order(I n) {
  std::vector<I> out;
  for (I t = 1; t <= n; ++t) out.push_back(t);
  return out;
}

// Tests change the members and then call view() or must_view(), which build the save and the
// season anew from the current values, so one world can be changed and viewed again.
struct ClubWorld {
  // Stages hang below their competition: league fixtures name stage 133, while the standings name
  // its parent 820.
  CompetitionTree tree = {{0, {"FIFA", -1, 0}},     {1, {"UEFA", 0, 1}},         {2, {"K014", 1, 2}},
                          {kLeague, {"C13", 2, 3}}, {kLeagueStage, {"S1", kLeague, 4}}, {kEuropa, {"C224", 1, 3}},
                          {kPreSeason, {"CRTR", 0, 3}}, {kCup, {"C201", 2, 3}}, {kCupStage, {"S2", kCup, 4}}};
  I slot_count = 20;
  // Tests count on these totals: the club's five official matches give three wins (one on
  // penalties), a draw and a loss, with 9 goals for and 5 against. The friendly stays out of them.
  std::vector<FixtureEntry> fixtures = {
      fixture(kLeagueStage, 20250810, 0, 2, 2, 0, 1),   // W
      fixture(kLeagueStage, 20250817, 3, 0, 1, 1, 1),   // D
      fixture(kCupStage, 20250824, 0, 4, 1, 1, 3),      // won on penalties below
      fixture(kPreSeason, 20250720, 0, 1, 0, 3, 1),     // a friendly lost to the opponent
      fixture(kLeagueStage, 20250831, 5, 0, 3, 1, 1),   // L
      fixture(kLeagueStage, 20250907, 0, 6, 4, 0, 1),   // W
      fixture(kLeagueStage, 20250914, 1, 7, 0, 2, 1),   // the opponent loses
      fixture(kLeagueStage, 20260120, 1, 0),            // next: away at the opponent
      fixture(kLeagueStage, 20260125, 0, 3),
      fixture(kEuropa, 20260130, 8, 0),
  };
  CareerSummary summary;
  TeamNames teams;
  LeagueMap leagues = {{13, {"Premier League", 14, 1, false}}};
  TeamLeagues team_league;
  std::optional<I> user = kClub;
  std::map<std::string, std::string> sections;
  NameResolver names;
  // Tests reach these by position, the links at index 1 and the players at 2, so a further table
  // belongs at the end.
  std::vector<TableOf> squad_tables;
  std::vector<TableOf> career_tables;
  std::string objectives = "820,CHAMPION,1\n820,PRIMARY_REGIONAL_CUP_SLOT,4\n820,SECONDARY_REGIONAL_CUP_SLOT,5\n"
                           "820,MID_TABLE,14\n820,AVOID_RELEGATION,17\n";
  std::string prizes = "# stage_cid,tien_hang_1,phan_tram_giam\n0,0,0\n133,4500000,22\n189,9600000,100\n";

  ClubWorld() {
    // fixture() takes no shoot-out score, so it is set by index; putting a match ahead of the cup
    // tie in the list would move the 5-4 onto the wrong one.
    fixtures[2].home_pens = 5;
    fixtures[2].away_pens = 4;
    for (I t = 1; t <= 20; ++t) {
      teams[t] = "Đội " + std::to_string(t);
      team_league[t] = 13;
    }
    // Today falls after the last played match and five days before the next one on 2026-01-20.
    // Injury days and the manager's age are counted from it.
    summary.date = "2026-01-15";
    summary.season_label = "2025/26";
    summary.standings = {league_table(teams_in_order(20))};
    names.names_table = &no_names();
    squad_tables = {
        TableOf{"teams",
                {"teamid", "teamname", "overallrating", "attackrating", "midfieldrating", "defenserating"},
                {{I{1}, std::string("Đội 1"), I{80}, I{82}, I{79}, I{78}},
                 {I{2}, std::string("Đội 2"), I{76}, I{77}, I{75}, I{74}}}},
        TableOf{"teamplayerlinks",
                {"playerid", "teamid"},
                {{I{101}, I{1}}, {I{102}, I{1}}, {I{103}, I{1}}, {I{201}, I{2}}, {I{202}, I{2}}, {I{203}, I{2}},
                 {I{204}, I{2}}, {I{301}, I{3}}}},
        TableOf{"players",
                {"playerid", "preferredposition1", "overallrating", "birthdate", "wage", "contractvaliduntil"},
                {{I{101}, I{25}, I{84}, I{154000}, I{90000}, I{2028}},
                 {I{102}, I{0}, I{78}, I{155000}, I{40000}, I{2000}},
                 {I{103}, I{5}, I{70}, I{0}, I{0}, I{0}},
                 {I{201}, I{25}, I{81}, I{156000}, I{1}, I{0}},
                 {I{202}, I{14}, I{79}, I{157000}, I{1}, I{0}},
                 {I{203}, I{5}, I{77}, I{158000}, I{1}, I{0}},
                 {I{204}, I{0}, I{83}, I{159000}, I{1}, I{0}},
                 {I{301}, I{25}, I{90}, I{150000}, I{1}, I{0}}}},
    };
  }

  // Static, because a world keeps a pointer to it, and copies of that world share the pointer.
  static const RawNamesJson& no_names() {
    static const RawNamesJson empty;
    return empty;
  }

  SeasonSections season_sections() const {
    SeasonSections s;
    s.tree = tree;
    for (I slot = 0; slot < slot_count; ++slot) s.slots.set(static_cast<std::uint16_t>(slot), static_cast<std::int32_t>(slot + 1));
    s.fixtures = fixtures;
    // Numbers the matches by list position, replacing whatever a test left there, so the numbers
    // stay distinct after the list is edited.
    for (std::size_t j = 0; j < s.fixtures.size(); ++j) s.fixtures[j].slot = static_cast<std::uint16_t>(j);
    return s;
  }

  CareerSave save() const {
    auto data = std::make_shared<SaveData>();
    std::string payload;
    for (const auto& [name, bytes] : sections) {
      // The offset is the payload's size before this section's bytes go in, so recording comes
      // before appending: sections of 10 and 4 bytes start at 0 and 10.
      data->sections.push_back({name, payload.size(), bytes.size()});
      payload += bytes;
    }
    data->payload.assign(payload.begin(), payload.end());
    data->squad_db = testing::tables_db(squad_tables);
    data->career_db = testing::tables_db(career_tables);
    CareerSave s;
    s.edition = core::GameEdition::Fc27;
    s.decompressed_len = payload.size();
    s.data = std::move(data);
    return s;
  }

  std::optional<ClubView> view() const {
    const CareerSave s = save();
    const SeasonSections sec = season_sections();
    return build_club_view(s, &sec, names, user, teams, leagues, team_league, &summary,
                           ClubTables{objectives, prizes});
  }

  ClubView must_view() const {
    std::optional<ClubView> v = view();
    // EXPECT rather than ASSERT, since gtest's fatal checks need a function returning void. On
    // failure the default view lets the test carry on without reading an empty optional.
    EXPECT_TRUE(v.has_value());
    return v ? *v : ClubView{};
  }

  // Replaces the table of that name, or adds it.
  static void set_table(std::vector<TableOf>& tables, TableOf table) {
    for (TableOf& t : tables) {
      if (t.name == table.name) {
        // Replaced in place, so tests that go by position still find it. The return matters: the
        // table has been moved from and must not be added as well.
        t = std::move(table);
        return;
      }
    }
    tables.push_back(std::move(table));
  }
};

}  // namespace vnk::save::club_fixture
