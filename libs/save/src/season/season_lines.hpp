// The season's statistics lines (from the save's statistics table or the running game's
// slots) and its fixtures grouped by competition, with the counts the summary takes from
// them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "season/season_sections.hpp"
#include "vnk/save/live_input.hpp"

namespace vnk::save {

using IdCounts = std::unordered_map<std::int64_t, std::int64_t>;

struct SeasonLines {
  std::vector<StatSlot> slots;      // the lines with an appearance, in reading order
  IdCounts competition_matches;     // competition -> sum of `motm` over all its lines
  IdCounts competition_lines;       // competition -> lines with an appearance
  std::set<std::int64_t> competitions;  // with an appearance
};

// Counts one used line: its `motm` always, the rest only with an appearance.
void add_stat_line(SeasonLines& lines, const StatSlot& slot);
// The used records of the statistics table at `table_start`, in index order.
SeasonLines read_save_stat_lines(ByteView mecf, std::size_t table_start);
// The live slots with a team (>= 0), a player (> 0) and a competition (> 0), in their order.
SeasonLines read_live_stat_lines(const std::vector<LiveStatSlotInput>& slots);

struct SeasonFixtures {
  std::map<std::int64_t, std::vector<FixtureEntry>> by_competition;  // in fixture order
  IdCounts played;  // competition -> fixtures played
};
// Each fixture under the competition its stage or group belongs to.
SeasonFixtures group_fixtures(const std::vector<FixtureEntry>& fixtures, const CompetitionTree& tree);
// The running game's played counts, a later entry of a competition replacing an earlier one.
IdCounts live_played_fixtures(const std::vector<LiveFixtureCountInput>& fixtures);

}  // namespace vnk::save
