// The running game's memory: its processes, the game module, exact reads, the scan for the
// object registry, registry lookups, pointer chains and entry tables. Everything here reads
// and nothing is kept: the caller holds the open process between calls. Every failure is
// silent; the caller treats it as the absence of live data.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "vnk/platform/process_list.hpp"
#include "vnk/platform/process_memory.hpp"

namespace vnk::live {

// The executable's name, compared with ASCII letters folded.
inline constexpr std::string_view kGameExeName = "fc27.exe";
inline constexpr std::uint32_t kCompetitionServiceId = 0x0A613B9A;
inline constexpr std::uint32_t kCareerServiceId = 0x1297F047;
inline constexpr std::uint64_t kCompetitionChain[] = {0x18, 0x10, 0x8, 0x0};
inline constexpr std::uint64_t kCareerChain[] = {0x20, 0x10};
inline constexpr std::uint64_t kEntryChain[] = {0x18, 0x0};

// The module scan reads windows of this size, each with a few bytes more so that a pattern
// that starts near a window's end is matched whole; an unreadable window is read again in
// chunks.
inline constexpr std::uint64_t kScanWindow = 16u << 20;
inline constexpr std::uint64_t kScanChunk = 64u << 10;
inline constexpr std::uint64_t kPatternOverlap = 11;
// The game's code aims the pattern at a handful of addresses. A module whose patterns aim at
// more distinct addresses than this is not the game: its scan ends there, so the counts never
// take more memory than the window does (about 40 bytes a counted address).
inline constexpr std::size_t kMaxScanTargets = std::size_t{1} << 18;

// Bytes read from the game. The buffer is not cleared first: a read fills all of it or fails.
template <typename T>
struct FilledByReadAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = FilledByReadAllocator<U>;
  };
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using Bytes = std::vector<std::uint8_t, FilledByReadAllocator<std::uint8_t>>;

// One game process opened for reading, with the place of its game module.
struct GameProcess {
  std::unique_ptr<platform::ProcessReader> reader;
  std::uint64_t module_base = 0;  // never 0
  std::uint32_t module_size = 0;  // never 0
  std::uint32_t pid() const { return reader->pid(); }
};

// Whether a process or module name is the game's: exactly "fc27.exe" with ASCII letters
// folded to lower case.
bool is_game_exe_name(std::string_view name);
// The ids of the game's processes in listing order.
std::vector<std::uint32_t> list_fc27_pids(const platform::ProcessList& processes);
// Opens `pid` when it still runs and has a game module with a non-zero base and a non-zero
// size that fits in 32 bits: the game's module is one image, and a file mapped over a wider
// span (its mappings far apart) is not the game.
std::optional<GameProcess> open_game_process(const platform::ProcessMemory& memory, std::uint32_t pid);
bool process_still_running(const GameProcess& game);

// Exact reads: all bytes or nothing. Address 0 never reads; an empty buffer reads at once.
bool read_into(const platform::ProcessReader& p, std::uint64_t address, std::span<std::uint8_t> out);
std::optional<std::uint64_t> read_u64(const platform::ProcessReader& p, std::uint64_t address);
std::optional<std::uint32_t> read_u32(const platform::ProcessReader& p, std::uint64_t address);
std::optional<Bytes> read_block(const platform::ProcessReader& p, std::uint64_t address,
                                                    std::size_t count);

// The targets of the registry-loading code pattern in `bytes` (whose first byte lies at
// `address`), for the patterns that begin before `start_limit`, in position order with
// repeats. The pattern is MOV RCX,[RIP+disp32] followed by MOV EDX,kCompetitionServiceId;
// its target is the address of its end of the first instruction plus disp32.
std::vector<std::uint64_t> find_service_ref_sites(std::span<const std::uint8_t> bytes, std::uint64_t address,
                                                  std::size_t start_limit);
// The address inside [base, base + size) that the pattern targets most often (of equal
// counts the lowest): the game's registry slot. None when no pattern targets the module, and
// when the scan is cut short: the process has exited, `go_on` (asked before every read) says
// stop, or the patterns aim at more than kMaxScanTargets addresses.
std::optional<std::uint64_t> find_most_referenced_global(const platform::ProcessReader& p, std::uint64_t base,
                                                         std::uint64_t size,
                                                         const std::function<bool()>& go_on = {});

// The object that the registry at `registry` holds for `id`; none when absent or null.
std::optional<std::uint64_t> lookup_game_registry(const platform::ProcessReader& p, std::uint64_t registry,
                                                  std::uint32_t id);
// Follows `offsets` from `start`: each step reads the pointer at current + offset. None at
// a null start, a failed read or a null pointer (also at the last step).
std::optional<std::uint64_t> follow_pointer_chain(const platform::ProcessReader& p, std::uint64_t start,
                                                  std::span<const std::uint64_t> offsets);
// The object of entry `index` of a table of 32-byte entries, when the entry is in use.
std::optional<std::uint64_t> read_table_entry(const platform::ProcessReader& p, std::uint64_t table,
                                              std::uint64_t index);

}  // namespace vnk::live
