/*
 * Lays out the season sections as packed little-endian records in byte strings. Each record writer
 * makes a zeroed block of its full size and pokes fields in at fixed offsets; write_mecf joins the
 * blocks with filler between them and notes where each one begins, so that a test can find or
 * damage a record. The statistics records are packed by bits and go through set_bits, which
 * refuses values that do not fit.
 */
#include "support/season_writer.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "support/synthetic_season.hpp"

namespace vnk::test {

namespace {

void put_u16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void put_u32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes `value` into `width` bits from bit `bit` (least significant bit of each byte first).
void set_bits(std::string& b, std::size_t at, std::size_t bit, unsigned width, std::int64_t value) {
  const auto v = static_cast<std::uint64_t>(value);
  // The shift leaves the bits above the field, so a 7-bit field takes 0 to 127 and 128 throws
  // instead of spilling into its neighbour.
  if (value < 0 || v >> width != 0) throw std::runtime_error(fmt::format("{} does not fit in {} bits", value, width));
  for (unsigned i = 0; i < width; ++i) {
    const std::size_t k = bit + i;
    // Bits are only ever switched on, so the target must still be zero there. Bit 26 of a record,
    // for example, is bit 2 of its byte 3 (26 / 8 and 26 % 8).
    if ((v >> i) & 1) b[at + k / 8] = static_cast<char>(static_cast<unsigned char>(b[at + k / 8]) | (1u << (k % 8)));
  }
}

// Bytes 0x10..0x4F: never 0, so no record, table lead or database magic begins in them.
std::string filler_bytes(std::size_t n, std::uint64_t seed) {
  std::string out(n, '\0');
  // Seeds lie 977 apart, so runs of neighbouring seeds up to that length take different inputs.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(0x10 + synthetic_mix(seed * 977 + i) % 0x40);
  return out;
}

std::string node_records(const std::vector<SeasonNodeRecord>& nodes) {
  std::string out(nodes.size() * kSeasonNodeSize, '\0');
  for (std::size_t j = 0; j < nodes.size(); ++j) {
    const std::size_t at = j * kSeasonNodeSize;
    out[at] = 1;
    put_u16(out, at + 1, static_cast<std::uint16_t>(j));
    if (j > 0) {  // not read; record 0 keeps them 0
      out[at + 3] = static_cast<char>(0xA5);
      out[at + 4] = static_cast<char>(0x5A);
    }
    out[at + 5] = static_cast<char>(nodes[j].level);
    // Going through int16_t keeps a parent of -1 as 0xFFFF.
    put_u16(out, at + 6, static_cast<std::uint16_t>(static_cast<std::int16_t>(nodes[j].parent)));
    // The cut at 7 bytes keeps the name in offsets 8 to 14, clear of what starts at 15.
    const std::string name = nodes[j].name.substr(0, 7);
    out.replace(at + 8, name.size(), name);
    if (j == 0) out.replace(at + 15, 4, "FIFA");
  }
  return out;
}

std::string slot_records(const std::vector<std::int64_t>& teams) {
  std::string out(4 + kSeasonTeamSlots * kSeasonSlotSize, '\0');
  put_u32(out, 0, kSeasonTeamSlots);
  for (std::size_t i = 0; i < kSeasonTeamSlots; ++i) {
    const std::size_t at = 4 + i * kSeasonSlotSize;
    out[at] = 1;
    put_u16(out, at + 1, static_cast<std::uint16_t>(i));
    out[at + 3] = static_cast<char>(0xC3);  // not read
    out[at + 4] = static_cast<char>(0x3C);
    // The block has its full 6,000 records however short the list is; slots past its end get -1,
    // stored as 0xFFFFFFFF.
    const std::int64_t team = i < teams.size() ? teams[i] : -1;
    put_u32(out, at + 5, static_cast<std::uint32_t>(static_cast<std::int32_t>(team)));
  }
  return out;
}

std::string fixture_records(const std::vector<SeasonFixtureRecord>& fixtures) {
  std::string out(fixtures.size() * kSeasonFixtureSize, '\0');
  for (std::size_t j = 0; j < fixtures.size(); ++j) {
    const std::size_t at = j * kSeasonFixtureSize;
    const SeasonFixtureRecord& f = fixtures[j];
    out[at] = static_cast<char>(f.in_use);
    out[at + 1] = 1;
    put_u16(out, at + 2, static_cast<std::uint16_t>(j));
    put_u16(out, at + 4, f.comp);
    out[at + 6] = static_cast<char>(0x77);  // not read
    put_u32(out, at + 7, f.date);
    put_u16(out, at + 11, f.time);
    put_u16(out, at + 13, f.home);
    out[at + 15] = static_cast<char>(f.hg);
    out[at + 16] = static_cast<char>(f.hp);
    put_u16(out, at + 17, f.away);
    out[at + 19] = static_cast<char>(f.ag);
    out[at + 20] = static_cast<char>(f.ap);
    out[at + 21] = static_cast<char>(f.status);
  }
  return out;
}

void stat_record(std::string& out, std::size_t at, const SeasonStatRecord& r) {
  out[at] = static_cast<char>(r.marker);
  // Ids are stored plus one because the field is unsigned: -1 for none becomes 0, and anything
  // lower throws in set_bits. With 18 bits the highest team id is 262,142, with 19 bits the
  // highest player id is 524,286.
  set_bits(out, at, 8, 18, r.team + 1);
  set_bits(out, at, 26, 19, r.player + 1);
  set_bits(out, at, 45, 12, r.comp);
  // A record without a team ends here: its bits from 57 on stay 0, and figures set in it are
  // dropped.
  if (r.team < 0) return;
  // Bits 88..95 and 104 are not read: set, so that no run of a used record reads as a
  // database magic.
  set_bits(out, at, 57, 15, r.mins);
  set_bits(out, at, 72, 16, r.rating_sum_x10);
  set_bits(out, at, 88, 8, 0x5A);
  set_bits(out, at, 96, 8, r.goals);
  set_bits(out, at, 104, 1, 1);
  set_bits(out, at, 105, 6, r.yellow);
  set_bits(out, at, 111, 6, r.red);
  set_bits(out, at, 117, 7, r.app);
  set_bits(out, at, 124, 7, r.rated_app);
  set_bits(out, at, 131, 8, r.assists);
  set_bits(out, at, 139, 7, r.motm);
  set_bits(out, at, 146, 8, r.saves);
  set_bits(out, at, 154, 8, r.goals_conceded);
  set_bits(out, at, 162, 7, r.clean_sheets);
}

// The table has a fixed size of 4 + 28,000 * 64 = 1,792,004 bytes, count included, whatever the
// number of records given; the rest are default records.
std::string stat_records(const std::vector<SeasonStatRecord>& stats) {
  if (stats.size() > kSeasonStatRecords) throw std::runtime_error("more than 28,000 statistics records");
  std::string out(4 + kSeasonStatRecords * kSeasonStatRecordSize, '\0');
  put_u32(out, 0, kSeasonStatRecords);
  for (std::size_t i = 0; i < kSeasonStatRecords; ++i) {
    stat_record(out, 4 + i * kSeasonStatRecordSize, i < stats.size() ? stats[i] : SeasonStatRecord{});
  }
  return out;
}

}  // namespace

// Every offset is taken as the size of the string just before its block is appended, so filler and
// the two lead bytes 01 01 must go in first. Adding or resizing a block moves the later offsets
// along by itself.
WrittenMecf write_mecf(const MecfLayout& layout) {
  WrittenMecf w;
  std::string& b = w.bytes;
  b = filler_bytes(12, 2);
  b.replace(5, 4, "mecf");
  b += filler_bytes(600, 3);
  w.nodes_at = b.size();
  b += node_records(layout.nodes) + filler_bytes(300, 4) + "\x01\x01";
  w.slots_at = b.size();
  b += slot_records(layout.slot_teams) + filler_bytes(200, 5);
  w.fixtures_at = b.size();
  b += fixture_records(layout.fixtures) + filler_bytes(400, 6) + "\x01\x01";
  // The statistics block opens with its u32 count, so record 0 lies 4 bytes further on.
  w.table_start = b.size() + 4;
  b += stat_records(layout.stats) + filler_bytes(1024, 7);
  // The explicit length 4 is needed because the pattern holds a 0 byte, where a plain C string
  // would end. The search covers the finished bytes, so it also sees a magic formed across two
  // fields or blocks.
  if (b.find(std::string_view("DB\0\x08", 4)) != std::string::npos) throw std::runtime_error("stray database magic");
  return w;
}

std::string write_mdlc(std::uint32_t season_start, std::uint32_t current_date) {
  std::string out = filler_bytes(64, 1);
  out.replace(5, 4, "mdlc");
  put_u32(out, 11, season_start);
  put_u32(out, 26, current_date);
  return out;
}

}  // namespace vnk::test
