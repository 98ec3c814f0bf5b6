// Seeds of the season sections: `mdlc`, and the parts of a small `mecf` that come before its
// statistics table (the competition nodes and the fixture list; the team slot table), and a
// few of its statistics records.
#include "seeds.hpp"

#include "support/season_writer.hpp"

namespace vnk::fuzz_seeds {

namespace {

test::MecfLayout small_season() {
  test::MecfLayout l;
  l.nodes = {{"FIFA", 0, -1}, {"UEFA", 1, 0}, {"ENGL", 2, 1}, {"C13", 3, 2}, {"S1", 4, 3}, {"G1", 5, 4}};
  l.slot_teams = {101, 102, -5, 104};
  for (std::uint16_t j = 0; j < 4; ++j) {
    test::SeasonFixtureRecord f;
    f.comp = j == 2 ? 0 : 5;
    f.date = 20250810 + j;
    f.home = j;
    f.away = static_cast<std::uint16_t>(3 - j);
    if (j < 2) f = {1, f.comp, f.date, 1500, f.home, f.away, 2, 1, 0, 0, 1};
    l.fixtures.push_back(f);
  }
  l.stats = {{1, 101, 7, 13, 3, 3, 270, 210, 2, 1, 1, 1, 0, 0, 0, 0}, {}, {1, 104, 9, 13, 1, 1, 90, 65, 0, 0, 0, 0, 1, 1, 3, 2}};
  return l;
}

}  // namespace

void write_season_seeds(SeedWriter& out) {
  const test::WrittenMecf mecf = test::write_mecf(small_season());
  const std::string& b = mecf.bytes;
  out.write("season", "mdlc", test::write_mdlc(20250701, 20260115));
  out.write("season", "nodes_fixtures",
            b.substr(0, mecf.slots_at) + b.substr(mecf.fixtures_at, mecf.table_start - 4 - mecf.fixtures_at));
  out.write("season", "team_slots", b.substr(mecf.slots_at - 2, mecf.fixtures_at - mecf.slots_at + 2));
  out.write("season", "stat_records", b.substr(mecf.table_start, 4 * test::kSeasonStatRecordSize));
}

}  // namespace vnk::fuzz_seeds
