/*
 * Decodes blocks of fixed-size records. The tree nodes are parsed first, because standings and
 * fixture records hold only an index into them, and a walk up the parents from that index finds
 * the competition. ByCompetition remembers each walk and numbers the competitions in the order
 * they are met; the two collectors use those numbers as positions in a vector, then put the result
 * in order of competition id. Statistics records need no tree and are decoded alone.
 */
#include "vnk/live/records.hpp"

#include <map>

#include "vnk/core/bytes.hpp"
#include "vnk/core/text.hpp"

namespace vnk::live {
namespace {

// Parent links come from the game's memory and might form a loop; the limit makes such a walk end.
constexpr std::size_t kMaxAncestorSteps = 32;
constexpr std::string_view kLeagueStageType = "FCE_League_Stage";
// kUnknown marks an index not worked out yet, kNone one that leads nowhere. Both are negative, so
// callers need only test for a place below 0.
constexpr std::int32_t kUnknown = -2, kNone = -1;

// The bytes up to the first NUL (or all of them), each one Latin-1 character.
std::string latin1_field(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    if (b == 0) break;
    // A byte from 0x80 up takes two bytes in UTF-8, so the string can be longer in bytes than the
    // field.
    core::append_utf8(out, b);
  }
  return out;
}

// For standings, 480,023 lets through 480,000 bytes (20,000 records) and refuses the next multiple
// of 24, 480,024.
bool fits_records(std::size_t size, std::size_t record, std::size_t max) { return size % record == 0 && size <= max; }

// Records name tree nodes by index, and many records name the same few nodes: what an index
// leads to is worked out once per index. `Result` is the place of the record's competition
// in the output, or kNone.
class ByCompetition {
 public:
  // The entries are not copied, and order_ points into them, so they must outlive this object.
  explicit ByCompetition(std::span<const CompObjEntry> entries) : entries_(entries), memo_(entries.size(), kUnknown) {}

  template <typename Qualifies>
  std::int32_t place_of(std::uint16_t index, Qualifies&& qualifies) {
    // The index is taken as signed: 0xFFFF becomes -1 and names no node.
    const std::int64_t at = static_cast<std::int16_t>(index);
    if (at < 0 || at >= static_cast<std::int64_t>(entries_.size())) return kNone;
    std::int32_t& m = memo_[static_cast<std::size_t>(at)];
    if (m != kUnknown) return m;
    const CompObjEntry* competition = find_ancestor_of_level(entries_, index, kCompetitionLevel);
    // The answer of `qualifies` is remembered along with the walk, so one object must be used with
    // the same test throughout.
    if (competition == nullptr || !qualifies(index)) return m = kNone;
    // The key is the competition's id, so two groups of one competition share a place. A new id
    // takes the next free number, which is the position its entry gets in order_.
    auto [it, fresh] = places_.try_emplace(competition->id, static_cast<std::int32_t>(order_.size()));
    if (fresh) order_.push_back(competition);
    return m = it->second;
  }
  // The competitions met, by place.
  const std::vector<const CompObjEntry*>& competitions() const { return order_; }
  // The places in ascending competition id.
  std::vector<std::int32_t> places_by_id() const {
    // The map iterates in ascending key order, which gives the order by id.
    std::vector<std::int32_t> out;
    for (const auto& [id, place] : places_) out.push_back(place);
    return out;
  }

 private:
  std::span<const CompObjEntry> entries_;
  std::vector<std::int32_t> memo_;
  std::map<std::int64_t, std::int32_t> places_;
  std::vector<const CompObjEntry*> order_;
};

}  // namespace

std::optional<std::vector<CompObjEntry>> parse_compobj_records(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % kCompObjRecordSize != 0) return std::nullopt;
  std::vector<CompObjEntry> out;
  out.reserve(bytes.size() / kCompObjRecordSize);
  for (std::size_t at = 0; at < bytes.size(); at += kCompObjRecordSize) {
    const auto r = bytes.subspan(at, kCompObjRecordSize);
    // Records with a negative id are kept too: dropping one would shift all later entries, and the
    // indexes in other records would name the wrong nodes.
    out.push_back({latin1_field(r.subspan(7, 7)), latin1_field(r.subspan(14, 33)), core::ByteReader(r).i16_at(0), core::ByteReader(r).i16_at(4), r[6]});
  }
  return out;
}

const CompObjEntry* find_ancestor_of_level(std::span<const CompObjEntry> entries, std::uint16_t index,
                                           std::uint8_t level) {
  std::int64_t at = static_cast<std::int16_t>(index);
  if (at < 0 || at >= static_cast<std::int64_t>(entries.size())) return nullptr;
  for (std::size_t step = 0; step < kMaxAncestorSteps; ++step) {
    const CompObjEntry& e = entries[static_cast<std::size_t>(at)];
    // Levels shrink towards the root, so a level below the one sought means it was passed. Seeking
    // 4 from a group at 5 climbs to its parent; seeking 4 from a competition at 3 fails at once.
    if (e.level < level || e.id < 0) return nullptr;
    if (e.level == level) return &e;
    at = e.parent;
    if (at < 0 || at >= static_cast<std::int64_t>(entries.size())) return nullptr;
  }
  return nullptr;
}

std::optional<std::vector<save::LiveStandingInput>> collect_league_stages(std::span<const std::uint8_t> bytes,
                                                                          std::span<const CompObjEntry> entries) {
  if (!fits_records(bytes.size(), kStandingRecordSize, kMaxStandingBytes)) return std::nullopt;
  ByCompetition by(entries);
  // A group or a stage leads to its stage, whose type decides. A record that names a competition
  // directly has no stage above it and does not qualify.
  const auto league_stage = [&](std::uint16_t index) {
    const CompObjEntry* stage = find_ancestor_of_level(entries, index, kStageLevel);
    return stage != nullptr && stage->type_name == kLeagueStageType;
  };
  std::vector<save::LiveStandingInput> tables;
  for (std::size_t at = 0; at < bytes.size(); at += kStandingRecordSize) {
    const auto r = bytes.subspan(at, kStandingRecordSize);
    const std::int32_t team = core::ByteReader(r).i32_at(4);
    if (team <= 0) continue;
    const std::int32_t place = by.place_of(core::ByteReader(r).u16_at(2), league_stage);
    if (place < 0) continue;
    // A place equals the table count just when the competition is new. The table is added at once,
    // so the two numberings stay in step.
    if (static_cast<std::size_t>(place) == tables.size()) {
      const CompObjEntry& c = *by.competitions()[static_cast<std::size_t>(place)];
      tables.push_back({c.id, c.shortname, {}});
    }
    // Two tallies per team; their sum is the table.
    const auto tally = [&](std::size_t k) { return static_cast<std::int64_t>(r[9 + k]) + r[14 + k]; };
    // Tally k adds bytes 9 + k and 14 + k. The sum is made in 64 bits, so 200 and 100 give 300 and
    // do not wrap as a byte would.
    tables[static_cast<std::size_t>(place)].rows.push_back({team, tally(0), tally(1), tally(2), tally(3), tally(4), core::ByteReader(r).i16_at(20)});
  }
  std::vector<save::LiveStandingInput> out;
  out.reserve(tables.size());
  // Each place occurs once in the list, so no table is moved from twice.
  for (std::int32_t place : by.places_by_id()) out.push_back(std::move(tables[static_cast<std::size_t>(place)]));
  return out;
}

std::optional<std::vector<save::LiveFixtureCountInput>> count_league_fixtures(std::span<const std::uint8_t> bytes,
                                                                              std::span<const CompObjEntry> entries) {
  if (!fits_records(bytes.size(), kFixtureRecordSize, kMaxFixtureBytes)) return std::nullopt;
  ByCompetition by(entries);
  std::vector<save::LiveFixtureCountInput> counts;
  for (std::size_t at = 0; at < bytes.size(); at += kFixtureRecordSize) {
    const auto r = bytes.subspan(at, kFixtureRecordSize);
    if (r[20] == 0) continue;
    // No stage test here: the fixtures of every kind of competition are counted, not only those of
    // league stages.
    const std::int32_t place = by.place_of(core::ByteReader(r).u16_at(8), [](std::uint16_t) { return true; });
    if (place < 0) continue;
    if (static_cast<std::size_t>(place) == counts.size()) counts.push_back({by.competitions()[static_cast<std::size_t>(place)]->id, 0, 0});
    save::LiveFixtureCountInput& c = counts[static_cast<std::size_t>(place)];
    ++c.total;
    if (r[19] != 0) ++c.played;
  }
  std::vector<save::LiveFixtureCountInput> out;
  out.reserve(counts.size());
  for (std::int32_t place : by.places_by_id()) out.push_back(counts[static_cast<std::size_t>(place)]);
  return out;
}

std::optional<std::vector<save::LiveStatSlotInput>> parse_stat_slots(std::span<const std::uint8_t> bytes) {
  if (!fits_records(bytes.size(), kStatRecordSize, kMaxStatBytes)) return std::nullopt;
  std::vector<save::LiveStatSlotInput> out;
  out.reserve(bytes.size() / kStatRecordSize);
  const std::uint8_t* end = bytes.data() + bytes.size();
  // The size is a whole number of records, so the pointer meets the end exactly; with no bytes the
  // loop does not run.
  for (const std::uint8_t* r = bytes.data(); r != end; r += kStatRecordSize) {
    const auto player = core::load_le<std::uint32_t>(r + 4);
    if (r[20] == 0 || player == 0 || player == 0xFFFFFFFFu) continue;
    // Only the first 27 of the 92 bytes are read.
    out.push_back({core::load_le<std::uint32_t>(r), player, core::load_le<std::uint16_t>(r + 8), core::load_le<std::uint16_t>(r + 10),
                   core::load_le<std::uint32_t>(r + 12), core::load_le<std::uint16_t>(r + 16), r[18], r[19], r[20], r[21], r[22], r[23],
                   r[24], r[25], r[26]});
  }
  return out;
}

}  // namespace vnk::live
