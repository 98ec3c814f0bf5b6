// The club sections of a synthetic FC 27 career whose user club is team 1: the board's
// satisfaction, its objectives (a table objective of the first league, cup and continental
// objectives and one of a kind without a name), the money block, fitness and injuries of the
// first 40 teams' players with their history, suspensions, trophies and the manager's record.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/synthetic_season.hpp"

namespace vnk::test {

// The competition node of the first league's second stage: the board objectives and league
// prize tables know it (a top-five target and a prize of 2,950,000 less 6% a place).
inline constexpr std::int64_t kSyntheticLeagueStage = 1238;

struct SyntheticClub {
  std::vector<std::pair<std::string, std::string>> sections;  // name, bytes
  std::vector<std::int64_t> injured;    // the club's injured players, in record order
  std::vector<std::int64_t> suspended;  // the club's suspended players
  std::size_t fitness_records = 0;
};

SyntheticClub make_synthetic_club(const SeasonWorld& world, const SyntheticSeason& season);

}  // namespace vnk::test
