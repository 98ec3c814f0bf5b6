// A stand-in for the running game: it writes the game's layout into its own memory, keeps
// the code pattern and the registry slot in its initialised data (inside its own module),
// lets any process of this user read it, prints "ready" and then takes commands on its
// standard input, one a line, each answered "ok": "date Y M D", "goal", "exit".
// Started with "span N" it also maps its own file N bytes below its first mapping, so that
// the file's mappings lie N bytes apart; with "flood N" it puts N bytes of code patterns,
// each aiming at an address of its own, below its file and maps the file once more below
// them, so that the patterns lie inside the span of the file's mappings. It prints "failed"
// when it cannot.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "support/game_layout.hpp"

namespace {

// Initialised, so both lie in the program file's data mapping, not in anonymous memory.
alignas(16) std::uint8_t code_area[32] = {1};
alignas(8) std::uint64_t registry_slot = 1;

std::uint64_t address_of(const void* p) { return reinterpret_cast<std::uint64_t>(p); }

// The lowest address at which this program's file is mapped; 0 when not found.
std::uint64_t lowest_own_mapping() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 0;
  const std::string path(exe, static_cast<std::size_t>(n));
  std::ifstream maps("/proc/self/maps");
  std::uint64_t low = 0;
  for (std::string line; std::getline(maps, line);) {
    if (line.size() <= path.size() || line.compare(line.size() - path.size(), path.size(), path) != 0) continue;
    const std::uint64_t start = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
    if (low == 0 || start < low) low = start;
  }
  return low;
}

// Maps one page of this program's file at `at` exactly.
bool map_own_file_at(std::uint64_t at) {
  const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  void* p = ::mmap(reinterpret_cast<void*>(at), 4096, PROT_READ, MAP_PRIVATE | MAP_FIXED_NOREPLACE, fd, 0);
  ::close(fd);
  return p == reinterpret_cast<void*>(at);
}

// Below the program's file: `size` bytes of patterns, each aiming at an address of its own,
// then one more page of the file below them.
bool flood_below(std::uint64_t low, std::uint64_t size) {
  size -= size % 4096;
  if (size == 0 || low < size + 8192) return false;
  const std::uint64_t at = low - size;
  void* p = ::mmap(reinterpret_cast<void*>(at), size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (p != reinterpret_cast<void*>(at)) return false;
  auto* bytes = static_cast<std::uint8_t*>(p);
  for (std::uint64_t i = 0; i + 12 <= size; i += 12) {
    const auto pattern = vnk::test::service_ref_pattern(at + i, at + i / 12 * 8);
    std::memcpy(bytes + i, pattern.data(), pattern.size());
  }
  return map_own_file_at(at - 4096);
}

bool set_up(int argc, char** argv) {
  if (argc < 3) return true;
  const std::string mode = argv[1];
  const std::uint64_t n = std::stoull(argv[2]);
  const std::uint64_t low = lowest_own_mapping();
  if (low == 0) return false;
  if (mode == "span") return low > n + 4096 && map_own_file_at((low - n) & ~std::uint64_t{4095});
  if (mode == "flood") return flood_below(low, n);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  if (!set_up(argc, argv)) {
    std::cout << "failed" << std::endl;
    return 1;
  }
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
