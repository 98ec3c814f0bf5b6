// The season sections of a career save: finding a section, the dates of `mdlc`, and each
// structure of `mecf` against the near miss its search must pass over.
#include "season/season_sections.hpp"

#include <gtest/gtest.h>

#include "support/season_writer.hpp"

namespace vnk::save {
namespace season_sections_test {

using test::SeasonFixtureRecord;
using test::MecfLayout;
using test::SeasonNodeRecord;
using test::SeasonStatRecord;
using test::write_mecf;

ByteView view(const std::string& s) { return as_bytes(s); }

void put_u16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

MecfLayout small_layout() {
  MecfLayout l;
  l.nodes = {{"FIFA", 0, -1}, {"UEFA", 1, 0}, {"ENGL", 2, 1}, {"", 3, 2}, {"C13", 3, 2}, {"S1", 4, 4}};
  l.slot_teams = {101, 102, -5, 104};
  for (std::uint16_t j = 0; j < 5; ++j) {
    SeasonFixtureRecord f;
    f.comp = 5;
    f.date = 20260801 + j;
    f.time = 1500;
    f.home = j;
    f.away = static_cast<std::uint16_t>(j + 1);
    f.hg = 2;
    f.ag = 1;
    f.hp = 0;
    f.ap = 0;
    f.status = 1;
    l.fixtures.push_back(f);
  }
  l.fixtures[1].in_use = 0;
  l.fixtures[3].comp = 0xFFFF;
  l.stats.resize(3);
  l.stats[0] = {1, 4, 7, 5, 3, 2, 270, 203, 1, 2, 1, 1, 0, 1, 0, 4};
  return l;
}

// A save whose payload is `payload`, with these sections.
CareerSave save_of(const std::string& payload, std::vector<SaveSection> sections) {
  auto data = std::make_shared<SaveData>();
  data->payload.assign(payload.begin(), payload.end());
  data->sections = std::move(sections);
  CareerSave save;
  save.decompressed_len = payload.size();
  save.data = std::move(data);
  return save;
}

TEST(SeasonSections, FindSectionKeepsToThePayload) {
  const std::string payload(100, '\x07');
  CareerSave save =
      save_of(payload, {{"mecf", 90, 20}, {"mecf", 0, 50}, {"mdlc", 10, 0}, {"mboc", 40, 60}, {"mcca", 0, 100}});
  EXPECT_FALSE(find_section(save, "mecf"));  // the first of the name runs past the payload
  EXPECT_FALSE(find_section(save, "mdlc"));  // empty
  EXPECT_EQ(find_section(save, "mboc")->size(), 60u);
  EXPECT_EQ(find_section(save, "mcca")->size(), 100u);
  EXPECT_FALSE(find_section(save, "mcc"));
  EXPECT_FALSE(find_section(save_of(payload, {{"mecf", std::uint64_t{1} << 63, 4}}), "mecf"));
  EXPECT_FALSE(find_section(save_of(payload, {{"mecf", 8, UINT64_MAX - 4}}), "mecf"));
  EXPECT_FALSE(find_section(CareerSave{}, "mecf"));
}

TEST(SeasonSections, DatesOfMdlc) {
  for (const auto& [n, want] : std::vector<std::pair<std::uint32_t, std::optional<CivilDate>>>{
           {20240231, CivilDate{2024, 2, 31}}, {19991231, std::nullopt}, {20240001, std::nullopt},
           {20241301, std::nullopt}, {21001231, CivilDate{2100, 12, 31}}, {21010101, std::nullopt},
           {20240100, std::nullopt}}) {
    EXPECT_EQ(decode_yyyymmdd(n), want) << n;
  }
  const std::string mdlc = test::write_mdlc(20250701, 20260230);
  const SeasonDates dates = read_season_dates(view(mdlc));
  EXPECT_EQ(dates.start, (CivilDate{2025, 7, 1}));
  EXPECT_EQ(dates.current, (CivilDate{2026, 2, 30}));
  EXPECT_FALSE(read_season_dates(view(mdlc).first(29)).start);
}

TEST(SeasonSections, StatisticsTableAndItsRecords) {
  const test::WrittenMecf w = write_mecf(small_layout());
  EXPECT_EQ(find_stat_table(view(w.bytes)), w.table_start);
  const auto line = read_stat_record(view(w.bytes).subspan(w.table_start, 64));
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, (StatSlot{4, 7, 5, 3, 2, 270, 203, 1, 2, 1, 1, 0, 1, 0, 4}));

  // A candidate whose record 100 is not marked is passed over; the search goes on.
  std::string decoy = w.bytes.substr(w.table_start - 6, 4 + 2 + 28000 * 64);
  decoy[6 + 100 * 64] = 0;
  const std::string both = "xx" + decoy + w.bytes;
  EXPECT_EQ(find_stat_table(view(both)), 2 + decoy.size() + w.table_start);
  std::string unmarked = w.bytes;
  unmarked[w.table_start + 27999 * 64] = 0;
  EXPECT_FALSE(find_stat_table(view(unmarked)));
  EXPECT_FALSE(find_stat_table(view(w.bytes).first(w.table_start + 28000 * 64 - 1)));

  // Records out of use: marker 0, no team, player field 1, no competition.
  for (const SeasonStatRecord& r : {SeasonStatRecord{0, 4, 7, 5, 3}, SeasonStatRecord{1, -1, 7, 5, 3}, SeasonStatRecord{1, 4, 0, 5, 3},
                              SeasonStatRecord{1, 4, 7, 0, 3}}) {
    MecfLayout l = small_layout();
    l.stats[0] = r;
    const test::WrittenMecf x = write_mecf(l);
    EXPECT_FALSE(read_stat_record(view(x.bytes).subspan(x.table_start, 64)));
  }
}

TEST(SeasonSections, CompetitionNodes) {
  const test::WrittenMecf w = write_mecf(small_layout());
  const CompetitionTree nodes = read_save_competition_nodes(view(w.bytes), w.table_start);
  ASSERT_EQ(nodes.size(), 5u);  // the unnamed record 3 is left out
  EXPECT_EQ(nodes.at(0), (CompetitionNode{"FIFA", -1, 0}));
  EXPECT_EQ(nodes.at(4), (CompetitionNode{"C13", 2, 3}));
  EXPECT_FALSE(nodes.contains(3));

  // The list stops where the index does not follow on, and at the search limit.
  std::string gap = w.bytes;
  put_u16(gap, w.nodes_at + 5 * 49 + 1, 7);
  EXPECT_EQ(read_save_competition_nodes(view(gap), w.table_start).size(), 4u);
  EXPECT_EQ(read_save_competition_nodes(view(w.bytes), w.nodes_at + 5 * 49).size(), 4u);
  EXPECT_EQ(read_save_competition_nodes(view(w.bytes), w.nodes_at + 6 * 49 - 1).size(), 4u);
  EXPECT_TRUE(read_save_competition_nodes(view(w.bytes), w.nodes_at + 19).empty());

  // A named node replaces the embedded one; an unnamed one only fills a gap.
  CompetitionTree tree = {{0, {"", -1, 0}}, {4, {"C99", 2, 3}}, {9, {"C9", 2, 3}}};
  merge_competition_nodes(tree, {{0, {"", 5, 1}}, {4, {"C13", 2, 3}}, {8, {"", 2, 3}}});
  EXPECT_EQ(tree.at(0), (CompetitionNode{"", -1, 0}));
  EXPECT_EQ(tree.at(4).shortname, "C13");
  EXPECT_TRUE(tree.contains(8) && tree.contains(9));
}

TEST(SeasonSections, CountryNodes) {
  const CompetitionTree tree = {{1, {"UEFA", 0, 1}},  {2, {"ARGE", 1, 2}}, {3, {"MEXI", 1, 2}},  {4, {"NOPE", 1, 2}},
                                {10, {"C152", 2, 3}}, {11, {"C84", 3, 3}}, {12, {"C-0", 4, 3}},  {13, {"C 5", 4, 3}},
                                {14, {"C", 4, 3}},    {15, {"C5", 1, 3}},  {16, {"C6", 2, 3}},   {17, {"C7", 2, 4}}};
  const LeagueMap leagues = {{353, {"Liga", 52, 1, false}}, {341, {"MX", 83, 1, false}}, {0, {"Zero", 9, 1, false}},
                             {5, {"Five", 5, 1, false}},    {6, {"Six", 66, 1, false}},  {7, {"Seven", 77, 1, false}}};
  const CountryNodeMap map = build_country_node_map(tree, leagues);
  EXPECT_EQ(map, (CountryNodeMap{{2, 52}, {3, 83}, {4, 9}}));  // node 16 comes after node 10 under 2
  LeagueMap international = leagues;
  international[353].is_international = true;
  EXPECT_EQ(build_country_node_map(tree, international).at(2), 66);
}

TEST(SeasonSections, TeamSlots) {
  const test::WrittenMecf w = write_mecf(small_layout());
  const TeamSlots slots = read_team_slots(view(w.bytes), w.table_start);
  EXPECT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots.team_of(0), 101);
  EXPECT_EQ(slots.team_of(3), 104);
  EXPECT_FALSE(slots.team_of(2));  // negative team id
  EXPECT_FALSE(slots.team_of(4));
  // The whole table must lie before the search limit.
  const std::size_t end = w.slots_at + 4 + 6000 * 23;
  EXPECT_EQ(read_team_slots(view(w.bytes), end).size(), 3u);
  EXPECT_TRUE(read_team_slots(view(w.bytes), end - 1).empty());
  std::string broken = w.bytes;
  put_u16(broken, w.slots_at + 4 + 5999 * 23 + 1, 0);
  EXPECT_TRUE(read_team_slots(view(broken), w.table_start).empty());
}

TEST(SeasonSections, FixtureList) {
  const test::WrittenMecf w = write_mecf(small_layout());
  const std::vector<FixtureEntry> fixtures = read_fixture_entries(view(w.bytes), w.table_start);
  ASSERT_EQ(fixtures.size(), 3u);  // record 1 not in use, record 3 without competition
  EXPECT_EQ(fixtures[0], (FixtureEntry{0, 5, 20260801, 1500, 0, 2, 0, 1, 1, 0, 1}));
  EXPECT_EQ(fixtures[1].slot, 2);
  EXPECT_EQ(fixtures[2].slot, 4);

  // Records are read only when they lie wholly before the search limit; the search needs
  // the first three records there.
  const std::size_t at = w.fixtures_at;
  EXPECT_EQ(read_fixture_entries(view(w.bytes), at + 5 * 22).size(), 3u);
  EXPECT_EQ(read_fixture_entries(view(w.bytes), at + 5 * 22 - 1).size(), 2u);
  EXPECT_EQ(read_fixture_entries(view(w.bytes), at + 66).size(), 2u);
  EXPECT_TRUE(read_fixture_entries(view(w.bytes), at + 65).empty());
  EXPECT_TRUE(read_fixture_entries(view(w.bytes), 65).empty());

  // The list ends where the index does not follow on.
  std::string gap = w.bytes;
  put_u16(gap, at + 4 * 22 + 2, 9);
  EXPECT_EQ(read_fixture_entries(view(gap), w.table_start).size(), 2u);
  // A first record whose second record is out of order is no list.
  std::string wrong = w.bytes;
  put_u16(wrong, at + 22 + 2, 3);
  EXPECT_TRUE(read_fixture_entries(view(wrong), w.table_start).empty());
}

TEST(SeasonSections, SeasonSectionsOfASave) {
  const test::WrittenMecf w = write_mecf(small_layout());
  const std::string payload = "pad" + w.bytes;
  CareerSave save = save_of(payload, {{"mecf", 3, w.bytes.size()}});
  const auto s = read_season_sections(save);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->table_start, w.table_start);
  EXPECT_EQ(s->tree.at(4).shortname, "C13");
  EXPECT_EQ(s->tree.at(0).shortname, "FIFA");
  EXPECT_EQ(s->slots.size(), 3u);
  EXPECT_EQ(s->fixtures.size(), 3u);

  save.edition = core::GameEdition::Fc26;
  EXPECT_FALSE(read_season_sections(save));
  std::string mistagged = payload;
  mistagged[3 + 8] = 'x';
  EXPECT_FALSE(read_season_sections(save_of(mistagged, {{"mecf", 3, w.bytes.size()}})));
  EXPECT_FALSE(read_season_sections(save_of(payload, {{"mecf", 3, 11}})));
  EXPECT_FALSE(read_season_sections(save_of(payload, {{"mecf", 3, 12}})));  // tagged, no statistics table
}

}  // namespace season_sections_test
}  // namespace vnk::save
