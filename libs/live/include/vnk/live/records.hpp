// The game's in-memory records and their decoders: competition objects, league standings,
// fixtures and player statistics, decoded into the live records the career analysis takes.
// Each decoder bounds its input; a record that fails a test is skipped and the others stay.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vnk/save/live_input.hpp"

namespace vnk::live {

inline constexpr std::size_t kCompObjRecordSize = 48;
inline constexpr std::size_t kStandingRecordSize = 24;
inline constexpr std::size_t kFixtureRecordSize = 24;
inline constexpr std::size_t kStatRecordSize = 92;
inline constexpr std::size_t kMaxStandingBytes = 480'023;     // 20,000 records
inline constexpr std::size_t kMaxFixtureBytes = 2'400'023;    // 100,000 records
inline constexpr std::size_t kMaxStatBytes = 8'388'608;

// Levels of the competition tree: 0 the root, 3 a competition, 4 a stage, 5 a group.
inline constexpr std::uint8_t kCompetitionLevel = 3;
inline constexpr std::uint8_t kStageLevel = 4;

// One node of the game's competition tree.
struct CompObjEntry {
  std::string shortname;  // at most 7 characters
  std::string type_name;  // at most 33 characters, e.g. "FCE_League_Stage"
  std::int16_t id = 0;    // negative: an unusable record
  std::int16_t parent = 0;
  std::uint8_t level = 0;
  friend bool operator==(const CompObjEntry&, const CompObjEntry&) = default;
};

// Record k of the bytes is entry k; none unless the size is a multiple of 48.
std::optional<std::vector<CompObjEntry>> parse_compobj_records(std::span<const std::uint8_t> bytes);
// The first record of level `level` on the parent chain from `index` (itself included), at
// most 32 records deep; none on a bad index, a negative id, a level passed or a broken chain.
const CompObjEntry* find_ancestor_of_level(std::span<const CompObjEntry> entries, std::uint16_t index,
                                           std::uint8_t level);
// The league tables by competition (ascending id), the rows of its league stages and groups
// in record order; none when the bytes break the bounds.
std::optional<std::vector<save::LiveStandingInput>> collect_league_stages(std::span<const std::uint8_t> bytes,
                                                                std::span<const CompObjEntry> entries);
// Played and total fixtures by competition, ascending id; none when the bytes break the bounds.
std::optional<std::vector<save::LiveFixtureCountInput>> count_league_fixtures(std::span<const std::uint8_t> bytes,
                                                               std::span<const CompObjEntry> entries);
// The used statistics records in record order; none when the bytes break the bounds.
std::optional<std::vector<save::LiveStatSlotInput>> parse_stat_slots(std::span<const std::uint8_t> bytes);

}  // namespace vnk::live
