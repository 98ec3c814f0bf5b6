// The career that the running game holds: its date, the user's team, the league tables,
// the fixture counts and the players' statistics, read through the game's registry.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vnk/save/live_input.hpp"

#include "vnk/live/records.hpp"
#include "vnk/platform/process_memory.hpp"

namespace vnk::live {

inline constexpr std::uint32_t kMaxCompObjs = 200'000;
inline constexpr std::uint32_t kMaxFixtures = 100'000;

// Reads the career through the registry object whose address `registry_slot` holds. None
// at the first check that fails: a null pointer, a missing service, a broken chain or
// entry, a table beyond its bounds, a date out of range, an unreadable team. A result has a
// date of 2000-01-01 to 2100-12-31 (day 1 to 31), the user's team and all three lists.
std::optional<save::LiveCareerInput> read_live_career(const platform::ProcessReader& p, std::uint64_t registry_slot);

}  // namespace vnk::live
