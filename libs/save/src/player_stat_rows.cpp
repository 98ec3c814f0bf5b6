/*
 * Sorts players' stat slots and turns them into display rows, in two separate steps. The sort
 * moves only indexes and leaves the slots in place; the builder then makes one row per index it is
 * handed, in that order. A caller can pass just part of the order and pay only for those rows.
 */
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "cells.hpp"
#include "player_names.hpp"
#include "season_lists.hpp"
#include "season_math.hpp"

namespace vnk::save {

std::vector<std::size_t> player_stat_order(const std::vector<StatSlot>& slots) {
  std::vector<std::size_t> order(slots.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const StatSlot& a = slots[x];
    const StatSlot& b = slots[y];
    if (a.compobjid != b.compobjid) return a.compobjid < b.compobjid;
    if (a.goals != b.goals) return a.goals > b.goals;
    if (a.app != b.app) return a.app > b.app;
    if (a.playerid != b.playerid) return a.playerid < b.playerid;
    return x < y;  // equal slots keep their order
  });
  return order;
}

std::vector<PlayerStatRow> build_player_stat_rows(const std::vector<StatSlot>& slots, std::span<const std::size_t> order,
                                                  const PlayerStatContext& ctx) {
  std::vector<PlayerStatRow> rows;
  rows.reserve(order.size());
  // Nothing checks the indexes, so each must be below slots.size().
  for (const std::size_t at : order) {
    const StatSlot& s = slots[at];
    PlayerStatRow r;
    const PlayerInfo* info = ctx.players->find(s.playerid);
    if (info != nullptr) {
      r.name = info->name;
      r.position = position_label(info->position);
      if (info->birth) r.age = age_on(*info->birth, ctx.today);
      r.overall = info->overall;
    } else {
      // A player outside the index still gets a row: the name is looked up by id, while position,
      // age and overall keep their defaults.
      r.name = player_name_by_id(*ctx.names, s.playerid);
    }
    // Without a rated match there is nothing to average, so the field keeps its default.
    if (s.rated_app > 0) r.avg_rating = round_to(average_rating(s.rating_sum_x10, s.rated_app), 100.0);
    const auto comp = ctx.known->find(s.compobjid);
    // A competition that is not among the known ones is filed under the world region.
    r.region = comp != ctx.known->end() ? comp->second.region : kRegionWorld;
    r.team = cells::text_in(*ctx.teams, s.teamid);
    r.is_user_team = ctx.user_teamid == s.teamid;
    r.teamid = s.teamid;
    r.compobjid = s.compobjid;
    r.playerid = s.playerid;
    r.app = s.app;
    r.rated_app = s.rated_app;
    r.mins = s.mins;
    r.goals = s.goals;
    r.assists = s.assists;
    r.motm = s.motm;
    r.yellow = s.yellow;
    r.red = s.red;
    r.clean_sheets = s.clean_sheets;
    r.saves = s.saves;
    r.goals_conceded = s.goals_conceded;
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace vnk::save
