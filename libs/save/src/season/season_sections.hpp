// The raw season sections of an FC 27 career save, beside its two databases: `mdlc` (the
// season start date and the current game date) and `mecf` (the season's statistics table,
// the save's own competition nodes, the team slot table and the fixture list, each found by
// searching its bytes). Every reader is a pure function of the section bytes, bounded by
// them: a structure that is not there, or would run past the search limit, is reported as
// not found (an empty map or list), never as an error. FORMAT.md, "Season sections", has the
// layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "season/competitions.hpp"
#include "t3db/bytes.hpp"
#include "t3db/compobj.hpp"
#include "vnk/save/players.hpp"
#include "container/container.hpp"
#include "vnk/save/save.hpp"

namespace vnk::save {

inline constexpr std::size_t kStatRecords = 28000;
inline constexpr std::size_t kStatRecordSize = 64;
inline constexpr std::size_t kTeamSlots = 6000;
inline constexpr std::size_t kTeamSlotSize = 23;
inline constexpr std::size_t kFixtureSize = 22;
inline constexpr std::size_t kCompetitionNodeSize = 49;

// The bytes of the first section named `name` (exactly four bytes); none when that section
// is empty or does not lie inside the payload. Later sections of the name are never read.
std::optional<ByteView> find_section(const CareerSave& save, std::string_view name);
// find_section, kept only when the section has at least `min_size` bytes and its bytes 5..8
// spell `name`.
std::optional<ByteView> find_tagged_section(const CareerSave& save, std::string_view name, std::size_t min_size);

// A YYYYMMDD number whose year lies in 2000..2100, month in 1..12 and day in 1..31.
std::optional<CivilDate> decode_yyyymmdd(std::uint32_t n);

struct SeasonDates {
  std::optional<CivilDate> start;
  std::optional<CivilDate> current;
};
// The dates of an `mdlc` section (at least 30 bytes, tagged); invalid dates are absent.
SeasonDates read_season_dates(ByteView mdlc);

// One statistics line: a player's season figures for one team in one competition.
struct StatSlot {
  std::int64_t teamid = 0;
  std::int64_t playerid = 0;
  std::int64_t compobjid = 0;
  std::int64_t app = 0;
  std::int64_t rated_app = 0;
  std::int64_t mins = 0;
  std::int64_t rating_sum_x10 = 0;
  std::int64_t goals = 0;
  std::int64_t assists = 0;
  std::int64_t motm = 0;
  std::int64_t yellow = 0;
  std::int64_t red = 0;
  std::int64_t clean_sheets = 0;
  std::int64_t saves = 0;
  std::int64_t goals_conceded = 0;
  friend bool operator==(const StatSlot&, const StatSlot&) = default;
};

// The offset of record 0 of the statistics table (28,000 records of 64 bytes behind the u16
// 0x0101 and the u32 28000), the first candidate whose six sample records carry marker 1.
std::optional<std::size_t> find_stat_table(ByteView mecf);
// The line of one 64-byte record; none when the record is not in use (marker not 1, no
// team, no player or no competition).
std::optional<StatSlot> read_stat_record(ByteView record);
// Whether a 64-byte record may be a line with an appearance: marked in use with an
// appearance, whatever its ids (read_stat_record checks those).
bool stat_record_may_count(ByteView record);

// The save's own competition nodes, read from record 0 ("FIFA", parent -1) on; only bytes
// before `limit` are read.
CompetitionTree read_save_competition_nodes(ByteView mecf, std::size_t limit);
// Adds the save's nodes to a copy of the embedded tree: a named node replaces the node of its
// id; an unnamed one is added only when the id is missing.
void merge_competition_nodes(CompetitionTree& tree, const CompetitionTree& own);
// A private copy of the embedded competition tree.
CompetitionTree clone_competition_tree();
// The country of each country node: that of the first league (in id order) of the save's
// leagues, not international and with a country, whose competition node ("C" and the league
// id) hangs under it. The two halves of the Mexican (84, 85) and Argentine (152, 153)
// seasons stand for their leagues 341 and 353.
CountryNodeMap build_country_node_map(const CompetitionTree& tree, const LeagueMap& leagues);

// Team slot index -> team id, from the slot table of 6,000 records of 23 bytes.
class TeamSlots {
 public:
  TeamSlots() = default;
  void set(std::uint16_t slot, std::int32_t teamid);
  std::optional<std::int64_t> team_of(std::uint16_t slot) const;
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

 private:
  std::vector<std::int32_t> team_;  // -1: no team
  std::size_t count_ = 0;
};
TeamSlots read_team_slots(ByteView mecf, std::size_t limit);

// One fixture of the season's fixture list.
struct FixtureEntry {
  std::uint16_t slot = 0;       // the record's index in the list
  std::uint16_t compobjid = 0;  // a stage or group of the competition
  std::int32_t date = 0;        // YYYYMMDD
  std::uint16_t time = 0;       // hours x 100 + minutes
  std::uint16_t home_slot = 0;
  std::uint8_t home_goals = 0;  // 255: no score
  std::uint8_t home_pens = 0;
  std::uint16_t away_slot = 0;
  std::uint8_t away_goals = 0;  // 255: no score
  std::uint8_t away_pens = 0;
  std::uint8_t status = 0;      // 0: not played
  friend bool operator==(const FixtureEntry&, const FixtureEntry&) = default;
};
inline constexpr std::uint8_t kNoScore = 255;
// The fixtures in list order; records not in use or without competition are left out.
std::vector<FixtureEntry> read_fixture_entries(ByteView mecf, std::size_t limit);

// A competition node (level 3) whose short name is exactly `text`.
bool is_competition_node_named(std::string_view text, const CompetitionNode& node);

// What the season summary and the club view read from `mecf`, built once per analysis.
struct SeasonSections {
  ByteView mecf;
  std::size_t table_start = 0;  // offset of statistics record 0; the search limit of the rest
  CompetitionTree tree;         // the embedded tree with the save's own nodes merged in
  TeamSlots slots;
  std::vector<FixtureEntry> fixtures;
};
// None unless the save is read as FC 27 and has a usable `mecf` with a statistics table.
std::optional<SeasonSections> read_season_sections(const CareerSave& save);

}  // namespace vnk::save
