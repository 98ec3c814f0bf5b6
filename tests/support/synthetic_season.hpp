// The season sections of a synthetic FC 27 career: `mdlc` (season start and current date)
// and `mecf` (the save's own competition nodes, 6,000 team slots, the fixture list and the
// 28,000-record statistics table), made consistent so that the standings computed from the
// fixtures are accepted: one man of the match per played fixture, scores on every played
// fixture, every team in a slot. One league is made inconsistent on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vnk::test {

struct SeasonWorld {
  std::size_t leagues = 0;  // league l (id l + 1) holds the teams t with (t - 1) % leagues == l
  std::vector<std::int64_t> league_levels;     // by league index
  std::vector<std::int64_t> league_countries;  // by league index
  std::vector<std::vector<std::int64_t>> squads;  // team index (teamid - 1) -> player ids, link order
  std::vector<std::vector<std::int64_t>> squad_positions;  // parallel to squads: preferred positions
  // A second stage of the first league at this competition node, unnamed records filling the
  // node list up to it (0: none), so that tables keyed by real node ids know the league.
  std::int64_t first_league_stage = 0;
  std::int32_t year = 2026;  // the current date
  std::uint8_t month = 7;
  std::uint8_t day = 15;
};

struct SyntheticSeason {
  std::string mdlc;
  std::string mecf;
  std::vector<std::int64_t> league_competitions;  // competition node of league l
  std::vector<std::int64_t> league_played;        // played fixtures of league l
  std::vector<std::int64_t> league_fixtures;      // fixtures of league l
  std::int64_t rejected_league = -1;              // index of the league whose figures disagree
  std::int64_t cup_competition = 0;               // node of the first domestic cup
  std::int64_t continental_competition = 0;       // node of the Champions League
  std::int64_t preseason_competition = 0;         // node of the pre-season friendlies
  std::uint32_t season_start = 0;                 // YYYYMMDD
  std::uint32_t current_date = 0;                 // YYYYMMDD
  std::size_t nodes = 0;  // named competition records (the padding is unnamed)
  std::size_t slots = 0;
  std::size_t fixtures = 0;     // records of the fixture list in use
  std::size_t used_lines = 0;   // statistics records in use
  std::size_t table_start = 0;  // offset of statistics record 0 in `mecf`
};

// A fixed mix of the bits of `x`, the generators' source of variety.
std::uint64_t synthetic_mix(std::uint64_t x);

// Throws std::runtime_error when the bytes would hold a stray database magic.
SyntheticSeason make_synthetic_season(const SeasonWorld& world);

}  // namespace vnk::test
