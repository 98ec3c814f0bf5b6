/*
 * Turns a career into raw records, encodes records as bytes at fixed offsets, and supplies the two
 * memories a layout can be written to. layout_of() takes standings before fixtures, so that a
 * competition's code is known when its records are made; both then refer to those records by
 * index. Each encoder starts from a block of noise and overwrites the known fields. The text and
 * integer writes of LayoutMemory end in the span overload that the subclasses implement.
 */
#include "support/game_layout.hpp"

#include <cstring>
#include <map>

#include "sparse_image.hpp"

namespace vnk::test {
namespace {

constexpr char kNoise = '\xA5';

// Stores the low byte first and overwrites in place, so `out` must already reach at + width. 1960
// (0x07A8) at width 2 becomes A8 07; bits above the width are dropped.
void put(std::string& out, std::size_t at, std::uint64_t v, unsigned width) {
  for (unsigned i = 0; i < width; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Cuts the text to `room` bytes and pads it with zeros, so no noise is left in the field; a text
// that fills it has no terminator.
void put_text(std::string& out, std::size_t at, std::string_view text, std::size_t room) {
  std::string field(text.substr(0, room));
  field.resize(room, '\0');
  out.replace(at, room, field);
}

// UTF-8 text of code points below 256 as Latin-1 bytes.
std::string latin1_of(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // C2 and C3 lead the two-byte forms of U+0080 to U+00FF: C3 A9 gives 0xC0 | 0x29 = 0xE9. Other
    // bytes pass through unchanged.
    if (c >= 0xC2 && c <= 0xC3 && i + 1 < utf8.size()) {
      out.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::uint8_t u8(std::int64_t v) { return static_cast<std::uint8_t>(v); }

}  // namespace

std::string compobj_record(const CompObjRecord& r) {
  std::string out(48, kNoise);
  put(out, 0, static_cast<std::uint16_t>(r.id), 2);
  put(out, 4, static_cast<std::uint16_t>(r.parent), 2);
  put(out, 6, r.level, 1);
  put_text(out, 7, r.shortname, 7);
  put_text(out, 14, r.type_name, 33);
  return out;
}

std::string standing_record(const StandingRecord& r) {
  std::string out(24, kNoise);
  put(out, 2, r.compobj, 2);
  put(out, 4, static_cast<std::uint32_t>(r.teamid), 4);
  for (std::size_t k = 0; k < 5; ++k) {
    put(out, 9 + k, r.first[k], 1);
    put(out, 14 + k, r.second[k], 1);
  }
  put(out, 20, static_cast<std::uint16_t>(r.points), 2);
  return out;
}

std::string fixture_record(const FixtureRecord& r) {
  std::string out(24, kNoise);
  put(out, 8, r.compobj, 2);
  put(out, 19, r.played ? 1 : 0, 1);
  // A counted fixture gets 7, so a reader that compares with 1 instead of testing for non-zero
  // would miss it.
  put(out, 20, r.counted ? 7 : 0, 1);
  return out;
}

std::string stat_record(const StatRecord& r) {
  std::string out(92, kNoise);
  put(out, 0, r.teamid, 4);
  put(out, 4, r.playerid, 4);
  put(out, 8, r.compobjid, 2);
  put(out, 10, r.mins, 2);
  put(out, 12, r.rating_sum_x10, 4);
  put(out, 16, r.goals, 2);
  const std::uint8_t small[] = {r.yellow, r.red,  r.app,   r.rated_app,     r.assists,
                                r.motm,   r.saves, r.goals_conceded, r.clean_sheets};
  for (std::size_t k = 0; k < sizeof small; ++k) put(out, 18 + k, small[k], 1);
  return out;
}

GameLayout layout_of(const save::LiveCareerInput& career) {
  GameLayout g;
  g.day = career.date.day;
  g.month = career.date.month;
  g.year = static_cast<std::uint32_t>(career.date.year);
  g.user_team = static_cast<std::uint32_t>(career.user_teamid);
  g.compobjs.push_back({0, -1, 0, "", "FCE_Root"});
  std::map<std::int64_t, std::pair<std::uint16_t, std::uint16_t>> nodes;  // id → stage, group index
  // The first call for an id appends three records and later calls only look them up, so the code
  // given first is the one kept.
  const auto node_of = [&](std::int64_t id, std::string_view code) {
    auto it = nodes.find(id);
    if (it != nodes.end()) return it->second;
    // Taken before the appends, so it is the index of the competition record. After the root alone
    // it is 1, with the stage at 2 and the group at 3; the next competition gets 4, 5 and 6.
    // Parents are such indexes, not ids.
    const auto at = static_cast<std::int16_t>(g.compobjs.size());
    g.compobjs.push_back({static_cast<std::int16_t>(id), 0, 3, latin1_of(code), "FCE_Competition"});
    g.compobjs.push_back({static_cast<std::int16_t>(20000 + at), at, 4, "", "FCE_League_Stage"});
    g.compobjs.push_back({static_cast<std::int16_t>(20001 + at), static_cast<std::int16_t>(at + 1), 5, "", "FCE_Group"});
    const std::pair<std::uint16_t, std::uint16_t> n{static_cast<std::uint16_t>(at + 1), static_cast<std::uint16_t>(at + 2)};
    return nodes.emplace(id, n).first->second;
  };
  for (const auto& s : career.standings) {
    const auto [stage, group] = node_of(s.compobjid, s.code);
    for (const auto& row : s.rows) {
      StandingRecord r{group, static_cast<std::int32_t>(row.teamid), {}, {}, static_cast<std::int16_t>(row.pts)};
      const std::int64_t v[5] = {row.w, row.d, row.l, row.gf, row.ga};
      for (std::size_t k = 0; k < 5; ++k) {
        // An odd figure leaves the larger part in the second tally: 9 goals become 4 and 5, and
        // only the sum is the real figure.
        r.first[k] = u8(v[k] / 2);
        r.second[k] = u8(v[k] - v[k] / 2);
      }
      g.standings.push_back(r);
    }
  }
  for (const auto& f : career.fixtures) {
    const std::uint16_t stage = node_of(f.compobjid, "").first;
    for (std::int64_t k = 0; k < f.total; ++k) g.fixtures.push_back({stage, k < f.played, true});
    // One more fixture, played but not counted: with 8 played of 380, a reader that ignored the
    // flag would find 9 of 381.
    g.fixtures.push_back({stage, true, false});
  }
  for (const auto& s : career.slots) {
    // The blank record comes first, so the used ones sit at odd indexes, the first of them 92
    // bytes into the block.
    g.stats.push_back({});
    g.stats.push_back({static_cast<std::uint32_t>(s.teamid), static_cast<std::uint32_t>(s.playerid),
                       static_cast<std::uint16_t>(s.compobjid), static_cast<std::uint16_t>(s.mins),
                       static_cast<std::uint32_t>(s.rating_sum_x10), static_cast<std::uint16_t>(s.goals), u8(s.yellow),
                       u8(s.red), u8(s.app), u8(s.rated_app), u8(s.assists), u8(s.motm), u8(s.saves),
                       u8(s.goals_conceded), u8(s.clean_sheets)});
  }
  return g;
}

save::LiveCareerInput fake_game_career() {
  save::LiveCareerInput c;
  c.date = {2026, 8, 1};
  c.user_teamid = 1960;
  c.standings = {{13, "ENG1", {{1960, 3, 1, 0, 9, 2, 10}, {14, 2, 1, 1, 5, 4, 7}, {1796, 0, 0, 4, 1, 9, -1}}},
                 {53, "ESP1", {{241, 4, 0, 0, 12, 1, 12}, {243, 1, 2, 1, 4, 4, 5}}}};
  c.fixtures = {{13, 8, 380}, {53, 4, 380}, {1003, 2, 12}};
  c.slots = {{1960, 158023, 13, 360, 292, 3, 1, 0, 4, 4, 2, 1, 0, 0, 0},
             {1960, 20801, 13, 270, 215, 2, 0, 0, 3, 3, 1, 0, 0, 0, 0},
             {1960, 212831, 1003, 90, 68, 0, 0, 0, 1, 1, 0, 0, 4, 1, 0},
             {241, 192985, 53, 355, 301, 5, 0, 1, 4, 4, 3, 2, 0, 0, 0}};
  return c;
}

// ---- memories ----

void LayoutMemory::write(std::uint64_t address, std::string_view bytes) {
  write(address, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
void LayoutMemory::write_u32(std::uint64_t address, std::uint32_t v) {
  std::string b(4, '\0');
  put(b, 0, v, 4);
  write(address, b);
}
void LayoutMemory::write_u64(std::uint64_t address, std::uint64_t v) {
  std::string b(8, '\0');
  put(b, 0, v, 8);
  write(address, b);
}

std::uint64_t ImageLayoutMemory::allocate(std::size_t n) {
  const std::uint64_t at = next_;
  image_.map(at, n == 0 ? 1 : n);
  // The size is rounded up to 16 before the gap is added: 24 bytes move the next block on by 32 +
  // 4096. An empty block still moves it by 4096, so addresses stay distinct.
  next_ += (n + 15) / 16 * 16 + 4096;  // an unmapped gap after every block
  return at;
}
void ImageLayoutMemory::write(std::uint64_t address, std::span<const std::uint8_t> bytes) { image_.write(address, bytes); }

std::uint64_t LocalLayoutMemory::allocate(std::size_t n) {
  // make_unique zeroes the array, and growing the vector moves only the pointers, so addresses
  // handed out earlier stay valid.
  blocks_.push_back(std::make_unique<std::uint8_t[]>(n == 0 ? 1 : n));
  return reinterpret_cast<std::uint64_t>(blocks_.back().get());
}
void LocalLayoutMemory::write(std::uint64_t address, std::span<const std::uint8_t> bytes) {
  std::memcpy(reinterpret_cast<void*>(address), bytes.data(), bytes.size());
}

}  // namespace vnk::test
