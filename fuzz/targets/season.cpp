// The season sections of a career save as the season summary reads them: the same bytes as
// `mdlc` with its two dates and as `mecf`, searched for its competition nodes, team slot
// table, fixture list and statistics table, and read as statistics records.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "season/season_sections.hpp"

using namespace vnk::save;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);
  (void)read_season_dates(bytes);
  (void)find_stat_table(bytes);

  const CompetitionTree nodes = read_save_competition_nodes(bytes, size);
  for (const auto& [id, node] : nodes) VNK_FUZZ_CHECK(id >= 0 && static_cast<std::size_t>(id) < size / kCompetitionNodeSize);
  CompetitionTree merged;
  merge_competition_nodes(merged, nodes);
  VNK_FUZZ_CHECK(merged.size() == nodes.size());

  VNK_FUZZ_CHECK(read_team_slots(bytes, size).size() <= kTeamSlots);
  for (const FixtureEntry& f : read_fixture_entries(bytes, size)) VNK_FUZZ_CHECK(f.compobjid != 0 && f.compobjid != 0xFFFF);
  for (std::size_t at = 0; at + kStatRecordSize <= size; at += kStatRecordSize) {
    if (const auto slot = read_stat_record(bytes.subspan(at, kStatRecordSize))) {
      VNK_FUZZ_CHECK(slot->teamid >= 0 && slot->playerid >= 1 && slot->compobjid > 0);
    }
  }
  return 0;
}
