// How the live memory target lays its input out in a fake game process, for the target and
// for the seed writer: the input is the game module at kLiveModuleBase, and its first eight
// bytes are the registry slot.
#pragma once

#include <cstdint>

namespace vnk::fuzz {

inline constexpr std::uint64_t kLiveModuleBase = 0x140000000;

}  // namespace vnk::fuzz
