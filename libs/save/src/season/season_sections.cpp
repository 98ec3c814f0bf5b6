/*
 * Finds a career save's season sections by name and locates the structures inside `mecf` by
 * scanning for byte patterns, since no offset to them is read. read_season_sections drives the
 * work: it finds the statistics table first, because the start of that table bounds the searches
 * for competition nodes, team slots and fixtures. Each search takes the first candidate that
 * passes its checks, then walks records whose stored index must match their position.
 * SeasonSections keeps a view into the save's payload, so the payload has to outlive it.
 */
#include "season/season_sections.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "vnk/core/text.hpp"

namespace vnk::save {

namespace {

constexpr std::uint32_t kStatTableCount = 28000;
constexpr std::uint32_t kTeamSlotCount = 6000;
constexpr std::uint16_t kTableLead = 0x0101;
// 257 is 0x00000101, so these four bytes cover the start of fixture record 0: bytes 0 and 1 both
// 1, then index 0 as a u16. Unlike the two tables, the list has no lead in front of it, and the
// match position is already record 0.
constexpr std::uint32_t kFixtureLead = 257;
// Records at both ends of the table are sampled, so a chance match of the lead bytes, or a table
// of another length, is unlikely to pass, and no candidate costs a walk over 28,000 records.
constexpr std::array<std::size_t, 6> kStatSamples = {0, 1, 2, 100, kStatRecords - 2, kStatRecords - 1};
// Competition record 0: in use, index 0, level 0, parent -1, names "FIFA" and "FIFA".
constexpr std::array<std::uint8_t, 20> kRootRecord = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 'F', 'I',
                                                      'F',  'A',  0x00, 0x00, 0x00, 'F',  'I',  'F',  'A',  0x00};

// Whether `count` records of `size` bytes from `at` lie inside the first `limit` bytes.
bool fits(std::size_t at, std::size_t count, std::size_t size, std::size_t limit) {
  // The order matters: `at <= limit` keeps the subtraction from wrapping, and dividing instead of
  // multiplying keeps a large `count` from overflowing. With at 10, limit 100 and size 49, 90 / 49
  // = 1, so one record fits and two do not. `size` must not be 0.
  return at <= limit && count <= (limit - at) / size;
}

// The `width`-bit unsigned number at bit `bit` of a record (least significant bit first).
std::int64_t bits_at(ByteView record, std::size_t bit, unsigned width) {
  // Gathers the bytes that hold the field, then shifts and masks. Bit 117 with width 7 takes bytes
  // 14 and 15 and shifts right by 5. Bytes beyond the record count as zero. The field plus its
  // offset in the first byte must fit in 64 bits, and `width` must stay below 64.
  std::uint64_t word = 0;
  const std::size_t first = bit / 8;
  const std::size_t last = std::min(record.size(), (bit + width + 7) / 8);
  for (std::size_t i = first; i < last; ++i) word |= std::uint64_t{record[i]} << (8 * (i - first));
  return static_cast<std::int64_t>((word >> (bit % 8)) & ((std::uint64_t{1} << width) - 1));
}

// A table of `count` records of `size` bytes stands at p + 4: the u16 0x0101 before p and the
// u32 `count` at p.
bool table_lead_at(ByteView bytes, std::size_t p, std::uint32_t count) {
  const core::ByteReader in(bytes);
  return p >= 2 && in.has(p, 4) && in.u32_at(p) == count && in.u16_at(p - 2) == kTableLead;
}

// Record `index` of a numbered record list at `base`: in use (byte 0 = 1) with its index.
bool numbered_record(ByteView bytes, std::size_t base, std::size_t size, std::size_t index) {
  // Nothing is bounds-checked here, so callers first prove with fits that the record lies inside
  // `bytes`. The stored index is a u16, so an `index` above 65535 never matches.
  const std::size_t at = base + index * size;
  return bytes[at] == 1 && core::ByteReader(bytes).u16_at(at + 1) == index;
}

bool fixture_list_at(ByteView bytes, std::size_t p) {
  // Reads three records of 22 bytes: offsets 23 and 24 are byte 1 and the index of record 1,
  // offsets 45 and 46 those of record 2. The caller must guarantee 66 bytes from `p`.
  const core::ByteReader in(bytes);
  return in.u32_at(p) == kFixtureLead && bytes[p + 23] == 1 && in.u16_at(p + 24) == 1 && bytes[p + 45] == 1 &&
         in.u16_at(p + 46) == 2;
}

FixtureEntry fixture_at(ByteView r) {
  const core::ByteReader in(r);
  FixtureEntry f;
  f.slot = in.u16_at(2);
  f.compobjid = in.u16_at(4);
  f.date = static_cast<std::int32_t>(in.u32_at(7));
  f.time = in.u16_at(11);
  f.home_slot = in.u16_at(13);
  f.home_goals = r[15];
  f.home_pens = r[16];
  f.away_slot = in.u16_at(17);
  f.away_goals = r[19];
  f.away_pens = r[20];
  f.status = r[21];
  return f;
}

}  // namespace

std::optional<ByteView> find_section(const CareerSave& save, std::string_view name) {
  if (save.data == nullptr) return std::nullopt;
  const std::vector<SaveSection>& sections = save.data->sections;
  const auto it = std::find_if(sections.begin(), sections.end(), [&](const SaveSection& s) { return s.name == name; });
  if (it == sections.end()) return std::nullopt;
  const Bytes& payload = save.data->payload;
  const std::uint64_t end = it->offset + it->size;
  // Both the length the save states and the bytes actually held bound the section, whichever is
  // smaller.
  const std::uint64_t limit = std::min<std::uint64_t>(save.decompressed_len, payload.size());
  // `end < it->offset` catches a sum that wrapped around; without it a huge size could produce a
  // small `end` and pass the limit test.
  if (static_cast<std::int64_t>(it->offset) < 0 || it->size == 0 || end < it->offset || end > limit) {
    return std::nullopt;
  }
  return ByteView(payload).subspan(it->offset, it->size);
}

std::optional<ByteView> find_tagged_section(const CareerSave& save, std::string_view name, std::size_t min_size) {
  const std::optional<ByteView> bytes = find_section(save, name);
  // The floor of 9 protects subspan(5, 4) even when a caller asks for a smaller `min_size`.
  if (!bytes || bytes->size() < std::max<std::size_t>(min_size, 9) || as_text(bytes->subspan(5, 4)) != name) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<CivilDate> decode_yyyymmdd(std::uint32_t n) {
  // 20250701 splits into year 2025, month 202507 % 100 = 7 and day 1.
  const std::uint32_t year = n / 10000, month = n / 100 % 100, day = n % 100;
  if (year < 2000 || year > 2100 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return CivilDate{static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

SeasonDates read_season_dates(ByteView mdlc) {
  // The second date is a u32 at offset 26, so its last byte is byte 29.
  if (mdlc.size() < 30) return {};
  return {decode_yyyymmdd(core::ByteReader(mdlc).u32_at(11)), decode_yyyymmdd(core::ByteReader(mdlc).u32_at(26))};
}

std::optional<std::size_t> find_stat_table(ByteView mecf) {
  constexpr std::size_t kSpan = 4 + kStatRecords * kStatRecordSize;
  // `p` is the position of the count, so it starts at 2 to leave room for the u16 before it. The
  // span of 4 + 28,000 x 64 = 1,792,004 bytes must fit, which also keeps the sampled records in
  // range.
  for (std::size_t p = 2; p + kSpan <= mecf.size(); ++p) {
    if (!table_lead_at(mecf, p, kStatTableCount)) continue;
    const bool marked = std::all_of(kStatSamples.begin(), kStatSamples.end(),
                                    [&](std::size_t i) { return mecf[p + 4 + i * kStatRecordSize] == 1; });
    if (marked) return p + 4;
  }
  return std::nullopt;
}

namespace {
// Shared by the quick check and the full reader, so both take appearances from the same bits.
std::int64_t record_app(ByteView r) { return bits_at(r, 117, 7); }
}  // namespace

bool stat_record_may_count(ByteView r) { return r.size() >= kStatRecordSize && r[0] == 1 && record_app(r) > 0; }

std::optional<StatSlot> read_stat_record(ByteView r) {
  if (r.size() < kStatRecordSize || r[0] != 1) return std::nullopt;
  // Team and player ids are stored one higher than their value: raw team 1 gives teamid 0 and raw
  // player 2 gives playerid 1. Raw player 1 would be player 0 and is refused with raw 0. The
  // competition id is stored as it is.
  const std::int64_t team = bits_at(r, 8, 18), player = bits_at(r, 26, 19), comp = bits_at(r, 45, 12);
  if (team < 1 || player < 2 || comp == 0) return std::nullopt;
  StatSlot s;
  s.teamid = team - 1;
  s.playerid = player - 1;
  s.compobjid = comp;
  s.mins = bits_at(r, 57, 15);
  s.rating_sum_x10 = bits_at(r, 72, 16);
  s.goals = bits_at(r, 96, 8);
  // From here on the fields lie back to back (105 + 6 = 111, 111 + 6 = 117, and so on), so
  // changing one width means moving every field after it.
  s.yellow = bits_at(r, 105, 6);
  s.red = bits_at(r, 111, 6);
  s.app = record_app(r);
  s.rated_app = bits_at(r, 124, 7);
  s.assists = bits_at(r, 131, 8);
  s.motm = bits_at(r, 139, 7);
  s.saves = bits_at(r, 146, 8);
  s.goals_conceded = bits_at(r, 154, 8);
  s.clean_sheets = bits_at(r, 162, 7);
  return s;
}

CompetitionTree read_save_competition_nodes(ByteView mecf, std::size_t limit) {
  CompetitionTree out;
  const ByteView head = mecf.first(std::min(limit, mecf.size()));
  // The 20 bytes of record 0 serve as the signature; without them the save contributes no nodes
  // and the tree stays empty.
  const auto root = std::search(head.begin(), head.end(), kRootRecord.begin(), kRootRecord.end());
  if (root == head.end()) return out;
  const auto base = static_cast<std::size_t>(root - head.begin());
  // A node's id is its position in the list. The walk ends at the first record that does not fit,
  // is not in use or carries another index.
  for (std::size_t j = 0; fits(base, j + 1, kCompetitionNodeSize, head.size()); ++j) {
    if (!numbered_record(head, base, kCompetitionNodeSize, j)) break;
    const ByteView r = head.subspan(base + j * kCompetitionNodeSize, kCompetitionNodeSize);
    const std::string_view raw = as_text(r.subspan(8, 7));
    CompetitionNode node;
    // The name field has 7 bytes and ends at the first NUL, or fills all 7 when there is none.
    node.shortname = core::utf8_lossy(raw.substr(0, std::min(raw.find('\0'), raw.size())));
    node.level = r[5];
    node.parent = static_cast<std::int16_t>(core::ByteReader(r).u16_at(6));
    // Leaving out an unnamed record does not shift later ids, because `j` still advances.
    if (j == 0 || !node.shortname.empty()) out.insert_or_assign(static_cast<std::int64_t>(j), std::move(node));
  }
  return out;
}

void merge_competition_nodes(CompetitionTree& tree, const CompetitionTree& own) {
  for (const auto& [id, node] : own) {
    if (!node.shortname.empty()) {
      tree.insert_or_assign(id, node);
    } else {
      tree.try_emplace(id, node);
    }
  }
}

CompetitionTree clone_competition_tree() { return load_compobj(); }

CountryNodeMap build_country_node_map(const CompetitionTree& tree, const LeagueMap& leagues) {
  CountryNodeMap out;
  for (const auto& [id, node] : tree) {
    if (node.level != 3) continue;
    const auto parent = tree.find(node.parent);
    if (parent == tree.end() || parent->second.level != 2) continue;
    std::optional<std::int64_t> league = competition_number(node.shortname);
    if (!league) continue;
    // The swap has to precede the lookup, so that a half-season node finds the entry of its whole
    // league: C152 is looked up as 353.
    if (*league == 152 || *league == 153) league = 353;
    if (*league == 84 || *league == 85) league = 341;
    const auto info = leagues.find(*league);
    if (info == leagues.end() || info->second.is_international || info->second.countryid <= 0) continue;
    // try_emplace keeps the country already found, so later leagues under the same node change
    // nothing.
    out.try_emplace(node.parent, info->second.countryid);
  }
  return out;
}

void TeamSlots::set(std::uint16_t slot, std::int32_t teamid) {
  // Storage is created on the first call; until then team_of finds every slot out of range and
  // returns none.
  if (team_.empty()) team_.assign(kTeamSlots, -1);
  if (slot >= team_.size() || teamid < 0) return;
  // Counts filled slots, not calls: setting slot 7 twice leaves the count at 1 and keeps the
  // second team.
  if (team_[slot] < 0) ++count_;
  team_[slot] = teamid;
}

std::optional<std::int64_t> TeamSlots::team_of(std::uint16_t slot) const {
  if (slot >= team_.size() || team_[slot] < 0) return std::nullopt;
  return team_[slot];
}

TeamSlots read_team_slots(ByteView mecf, std::size_t limit) {
  TeamSlots out;
  const ByteView head = mecf.first(std::min(limit, mecf.size()));
  for (std::size_t p = 2; p + 4 <= head.size(); ++p) {
    // The room for 6,000 x 23 = 138,000 bytes is checked before numbered_record touches the last
    // record. A candidate that fails any test only moves the scan on.
    if (!table_lead_at(head, p, kTeamSlotCount) || !fits(p + 4, kTeamSlots, kTeamSlotSize, head.size())) continue;
    const std::size_t base = p + 4;
    if (!numbered_record(head, base, kTeamSlotSize, 0) || !numbered_record(head, base, kTeamSlotSize, 1) ||
        !numbered_record(head, base, kTeamSlotSize, kTeamSlots - 1)) {
      continue;
    }
    for (std::size_t i = 0; i < kTeamSlots; ++i) {
      if (!numbered_record(head, base, kTeamSlotSize, i)) continue;
      // An id above the signed 32-bit range turns negative here and is then ignored by set.
      out.set(static_cast<std::uint16_t>(i), static_cast<std::int32_t>(core::ByteReader(head).u32_at(base + i * kTeamSlotSize + 5)));
    }
    return out;
  }
  return out;
}

std::vector<FixtureEntry> read_fixture_entries(ByteView mecf, std::size_t limit) {
  std::vector<FixtureEntry> out;
  const ByteView head = mecf.first(std::min(limit, mecf.size()));
  if (head.size() < 66) return out;
  for (std::size_t p = 0; p + 66 <= head.size(); ++p) {
    if (!fixture_list_at(head, p)) continue;
    for (std::size_t j = 0; fits(p, j + 1, kFixtureSize, head.size()); ++j) {
      const ByteView r = head.subspan(p + j * kFixtureSize, kFixtureSize);
      // A wrong marker or index ends the list, while the test below only skips one record. Result
      // positions can therefore differ from record indexes, and `slot` keeps the original.
      if (r[1] != 1 || core::ByteReader(r).u16_at(2) != j) break;
      const std::uint16_t comp = core::ByteReader(r).u16_at(4);
      if (r[0] == 0 || comp == 0 || comp == 0xFFFF) continue;
      out.push_back(fixture_at(r));
    }
    return out;
  }
  return out;
}

bool is_competition_node_named(std::string_view text, const CompetitionNode& node) {
  return node.level == 3 && node.shortname == text;
}

std::optional<SeasonSections> read_season_sections(const CareerSave& save) {
  if (save.edition != core::GameEdition::Fc27) return std::nullopt;
  const std::optional<ByteView> mecf = find_tagged_section(save, "mecf", 12);
  if (!mecf) return std::nullopt;
  // Has to come before the other searches, which use its result as their limit; without the table
  // the whole result is none.
  const std::optional<std::size_t> start = find_stat_table(*mecf);
  if (!start) return std::nullopt;
  SeasonSections s;
  s.mecf = *mecf;
  s.table_start = *start;
  const std::size_t limit = std::min(mecf->size(), *start);
  s.tree = clone_competition_tree();
  merge_competition_nodes(s.tree, read_save_competition_nodes(*mecf, limit));
  s.slots = read_team_slots(*mecf, limit);
  s.fixtures = read_fixture_entries(*mecf, limit);
  return s;
}

}  // namespace vnk::save
