/*
 * Finds objects in the game's memory by service id, by a path of offsets or by table index. The
 * lookup probes the registry as a hash table, and table entries are checked for use before their
 * object is followed. Address sums are checked for wrapping before they are read, and a null
 * pointer found on the way gives none.
 */
#include "address.hpp"
#include "vnk/core/bytes.hpp"
#include "vnk/live/memory.hpp"

namespace vnk::live {
namespace {

// The registry object holds two tables of 541 slots; a selector tells which one is used.
constexpr std::uint64_t kSelectorOffset = 13064;
constexpr std::uint64_t kSecondTableOffset = 6496;
// Within a table, the 541 ids end at 72 + 2164 = 2236 and the pointers run from 2240 to 6568. The
// second table's ids start right there, at 6496 + 72, and its pointers end at 13064, where the
// selector lies.
constexpr std::uint64_t kIdsOffset = 72;
constexpr std::uint64_t kPointersOffset = 2240;
constexpr std::uint32_t kSlots = 541;
constexpr std::uint64_t kEntrySize = 32;

}  // namespace

std::optional<std::uint64_t> lookup_game_registry(const platform::ProcessReader& p, std::uint64_t registry,
                                                  std::uint32_t id) {
  const auto selector_at = add_address(registry, kSelectorOffset);
  const auto selector = selector_at ? read_u32(p, *selector_at) : std::nullopt;
  if (!selector) return std::nullopt;
  const auto table = *selector == 0 ? std::optional(registry) : add_address(registry, kSecondTableOffset);
  const auto ids_at = table ? add_address(*table, kIdsOffset) : std::nullopt;
  // Checking the address of the last pointer slot covers all earlier ones, so the sum in the loop
  // needs no check.
  const auto pointers_at = table ? add_address(*table, kPointersOffset + 8 * (kSlots - 1)) : std::nullopt;
  if (!ids_at || !pointers_at) return std::nullopt;
  const auto ids = read_block(p, *ids_at, 4 * kSlots);
  if (!ids) return std::nullopt;
  // Probing starts at id % 541 and steps by one, from slot 540 back to 0. An id of 0 marks a free
  // slot and ends the search; the probe count ends it when the table is full.
  for (std::uint32_t probe = 0, slot = id % kSlots; probe < kSlots; ++probe, slot = (slot + 1) % kSlots) {
    const std::uint32_t here = core::ByteReader(*ids).u32_at(4 * slot);
    if (here == id) {
      const auto object = read_u64(p, *table + kPointersOffset + 8 * slot);
      if (!object || *object == 0) return std::nullopt;
      return object;
    }
    if (here == 0) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> follow_pointer_chain(const platform::ProcessReader& p, std::uint64_t start,
                                                  std::span<const std::uint64_t> offsets) {
  if (start == 0) return std::nullopt;
  std::uint64_t current = start;
  for (std::uint64_t offset : offsets) {
    const auto at = add_address(current, offset);
    const auto next = at ? read_u64(p, *at) : std::nullopt;
    if (!next || *next == 0) return std::nullopt;
    current = *next;
  }
  return current;
}

std::optional<std::uint64_t> read_table_entry(const platform::ProcessReader& p, std::uint64_t table,
                                              std::uint64_t index) {
  if (index > UINT64_MAX / kEntrySize) return std::nullopt;
  const auto entry = add_address(table, kEntrySize * index);
  const auto in_use_at = entry ? add_address(*entry, 16) : std::nullopt;
  // A failed read is an empty optional, which never equals 1, so it counts as not in use.
  if (!in_use_at || read_u32(p, *in_use_at) != 1u) return std::nullopt;
  // This sum cannot wrap, since entry + 16 was checked above.
  const auto companion = read_u64(p, *entry + 8);
  if (!companion || *companion == 0) return std::nullopt;
  const auto companion_mark = add_address(*companion, 16);
  if (!companion_mark || read_u32(p, *companion_mark) != 1u) return std::nullopt;
  return follow_pointer_chain(p, *entry, kEntryChain);
}

}  // namespace vnk::live
