// The career that the running game holds: its date, the user's team, the league tables,
// the fixture counts and the players' statistics, read through the game's registry.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vnk/live/records.hpp"
#include "vnk/platform/process_memory.hpp"

namespace vnk::live {

// What one read of the game's career gives.
struct LiveCareer {
  std::int32_t year = 0;  // 2000 to 2100
  std::uint8_t month = 0;  // 1 to 12
  std::uint8_t day = 0;    // 1 to 31
  std::int64_t user_teamid = 0;
  std::vector<StageStanding> standings;  // ascending compobjid
  std::vector<FixtureCount> fixtures;    // ascending compobjid
  std::vector<StatSlot> slots;           // in the game's order
  friend bool operator==(const LiveCareer&, const LiveCareer&) = default;
};

inline constexpr std::uint32_t kMaxCompObjs = 200'000;
inline constexpr std::uint32_t kMaxFixtures = 100'000;

// Reads the career through the registry object whose address `registry_slot` holds. None
// at the first check that fails: a null pointer, a missing service, a broken chain or
// entry, a table beyond its bounds, a date out of range, an unreadable team.
std::optional<LiveCareer> read_live_career(const platform::ProcessReader& p, std::uint64_t registry_slot);

}  // namespace vnk::live
