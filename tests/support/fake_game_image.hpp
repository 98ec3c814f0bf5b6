// A fake game process for the live reader's tests: a game module holding the code pattern
// and the registry slot, and the game's layout in its heap.
#pragma once

#include <cstdint>
#include <string>

#include "fake_process_memory.hpp"
#include "support/game_layout.hpp"

namespace vnk::test {

struct FakeGameImage {
  WrittenLayout written;
  std::uint64_t slot = 0;         // the registry slot inside the module
  std::uint64_t module_base = 0;
  std::uint64_t module_size = 0;
};

inline constexpr std::uint64_t kFakeModuleBase = 0x140000000;
inline constexpr std::uint64_t kFakeModuleSize = 0x200000;

// Process `pid` of `memory`, running, with the module `module_name` at kFakeModuleBase: two
// patterns target the slot and one a decoy, so the slot is the most referenced. The heap of
// each pid lies apart from the others'.
FakeGameImage add_fake_game(platform::FakeProcessMemory& memory, std::uint32_t pid, const GameLayout& layout,
                            const std::string& module_name = "FC27.exe");

}  // namespace vnk::test
