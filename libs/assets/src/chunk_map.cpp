/*
 * Probes linearly from a GUID's home slot until it meets the GUID or an unused slot. This relies
 * on a power-of-two slot count, for the mask, and on a free slot, which the growth check before
 * each insert ensures. Inserting may move all slots, so pointers from find do not outlive it.
 */
#include "chunk_map.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>

namespace vnk::assets {

std::size_t ChunkMap::home(const Guid& guid) const { return GuidHash{}(guid) * 0x9E3779B97F4A7C15ULL >> 20 & (slots_.size() - 1); }

const ChunkLocation* ChunkMap::find(const Guid& guid) const {
  // Also covers the table before its first insert, when there are no slots to probe.
  if (size_ == 0) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(guid);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.used) return nullptr;
    if (same_guid(s.guid, guid)) return &s.loc;
  }
}

const ChunkLocation& ChunkMap::at(const Guid& guid) const {
  const ChunkLocation* loc = find(guid);
  if (!loc) throw std::out_of_range("ChunkMap::at");
  return *loc;
}

void ChunkMap::insert_or_assign(const Guid& guid, const ChunkLocation& loc) {
  // With 64 slots the 49th location doubles the table, as 4 * 49 exceeds 192.
  if (4 * (size_ + 1) > 3 * slots_.size()) rehash(std::max<std::size_t>(64, 2 * slots_.size()));
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(guid);; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.used && !same_guid(s.guid, guid)) continue;
    if (!s.used) ++size_;
    s = Slot{guid, loc, true};
    return;
  }
}

void ChunkMap::reserve(std::size_t n) {
  // 47 gives 63, rounded up to 64 slots; 48 gives 65, so 128.
  const std::size_t wanted = std::bit_ceil(n + n / 3 + 1);
  if (wanted > slots_.size()) rehash(wanted);
}

void ChunkMap::rehash(std::size_t slot_count) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slot_count));
  size_ = 0;
  for (const Slot& s : old)
    if (s.used) insert_or_assign(s.guid, s.loc);
}

}  // namespace vnk::assets
