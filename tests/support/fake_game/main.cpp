// A stand-in for the running game: it writes the game's layout into its own memory, keeps
// the code pattern and the registry slot in its initialised data (inside its own module),
// lets any process of this user read it, prints "ready" and then takes commands on its
// standard input, one a line, each answered "ok": "date Y M D", "goal", "exit".
#include <sys/prctl.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "support/game_layout.hpp"

namespace {

// Initialised, so both lie in the program file's data mapping, not in anonymous memory.
alignas(16) std::uint8_t code_area[32] = {1};
alignas(8) std::uint64_t registry_slot = 1;

std::uint64_t address_of(const void* p) { return reinterpret_cast<std::uint64_t>(p); }

}  // namespace

int main() {
  ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  vnk::test::LocalLayoutMemory memory;
  const vnk::test::WrittenLayout w = vnk::test::write_game_layout(memory, vnk::test::layout_of(vnk::test::fake_game_career()));
  vnk::test::write_registry_ref(memory, address_of(code_area), address_of(&registry_slot), w.registry);
  std::cout << vnk::test::kFakeGameReady << std::endl;
  std::uint16_t goals = static_cast<std::uint16_t>(vnk::test::fake_game_career().slots.at(0).goals);
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "exit") return 0;
    if (command == "date") {
      std::uint32_t y = 0, m = 0, d = 0;
      in >> y >> m >> d;
      memory.write_u32(w.date + 52, d);
      memory.write_u32(w.date + 56, m);
      memory.write_u32(w.date + 60, y);
    } else if (command == "goal") {
      ++goals;
      // The first used record follows one empty record.
      memory.write(w.stats + 92 + 16, std::string_view(reinterpret_cast<const char*>(&goals), 2));
    }
    std::cout << "ok" << std::endl;
  }
  return 0;
}
