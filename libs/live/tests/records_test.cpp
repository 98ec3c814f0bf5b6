// The decoders of the game's records: bounds, skipped records, tallies, merged groups.
#include <gtest/gtest.h>

#include "support/game_layout.hpp"
#include "vnk/live/records.hpp"

using namespace vnk;
using test::CompObjRecord;

namespace live_records_test {

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

template <typename R, typename E>
std::vector<std::uint8_t> all(const std::vector<R>& rs, E encode) {
  std::string out;
  for (const R& r : rs) out += encode(r);
  return bytes_of(out);
}

// A tree: 0 root; 1 competition 13 "ENG1" with league stage 2 (groups 3, 4) and cup stage 5;
// 6 competition 53 whose stage 7 has a negative id; 8 a stage whose parent is out of range.
std::vector<live::CompObjEntry> tree() {
  const std::vector<CompObjRecord> records = {
      {0, -1, 0, "", "FCE_Root"},          {13, 0, 3, "ENG1", "FCE_Competition"},
      {200, 1, 4, "", "FCE_League_Stage"}, {300, 2, 5, "", "FCE_Group"},
      {301, 2, 5, "", "FCE_Group"},        {201, 1, 4, "", "FCE_Cup_Stage"},
      {53, 0, 3, "ESP1", "FCE_Competition"}, {-7, 6, 4, "", "FCE_League_Stage"},
      {202, 99, 4, "", "FCE_League_Stage"},
  };
  return *live::parse_compobj_records(all(records, test::compobj_record));
}

TEST(GameRecords, CompetitionObjects) {
  std::string raw = test::compobj_record({-3, 7, 5, "", ""});
  // A shortname of all seven bytes without NUL, one of them Latin-1; the type name fills 33.
  raw.replace(7, 7, "ABCDEF\xE9");
  raw.replace(14, 33, std::string(33, 'T'));
  const auto parsed = live::parse_compobj_records(bytes_of(raw));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, (std::vector<live::CompObjEntry>{{"ABCDEF\u00e9", std::string(33, 'T'), -3, 7, 5}}));
  EXPECT_FALSE(live::parse_compobj_records(bytes_of(raw + "x")).has_value());
  EXPECT_EQ(live::parse_compobj_records({}), std::vector<live::CompObjEntry>{});

  const auto t = tree();
  struct Case {
    std::uint16_t index;
    std::uint8_t level;
    std::optional<std::int16_t> id;
  };
  for (const Case& c : {Case{3, 3, 13}, Case{3, 4, 200}, Case{3, 5, 300}, Case{0, 3, std::nullopt},
                        Case{7, 3, std::nullopt}, Case{8, 3, std::nullopt}, Case{0xFFFF, 3, std::nullopt},
                        Case{9, 3, std::nullopt}, Case{1, 4, std::nullopt}}) {
    const live::CompObjEntry* e = live::find_ancestor_of_level(t, c.index, c.level);
    EXPECT_EQ(e ? std::optional(e->id) : std::nullopt, c.id) << c.index << " level " << int(c.level);
  }
  // At most 32 records are looked at: from index 31 the answer is the 32nd, from 32 none.
  std::vector<live::CompObjEntry> deep(40);
  for (std::size_t i = 0; i < deep.size(); ++i) deep[i] = {"", "", 1, static_cast<std::int16_t>(i - 1), 9};
  deep[0].level = 3;
  EXPECT_EQ(live::find_ancestor_of_level(deep, 31, 3), &deep[0]);
  EXPECT_EQ(live::find_ancestor_of_level(deep, 32, 3), nullptr);
}

TEST(GameRecords, StandingsMergedPerCompetition) {
  const auto t = tree();
  const std::vector<test::StandingRecord> rows = {
      {4, 70, {1, 0, 2, 3, 4}, {1, 1, 0, 2, 0}, 7},  // group 301
      {3, 60, {0, 0, 0, 0, 0}, {2, 0, 0, 5, 1}, -2},  // group 300
      {5, 80, {9, 9, 9, 9, 9}, {}, 9},                // a cup stage: skipped
      {3, 0, {1, 1, 1, 1, 1}, {}, 1},                 // team 0: skipped
      {3, -5, {1, 1, 1, 1, 1}, {}, 1},                // negative team: skipped
      {7, 90, {1, 1, 1, 1, 1}, {}, 1},                // stage with a negative id: skipped
      {2, 61, {0, 0, 1, 0, 3}, {0, 0, 0, 0, 0}, 0},   // the stage itself
  };
  const std::vector<std::uint8_t> bytes = all(rows, test::standing_record);
  const auto got = live::collect_league_stages(bytes, t);
  ASSERT_TRUE(got.has_value());
  const std::vector<save::LiveStandingInput> want = {
      {13, "ENG1", {{70, 2, 1, 2, 5, 4, 7}, {60, 2, 0, 0, 5, 1, -2}, {61, 0, 0, 1, 0, 3, 0}}}};
  EXPECT_EQ(*got, want);
  // Two competitions come out in ascending id, whatever the record order.
  auto two = t;
  two.push_back({"X", "FCE_League_Stage", 210, 0, 4});  // a stage right under the root: no competition
  two[7].id = 207;                                       // competition 53 now has a usable stage
  const std::vector<test::StandingRecord> mixed = {{7, 1, {}, {}, 0}, {3, 2, {}, {}, 0}, {9, 3, {}, {}, 0}};
  const auto ordered = live::collect_league_stages(all(mixed, test::standing_record), two);
  ASSERT_TRUE(ordered.has_value());
  ASSERT_EQ(ordered->size(), 2u);
  EXPECT_EQ((*ordered)[0].compobjid, 13);
  EXPECT_EQ((*ordered)[1].compobjid, 53);
  EXPECT_EQ((*ordered)[1].code, "ESP1");

  EXPECT_TRUE(live::collect_league_stages(std::vector<std::uint8_t>(480'000), t).has_value());
  EXPECT_FALSE(live::collect_league_stages(std::vector<std::uint8_t>(480'024), t).has_value());
  EXPECT_FALSE(live::collect_league_stages(std::vector<std::uint8_t>(25), t).has_value());
}

TEST(GameRecords, FixtureCounts) {
  const auto t = tree();
  const std::vector<test::FixtureRecord> fixtures = {
      {3, true, true}, {4, false, true}, {5, true, true},  // competition 13, through groups and any stage
      {2, true, false},                                    // not counted, though played
      {7, true, true},                                     // no usable competition above
      {6, false, true},                                    // competition 53 itself
  };
  const auto got = live::count_league_fixtures(all(fixtures, test::fixture_record), t);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, (std::vector<save::LiveFixtureCountInput>{{13, 2, 3}, {53, 0, 1}}));
  EXPECT_TRUE(live::count_league_fixtures(std::vector<std::uint8_t>(2'400'000), t).has_value());
  EXPECT_FALSE(live::count_league_fixtures(std::vector<std::uint8_t>(2'400'024), t).has_value());
}

TEST(GameRecords, StatSlots) {
  test::StatRecord full{0xFFFFFFF0, 0x80000001, 0xFFFF, 0xFFFE, 0xFFFFFFFF, 0xFFFD, 1, 2, 255, 4, 5, 6, 7, 8, 9};
  const std::vector<test::StatRecord> records = {
      full,
      {1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 1, 1, 1, 1, 1},        // no appearance
      {1, 0, 3, 4, 5, 6, 7, 8, 1, 1, 1, 1, 1, 1, 1},        // no player
      {1, 0xFFFFFFFF, 3, 4, 5, 6, 7, 8, 1, 1, 1, 1, 1, 1, 1},
      {0, 2, 3, 4, 5, 6, 7, 8, 1, 0, 0, 0, 0, 0, 0},
  };
  const auto got = live::parse_stat_slots(all(records, test::stat_record));
  ASSERT_TRUE(got.has_value());
  const std::vector<save::LiveStatSlotInput> want = {
      {0xFFFFFFF0, 0x80000001, 0xFFFF, 0xFFFE, 0xFFFFFFFF, 0xFFFD, 1, 2, 255, 4, 5, 6, 7, 8, 9},
      {0, 2, 3, 4, 5, 6, 7, 8, 1, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(*got, want);
  EXPECT_TRUE(live::parse_stat_slots(std::vector<std::uint8_t>(8'388'560)).has_value());
  EXPECT_FALSE(live::parse_stat_slots(std::vector<std::uint8_t>(8'388'652)).has_value());
  EXPECT_FALSE(live::parse_stat_slots(std::vector<std::uint8_t>(93)).has_value());
}

}  // namespace live_records_test
