// The player index of the user squad and the rows of the player lists, built from `players`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <initializer_list>
#include <utility>
#include <unordered_map>
#include <vector>

#include "career/analysis_indexes.hpp"
#include "t3db/t3db.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/players.hpp"

namespace vnk::save {

struct PlayerInfo {
  std::string name;
  std::string_view nation;  // in the resolver's names table, which outlives every analysis
  std::int64_t position = -1;
  std::int64_t overall = 0;
  std::int64_t potential = 0;
  std::optional<CivilDate> birth;
};

// The facts of `players` rows, found by player id; a repeated id finds its later row.
struct PlayerIndex {
  std::vector<PlayerInfo> rows;
  std::vector<std::pair<std::int64_t, std::size_t>> ids;  // (player id, index in `rows`), by id

  PlayerIndex() = default;
  // Ids in the order of their rows (tests build small indexes so).
  PlayerIndex(std::initializer_list<std::pair<std::int64_t, PlayerInfo>> players);

  const PlayerInfo* find(std::int64_t playerid) const;
  const PlayerInfo& at(std::int64_t playerid) const;
  PlayerInfo& at(std::int64_t playerid) { return const_cast<PlayerInfo&>(std::as_const(*this).at(playerid)); }
  std::size_t size() const { return ids.size(); }
  bool empty() const { return ids.empty(); }
};

// The facts of the `players` rows whose ids are in `ids`.
PlayerIndex index_players(const Table* players, const std::set<std::int64_t>& ids,
                          const NameResolver& resolver);
// The facts of every row of `players`, `rows[r]` those of row r (a row without an id has the
// defaults and no name), built once for all the lists that show players.
PlayerIndex index_all_players(const Table* players, const NameResolver& resolver);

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
