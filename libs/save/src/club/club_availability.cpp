// Who in the club's squad is injured (with the injury's name, dates and the matches missed),
// who is suspended, and how fit every player is: `mtif` holds fitness, current injuries and
// their history, `msus` the suspensions.
#include <map>

#include "club/club_matches.hpp"
#include "club/club_parts.hpp"
#include "club/club_rows.hpp"
#include "club/club_texts.hpp"
#include "season/season_sections.hpp"

namespace vnk::save {

namespace {

// Joins per-player records from the save with the squads already loaded into ClubContext, so
// read_squads must have run before. The player records of `mtif` yield fitness and current
// injuries in one walk, and the history behind them then adds the start and length of those
// injuries. The rows are built from that result, with the missed matches taken from the coming
// ones. Suspensions come from `msus` on their own path and are still given when `mtif` cannot be
// read.
constexpr std::size_t kPlayerRecordsAt = 21;
constexpr std::size_t kPlayerRecordSize = 20;
constexpr std::uint32_t kMaxPlayerRecords = 199'999;
constexpr std::uint32_t kMaxHistoryRecords = 499'999;
constexpr std::size_t kHistoryRecordSize = 13;
// A return date equal to this value means no current injury, whatever the type byte holds.
constexpr std::uint32_t kNotInjured = 20080101;
constexpr std::uint32_t kMaxSuspensionRecords = 100'000;

// `start` and `days` come from the history and stay empty when no history record matches the
// injury.
struct InjuryEntry {
  std::uint8_t type = 0;
  std::uint8_t severity = 0;
  std::uint32_t return_date = 0;
  std::optional<std::uint32_t> start;
  std::optional<std::int64_t> days;
};

struct FitnessSection {
  FitnessMap fitness;
  std::map<std::int64_t, InjuryEntry> injuries;  // by player: a fixed order of the rows collected
  std::vector<std::int64_t> injury_order;        // players in `mtif` record order
};

// The history follows the n player records, so its position depends on n: with 30 players the
// count is at 20 * 30 + 22 = 622 and the first record at 627. An implausible count or a short
// section leaves the injuries as they are, without start and length.
void read_injury_history(ByteView mtif, std::size_t n, FitnessSection& out) {
  const core::ByteReader in(mtif);
  const std::size_t count_at = kPlayerRecordSize * n + 22;
  if (count_at + 4 > mtif.size()) return;
  const std::uint32_t m = in.u32_at(count_at);
  if (m < 1 || m > kMaxHistoryRecords) return;
  for (std::size_t j = 0; j < m; ++j) {
    const std::size_t at = kPlayerRecordSize * n + 27 + kHistoryRecordSize * j;
    if (at + 11 >= mtif.size()) break;
    const auto it = out.injuries.find(static_cast<std::int64_t>(in.u32(at).value_or(0)));
    // A history record counts only for a player injured now and only if it has the same injury
    // type, so earlier injuries of other types are passed over.
    if (it == out.injuries.end() || it->second.type != in.u8(at + 5).value_or(0)) continue;
    const std::uint32_t start = in.u32(at + 6).value_or(0);
    // The latest start wins, and of two equal starts the later record. YYYYMMDD numbers compare in
    // date order, so no decoding is needed here.
    if (!it->second.start || start >= *it->second.start) {
      it->second.start = start;
      it->second.days = mtif[at + 11];
    }
  }
}

std::optional<FitnessSection> read_fitness_section(const ClubContext& ctx, const std::vector<std::int64_t>& squad) {
  const std::optional<ByteView> mtif = find_section(*ctx.save, "mtif");
  if (!mtif || mtif->size() < kPlayerRecordsAt) return std::nullopt;
  const std::uint32_t n = core::ByteReader(*mtif).u32_at(17);
  // All n records must fit into the section or nothing is read from it; the loop below relies on
  // this and checks no bounds itself.
  if (n > kMaxPlayerRecords || kPlayerRecordSize * n + kPlayerRecordsAt > mtif->size()) return std::nullopt;
  const std::unordered_set<std::int64_t> in_squad(squad.begin(), squad.end());
  FitnessSection out;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t at = kPlayerRecordsAt + kPlayerRecordSize * k;
    const auto playerid = static_cast<std::int64_t>(core::ByteReader(*mtif).u32_at(at + 1));
    if (!in_squad.contains(playerid)) continue;
    // Fitness is capped at 100, so a stored 130 becomes 100. It is recorded before the injury
    // test, so injured players have a value too.
    out.fitness[playerid] = std::min<std::uint8_t>((*mtif)[at + 9], 100);
    const std::uint8_t type = (*mtif)[at + 12];
    const std::uint32_t return_date = core::ByteReader(*mtif).u32_at(at + 13);
    if (type == 0 || return_date == kNotInjured) continue;
    // Must come before the assignment below, which creates the entry. A player with two injured
    // records keeps one place in the order, while the later record replaces the data.
    if (!out.injuries.contains(playerid)) out.injury_order.push_back(playerid);
    out.injuries[playerid] = InjuryEntry{type, (*mtif)[at + 10], return_date, std::nullopt, std::nullopt};
  }
  // Runs after the loop because it only completes entries that already exist.
  read_injury_history(*mtif, n, out);
  return out;
}

InjuryRow injury_row(const ClubContext& ctx, std::int64_t playerid, const SquadPlayer& p, const InjuryEntry& e,
                     const MatchRefs& coming) {
  InjuryRow r;
  r.playerid = playerid;
  r.name = p.name;
  r.position = std::string(position_label(p.position));
  r.overall = p.overall;
  // An undecodable return date leaves the date, the days left and the missed matches unset, but
  // the row is still given.
  if (const std::optional<CivilDate> back = decode_yyyymmdd(e.return_date)) {
    r.return_date = format_civil_date(*back);
    // A return five days ahead gives 5; one already past gives 0, not a negative number.
    r.days_left = std::max<std::int64_t>(0, civil_day_count(*back) - civil_day_count(ctx.today));
    r.missed = collect_missed_match_rows(coming, e.return_date, ctx.club, *ctx.teams, *ctx.comps);
  }
  if (e.start) {
    if (const std::optional<CivilDate> start = decode_yyyymmdd(*e.start)) r.start = format_civil_date(*start);
  }
  r.days_total = e.days;
  r.injury = std::string(club_texts::injury_name(e.type));
  r.severity = e.severity;
  return r;
}

std::vector<SuspensionRow> suspensions(const ClubContext& ctx) {
  std::vector<SuspensionRow> rows;
  const std::optional<ByteView> msus = find_section(*ctx.save, "msus");
  if (!msus || msus->size() < 12) return rows;
  const std::uint32_t count = std::min(core::ByteReader(*msus).u32(12).value_or(0), kMaxSuspensionRecords);
  std::vector<std::int64_t> order;  // each player's first record
  std::unordered_map<std::int64_t, std::int64_t> games;
  for (std::size_t k = 0; k < count; ++k) {
    // Records are 16 bytes apart from byte 19, so the second is at 35. Byte 12 of a record, the
    // number of games, is the last one read, hence the bounds test on it.
    const std::size_t at = 19 + 16 * static_cast<std::size_t>(k);
    if (at + 12 >= msus->size()) break;
    if (static_cast<std::int64_t>(core::ByteReader(*msus).u32_at(at + 4)) != ctx.club || (*msus)[at + 12] == 0) continue;
    const auto playerid = static_cast<std::int64_t>(core::ByteReader(*msus).u32_at(at));
    const auto [it, added] = games.try_emplace(playerid, (*msus)[at + 12]);
    if (added) order.push_back(playerid);
    // Several records of one player are merged into the largest number, not added: 1 and 3 give 3.
    it->second = std::max<std::int64_t>(it->second, (*msus)[at + 12]);
  }
  for (const std::int64_t playerid : order) {
    const auto p = ctx.squad.find(playerid);
    if (p == ctx.squad.end()) continue;
    rows.push_back({playerid, p->second.name, std::string(position_label(p->second.position)), p->second.overall,
                    games[playerid]});
  }
  return rows;
}

}  // namespace

// Without a readable `mtif`, the injuries, their source and the fitness stay unset, which differs
// from a section that was read and holds no injury.
Availability build_availability(const ClubContext& ctx, const MatchRefs& coming) {
  Availability out;
  const std::vector<std::int64_t>& squad = ctx.squad_of(ctx.club);
  if (const std::optional<FitnessSection> section = read_fitness_section(ctx, squad)) {
    out.injuries_source = "save";
    PlayerSet unavailable;
    for (const std::int64_t playerid : section->injury_order) {
      // Marked before the squad lookup, so an injured player without a `players` row gets no
      // injury row but still counts as unavailable for the fitness rows.
      unavailable.insert(playerid);
      const auto p = ctx.squad.find(playerid);
      if (p == ctx.squad.end()) continue;
      out.injuries.push_back(injury_row(ctx, playerid, p->second, section->injuries.at(playerid), coming));
    }
    sort_injury_rows(out.injuries);
    FitnessView fitness{"save", collect_fitness_rows(ctx.squad, section->fitness, unavailable, squad)};
    sort_fitness_rows(fitness.players);
    out.fitness = std::move(fitness);
  }
  out.suspensions = suspensions(ctx);
  return out;
}

}  // namespace vnk::save
