#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "t3db/cells.hpp"
#include "career/player_names.hpp"
#include "season/season_lists.hpp"
#include "season/season_math.hpp"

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

namespace {

void fill_row(PlayerStatRow& r, const StatSlot& s, const PlayerStatContext& ctx) {
  const PlayerInfo* info = ctx.players->find(s.playerid);
  if (info != nullptr) {
    r.name = info->name;
    r.position = position_label(info->position);
    if (info->birth) r.age = age_on(*info->birth, ctx.today);
    r.overall = info->overall;
  } else {
    r.name = player_name_by_id(*ctx.names, s.playerid);
  }
  if (s.rated_app > 0) r.avg_rating = round_to(average_rating(s.rating_sum_x10, s.rated_app), 100.0);
  const auto comp = ctx.known->find(s.compobjid);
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
}

}  // namespace

std::vector<PlayerStatRow> build_player_stat_rows(const std::vector<StatSlot>& slots, std::span<const std::size_t> order,
                                                  const PlayerStatContext& ctx) {
  std::vector<PlayerStatRow> rows(order.size());
  // Each slot's place among the rows. The slots are then read in their own order, each row
  // written to its place: read in the rows' order, nearly every slot would be a wait for
  // memory. A slot given twice has its rows written in the rows' order.
  const std::size_t none = order.size();
  std::vector<std::size_t> place(slots.size(), none);
  bool once = true;
  for (std::size_t k = 0; k < order.size() && once; ++k) {
    once = place[order[k]] == none;
    place[order[k]] = k;
  }
  if (!once) {
    for (std::size_t k = 0; k < order.size(); ++k) fill_row(rows[k], slots[order[k]], ctx);
    return rows;
  }
  for (std::size_t at = 0; at < slots.size(); ++at) {
    if (place[at] != none) fill_row(rows[place[at]], slots[at], ctx);
  }
  return rows;
}

}  // namespace vnk::save
