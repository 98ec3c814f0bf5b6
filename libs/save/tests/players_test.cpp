/*
 * Checks the steps that turn raw player data into lists ready to show: day numbers into dates,
 * position ids into labels, table rows into player facts, and the sorting of squads and saves.
 * index_players gathers a PlayerInfo for each wanted id found in the table, and
 * player_name_and_position makes a squad entry from one of these. build_player_rows starts from
 * picks instead and joins them with the players table and the team maps. Both paths get names and
 * nations from a NameResolver.
 */
#include "vnk/save/players.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "season/orders.hpp"
#include "career/player_index.hpp"
#include "career/player_names.hpp"
#include "test_util.hpp"

namespace vnk::save {
namespace {

using testing::fault_message_of;
using testing::named_table_db;
using U = std::uint64_t;

TEST(GameDates, DayNumbers) {
  // Day 0 is 1582-10-14, and the Gregorian calendar runs on backwards from there without a gap:
  // day -1 is the 13th, not a Julian date.
  const std::pair<std::int64_t, std::string> cases[] = {
      {0, "1582-10-14"}, {1, "1582-10-15"}, {-1, "1582-10-13"}, {154000, "2004-06-03"}, {162000, "2026-04-29"},
      {-212000, "1002-05-08"}, {-213000, "0999-08-11"}};
  for (const auto& [days, text] : cases) EXPECT_EQ(format_day_number(days), text) << days;
  // Years past four digits, before year 0, and months or days read from a save out of range.
  const std::pair<CivilDate, std::string> dates[] = {
      {{0, 1, 1}, "0000-01-01"},      {{9999, 12, 31}, "9999-12-31"}, {{10000, 1, 2}, "10000-01-02"},
      {{-1, 7, 1}, "-001-07-01"},     {{-12345, 7, 1}, "-12345-07-01"}, {{2026, 0, 0}, "2026-00-00"},
      {{2026, 100, 255}, "2026-100-255"}};
  for (const auto& [date, text] : dates) EXPECT_EQ(format_civil_date(date), text) << text;
  EXPECT_EQ(civil_date_from_days(0), (CivilDate{1582, 10, 14}));
  EXPECT_EQ(days_from_civil_date({1582, 10, 14}), 0);

  // Gregorian leap rules: 2000-02-29 exists, 2100-02-29 does not.
  const std::int64_t feb28_2000 = days_from_civil_date({2000, 2, 28});
  EXPECT_EQ(civil_date_from_days(feb28_2000 + 1), (CivilDate{2000, 2, 29}));
  const std::int64_t feb28_2100 = days_from_civil_date({2100, 2, 28});
  EXPECT_EQ(civil_date_from_days(feb28_2100 + 1), (CivilDate{2100, 3, 1}));

  // The extremes of the range convert without overflow (the year wraps to 32 bits).
  for (std::int64_t d : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    const CivilDate c = civil_date_from_days(d);
    EXPECT_GE(c.month, 1);
    EXPECT_LE(c.month, 12);
    EXPECT_GE(c.day, 1);
    EXPECT_LE(c.day, 31);
  }
}

TEST(PositionLabel, Ids) {
  EXPECT_EQ(position_label(0), "GK");
  EXPECT_EQ(position_label(14), "CM");
  EXPECT_EQ(position_label(25), "ST");
  EXPECT_EQ(position_label(27), "LW");
  EXPECT_EQ(position_label(28), "");
  EXPECT_EQ(position_label(-1), "");
}

// Id 1 has two rows that differ only in their ratings, 80 and 85 against 81 and 86, so a result
// shows which row was used.
Database players_db() {
  return named_table_db("players",
                        {{"playerid"}, {"firstnameid"}, {"overallrating"}, {"potential"}, {"birthdate"},
                         {"preferredposition1"}, {"nationality"}},
                        {{U{1}, U{1}, U{80}, U{85}, U{154000}, U{25}, U{5}},
                         {U{2}, U{2}, U{70}, U{75}, U{162000}, U{0}, U{6}},
                         {U{1}, U{1}, U{81}, U{86}, U{154000}, U{25}, U{5}}});
}

NameResolver resolver(const RawNamesJson& names) {
  // Only the address of `names` is kept, so it must outlive the returned resolver; a temporary
  // would leave the pointer dangling.
  NameResolver r;
  r.names_table = &names;
  return r;
}

TEST(PlayerIndex, FactsOfTheChosenIds) {
  RawNamesJson names;
  names.names = {{1, "An"}, {2, "Binh"}};
  names.nations = {{5, "Brasil"}, {0, "Không quốc tịch"}};
  const NameResolver r = resolver(names);
  const Database db = players_db();
  const Table* players = find_table(db, "players");

  const PlayerIndex index = index_players(players, {1, 2, 3}, r);
  ASSERT_EQ(index.size(), 2u);  // no row carries id 3
  const PlayerInfo& one = index.at(1);
  EXPECT_EQ(one.name, "An");
  EXPECT_EQ(one.nation, "Brasil");
  EXPECT_EQ(one.position, 25);
  EXPECT_EQ(one.overall, 81);  // the later row of id 1
  EXPECT_EQ(one.potential, 86);
  EXPECT_EQ(one.birth, (CivilDate{2004, 6, 3}));
  EXPECT_EQ(index.at(2).nation, "");

  // No table, or one without `playerid`, gives an empty index and no fault.
  EXPECT_TRUE(index_players(nullptr, {1}, r).empty());
  const Database no_id = named_table_db("players", {{"overallrating"}}, {{U{1}}});
  EXPECT_TRUE(index_players(find_table(no_id, "players"), {1}, r).empty());

  // Missing columns give the defaults; a missing nationality is looked up as nation 0.
  const Database bare = named_table_db("players", {{"playerid"}}, {{U{4}}});
  const PlayerIndex bare_index = index_players(find_table(bare, "players"), {4}, r);
  const PlayerInfo& four = bare_index.at(4);
  // A missing position has to be -1, since 0 is GK. In the same way the birth date stays empty,
  // since day 0 is a real date.
  EXPECT_EQ(four.position, -1);
  EXPECT_EQ(four.overall, 0);
  EXPECT_EQ(four.potential, 0);
  EXPECT_FALSE(four.birth.has_value());
  EXPECT_EQ(four.nation, "Không quốc tịch");
  EXPECT_EQ(four.name, "#4");

  EXPECT_EQ(player_name_and_position(index, 1), (UserSquadEntry{"An", "ST", 1, 81, 86}));
  EXPECT_EQ(player_name_and_position(index, 3), std::nullopt);
}

TEST(PlayerRows, TeamsNamesAndDates) {
  RawNamesJson names;
  names.names = {{1, "An"}, {2, "Binh"}};
  names.nations = {{5, "Brasil"}};
  const NameResolver r = resolver(names);
  const Database db = players_db();
  const Table& players = *find_table(db, "players");
  // Player 1 is in both maps and the club wins: 100, not 900. Player 2 is only in `team` and gets
  // 200; player 7 is in neither and gets 0 with an empty team name.
  const PlayerTeams club = {{1, 100}};
  const PlayerTeams team = {{1, 900}, {2, 200}};
  const TeamNames teams = {{100, "Hà Nội"}, {200, "Đội tuyển"}};
  // A pick starts with its row number and player id, and the result keeps the order of the picks.
  // Nation and birth date come from the pick, not the row: row 0 stores nation 5, but its pick
  // says 6, which has no name, so the nation is empty.
  std::vector<PlayerPick> picks = {{1, 2, 70, 75, 0, 5, {2004, 6, 3}}, {0, 1, 80, 85, 25, 6, {999, 1, 2}},
                                   {1, 7, 60, 65, 3, 0, {2000, 1, 1}}};
  const auto rows = build_player_rows(picks, players, club, team, r, teams);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (PlayerRow{2, "Binh", 200, "Đội tuyển", 70, 75, "2004-06-03", 0, "Brasil"}));
  EXPECT_EQ(rows[1], (PlayerRow{1, "An", 100, "Hà Nội", 80, 85, "0999-01-02", 25, ""}));
  EXPECT_EQ(rows[2].teamid, 0);
  EXPECT_EQ(rows[2].team, "");
  EXPECT_TRUE(build_player_rows({}, players, club, team, r, teams).empty());
  EXPECT_EQ(fault_message_of([&] { (void)build_player_rows({{3}}, players, club, team, r, teams); }), "valid row_idx");
}

TEST(Orders, UserSquad) {
  // Higher overall goes first, then the lower id: 3 leads with 80, and the three at 70 follow as
  // 1, 5, 9.
  std::vector<UserSquadEntry> squad = {{"a", "", 9, 70, 0}, {"b", "", 3, 80, 0}, {"c", "", 5, 70, 0}, {"d", "", 1, 70, 0}};
  sort_user_squad(squad);
  std::vector<std::int64_t> ids;
  for (const auto& e : squad) ids.push_back(e.playerid);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 1, 5, 9}));
}

TEST(Orders, SaveList) {
  auto entry = [](std::string name, std::uint64_t ms) {
    SaveListEntry e;
    e.file_name = std::move(name);
    e.modified_ms = ms;
    return e;
  };
  // Newest first; at equal times the names are compared as text, descending. C02 precedes C010
  // because '2' is above '1', and C010 precedes C01 because it is longer with the same start.
  std::vector<SaveListEntry> list = {entry("CmMgrC01", 5), entry("CmMgrC02", 5), entry("CmMgrC010", 5),
                                     entry("CmMgrC99", 4), entry("CmMgrC00", 9)};
  sort_save_list(list);
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.file_name);
  EXPECT_EQ(names, (std::vector<std::string>{"CmMgrC00", "CmMgrC02", "CmMgrC010", "CmMgrC01", "CmMgrC99"}));
  std::vector<SaveListEntry> empty;
  sort_save_list(empty);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace vnk::save
