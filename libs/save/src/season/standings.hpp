// The league tables of the season summary: built from the save's fixtures or taken from the
// running game's tables, their row order, the rule that keeps one table per name, the order
// of the list, and two figures read from it (season progress, reference appearance count).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "season/competitions.hpp"
#include "season/season_lines.hpp"
#include "season/season_sections.hpp"
#include "vnk/save/career.hpp"
#include "vnk/save/live_input.hpp"

namespace vnk::save {

// One team of a league counted from its fixtures.
struct TeamTally {
  std::int64_t played = 0;
  std::int64_t w = 0;
  std::int64_t d = 0;
  std::int64_t l = 0;
  std::int64_t gf = 0;
  std::int64_t ga = 0;
  std::int64_t pts = 0;
};
using TeamTallies = std::map<std::int64_t, TeamTally>;  // by team id

// Points, goal difference, goals for descending; then team name (bytewise) and id ascending.
void sort_standings_rows(std::vector<StandingsRow>& rows);
// `pos` 1, 2, ... in list order.
void number_standings_rows(std::vector<StandingsRow>& rows);
// Appends the table, or replaces the table of the same name when the new one has played
// more matches; otherwise drops it.
void add_standings_table(std::vector<StandingsTable>& list, StandingsTable table);
// One row per tally in team id order, `pos` 0.
std::vector<StandingsRow> build_standings_rows(const TeamTallies& tallies, const TeamNames& teams,
                                               std::optional<std::int64_t> user_teamid);

// The running game's league tables, in ascending competition id, joined to `list`.
void apply_live_standings(const LiveCareerInput& live, std::optional<std::int64_t> user_teamid,
                          const TeamNames& teams, const SeasonCompetitions& competitions,
                          std::vector<StandingsTable>& list);

struct LeagueEntry {
  std::int64_t compobjid = 0;
  std::string name;
};
// Competition id ascending.
void sort_league_entries(std::vector<LeagueEntry>& entries);

// What the tables from the save's fixtures are checked against.
struct FixtureStandingsInput {
  const SeasonFixtures* fixtures = nullptr;
  const TeamSlots* slots = nullptr;
  const IdCounts* competition_matches = nullptr;  // motm sums: one per played match
  const TeamNames* teams = nullptr;
  std::optional<std::int64_t> user_teamid;
};
// The table of one league from its fixtures; none when its fixtures contradict the
// statistics, name an unknown team in a played match, carry no score for a played match or
// do not balance, or when no team is listed.
std::optional<StandingsTable> league_table_from_fixtures(const FixtureStandingsInput& in, const LeagueEntry& league);
// Every league of the fixtures joined to `list`, in ascending competition id.
void add_fixture_standings(const FixtureStandingsInput& in, const SeasonCompetitions& competitions,
                           std::vector<StandingsTable>& list);

// The user's table first; then tables with matches played before those without; then
// competition id ascending.
void sort_standings_tables(std::vector<StandingsTable>& list);
// The largest played share of the European first divisions among the tables; none without one.
std::optional<double> season_progress(const std::vector<StandingsTable>& list, const SeasonCompetitions& competitions);
// The most appearances of a line of a described European first division; none without one.
std::optional<std::int64_t> reference_league_apps(const std::vector<StatSlot>& slots, const CompetitionMap& known);

}  // namespace vnk::save
