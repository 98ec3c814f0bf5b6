// Writes the season sections of an FC 27 career save: `mdlc` (two dates) and `mecf` (the
// competition node records, the 6,000 team slots, the fixture list and the 28,000-record
// statistics table, each behind the lead the game writes, with filler bytes between them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vnk::test {

inline constexpr std::size_t kSeasonStatRecords = 28000;
inline constexpr std::size_t kSeasonStatRecordSize = 64;
inline constexpr std::size_t kSeasonTeamSlots = 6000;
inline constexpr std::size_t kSeasonSlotSize = 23;
inline constexpr std::size_t kSeasonFixtureSize = 22;
inline constexpr std::size_t kSeasonNodeSize = 49;

// Competition record j of the list; record 0 should be the root "FIFA" (level 0, parent -1).
struct SeasonNodeRecord {
  std::string name;  // at most 7 bytes are written
  std::uint8_t level = 0;
  std::int64_t parent = -1;
};

struct SeasonFixtureRecord {
  std::uint8_t in_use = 1;
  std::uint16_t comp = 0;  // a competition node, or a stage or group of one
  std::uint32_t date = 0;  // YYYYMMDD
  std::uint16_t time = 0;
  std::uint16_t home = 0;  // team slots
  std::uint16_t away = 0;
  std::uint8_t hg = 255, ag = 255, hp = 0, ap = 0;
  std::uint8_t status = 0;  // 0: not played
};

// A statistics record; the defaults are a marked record out of use (no team).
struct SeasonStatRecord {
  std::uint8_t marker = 1;
  std::int64_t team = -1;    // stored + 1
  std::int64_t player = -1;  // stored + 1
  std::int64_t comp = 0;
  std::int64_t app = 0, rated_app = 0, mins = 0, rating_sum_x10 = 0, goals = 0, assists = 0, motm = 0;
  std::int64_t yellow = 0, red = 0, clean_sheets = 0, saves = 0, goals_conceded = 0;
};

struct MecfLayout {
  std::vector<SeasonNodeRecord> nodes;
  std::vector<std::int64_t> slot_teams;  // slot i -> team id; negative or past the end: no team
  std::vector<SeasonFixtureRecord> fixtures;   // record j has index j
  std::vector<SeasonStatRecord> stats;         // record i; the rest of the 28,000 are empty
};

struct WrittenMecf {
  std::string bytes;
  std::size_t nodes_at = 0;     // offset of competition record 0
  std::size_t slots_at = 0;     // offset of the u32 6000 before the slot records
  std::size_t fixtures_at = 0;  // offset of fixture record 0
  std::size_t table_start = 0;  // offset of statistics record 0
};

// Throws std::runtime_error when a value does not fit its field or the bytes would hold a
// database magic ("DB", 0, 8) that a reader of the payload would take for a database.
WrittenMecf write_mecf(const MecfLayout& layout);
// 64 bytes: "mdlc" at 5, the start date at 11, the current date at 26.
std::string write_mdlc(std::uint32_t season_start, std::uint32_t current_date);

}  // namespace vnk::test
