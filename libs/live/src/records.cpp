#include "vnk/live/records.hpp"

#include <map>

#include "bytes.hpp"
#include "vnk/core/text.hpp"

namespace vnk::live {
namespace {

constexpr std::size_t kMaxAncestorSteps = 32;
constexpr std::string_view kLeagueStageType = "FCE_League_Stage";

// The bytes up to the first NUL (or all of them), each one Latin-1 character.
std::string latin1_field(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    if (b == 0) break;
    core::append_utf8(out, b);
  }
  return out;
}

bool fits_records(std::size_t size, std::size_t record, std::size_t max) { return size % record == 0 && size <= max; }

}  // namespace

std::optional<std::vector<CompObjEntry>> parse_compobj_records(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % kCompObjRecordSize != 0) return std::nullopt;
  std::vector<CompObjEntry> out;
  out.reserve(bytes.size() / kCompObjRecordSize);
  for (std::size_t at = 0; at < bytes.size(); at += kCompObjRecordSize) {
    const auto r = bytes.subspan(at, kCompObjRecordSize);
    out.push_back({latin1_field(r.subspan(7, 7)), latin1_field(r.subspan(14, 33)), i16_at(r, 0), i16_at(r, 4), r[6]});
  }
  return out;
}

const CompObjEntry* find_ancestor_of_level(std::span<const CompObjEntry> entries, std::uint16_t index,
                                           std::uint8_t level) {
  std::int64_t at = static_cast<std::int16_t>(index);
  if (at < 0 || at >= static_cast<std::int64_t>(entries.size())) return nullptr;
  for (std::size_t step = 0; step < kMaxAncestorSteps; ++step) {
    const CompObjEntry& e = entries[static_cast<std::size_t>(at)];
    if (e.level < level || e.id < 0) return nullptr;
    if (e.level == level) return &e;
    at = e.parent;
    if (at < 0 || at >= static_cast<std::int64_t>(entries.size())) return nullptr;
  }
  return nullptr;
}

std::optional<std::vector<StageStanding>> collect_league_stages(std::span<const std::uint8_t> bytes,
                                                                std::span<const CompObjEntry> entries) {
  if (!fits_records(bytes.size(), kStandingRecordSize, kMaxStandingBytes)) return std::nullopt;
  std::map<std::int64_t, StageStanding> by_competition;
  for (std::size_t at = 0; at < bytes.size(); at += kStandingRecordSize) {
    const auto r = bytes.subspan(at, kStandingRecordSize);
    const std::int32_t team = i32_at(r, 4);
    if (team <= 0) continue;
    const CompObjEntry* stage = find_ancestor_of_level(entries, u16_at(r, 2), kStageLevel);
    if (stage == nullptr || stage->type_name != kLeagueStageType) continue;
    const CompObjEntry* competition = find_ancestor_of_level(entries, u16_at(r, 2), kCompetitionLevel);
    if (competition == nullptr) continue;
    auto [it, fresh] = by_competition.try_emplace(competition->id);
    if (fresh) it->second = {competition->id, competition->shortname, {}};
    // Two tallies per team; their sum is the table.
    const auto tally = [&](std::size_t k) { return static_cast<std::int64_t>(r[9 + k]) + r[14 + k]; };
    it->second.rows.push_back({team, tally(0), tally(1), tally(2), tally(3), tally(4), i16_at(r, 20)});
  }
  std::vector<StageStanding> out;
  out.reserve(by_competition.size());
  for (auto& [id, standing] : by_competition) out.push_back(std::move(standing));
  return out;
}

std::optional<std::vector<FixtureCount>> count_league_fixtures(std::span<const std::uint8_t> bytes,
                                                               std::span<const CompObjEntry> entries) {
  if (!fits_records(bytes.size(), kFixtureRecordSize, kMaxFixtureBytes)) return std::nullopt;
  std::map<std::int64_t, FixtureCount> by_competition;
  for (std::size_t at = 0; at < bytes.size(); at += kFixtureRecordSize) {
    const auto r = bytes.subspan(at, kFixtureRecordSize);
    if (r[20] == 0) continue;
    const CompObjEntry* competition = find_ancestor_of_level(entries, u16_at(r, 8), kCompetitionLevel);
    if (competition == nullptr) continue;
    FixtureCount& c = by_competition[competition->id];
    c.compobjid = competition->id;
    ++c.total;
    if (r[19] != 0) ++c.played;
  }
  std::vector<FixtureCount> out;
  out.reserve(by_competition.size());
  for (const auto& [id, c] : by_competition) out.push_back(c);
  return out;
}

std::optional<std::vector<StatSlot>> parse_stat_slots(std::span<const std::uint8_t> bytes) {
  if (!fits_records(bytes.size(), kStatRecordSize, kMaxStatBytes)) return std::nullopt;
  std::vector<StatSlot> out;
  out.reserve(bytes.size() / kStatRecordSize);
  for (std::size_t at = 0; at < bytes.size(); at += kStatRecordSize) {
    const auto r = bytes.subspan(at, kStatRecordSize);
    const std::uint32_t player = u32_at(r, 4);
    if (r[20] == 0 || player == 0 || player == 0xFFFFFFFFu) continue;
    out.push_back({u32_at(r, 0), player, u16_at(r, 8), u16_at(r, 10), u32_at(r, 12), u16_at(r, 16), r[18], r[19],
                   r[20], r[21], r[22], r[23], r[24], r[25], r[26]});
  }
  return out;
}

}  // namespace vnk::live
