// The club view's small functions and list orders, each as a table of cases.
#include <gtest/gtest.h>

#include "club_fixture.hpp"
#include "club/club_matches.hpp"
#include "club/club_orders.hpp"
#include "club/club_rows.hpp"

namespace vnk::save {
namespace club_rows_test {

using I = std::int64_t;

TEST(ClubOrders, Lists) {
  // Date decides first, then time, then slot: the 9 August match leads despite its late kick-off,
  // 12:30 comes next, and the two at 15:00 follow as slots 3 and 9.
  std::vector<ClubMatch> matches(4);
  matches[0] = {.slot = 9, .date = 20250810, .time = 1500};
  matches[1] = {.slot = 7, .date = 20250810, .time = 1230};
  matches[2] = {.slot = 3, .date = 20250810, .time = 1500};
  matches[3] = {.slot = 1, .date = 20250809, .time = 2100};
  // The refs are pointers, so sorting reorders them and leaves the matches in place; the check
  // below compares addresses.
  MatchRefs refs = {&matches[0], &matches[1], &matches[2], &matches[3]};
  sort_matches(refs);
  EXPECT_EQ(refs, (MatchRefs{&matches[3], &matches[1], &matches[2], &matches[0]}));

  // The least fit comes first. Among the three at 70 the higher overall leads, and players 1 and
  // 4, equal on both, end up in id order.
  std::vector<FitnessRow> fitness = {{.playerid = 1, .overall = 80, .fitness = 70},
                                     {.playerid = 2, .overall = 85, .fitness = 70},
                                     {.playerid = 3, .overall = 50, .fitness = 60},
                                     {.playerid = 4, .overall = 80, .fitness = 70}};
  sort_fitness_rows(fitness);
  std::vector<I> ids;
  for (const FitnessRow& r : fitness) ids.push_back(r.playerid);
  EXPECT_EQ(ids, (std::vector<I>{3, 2, 1, 4}));

  // The longest absence comes first. Player 2 leaves days_left at its default and still takes his
  // place by id among the zeros.
  std::vector<InjuryRow> injuries = {{.playerid = 1, .days_left = 0}, {.playerid = 2},
                                     {.playerid = 3, .days_left = 4}, {.playerid = 4, .days_left = 0}};
  sort_injury_rows(injuries);
  ids.clear();
  for (const InjuryRow& r : injuries) ids.push_back(r.playerid);
  EXPECT_EQ(ids, (std::vector<I>{3, 1, 2, 4}));

  // Highest wage first; at 50000 each, player 4 must pass player 9, so the lower id breaks the
  // tie.
  std::vector<WageRow> wages = {{.playerid = 9, .wage_week = 50000}, {.playerid = 4, .wage_week = 50000},
                                {.playerid = 7, .wage_week = 60000}};
  sort_wage_rows(wages);
  EXPECT_EQ(wages[0].playerid, 7);
  EXPECT_EQ(wages[1].playerid, 4);

  // On 5 goals each, 40 goes ahead of 30 through his assists. The second sort starts from the
  // first one's result and has to bring 50, with no assists, from first to last.
  std::vector<FigureEntry> figures = {{30, {.goals = 5, .assists = 1}}, {40, {.goals = 5, .assists = 3}},
                                      {50, {.goals = 7, .assists = 0}}};
  sort_by_goals(figures);
  EXPECT_EQ(std::vector<I>({figures[0].first, figures[1].first, figures[2].first}), std::vector<I>({50, 40, 30}));
  sort_by_assists(figures);
  EXPECT_EQ(std::vector<I>({figures[0].first, figures[1].first, figures[2].first}), std::vector<I>({40, 30, 50}));

  // The best rating leads, and the tie at 7.25 goes to the lower id although 9 stands first in the
  // input.
  std::vector<RatedEntry> rated = {{{9, {}}, 7.25}, {{4, {}}, 7.25}, {{5, {}}, 7.5}};
  sort_by_rating(rated);
  EXPECT_EQ(std::vector<I>({rated[0].first.first, rated[1].first.first, rated[2].first.first}),
            std::vector<I>({5, 4, 9}));

  // Ids 8 and 9 have no squad entry: they go behind the known players, in id order, instead of
  // being dropped. The tie at 70 also goes by id.
  const SquadIndex squad = {{1, {.overall = 70}}, {2, {.overall = 80}}, {3, {.overall = 70}}};
  std::vector<I> overall = {3, 9, 1, 2, 8};
  sort_by_overall(overall, squad);
  EXPECT_EQ(overall, (std::vector<I>{2, 1, 3, 8, 9}));

  // The number outranks the name, so "Zeta" with 1 stays ahead of "Cup A" with 2; names decide
  // within the same number.
  std::vector<ShelfEntry> shelf = {{2, "Cup B"}, {0, "League"}, {2, "Cup A"}, {1, "Zeta"}};
  sort_shelf(shelf);
  EXPECT_EQ(std::vector<std::string>({shelf[0].name, shelf[1].name, shelf[2].name, shelf[3].name}),
            std::vector<std::string>({"League", "Zeta", "Cup A", "Cup B"}));

  // The lowest number comes first, and the two entries at 20 keep a before c.
  std::vector<PrizeCandidate> prizes = {{"a", 20}, {"b", 1}, {"c", 20}, {"d", 4}};
  sort_prize_candidates(prizes);
  EXPECT_EQ(std::vector<std::string>({prizes[0].label, prizes[1].label, prizes[2].label, prizes[3].label}),
            std::vector<std::string>({"b", "d", "a", "c"}));
}

TEST(ClubRows, CsvAndNumbers) {
  // A carriage return is removed together with the newline after it, and a blank line in the
  // middle is kept as an empty entry.
  EXPECT_EQ(csv_lines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
  // A closing newline ends the last line and does not start an empty one.
  EXPECT_EQ(csv_lines("a\n"), (std::vector<std::string_view>{"a"}));
  // Without a newline after it, the carriage return stays part of the text.
  EXPECT_EQ(csv_lines("a\nb\r"), (std::vector<std::string_view>{"a", "b\r"}));
  EXPECT_EQ(collect_csv_integers("133,4500000,22"), (std::vector<I>{133, 4500000, 22}));
  // Spaces around a number and a leading plus are accepted. Text, an empty field and a lone minus
  // are skipped without stopping the rest of the line.
  EXPECT_EQ(collect_csv_integers(" 12 ,x,-3,+4,,-"), (std::vector<I>{12, -3, 4}));
  // The header's last field ends in a digit but yields nothing: a field counts as a number as a
  // whole or not at all.
  EXPECT_EQ(collect_csv_integers("# stage_cid,tien_hang_1"), (std::vector<I>{}));
  // Both ends of the 64-bit range are read. One past the maximum is dropped, not wrapped or
  // clamped, and so is a double sign.
  EXPECT_EQ(collect_csv_integers("9223372036854775807,9223372036854775808,+-1,-9223372036854775808"),
            (std::vector<I>{INT64_MAX, INT64_MIN}));
  EXPECT_EQ(int_to_text(-3), "-3");

  struct Prize {
    I prize, percent, position, amount;
  };
  // The cut compounds by place: 22 percent off 4500000 leaves 3510000 for second, and 22 percent
  // off that leaves 2737800 for third. First place gets the full prize. A cut above 100 stops at
  // 0, and a negative one neither raises the prize nor overflows at the maximum.
  for (const Prize& p : {Prize{4500000, 22, 1, 4500000}, Prize{4500000, 22, 2, 3510000}, Prize{4500000, 22, 3, 2737800},
                         Prize{9600000, 100, 2, 0}, Prize{300000, 0, 20, 300000}, Prize{100, 200, 2, 0},
                         Prize{INT64_MAX, -100, 3, INT64_MAX}}) {
    EXPECT_EQ(prize_amount(p.prize, p.percent, p.position), p.amount) << p.prize << " " << p.position;
  }
}

TEST(ClubRows, MatchesAndDates) {
  const auto match = [](I hg, I ag, I hp, I ap, std::uint8_t status) {
    return ClubMatch{.home_teamid = 1, .away_teamid = 2, .home_goals = hg, .away_goals = ag, .home_pen = hp,
                     .away_pen = ap, .status = status};
  };
  struct Case {
    ClubMatch m;
    std::string_view home, away, other;
  };
  // A shoot-out counts only under status 3: the same 4-3 under status 1 leaves the match a draw,
  // as does a level shoot-out.
  for (const Case& c : {Case{match(1, 1, 4, 3, 3), "W", "L", "L"}, Case{match(1, 1, 4, 3, 1), "D", "D", "D"},
                        Case{match(1, 1, 3, 3, 3), "D", "D", "D"}, Case{match(2, 0, 0, 0, 1), "W", "L", "L"},
                        Case{match(0, 2, 0, 0, 1), "L", "W", "W"}}) {
    EXPECT_EQ(result_letter(c.m, 1), c.home);
    EXPECT_EQ(result_letter(c.m, 2), c.away);
    EXPECT_EQ(result_letter(c.m, 7), c.other);  // a team that did not play counts as the away side
  }
  EXPECT_EQ(match_time_text(1930), "19:30");
  EXPECT_EQ(match_time_text(905), "09:05");
  // Years 2000 to 2100 and months 1 to 12 pass; outside them the text is empty. The day is not
  // checked against the month's length, so 31 February comes through as written.
  for (const auto& [n, text] : std::vector<std::pair<std::uint32_t, std::string>>{
           {20240231, "2024-02-31"}, {19991231, ""}, {20240001, ""}, {20241301, ""}, {21001231, "2100-12-31"},
           {21010101, ""}, {0, ""}}) {
    EXPECT_EQ(match_date_text(n), text) << n;
  }
  // Two days in 2024 against one in 2023 shows the leap day being counted.
  EXPECT_EQ(civil_day_count({2024, 3, 1}) - civil_day_count({2024, 2, 28}), 2);
  EXPECT_EQ(civil_day_count({2023, 3, 1}) - civil_day_count({2023, 2, 28}), 1);
  EXPECT_EQ(civil_day_count({2026, 1, 1}) - civil_day_count({2025, 12, 31}), 1);
  EXPECT_EQ(team_name_or_id({{1, "Đội 1"}}, 131), "#131");
  EXPECT_EQ(team_name_or_id({{1, "Đội 1"}}, 1), "Đội 1");
}

TEST(ClubRows, RowBuilders) {
  const SquadIndex squad = {{1, {.name = "A", .position = 25, .overall = 80, .wage = 0, .contract_until = 2027}},
                            {2, {.name = "B", .position = 99, .overall = 70, .wage = 5, .contract_until = 2000}},
                            {3, {.name = "C", .position = 0, .overall = 60, .wage = 7, .contract_until = 2027}}};
  // Rows follow the id list, and id 4, absent from the squad, gets none. Without a fitness record
  // a player counts as 100; position code 99 has no label and gives an empty text.
  const std::vector<FitnessRow> fitness = collect_fitness_rows(squad, {{2, 55}}, {3}, {1, 2, 3, 4});
  ASSERT_EQ(fitness.size(), 3u);
  EXPECT_EQ(fitness[0], (FitnessRow{"A", "ST", 1, 80, 100, false}));
  EXPECT_EQ(fitness[1], (FitnessRow{"B", "", 2, 70, 55, false}));
  EXPECT_TRUE(fitness[2].out);

  const std::vector<WageRow> wages = collect_wage_rows(squad, {1, 2, 3, 4});
  ASSERT_EQ(wages.size(), 2u);  // no wage, no row
  // Player 2's contract year 2000 gives no end date, while 2027 is shown as June of that year.
  EXPECT_EQ(wages[0].contract_until, std::nullopt);
  EXPECT_EQ(wages[1].contract_until, "06/2027");
  EXPECT_EQ(wage_bill(squad, {1, 2, 3, 4}), 12);
  EXPECT_EQ(wage_bill(squad, {}), 0);

  const CompetitionTree tree = {{3, {"C13", 2, 3}}, {4, {"S1", 3, 4}}, {5, {"G1", 4, 5}}, {6, {"C14", 2, 3}}};
  // Node 5 hangs below stage 4, not directly below 3, so the search goes down more than one level.
  // The competition itself is left out.
  EXPECT_EQ(stages_of_competition(tree, 3), (std::vector<I>{4, 5}));
  EXPECT_EQ(min_key_with_text(tree, "C14"), 6);
  EXPECT_EQ(min_key_with_text(tree, "S1"), std::nullopt);  // not a competition node
  const LeagueMap leagues;
  const CompetitionLookup comps(tree, leagues);
  std::vector<ClubMatch> ms = {{.compobjid = 3, .home_teamid = 1, .away_teamid = 2, .date = 20240301},
                               {.compobjid = 3, .home_teamid = 3, .away_teamid = 1, .date = 20240230},
                               {.compobjid = 3, .home_teamid = 1, .away_teamid = 4, .date = 0},
                               {.compobjid = 3, .home_teamid = 1, .away_teamid = 5, .date = 20240302}};
  const MatchRefs refs = {&ms[0], &ms[1], &ms[2], &ms[3]};
  // Date 0 sorts before the return day, so that match counts as missed but has no date text. In
  // the first row the club plays away, making home team 3 the opponent; it has no name here and
  // shows as its id.
  const std::vector<MissedMatchRow> missed = collect_missed_match_rows(refs, 20240301, 1, {{2, "Đội 2"}}, comps);
  ASSERT_EQ(missed.size(), 2u);  // the match on the day itself and after it are played
  EXPECT_EQ(missed[0], (MissedMatchRow{"2024-02-30", "#3", "Giải C13"}));
  EXPECT_EQ(missed[1].date, "");

  // Three rated appearances are enough and two are not: player 1 is left out despite his average
  // of 7.0, and player 2 gets 21.75 / 3 = 7.25.
  std::map<I, OpponentFigures> figures = {{1, {.rating_sum = 14.0, .rated_app = 2}},
                                          {2, {.rating_sum = 21.75, .rated_app = 3}}};
  const std::vector<RatedEntry> rated = collect_rated_entries(figures);
  ASSERT_EQ(rated.size(), 1u);
  EXPECT_EQ(rated[0].first.first, 2);
  EXPECT_EQ(rated[0].second, 7.25);
}

}  // namespace club_rows_test
}  // namespace vnk::save
