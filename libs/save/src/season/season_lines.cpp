/*
 * Gathers statistics lines from saved records or live slots, and groups fixtures by competition.
 * Both readers pass each accepted line through add_stat_line, so the counts and the slot list
 * follow one rule for either source. Fixtures are grouped under the competition climbed to from
 * their stage, while statistics lines and live counts keep the id they carry.
 */
#include "season/season_lines.hpp"

#include "season/competitions.hpp"
#include "season/season_math.hpp"

namespace vnk::save {

void add_stat_line(SeasonLines& lines, const StatSlot& slot) {
  // Done before the appearance test: a line with app 0 and motm 2 adds 2 here but leaves no slot.
  std::int64_t& matches = lines.competition_matches[slot.compobjid];
  matches = wrap_add(matches, slot.motm);
  if (slot.app <= 0) return;
  lines.competitions.insert(slot.compobjid);
  ++lines.competition_lines[slot.compobjid];
  lines.slots.push_back(slot);
}

SeasonLines read_save_stat_lines(ByteView mecf, std::size_t table_start) {
  SeasonLines lines;
  // The first test keeps the subtraction from wrapping, and dividing avoids an overflowing
  // product. A table cut short gives empty lines, not a partial read.
  if (table_start > mecf.size() || (mecf.size() - table_start) / kStatRecordSize < kStatRecords) return lines;
  // Room for the lines with an appearance only, not for the whole table: a small career
  // has a few thousand of its 28,000 records.
  const auto record = [&](std::size_t i) { return mecf.subspan(table_start + i * kStatRecordSize, kStatRecordSize); };
  std::size_t counted = 0;
  // This count only sizes the reservation; read_stat_record decides below which records are used.
  for (std::size_t i = 0; i < kStatRecords; ++i) counted += stat_record_may_count(record(i)) ? 1 : 0;
  lines.slots.reserve(counted);
  for (std::size_t i = 0; i < kStatRecords; ++i) {
    if (auto slot = read_stat_record(record(i))) {
      add_stat_line(lines, *slot);
    }
  }
  return lines;
}

SeasonLines read_live_stat_lines(const std::vector<LiveStatSlotInput>& slots) {
  SeasonLines lines;
  lines.slots.reserve(slots.size());
  for (const LiveStatSlotInput& in : slots) {
    if (in.teamid < 0 || in.playerid <= 0 || in.compobjid <= 0) continue;
    StatSlot s;
    s.teamid = in.teamid;
    s.playerid = in.playerid;
    s.compobjid = in.compobjid;
    s.app = in.app;
    s.rated_app = in.rated_app;
    s.mins = in.mins;
    s.rating_sum_x10 = in.rating_sum_x10;
    s.goals = in.goals;
    s.assists = in.assists;
    s.motm = in.motm;
    s.yellow = in.yellow;
    s.red = in.red;
    s.clean_sheets = in.clean_sheets;
    s.saves = in.saves;
    s.goals_conceded = in.goals_conceded;
    add_stat_line(lines, s);
  }
  return lines;
}

SeasonFixtures group_fixtures(const std::vector<FixtureEntry>& fixtures, const CompetitionTree& tree) {
  SeasonFixtures out;
  for (const FixtureEntry& f : fixtures) {
    const std::int64_t comp = competition_of_stage(f.compobjid, tree);
    out.by_competition[comp].push_back(f);
    // A competition whose fixtures all have status 0 gets no entry in `played`.
    if (f.status != 0) ++out.played[comp];
  }
  return out;
}

IdCounts live_played_fixtures(const std::vector<LiveFixtureCountInput>& fixtures) {
  IdCounts out;
  for (const LiveFixtureCountInput& f : fixtures) out.insert_or_assign(f.compobjid, f.played);
  return out;
}

}  // namespace vnk::save
