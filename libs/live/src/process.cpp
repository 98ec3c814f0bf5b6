/*
 * Finds the game's processes by name, opens one together with its module, and supplies the exact
 * reads that the lookups and decoders build on. Typed and block reads both pass through read_into,
 * so the rules for address 0 and for failure are kept in one place.
 */
#include "vnk/core/bytes.hpp"
#include "vnk/core/text.hpp"
#include "vnk/live/memory.hpp"

namespace vnk::live {

bool is_game_exe_name(std::string_view name) {
  return name.size() == kGameExeName.size() && core::ascii_iequals(name, kGameExeName);
}

std::vector<std::uint32_t> list_fc27_pids(const platform::ProcessList& processes) {
  return processes.pids_where(is_game_exe_name);
}

std::optional<GameProcess> open_game_process(const platform::ProcessMemory& memory, std::uint32_t pid) {
  auto reader = memory.open(pid);
  if (!reader || !reader->still_running()) return std::nullopt;
  const auto modules = reader->modules();
  if (!modules) return std::nullopt;
  for (const auto& m : *modules) {
    // The size is tested against 32 bits before the cast narrows it, and the zero tests uphold
    // what GameProcess promises about its fields.
    if (is_game_exe_name(m.name) && m.base != 0 && m.size != 0 && m.size <= UINT32_MAX) {
      return GameProcess{std::move(reader), m.base, static_cast<std::uint32_t>(m.size)};
    }
  }
  return std::nullopt;
}

bool process_still_running(const GameProcess& game) { return game.reader->still_running(); }

bool read_into(const platform::ProcessReader& p, std::uint64_t address, std::span<std::uint8_t> out) {
  // This test comes first, so even an empty read fails at address 0.
  if (address == 0) return false;
  if (out.empty()) return true;
  return p.read(address, out);
}

namespace {
template <typename T>
std::optional<T> read_value(const platform::ProcessReader& p, std::uint64_t address) {
  std::uint8_t b[sizeof(T)];
  if (!read_into(p, address, b)) return std::nullopt;
  return core::load_le<T>(b);
}
}  // namespace

std::optional<std::uint64_t> read_u64(const platform::ProcessReader& p, std::uint64_t address) {
  return read_value<std::uint64_t>(p, address);
}
std::optional<std::uint32_t> read_u32(const platform::ProcessReader& p, std::uint64_t address) {
  return read_value<std::uint32_t>(p, address);
}

std::optional<Bytes> read_block(const platform::ProcessReader& p, std::uint64_t address, std::size_t count) {
  // The allocator leaves these bytes uninitialised, so the buffer may be handed out only after the
  // read has succeeded.
  Bytes out(count);
  if (!read_into(p, address, out)) return std::nullopt;
  return out;
}

}  // namespace vnk::live
