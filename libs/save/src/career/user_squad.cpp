// The user club's players handed to the career history.
#include <set>

#include "container/container.hpp"
#include "season/orders.hpp"
#include "career/player_index.hpp"
#include "career/player_names.hpp"
#include "vnk/save/analyze.hpp"

namespace vnk::save {

// Goes from the team's rows in teamplayerlinks to player ids, and from those to the facts in
// players. Without a user team, the links table or one of its two columns the list is empty.
std::vector<UserSquadEntry> user_squad_rows(const CareerSave& save, const std::optional<UserTeam>& user_team,
                                            const NameResolver& names) {
  std::vector<UserSquadEntry> rows;
  if (!user_team) return rows;
  const Table* links = find_table(squad_db(save), "teamplayerlinks");
  if (links == nullptr) return rows;
  const auto player_col = column_index(*links, "playerid");
  const auto team_col = column_index(*links, "teamid");
  if (!player_col || !team_col) return rows;
  std::set<std::int64_t> ids;
  for (std::size_t row = 0; row < links->row_count; ++row) {
    const auto team = int_cell(*links, row, team_col);
    const auto player = int_cell(*links, row, player_col);
    if (team && *team == user_team->teamid && player) ids.insert(*player);
  }
  const PlayerIndex index = index_players(find_table(squad_db(save), "players"), ids, names);
  // A linked id that has no row in players gives no entry. The set holds a player once even when
  // linked twice, and its rising id order is what sort_user_squad starts from.
  for (std::int64_t id : ids) {
    if (auto entry = player_name_and_position(index, id)) rows.push_back(std::move(*entry));
  }
  sort_user_squad(rows);
  return rows;
}

}  // namespace vnk::save
