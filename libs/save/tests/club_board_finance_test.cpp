// The club view's board (satisfaction, mood, objectives measured against the league table)
// and finance (the stored money block, the wage bill, the prize estimate, the top wages).
#include <gtest/gtest.h>

#include "club_fixture.hpp"
#include "club/club_texts.hpp"

namespace vnk::save {
namespace club_board_finance_test {

using namespace club_fixture;
using test::ObjectiveSpec;

TEST(ClubBoard, MoodAndSatisfaction) {
  // The pairs sit on both sides of each limit: 90, 75, 55 and 35 are the lowest values of their
  // moods, and anything under 35 gets the last one.
  for (const auto& [s, mood] : std::vector<std::pair<I, std::string_view>>{
           {100, "Rất hài lòng"}, {90, "Rất hài lòng"}, {89, "Hài lòng"}, {75, "Hài lòng"}, {74, "Bình thường"},
           {55, "Bình thường"}, {54, "Không hài lòng"}, {35, "Không hài lòng"}, {34, "Sắp bị sa thải"},
           {0, "Sắp bị sa thải"}}) {
    EXPECT_EQ(club_texts::board_mood(s), mood) << s;
  }
  ClubWorld w;
  // A start rating of 120 lies above 100 and is dropped alone, while satisfaction 0 is a real
  // value and keeps the board. An invalid satisfaction, such as the 101 below, removes the whole
  // board.
  w.sections["mboc"] = test::write_mboc(1, 120, 0);
  const ClubView v = w.must_view();
  ASSERT_TRUE(v.board);
  EXPECT_EQ(v.board->satisfaction, 0);
  EXPECT_EQ(v.board->label, "Sắp bị sa thải");
  EXPECT_EQ(v.board->start_rating, std::nullopt);
  EXPECT_TRUE(v.board->objectives.empty());

  // Builds a new world around one mboc section, so no case sees the bytes of another. An empty
  // string stands for a section without content.
  const auto board_of = [](std::string mboc) {
    ClubWorld x;
    x.sections["mboc"] = std::move(mboc);
    return x.must_view().board;
  };
  EXPECT_EQ(board_of(test::write_mboc(1, 60, 77))->start_rating, 60);
  EXPECT_FALSE(board_of(test::write_mboc(1, 60, 101)));
  EXPECT_FALSE(board_of(test::write_mboc(1, 60, 77).substr(0, 28)));  // a start rating, no satisfaction
  EXPECT_FALSE(board_of(test::write_mboc(77, 60, 77)));  // a team the map lacks: the club stays the user team
  EXPECT_FALSE(board_of(""));
}

// A world whose board is always readable, so that a test of objectives depends only on the records
// and the league table it sets.
struct BoardCase {
  ClubWorld world;
  BoardCase() { world.sections["mboc"] = test::write_mboc(1, 50, 80); }
  std::vector<ObjectiveRow> objectives(std::vector<ObjectiveSpec> records) {
    // The first block, with code 4, holds a cup record that must not show up among the objectives;
    // only the records of block 1 may. Tests that count rows would notice it.
    world.sections["momc"] = test::write_momc(1, {{4, {{kCup, 1, 17, 0}}}, {1, std::move(records)}});
    const ClubView v = world.must_view();
    EXPECT_TRUE(v.board);
    return v.board ? v.board->objectives : std::vector<ObjectiveRow>{};
  }
  // The club at `pos`, `behind` points fewer than the team placed 14th.
  void place_club(std::size_t pos, I behind) {
    std::vector<I> order = teams_in_order(20);
    std::swap(order[0], order[pos - 1]);
    StandingsTable t = league_table(order);
    t.rows[pos - 1].pts = t.rows[13].pts - behind;
    world.summary.standings = {t};
  }
};

TEST(ClubBoard, TableObjectives) {
  // The record names a stage of the league, and the label still has to show the league's own name.
  const ObjectiveSpec mid_table{kLeagueStage, 0, 6, 0};
  BoardCase reached;
  reached.place_club(10, -3);
  // The club is 10th with 3 points more than the 14th. Place 10 meets the target of 14, whatever
  // the points. For the title the gap counts: the leader has 39 points more than the 14th, so 39 -
  // 3 = 36 more than the club.
  auto rows = reached.objectives({mid_table, {kLeague, 0, 3, 0}, {kLeague, 0, 17, 0}});
  ASSERT_EQ(rows.size(), 2u);  // kind code 3 has no kind
  EXPECT_EQ(rows[0], (ObjectiveRow{"Kết thúc giữa bảng Premier League (hạng 14 trở lên)", "Giữa bảng",
                                   "Đang hạng 10 · đạt mục tiêu", "ok", "barChart"}));
  EXPECT_EQ(rows[1].label, "Vô địch Premier League");
  EXPECT_EQ(rows[1].detail, "Đang hạng 10, kém đội hạng 1 36 điểm");
  EXPECT_EQ(rows[1].status, "fail");

  // Below the target place, the gap in points decides: up to 3, what one win brings, is still a
  // risk, and 4 already counts as failed.
  for (const auto& [behind, status] : std::vector<std::pair<I, std::string>>{{3, "risk"}, {4, "fail"}}) {
    BoardCase c;
    c.place_club(16, behind);
    rows = c.objectives({mid_table});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].detail, "Đang hạng 16, kém đội hạng 14 " + std::to_string(behind) + " điểm");
    EXPECT_EQ(rows[0].status, status);
  }

  BoardCase before_start;
  // The second argument 0 gives a table without matches. Its places mean nothing yet, so the
  // objective waits instead of being judged by them.
  before_start.world.summary.standings = {league_table(teams_in_order(20), 0)};
  rows = before_start.objectives({mid_table});
  EXPECT_EQ(rows[0].detail, "Mùa giải chưa bắt đầu");
  EXPECT_EQ(rows[0].status, "pending");

  BoardCase no_table;
  // With no table at all there is no place to report, so the detail stays empty, unlike the text
  // for a season not yet begun.
  no_table.world.summary.standings.clear();
  rows = no_table.objectives({mid_table});
  EXPECT_EQ(rows[0].detail, "");
  EXPECT_EQ(rows[0].status, "pending");

  BoardCase no_target;  // a kind the table does not list for the league
  no_target.place_club(3, 0);
  // Without a target place the label falls back to its general wording. The current place is still
  // shown, but there is nothing to judge it by.
  rows = no_target.objectives({{kLeague, 0, 9, 0}});
  EXPECT_EQ(rows[0].label, "Kết thúc ở nhóm đầu Premier League");
  EXPECT_EQ(rows[0].detail, "Đang hạng 3");
  EXPECT_EQ(rows[0].status, "pending");
}

TEST(ClubBoard, CupObjectivesAndBrokenSections) {
  BoardCase cups;
  // Cup objectives take their state from the last field of the record and not from a table: 1 is
  // reached, 2 is knocked out, 0 is still running. The first record names a stage, and its label
  // shows the cup.
  const auto rows = cups.objectives({{kCupStage, 1, 7, 1}, {kCup, 2, 11, 2}, {kEuropa, 1, 15, 0}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (ObjectiveRow{"Vào tứ kết FA Cup", "Tứ kết", "Đã hoàn thành", "ok", "trophy"}));
  EXPECT_EQ(rows[1].detail, "Đã bị loại");
  EXPECT_EQ(rows[1].status, "fail");
  EXPECT_EQ(rows[2].detail, "Đang thi đấu");
  EXPECT_EQ(rows[2].status, "pending");

  const auto objectives_of = [](std::string momc) {
    ClubWorld x;
    x.sections["mboc"] = test::write_mboc(1, 50, 80);
    x.sections["momc"] = std::move(momc);
    const ClubView v = x.must_view();
    EXPECT_TRUE(v.board);
    // The 99 stands for a missing board, so that it can't pass for the expected count of 0
    // objectives.
    return v.board ? v.board->objectives.size() : 99u;
  };
  const test::ObjectiveBlockSpec club_block{1, {{kCup, 1, 7, 1}}};
  // The intact section gives one objective. The cases below change one thing each, so their 0
  // comes from that change.
  EXPECT_EQ(objectives_of(test::write_momc(1, {club_block})), 1u);
  EXPECT_EQ(objectives_of(test::write_momc(1, {club_block}, 40)), 0u);  // marker before byte 64
  EXPECT_EQ(objectives_of(test::write_momc(5, {club_block})), 0u);      // another team's marker
  // 51 records are more than a block may hold. Reading stops there, and the valid club block
  // behind it is lost as well.
  EXPECT_EQ(objectives_of(test::write_momc(1, {{3, std::vector<ObjectiveSpec>(51)}, club_block})), 0u);
  // With 13 bytes cut from the end, the last record is incomplete. It is dropped as a whole and
  // not shown with half its fields.
  std::string bytes = test::write_momc(1, {club_block});
  EXPECT_EQ(objectives_of(bytes.substr(0, bytes.size() - 13)), 0u);  // the record runs past the end
}

TEST(ClubBoard, ObjectiveLabels) {
  struct Case {
    std::string_view kind;
    std::optional<I> place;
    std::string_view label, short_label;
  };
  // A place changes the wording only for some kinds: REACH_FINALS ignores its 3 and
  // AVOID_LOWLY_FINISH its 15. Where it is used, it is printed as given, even -3.
  // ANY_REGIONAL_CUP_SLOT with a place leaves out the competition's name. Kinds are matched by
  // exact case, so "champion" gets the general label, like an unknown or empty kind.
  for (const Case& c : std::vector<Case>{
           {"CHAMPION", 1, "Vô địch L", "Vô địch"},
           {"CHAMPION", std::nullopt, "Vô địch L", "Vô địch"},
           {"REACH_FINALS", 3, "Vào chung kết L", "Chung kết"},
           {"REACH_SEMI_FINALS", std::nullopt, "Vào bán kết L", "Bán kết"},
           {"REACH_QUARTER_FINALS", std::nullopt, "Vào tứ kết L", "Tứ kết"},
           {"REACH_ROUND_OF_16", std::nullopt, "Vào vòng 16 đội L", "Vòng 16 đội"},
           {"AVOID_LOWLY_FINISH", 15, "Không kết thúc ở nhóm cuối L", "Tránh nhóm cuối"},
           {"MID_TABLE", 12, "Kết thúc giữa bảng L (hạng 12 trở lên)", "Giữa bảng"},
           {"MID_TABLE", std::nullopt, "Kết thúc giữa bảng xếp hạng L", "Giữa bảng"},
           {"AVOID_RELEGATION", -3, "Trụ hạng L (hạng -3 trở lên)", "Trụ hạng"},
           {"AVOID_RELEGATION", std::nullopt, "Trụ hạng L", "Trụ hạng"},
           {"HIGH_FINISH", 5, "Kết thúc trong Top 5 L", "Top 5"},
           {"HIGH_FINISH", std::nullopt, "Kết thúc ở nhóm đầu L", "Nhóm đầu"},
           {"PRIMARY_REGIONAL_CUP_SLOT", 4, "Kết thúc trong Top 4 L", "Top 4"},
           {"PRIMARY_REGIONAL_CUP_SLOT", std::nullopt, "Giành vé dự Champions League qua L", "Vé C1"},
           {"ANY_REGIONAL_CUP_SLOT", 6, "Kết thúc trong Top 6 (dự cúp châu Âu)", "Top 6"},
           {"ANY_REGIONAL_CUP_SLOT", std::nullopt, "Giành vé dự cúp châu lục qua L", "Dự cúp châu lục"},
           {"REACH_GROUPS", 2, "Mục tiêu tại L", "Mục tiêu"},
           {"champion", std::nullopt, "Mục tiêu tại L", "Mục tiêu"},
           {"", std::nullopt, "Mục tiêu tại L", "Mục tiêu"},
       }) {
    const auto [label, short_label] = club_texts::objective_labels(c.kind, c.place, "L");
    EXPECT_EQ(label, c.label) << c.kind;
    EXPECT_EQ(short_label, c.short_label) << c.kind;
  }
}

TEST(ClubFinance, MoneyBlock) {
  struct Case {
    std::uint64_t budget;
    std::optional<I> shown;
  };
  // The largest amount accepted is 999,999,999,999. One more is refused, and so is -5, which as an
  // unsigned 64-bit number becomes 2^64 - 5, far above the limit.
  for (const Case& c : {Case{999'999'999'999, 999'999'999'999}, Case{1'000'000'000'000, std::nullopt},
                        Case{static_cast<std::uint64_t>(-5), std::nullopt}}) {
    ClubWorld w;
    test::MoneySpec m{1, c.budget, 20'000'000, 300'000'000, 0, {1, 2, 3, 4}, {1, 1, 1, 1, 1, 1}};
    // One item over the limit empties the season's income, since a sum without it would look
    // complete. The expenses are judged apart: six items of 1 give 6.
    m.income[2] = 1'000'000'000'000;
    w.sections["mnft"] = test::write_mnft(m);
    const ClubView v = w.must_view();
    ASSERT_TRUE(v.finance);
    EXPECT_EQ(v.finance->transfer_budget, c.shown);
    EXPECT_EQ(v.finance->start_transfer_budget, 20'000'000);
    EXPECT_EQ(v.finance->club_worth, 300'000'000);
    EXPECT_EQ(v.finance->income_season, std::nullopt);  // one invalid item
    EXPECT_EQ(v.finance->expense_season, 6);
    EXPECT_EQ(v.finance->wage_bill_week, 130'000);  // none stored: the squad's wages
  }
  ClubWorld stored;
  // The wage bill of 55,000 is stored this time and wins over the squad's 130,000. The income is
  // 10 + 20 + 30 + 40 = 100.
  test::MoneySpec m{1, 5, 6, 7, 55'000, {10, 20, 30, 40}, {}};
  stored.sections["mnft"] = test::write_mnft(m);
  const ClubView s = stored.must_view();
  EXPECT_EQ(s.finance->wage_bill_week, 55'000);
  EXPECT_EQ(s.finance->income_season, 100);

  // The finance view still appears in both cases, because the wage bill can be summed from the
  // squad.
  for (std::string bytes : {test::write_mnft(m).substr(0, 2047), test::write_mnft({2, 5, 6, 7, 55'000, {}, {}})}) {
    ClubWorld x;  // too short, or another team's block: nothing stored is read
    x.sections["mnft"] = bytes;
    const ClubView v = x.must_view();
    EXPECT_EQ(v.finance->transfer_budget, std::nullopt);
    EXPECT_EQ(v.finance->income_season, std::nullopt);
    EXPECT_EQ(v.finance->wage_bill_week, 130'000);
  }
}

// Puts a star behind the label of the club's current row, so one comparison covers label, amount
// and mark.
std::vector<std::pair<std::string, I>> prize_rows(const FinanceView& f) {
  std::vector<std::pair<std::string, I>> out;
  for (const PrizeRow& r : f.prize) out.emplace_back(r.label + (r.current ? "*" : ""), r.amount);
  return out;
}

TEST(ClubFinance, PrizeEstimate) {
  // Places the club by the same swap as place_club but leaves the points alone, since the prize
  // depends on the place only. The finance view is read unchecked; the squad's wages keep it
  // present even without prizes.
  const auto finance_at = [](std::size_t teams, std::size_t pos, std::string prizes) {
    ClubWorld w;
    std::vector<I> order = teams_in_order(static_cast<I>(teams));
    std::swap(order[0], order[pos - 1]);
    w.summary.standings = {league_table(order)};
    w.prizes = std::move(prizes);
    return *w.must_view().finance;
  };
  // The comment line and the line of zeros must do no harm. The line used gives 100,000,000 for
  // first place and 10 percent less for each place below.
  const std::string table = "# comment\n0,0,0\n133,100000000,10\n";
  FinanceView f = finance_at(20, 7, table);
  // Place n gets 100,000,000 x 0.9^(n - 1): place 4 gives 0.729 of it, place 7 gives 0.531441.
  // Mid-table is place 10 of 20, where 38,742,048.9 is rounded to 38,742,049.
  EXPECT_EQ(prize_rows(f), (std::vector<std::pair<std::string, I>>{{"Vô địch", 100'000'000},
                                                                  {"Top 4", 72'900'000},
                                                                  {"Hạng 7 (hiện tại)*", 53'144'100},
                                                                  {"Giữa bảng", 38'742'049},
                                                                  {"Hạng chót", 13'508'517}}));
  EXPECT_EQ(f.prize[2].position, 7);
  EXPECT_EQ(f.prize_note, "Ước tính theo bảng thưởng gốc của game: mỗi bậc thấp hơn nhận ít hơn 10%.");
  // A club standing on a listed place gets no row of its own; the existing row is marked instead.
  EXPECT_EQ(prize_rows(finance_at(20, 4, table))[1].first, "Top 4*");
  // In last place the club's row replaces the one for the bottom team, so four rows remain instead
  // of five.
  const auto last = prize_rows(finance_at(20, 20, table));
  ASSERT_EQ(last.size(), 4u);
  EXPECT_EQ(last[3].first, "Hạng 20 (hiện tại)*");
  EXPECT_EQ(prize_rows(finance_at(9, 1, table)).size(), 3u);  // no mid-table row
  EXPECT_EQ(prize_rows(finance_at(7, 1, table)).size(), 2u);  // no top-four row
  EXPECT_EQ(prize_rows(finance_at(9, 1, table))[0].first, "Vô địch*");
  // A step of 100 percent leaves the full amount for first place and exactly 0 below it, the edge
  // of the formula.
  const auto all_or_nothing = prize_rows(finance_at(20, 1, "133,100000000,100\n"));
  EXPECT_EQ(all_or_nothing[0].second, 100'000'000);
  EXPECT_EQ(all_or_nothing[1].second, 0);

  const FinanceView none = finance_at(20, 1, "189,9600000,100\n134,27850000,12\n");
  EXPECT_TRUE(none.prize.empty());  // no line of the league's family
  EXPECT_EQ(none.prize_note, std::nullopt);
  EXPECT_FALSE(none.top_wages.empty());  // the view stands through the wages
}

TEST(ClubFinance, TopWages) {
  ClubWorld w;
  // Table 1 links players to teams and table 2 holds the players. A player needs a row in both to
  // count for the club's wages, so the loop adds them in pairs.
  auto& links = w.squad_tables[1].rows;
  auto& players = w.squad_tables[2].rows;
  // The integer division gives neighbours the same wage: 500 and 501 get 50,000, 502 and 503 get
  // 49,000, down to 46,000 for 508. These ties test the order by id.
  for (I p = 0; p < 9; ++p) {
    links.push_back({I{500 + p}, I{1}});
    players.push_back({I{500 + p}, I{p % 28}, I{60}, I{0}, I{50'000 - 1000 * (p / 2)}, I{2027}});
  }
  const FinanceView f = *w.must_view().finance;
  // The nine added players and the two paid ones of the world make eleven, and the list stops at
  // six.
  ASSERT_EQ(f.top_wages.size(), 6u);
  EXPECT_EQ(f.top_wages[0].playerid, 101);  // 90,000
  EXPECT_EQ(f.top_wages[1].playerid, 500);  // 50,000, the smaller id first
  EXPECT_EQ(f.top_wages[2].playerid, 501);
  // The save stores only the year 2027; the view adds June as the month in which the contract
  // ends.
  EXPECT_EQ(f.top_wages[1].contract_until, "06/2027");
  EXPECT_EQ(f.top_wages[0].position, "ST");
  ClubWorld few;
  const FinanceView g = *few.must_view().finance;
  ASSERT_EQ(g.top_wages.size(), 2u);  // player 103 is not paid
  EXPECT_EQ(g.top_wages[1].contract_until, std::nullopt);  // a contract to 2000
}

}  // namespace club_board_finance_test
}  // namespace vnk::save
