// The club view's people: the next opponent (comparison, style and tip, key players),
// injuries, suspensions and fitness of the club's squad, and the manager with his record.
#include <gtest/gtest.h>

#include "club_fixture.hpp"

namespace vnk::save {
namespace club_squad_test {

using namespace club_fixture;

// With the defaults the row belongs to the opponent and carries no rating; the key-player case
// with team 3 overrides the team.
PlayerStatRow stat(I player, I goals, I assists, I app, std::optional<double> rating = std::nullopt, I rated = 0,
                   I team = kOpponent) {
  PlayerStatRow r;
  r.playerid = player;
  r.teamid = team;
  r.goals = goals;
  r.assists = assists;
  r.app = app;
  r.avg_rating = rating;
  r.rated_app = rated;
  return r;
}

// Joins id, figure and label into one string per player, so a case can state the picks, their
// order and their wording together.
std::vector<std::string> key_rows(const ClubView& v) {
  std::vector<std::string> out;
  for (const KeyPlayerRow& r : v.opp_key_players) out.push_back(std::to_string(r.playerid) + " " + r.stat + " " + r.stat_label);
  return out;
}

// The view names three key players: top scorer, top assister and best rated, without naming anyone
// twice. Places left open are filled from the opponent's squad by overall, highest first.
TEST(ClubOpponent, KeyPlayers) {
  struct Case {
    const char* what;
    std::vector<PlayerStatRow> stats;
    std::vector<std::string> rows;
  };
  // In the first case the 40 goals of player 201 belong to team 3 and are ignored, and 7.256 is
  // rounded and written with a comma. In the second, 201 leads goals and assists, so the assist
  // place passes to 202, and 204 has too few rated matches. In the last, 999 is not in the squad,
  // so his 9 goals bring no place; 201 gets in on assists and the other two places go by overall.
  for (const Case& c : std::vector<Case>{
           {"goals, assists, rating",
            {stat(201, 5, 1, 10, 7.256, 4), stat(202, 5, 3, 10), stat(203, 7, 0, 10), stat(201, 40, 40, 10, 9.0, 9, 3)},
            {"203 7 bàn mùa này", "202 3 kiến tạo", "201 7,26 điểm TB"}},
           {"top scorer also top assister",
            {stat(201, 5, 4, 10), stat(202, 1, 2, 10), stat(203, 0, 0, 10, 7.0, 3), stat(204, 0, 0, 10, 6.5, 2)},
            {"201 5 bàn mùa này", "202 2 kiến tạo", "203 7,00 điểm TB"}},
           {"no figures", {}, {"204 83 OVR", "201 81 OVR", "202 79 OVR"}},
           {"no appearance", {stat(201, 3, 3, 0)}, {"204 83 OVR", "201 81 OVR", "202 79 OVR"}},
           {"a key player who left", {stat(999, 9, 0, 10), stat(201, 0, 2, 10)},
            {"201 2 kiến tạo", "204 83 OVR", "202 79 OVR"}},
       }) {
    // A fresh world for each case keeps one case's figures out of the next.
    ClubWorld w;
    w.summary.player_stats = c.stats;
    EXPECT_EQ(key_rows(w.must_view()), c.rows) << c.what;
  }
}

TEST(ClubOpponent, StyleAndComparison) {
  struct Case {
    std::optional<I> depth, build_up;
    std::optional<std::string> tip, build_up_text;
  };
  const std::string high = "Hàng thủ đối thủ dâng cao: tận dụng chọc khe và tốc độ sau lưng hậu vệ.";
  const std::string deep = "Đối thủ lùi sâu: kiên nhẫn kiểm soát bóng, tăng tạt cánh và sút xa.";
  const std::string short_passing = "Đối thủ thích chuyền ngắn: pressing sớm ở phần sân của họ để cướp bóng.";
  const std::string counter = "Đối thủ chơi phản công: giữ cự ly đội hình, đừng dâng quá nhiều người khi mất bóng.";
  // Depth is tested before build-up: 65 and above gives the high-line tip, 30 and below the deep
  // one, whatever the build-up is. At 64 and 31 the build-up picks the tip instead. Balanced play
  // has a text but no tip, and the unknown code 7 has neither.
  for (const Case& c : std::vector<Case>{{65, 1, high, "Phản công"},
                                         {64, 2, short_passing, "Chuyền ngắn"},
                                         {31, 1, counter, "Phản công"},
                                         {30, 2, deep, "Chuyền ngắn"},
                                         {50, 0, std::nullopt, "Cân bằng"},
                                         {50, 7, std::nullopt, std::nullopt}}) {
    ClubWorld w;
    // Team 3's row comes first with a depth of 99, so taking the first row without checking the
    // team would fail the cases.
    w.career_tables = {TableOf{"cm_default_mentalities",
                               {"teamid", "sourceformationid", "defensivedepth", "buildupplay"},
                               {{I{3}, I{0}, I{99}, I{1}}, {I{2}, I{10}, *c.depth, *c.build_up}}}};
    // The mentality row's source formation 10 decides the name, although that row belongs to team
    // 9 and the opponent has its own row 11. The spaces around the name are trimmed.
    w.squad_tables.push_back(TableOf{"formations",
                                     {"formationid", "teamid", "formationname"},
                                     {{I{11}, I{2}, std::string("4-3-3 ")}, {I{10}, I{9}, std::string(" 4-4-2 ")}}});
    const ClubView v = w.must_view();
    ASSERT_TRUE(v.opp_style) << *c.depth;
    EXPECT_EQ(v.opp_style->formation, "4-4-2");
    EXPECT_EQ(v.opp_style->items, (std::vector<StyleItem>{{"Độ dâng hàng thủ", *c.depth}}));
    EXPECT_EQ(v.opp_style->tip, c.tip) << *c.depth;
    EXPECT_EQ(v.opp_style->build_up, c.build_up_text) << *c.depth;
  }
  ClubWorld own_formation;  // source formation 0: the opponent's own row; no depth column
  own_formation.career_tables = {
      TableOf{"cm_default_mentalities", {"teamid", "sourceformationid"}, {{I{2}, I{0}}}}};
  own_formation.squad_tables.push_back(
      TableOf{"formations", {"formationid", "teamid", "formationname"}, {{I{10}, I{2}, std::string("4-3-3")}}});
  const ClubView o = own_formation.must_view();
  ASSERT_TRUE(o.opp_style);
  EXPECT_EQ(o.opp_style->formation, "4-3-3");
  EXPECT_TRUE(o.opp_style->items.empty());
  EXPECT_EQ(o.opp_style->tip, std::nullopt);

  ClubWorld no_row = own_formation;  // the formations row alone gives no style
  // The copy keeps the opponent's formation, but its mentality row now belongs to team 3.
  no_row.career_tables[0].rows = {{I{3}, I{0}}};
  EXPECT_FALSE(no_row.must_view().opp_style);

  ClubWorld w;
  w.summary.player_stats = {stat(201, 0, 0, 4, 7.0, 3), stat(202, 0, 0, 4, 6.0, 1)};
  const ClubView v = w.must_view();
  ASSERT_TRUE(v.compare);
  EXPECT_EQ(v.compare->us.ovr, 80);
  EXPECT_EQ(v.compare->us.gf_pg, 1.8);  // 9 goals in five official matches
  // The opponents' goals are 0, 1, 1, 3 and 0, so 5 in five matches.
  EXPECT_EQ(v.compare->us.ga_pg, 1.0);
  EXPECT_TRUE(v.compare->us.avg_age);
  // The figures set above are the opponent's, so the club has nothing to average.
  EXPECT_EQ(v.compare->us.avg_rating, std::nullopt);
  EXPECT_EQ(v.compare->them.ovr, 76);
  // The 0-2 league defeat is the opponent's one official match; its 3-0 friendly win over the club
  // is not counted.
  EXPECT_EQ(v.compare->them.gf_pg, 0.0);
  EXPECT_EQ(v.compare->them.ga_pg, 2.0);
  // Weighted by rated appearances: (7.0 * 3 + 6.0 * 1) / 4 = 6.75, where a plain mean of the two
  // players would give 6.5.
  EXPECT_EQ(v.compare->them.avg_rating, 6.75);
}

TEST(ClubAvailability, InjuriesAndFitness) {
  ClubWorld w;
  // The club gets a fourth player, who needs both a link to the team and a row in the players
  // table.
  w.squad_tables[1].rows.push_back({I{104}, I{1}});
  w.squad_tables[2].rows.push_back({I{104}, I{12}, I{66}, I{0}, I{0}, I{0}});
  // The first list holds player, fitness, status, injury code and return date; the second holds
  // past injuries with code, start and length. Player 102 has two entries for code 82 and one for
  // another code, and his start and total days must come from the one of 2026-01-01.
  w.sections["mtif"] = test::write_mtif(
      {{301, 10, 1, 4, 20260301},    // another team's player
       {101, 130, 0, 3, 20080101},   // not injured
       {201, 50, 1, 4, 20260301},    // the opponent's player
       {103, 80, 1, 11, 20260110},   // back already
       {102, 70, 2, 82, 20260128},   // out for 13 days
       {104, 90, 0, 0, 20260301}},   // type 0: not an injury
      {{102, 82, 20260101, 20}, {102, 82, 20251201, 40}, {102, 5, 20260110, 3}, {103, 11, 20260108, 2}});
  const ClubView v = w.must_view();
  EXPECT_EQ(v.injuries_source, "save");
  ASSERT_EQ(v.injuries.size(), 2u);
  const InjuryRow& a = v.injuries[0];
  EXPECT_EQ(a.playerid, 102);
  EXPECT_EQ(a.injury, "Chấn thương");
  EXPECT_EQ(a.severity, 2);
  EXPECT_EQ(a.start, "2026-01-01");
  EXPECT_EQ(a.days_total, 20);
  EXPECT_EQ(a.return_date, "2026-01-28");
  // From 2026-01-15 to the return on 2026-01-28.
  EXPECT_EQ(a.days_left, 13);
  // The matches on the 20th and 25th fall before the return; the one on 30 January does not.
  EXPECT_EQ(a.missed, (std::vector<MissedMatchRow>{{"2026-01-20", "Đội 2", "Premier League"},
                                                    {"2026-01-25", "Đội 4", "Premier League"}}));
  const InjuryRow& b = v.injuries[1];
  EXPECT_EQ(b.playerid, 103);
  EXPECT_EQ(b.injury, "Va đập bắp chân");
  // His return date is five days past, and the count stops at 0 instead of going negative. He
  // stays listed because his status still says injured.
  EXPECT_EQ(b.days_left, 0);
  EXPECT_TRUE(b.missed.empty());
  ASSERT_TRUE(v.fitness);
  EXPECT_EQ(v.fitness->source, "save");
  std::vector<std::tuple<I, int, bool>> fitness;
  for (const FitnessRow& r : v.fitness->players) fitness.emplace_back(r.playerid, r.fitness, r.out);
  // The record of 130 for player 101 is capped at 100. Out follows the injury list, so 103 is
  // still marked although his return date has gone by, and 104 is not.
  EXPECT_EQ(fitness, (std::vector<std::tuple<I, int, bool>>{
                         {102, 70, true}, {103, 80, true}, {104, 90, false}, {101, 100, false}}));

  ClubWorld five_days;
  five_days.sections["mtif"] = test::write_mtif({{102, 70, 2, 1, 20260120}}, {});
  const ClubView f = five_days.must_view();
  ASSERT_EQ(f.injuries.size(), 1u);
  EXPECT_EQ(f.injuries[0].days_left, 5);
  EXPECT_TRUE(f.injuries[0].missed.empty());  // the match on the return day is played
  // No past injuries were written, so nothing supplies a start date.
  EXPECT_EQ(f.injuries[0].start, std::nullopt);
  EXPECT_EQ(f.fitness->players.back().fitness, 100);  // no record: fully fit

  for (const std::uint32_t claim : {200'000u, 2u}) {
    ClubWorld x;  // a claim of more records than allowed or held
    std::string bytes = test::write_mtif({{102, 70, 2, 1, 20260120}}, {});
    // Overwrites the low three bytes of the record count, lowest first: 200000 is 0x030D40, so
    // 0x40, 0x0D and 0x03 go in. The section holds one record, and with either claim it is
    // rejected whole instead of giving up that one record.
    bytes[17] = static_cast<char>(claim & 0xFF), bytes[18] = static_cast<char>((claim >> 8) & 0xFF);
    bytes[19] = static_cast<char>(claim >> 16);
    x.sections["mtif"] = bytes;
    const ClubView u = x.must_view();
    EXPECT_EQ(u.injuries_source, "unknown") << claim;
    EXPECT_FALSE(u.fitness) << claim;
    EXPECT_TRUE(u.injuries.empty()) << claim;
  }
  EXPECT_EQ(ClubWorld().must_view().injuries_source, "unknown");
}

TEST(ClubAvailability, Suspensions) {
  ClubWorld w;
  // Player 101 has three counting entries, 2, 3 and 1 matches, and the highest is kept, not the
  // sum. Player 102's entry is of another kind, 999 is not in the squad, and 103 has no matches
  // left to serve.
  w.sections["msus"] = test::write_msus({{101, 1, 2}, {102, 3, 4}, {999, 1, 2}, {101, 1, 3}, {103, 1, 0}, {101, 1, 1}});
  const ClubView v = w.must_view();
  ASSERT_EQ(v.suspensions.size(), 1u);
  EXPECT_EQ(v.suspensions[0], (SuspensionRow{101, "#101", "ST", 84, 3}));
}

// Adds a manager table as the last squad table, which the tests reach through back(). Two of its
// rows carry id 9999, the user's; the row with id 42 has the right club but another manager.
struct ManagerWorld : ClubWorld {
  ManagerWorld() {
    // Static for the same reason as no_names(): the world holds just a pointer to it. It is set
    // after the base constructor, which had pointed names at the empty table.
    static const RawNamesJson nations = [] {
      RawNamesJson n;
      n.nations[14] = "Anh";
      return n;
    }();
    names.names_table = &nations;
    squad_tables.push_back(TableOf{
        "manager",
        {"managerid", "teamid", "commonname", "firstname", "surname", "nationality", "birthdate",
         "managerjointeamdate"},
        {{I{9999}, I{5}, std::string("  "), std::string(" Minh "), std::string("Trần"), I{14},
          days_from_civil_date({1980, 7, 10}), days_from_civil_date({2026, 8, 1})},
         {I{42}, I{1}, std::string("Khác"), std::string(""), std::string(""), I{1}, I{0}, I{0}},
         {I{9999}, I{1}, std::string("Ông Bầu"), std::string(""), std::string(""), I{99}, I{0},
          days_from_civil_date({2024, 7, 1})}}});
  }
};

TEST(ClubManager, ManagerRow) {
  ManagerWorld w;
  ManagerView m = *w.must_view().manager;
  EXPECT_EQ(m.name, "Ông Bầu");  // the user's manager of the club
  EXPECT_EQ(m.since, "2024-07-01");
  // Birth date 0 means unknown and gives no age; nationality 99 keeps its id but has no name in
  // the table.
  EXPECT_EQ(m.age, std::nullopt);
  EXPECT_EQ(m.nationality_id, 99);
  EXPECT_EQ(m.nationality, "");

  w.squad_tables.back().rows[2][1] = I{6};  // no row of the club: the first user's manager row
  // Born on 10 July 1980, he is still 45 the day before his birthday and 46 on it. His common name
  // is blank, so the name is built from the trimmed first name and surname.
  for (const auto& [date, age] : std::vector<std::pair<std::string, I>>{{"2026-07-09", 45}, {"2026-07-10", 46}}) {
    w.summary.date = date;
    m = *w.must_view().manager;
    EXPECT_EQ(m.name, "Minh Trần");
    EXPECT_EQ(m.nationality, "Anh");
    EXPECT_EQ(m.age, age);
    EXPECT_EQ(m.since, std::nullopt);  // joins after today
  }
  w.squad_tables.back().rows[0][3] = std::string("");
  w.squad_tables.back().rows[0][4] = std::string(" ");
  EXPECT_EQ(w.must_view().manager->name, "");

  ManagerWorld none;
  // With both 9999 ids changed, the row with id 42 must not stand in, although it belongs to the
  // club.
  none.squad_tables.back().rows[0][0] = I{1};
  none.squad_tables.back().rows[2][0] = I{2};
  EXPECT_FALSE(none.must_view().manager);
}

TEST(ClubManager, CareerRecord) {
  ManagerWorld w;
  w.sections["mrhm"] = test::write_mrhm({{38, 20, 10, 8, 60, 30}, {10, 5, 3, 2, 15, 9}}, 3);
  ManagerView m = *w.must_view().manager;
  // Games, wins, draws, losses and goals are summed over the two records, such as 38 + 10 = 48
  // games.
  EXPECT_EQ(m.seasons, 2);
  EXPECT_EQ(std::vector<I>({m.games, m.w, m.d, m.l, m.gf, m.ga}), std::vector<I>({48, 25, 13, 10, 75, 39}));

  std::string cut = test::write_mrhm({{38, 20, 10, 8, 60, 30}, {10, 5, 3, 2, 15, 9}});
  // A record that is cut short is dropped whole, and the complete one before it still counts.
  w.sections["mrhm"] = cut.substr(0, 202 + 50 + 9);  // the second record's losses past the end
  m = *w.must_view().manager;
  EXPECT_EQ(m.seasons, 1);
  EXPECT_EQ(m.games, 38);

  // 20 + 10 + 7 is 37, not 38, so the history is refused and the figures come from the season's
  // official matches, with the cup tie won on penalties counted as a win.
  w.sections["mrhm"] = test::write_mrhm({{38, 20, 10, 7, 60, 30}});  // does not add up: this season
  m = *w.must_view().manager;
  EXPECT_EQ(m.seasons, std::nullopt);
  EXPECT_EQ(std::vector<I>({m.games, m.w, m.d, m.l, m.gf, m.ga}), std::vector<I>({5, 3, 1, 1, 9, 5}));

  // With neither history nor matches the manager is still shown, with zeros.
  w.sections.erase("mrhm");
  w.fixtures.clear();
  m = *w.must_view().manager;
  EXPECT_EQ(std::vector<I>({m.games, m.w, m.d, m.l, m.gf, m.ga}), std::vector<I>({0, 0, 0, 0, 0, 0}));
}

}  // namespace club_squad_test
}  // namespace vnk::save
