/*
 * Reads a career in two halves, each reached from the registry by a service id and a pointer
 * chain. The competition half comes first: its tree nodes are decoded before the standings and
 * fixtures, whose records name those nodes by index. The career half then gives the date and the
 * user's team from a table of entries. Each step hands an optional to the next, so a failure
 * anywhere falls through to one test and ends the read. The result is filled piece by piece in a
 * local object, which the caller sees only when both halves have succeeded.
 */
#include "vnk/live/career.hpp"

#include <algorithm>

#include "address.hpp"
#include "vnk/live/memory.hpp"

namespace vnk::live {
namespace {

// Offsets in the competition data object.
constexpr std::uint64_t kCompObjHeader = 80;
// All four offsets hold a pointer to a structure, not the structure itself. The tree nodes and
// fixtures have a header with a count; the standings and statistics have a pair of begin and end
// pointers.
constexpr std::uint64_t kFixtureHeader = 96;
constexpr std::uint64_t kStandingVector = 136;
constexpr std::uint64_t kStatVector = 144;
// Entries of the career table and what their objects hold.
constexpr std::uint64_t kDateEntry = 24;
// Entry numbers, not byte offsets: with 32-byte entries, entry 24 starts at byte 768 of the table
// and entry 129 at byte 4128.
constexpr std::uint64_t kUserEntry = 129;
constexpr std::uint64_t kDayOffset = 52, kMonthOffset = 56, kYearOffset = 60;
// The team id is two steps from the user entry's object: the pointer at +24, then a u32 at +500 of
// what it points to.
constexpr std::uint64_t kUserTeamObject = 24, kTeamIdOffset = 500;

using Reader = platform::ProcessReader;

// A pointer read at base + offset that must not be null.
std::optional<std::uint64_t> pointer_at(const Reader& p, std::uint64_t base, std::uint64_t offset) {
  const auto at = add_address(base, offset);
  const auto v = at ? read_u64(p, *at) : std::nullopt;
  if (!v || *v == 0) return std::nullopt;
  return v;
}

// Where the records of a vector at `vector` lie: [begin, end), begin not null, at most `max`
// bytes and whole records.
struct Extent {
  std::uint64_t begin = 0;
  std::size_t size = 0;
};
std::optional<Extent> vector_extent(const Reader& p, std::uint64_t vector, std::size_t record, std::size_t max) {
  const auto begin = read_u64(p, vector);
  const auto end_at = add_address(vector, 8);
  const auto end = end_at ? read_u64(p, *end_at) : std::nullopt;
  // An end below the begin is refused here because the unsigned subtraction below would wrap to a
  // huge size. Equal pointers pass and mean an empty vector.
  if (!begin || !end || *begin == 0 || *end < *begin) return std::nullopt;
  const std::uint64_t size = *end - *begin;
  // The bound is tested before the size decides an allocation, since the value comes from another
  // process's memory.
  if (size > max || size % record != 0) return std::nullopt;
  return Extent{*begin, static_cast<std::size_t>(size)};
}

// The records of an extent; an empty one reads nothing.
std::optional<Bytes> extent_bytes(const Reader& p, const Extent& e) {
  if (e.size == 0) return Bytes{};
  return read_block(p, e.begin, e.size);
}

// A table behind a header: u32 count at +0, first record at +8.
struct Header {
  std::uint32_t count = 0;
  std::uint64_t first = 0;
};
// A null first record is let through, because it may go with a count of zero; callers test it when
// they need records.
std::optional<Header> header_at(const Reader& p, std::uint64_t header) {
  const auto count = read_u32(p, header);
  const auto first_at = add_address(header, 8);
  const auto first = first_at ? read_u64(p, *first_at) : std::nullopt;
  if (!count || !first) return std::nullopt;
  return Header{*count, *first};
}

// The competition objects, standings, fixture counts and statistics into `out`.
bool read_competition_tables(const Reader& p, std::uint64_t c, save::LiveCareerInput& out) {
  const auto h1 = pointer_at(p, c, kCompObjHeader);
  const auto objs = h1 ? header_at(p, *h1) : std::nullopt;
  // At least one node is required. The upper bound keeps the read at 200,000 * 48 = 9,600,000
  // bytes at most.
  if (!objs || objs->count < 1 || objs->count > kMaxCompObjs || objs->first == 0) return false;
  const auto obj_bytes = read_block(p, objs->first, objs->count * kCompObjRecordSize);
  const auto entries = obj_bytes ? parse_compobj_records(*obj_bytes) : std::nullopt;
  if (!entries) return false;

  // An empty vector yields an empty list and the read goes on; only a broken one ends it.
  const auto v1 = pointer_at(p, c, kStandingVector);
  const auto standing_extent = v1 ? vector_extent(p, *v1, kStandingRecordSize, kMaxStandingBytes) : std::nullopt;
  const auto standing_bytes = standing_extent ? extent_bytes(p, *standing_extent) : std::nullopt;
  auto standings = standing_bytes ? collect_league_stages(*standing_bytes, *entries) : std::nullopt;
  if (!standings) return false;
  out.standings = std::move(*standings);

  const auto h2 = pointer_at(p, c, kFixtureHeader);
  const auto fixtures = h2 ? header_at(p, *h2) : std::nullopt;
  // With a count of zero the first-record pointer is not looked at and the fixture list stays
  // empty, which counts as success.
  if (!fixtures || fixtures->count > kMaxFixtures) return false;
  if (fixtures->count > 0) {
    if (fixtures->first == 0) return false;
    const auto fixture_bytes = read_block(p, fixtures->first, fixtures->count * kFixtureRecordSize);
    auto counts = fixture_bytes ? count_league_fixtures(*fixture_bytes, *entries) : std::nullopt;
    if (!counts) return false;
    out.fixtures = std::move(*counts);
  }

  const auto v2 = pointer_at(p, c, kStatVector);
  // The byte limit is no multiple of 92: the largest size that passes is 91,180 records, or
  // 8,388,560 bytes.
  const auto stat_extent = v2 ? vector_extent(p, *v2, kStatRecordSize, kMaxStatBytes) : std::nullopt;
  const auto stat_bytes = stat_extent ? extent_bytes(p, *stat_extent) : std::nullopt;
  auto slots = stat_bytes ? parse_stat_slots(*stat_bytes) : std::nullopt;
  if (!slots) return false;
  out.slots = std::move(*slots);
  return true;
}

// The date and the user's team from the career entry table at `b`.
bool read_career_entries(const Reader& p, std::uint64_t b, save::LiveCareerInput& out) {
  const auto date = read_table_entry(p, b, kDateEntry);
  if (!date) return false;
  std::uint32_t v[3];  // day, month, year: all three must read
  const std::uint64_t offsets[3] = {kDayOffset, kMonthOffset, kYearOffset};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto at = add_address(*date, offsets[i]);
    const auto value = at ? read_u32(p, *at) : std::nullopt;
    if (!value) return false;
    v[i] = *value;
  }
  const auto [day, month, year] = v;
  // The values are tested as full 32-bit numbers, before the casts below narrow them. A month of
  // 257 fails here, where a cast first would have turned it into 1.
  if (day < 1 || day > 31 || month < 1 || month > 12 || year < 2000 || year > 2100) return false;
  const auto user = read_table_entry(p, b, kUserEntry);
  const auto team_object = user ? pointer_at(p, *user, kUserTeamObject) : std::nullopt;
  const auto team_at = team_object ? add_address(*team_object, kTeamIdOffset) : std::nullopt;
  const auto team = team_at ? read_u32(p, *team_at) : std::nullopt;
  if (!team) return false;
  out.date = {static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
  out.user_teamid = static_cast<std::int32_t>(*team);
  return true;
}

}  // namespace

std::optional<save::LiveCareerInput> read_live_career(const platform::ProcessReader& p, std::uint64_t registry_slot) {
  const auto registry = read_u64(p, registry_slot);
  if (!registry || *registry == 0) return std::nullopt;
  save::LiveCareerInput out;
  const auto s1 = lookup_game_registry(p, *registry, kCompetitionServiceId);
  // Each offset is one read: the pointer at s1 + 0x18, then those at +0x10, +0x8 and +0x0 of the
  // pointer just found. The last value read is c.
  const auto c = s1 ? follow_pointer_chain(p, *s1, kCompetitionChain) : std::nullopt;
  if (!c || !read_competition_tables(p, *c, out)) return std::nullopt;
  const auto s2 = lookup_game_registry(p, *registry, kCareerServiceId);
  const auto b = s2 ? follow_pointer_chain(p, *s2, kCareerChain) : std::nullopt;
  if (!b || !read_career_entries(p, *b, out)) return std::nullopt;
  return out;
}

}  // namespace vnk::live
