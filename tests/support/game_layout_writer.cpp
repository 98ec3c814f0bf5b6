/*
 * Writes a GameLayout as linked blocks that can be followed from the registry: the selected table
 * gives a service, the service's chain leads to the competition object or the career table, and
 * these point on to the records, the date and the team. A block is allocated before a pointer to
 * it is written, and bytes not written stay zero. write_registry_ref() is a separate step that
 * takes the registry address write_game_layout() returns.
 */
#include "support/game_layout.hpp"

#include <cstring>

namespace vnk::test {
namespace {

constexpr std::uint32_t kCompetitionService = 0x0A613B9A;
constexpr std::uint32_t kCareerService = 0x1297F047;
constexpr std::uint32_t kSlots = 541;
constexpr std::uint64_t kRegistrySize = 13072;
// In each table the ids fill bytes 72 to 2235 and the objects 2240 to 6567. A second table 6496
// bytes on therefore starts its ids at 6568, just past the first table's objects, and ends at
// 13064, where the selector is kept.
constexpr std::uint64_t kSecondTable = 6496;
constexpr std::uint64_t kDateEntry = 24;
constexpr std::uint64_t kUserEntry = 129;

template <typename R, typename Encode>
std::string records(const std::vector<R>& rs, Encode encode) {
  std::string out;
  for (const R& r : rs) out += encode(r);
  return out;
}

// A block holding `bytes`; a one-byte block when there are none, so that it has an address.
std::uint64_t block_of(LayoutMemory& m, const std::string& bytes) {
  const std::uint64_t at = m.allocate(bytes.size());
  m.write(at, bytes);
  return at;
}

// A chain of fresh nodes from `start` through `offsets` to `target`.
void write_chain(LayoutMemory& m, std::uint64_t start, std::initializer_list<std::uint64_t> offsets,
                 std::uint64_t target) {
  std::uint64_t at = start;
  std::size_t left = offsets.size();
  for (std::uint64_t off : offsets) {
    // The last offset links to the target itself, so n offsets make n - 1 nodes. {0x20, 0x10}
    // writes a new node's address at start + 0x20 and the target at node + 0x10.
    const std::uint64_t next = --left == 0 ? target : m.allocate(0x40);
    m.write_u64(at + off, next);
    at = next;
  }
}

// Puts `id` → `object` into the registry table at `table`, probing from id mod 541.
void register_service(LayoutMemory& m, std::uint64_t table, std::uint32_t id, std::uint64_t object,
                      std::vector<bool>& used) {
  // For the competition service, 174144410 mod 541 is 297, which puts the id at table + 1260 and
  // the object at table + 4616. A taken slot moves the search on by one, wrapping from 540 to 0,
  // and it ends only if some slot is free.
  std::uint32_t slot = id % kSlots;
  while (used[slot]) slot = (slot + 1) % kSlots;
  used[slot] = true;
  m.write_u32(table + 72 + 4 * slot, id);
  m.write_u64(table + 2240 + 8 * slot, object);
}

// A career table entry in use whose object is `object`.
void write_entry(LayoutMemory& m, std::uint64_t table, std::uint64_t index, std::uint64_t object) {
  const std::uint64_t e = table + 32 * index;
  const std::uint64_t companion = m.allocate(24);
  m.write_u32(companion + 16, 1);
  // The entry reaches its object through one more pointer: entry + 24 gives the holder, whose 8
  // bytes give the object.
  const std::uint64_t holder = m.allocate(8);
  m.write_u64(holder, object);
  m.write_u64(e + 8, companion);
  m.write_u32(e + 16, 1);
  m.write_u64(e + 24, holder);
}

// A table header: the record count and the first record.
std::uint64_t write_header(LayoutMemory& m, std::size_t count, std::uint64_t first) {
  const std::uint64_t h = m.allocate(16);
  m.write_u32(h, static_cast<std::uint32_t>(count));
  // Noise between the 32-bit count and the pointer gives a wildly wrong count to a reader that
  // takes it as 64 bits.
  m.write(h + 4, std::string_view("\xA5\xA5\xA5\xA5", 4));
  m.write_u64(h + 8, first);
  return h;
}
std::uint64_t write_vector(LayoutMemory& m, std::uint64_t begin, std::size_t size) {
  const std::uint64_t v = m.allocate(16);
  m.write_u64(v, begin);
  // The end is the byte address just past the last record and no count is stored: five standings
  // of 24 bytes end at begin + 120.
  m.write_u64(v + 8, begin + size);
  return v;
}

}  // namespace

WrittenLayout write_game_layout(LayoutMemory& m, const GameLayout& g) {
  WrittenLayout w;
  w.registry = m.allocate(kRegistrySize);
  m.write_u32(w.registry + 13064, g.selector);
  const std::uint64_t used_table = g.selector == 0 ? w.registry : w.registry + kSecondTable;
  const std::uint64_t other_table = g.selector == 0 ? w.registry + kSecondTable : w.registry;

  // The competition data object and its tables.
  w.competition = m.allocate(152);
  const std::string compobjs = records(g.compobjs, compobj_record);
  const std::string fixtures = records(g.fixtures, fixture_record);
  const std::string standings = records(g.standings, standing_record);
  const std::string stats = records(g.stats, stat_record);
  w.compobj_header = write_header(m, g.compobjs.size(), block_of(m, compobjs));
  w.fixture_header = write_header(m, g.fixtures.size(), block_of(m, fixtures));
  w.stats = block_of(m, stats);
  w.standing_vector = write_vector(m, block_of(m, standings), standings.size());
  w.stat_vector = write_vector(m, w.stats, stats.size());
  m.write_u64(w.competition + 80, w.compobj_header);
  m.write_u64(w.competition + 96, w.fixture_header);
  m.write_u64(w.competition + 136, w.standing_vector);
  m.write_u64(w.competition + 144, w.stat_vector);

  // The career entries: the date and the user's team.
  w.career_table = m.allocate(32 * (kUserEntry + 1));
  w.date = m.allocate(64);
  m.write_u32(w.date + 52, g.day);
  m.write_u32(w.date + 56, g.month);
  m.write_u32(w.date + 60, g.year);
  const std::uint64_t user = m.allocate(32);
  w.team = m.allocate(504);
  m.write_u64(user + 24, w.team);
  m.write_u32(w.team + 500, g.user_team);
  write_entry(m, w.career_table, kDateEntry, w.date);
  write_entry(m, w.career_table, kUserEntry, user);

  // The services and their chains; the table not in use holds the same ids with objects
  // that lead nowhere.
  const std::uint64_t competition_service = m.allocate(0x40);
  const std::uint64_t career_service = m.allocate(0x40);
  write_chain(m, competition_service, {0x18, 0x10, 0x8, 0x0}, w.competition);
  write_chain(m, career_service, {0x20, 0x10}, w.career_table);
  std::vector<bool> used(kSlots), other_used(kSlots);
  register_service(m, used_table, kCompetitionService, competition_service, used);
  register_service(m, used_table, kCareerService, career_service, used);
  // This block stays zero, so a reader that picks the wrong table finds both ids but gets a null
  // pointer at the first hop.
  const std::uint64_t nowhere = m.allocate(0x40);
  register_service(m, other_table, kCompetitionService, nowhere, other_used);
  register_service(m, other_table, kCareerService, nowhere, other_used);
  return w;
}

std::array<std::uint8_t, 12> service_ref_pattern(std::uint64_t site, std::uint64_t target) {
  // The displacement counts from the end of the 7-byte instruction and is signed, so the slot may
  // lie below the site, but the distance must fit 32 bits. Site 0x1000 and target 0x3000 give
  // 0x1FF9, stored as F9 1F 00 00.
  const auto disp = static_cast<std::uint32_t>(static_cast<std::int64_t>(target - (site + 7)));
  // The last four bytes are kCompetitionService in little-endian order, so the two must change
  // together.
  std::array<std::uint8_t, 12> p = {0x48, 0x8B, 0x0D, 0, 0, 0, 0, 0xBA, 0x9A, 0x3B, 0x61, 0x0A};
  for (unsigned i = 0; i < 4; ++i) p[3 + i] = static_cast<std::uint8_t>(disp >> (8 * i));
  return p;
}

void write_registry_ref(LayoutMemory& m, std::uint64_t site, std::uint64_t slot, std::uint64_t registry) {
  m.write(site, service_ref_pattern(site, slot));
  m.write_u64(slot, registry);
}

}  // namespace vnk::test
