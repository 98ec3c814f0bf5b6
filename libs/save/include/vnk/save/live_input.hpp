// Live career data read from the running game, as the career analysis takes it. The analysis
// only reads it; the live reader builds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vnk/save/players.hpp"

namespace vnk::save {

// One row of a live league table.
struct LiveStandingRowInput {
  std::int64_t teamid = 0;
  std::int64_t w = 0;
  std::int64_t d = 0;
  std::int64_t l = 0;
  std::int64_t gf = 0;
  std::int64_t ga = 0;
  std::int64_t pts = 0;
  friend bool operator==(const LiveStandingRowInput&, const LiveStandingRowInput&) = default;
};

// One live league table.
struct LiveStandingInput {
  std::int64_t compobjid = 0;
  std::string code;
  std::vector<LiveStandingRowInput> rows;
  friend bool operator==(const LiveStandingInput&, const LiveStandingInput&) = default;
};

// The fixture counts of one competition.
struct LiveFixtureCountInput {
  std::int64_t compobjid = 0;
  std::int64_t played = 0;
  std::int64_t total = 0;
  friend bool operator==(const LiveFixtureCountInput&, const LiveFixtureCountInput&) = default;
};

// One live statistics line: a player's figures for one team in one competition.
struct LiveStatSlotInput {
  std::int64_t teamid = 0;
  std::int64_t playerid = 0;
  std::int64_t compobjid = 0;
  std::int64_t mins = 0;
  std::int64_t rating_sum_x10 = 0;
  std::int64_t goals = 0;
  std::int64_t yellow = 0;
  std::int64_t red = 0;
  std::int64_t app = 0;
  std::int64_t rated_app = 0;
  std::int64_t assists = 0;
  std::int64_t motm = 0;
  std::int64_t saves = 0;
  std::int64_t goals_conceded = 0;
  std::int64_t clean_sheets = 0;
  friend bool operator==(const LiveStatSlotInput&, const LiveStatSlotInput&) = default;
};

struct LiveCareerInput {
  CivilDate date;                 // the in-game calendar date
  std::int64_t user_teamid = 0;   // the user's team in the running career
  std::vector<LiveStandingInput> standings;
  std::vector<LiveFixtureCountInput> fixtures;
  std::vector<LiveStatSlotInput> slots;
  friend bool operator==(const LiveCareerInput&, const LiveCareerInput&) = default;
};

}  // namespace vnk::save
