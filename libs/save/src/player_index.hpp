// The player index of the user squad and the rows of the player lists, built from `players`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis_indexes.hpp"
#include "t3db.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/players.hpp"

namespace vnk::save {

struct PlayerInfo {
  std::string name;
  std::string nation;
  std::int64_t position = -1;
  std::int64_t overall = 0;
  std::int64_t potential = 0;
  std::optional<CivilDate> birth;
};
using PlayerIndex = std::unordered_map<std::int64_t, PlayerInfo>;

// The facts of the `players` rows whose ids are in `ids`; the later row of a repeated id wins.
PlayerIndex index_players(const Table* players, const std::set<std::int64_t>& ids,
                          const NameResolver& resolver);

struct PlayerPick {
  std::size_t row = 0;  // row of the players table
  std::int64_t playerid = 0;
  std::int64_t overall = 0;
  std::int64_t potential = 0;
  std::int64_t position = 0;
  std::int64_t nationality = 0;
  CivilDate birth;
};

// One row per pick, in the picks' order. A pick's row must lie inside `players`.
std::vector<PlayerRow> build_player_rows(std::vector<PlayerPick> picks, const Table& players,
                                         const PlayerTeams& player_club, const PlayerTeams& player_team,
                                         const NameResolver& resolver, const TeamNames& teams);

}  // namespace vnk::save
