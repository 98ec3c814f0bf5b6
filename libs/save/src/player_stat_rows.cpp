#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "cells.hpp"
#include "player_names.hpp"
#include "season_lists.hpp"
#include "season_math.hpp"

namespace vnk::save {

std::vector<PlayerStatRow> build_player_stat_rows(const std::vector<StatSlot>& slots, const PlayerStatContext& ctx) {
  std::vector<PlayerStatRow> rows;
  rows.reserve(slots.size());
  for (const StatSlot& s : slots) {
    PlayerStatRow r;
    const auto indexed = ctx.players->find(s.playerid);
    const PlayerInfo* info = indexed != ctx.players->end() ? &indexed->second : nullptr;
    if (info != nullptr) {
      r.name = info->name;
      r.position = std::string(position_label(info->position));
      if (info->birth) r.age = age_on(*info->birth, ctx.today);
      r.overall = info->overall;
    } else {
      r.name = player_name_by_id(*ctx.names, s.playerid);
    }
    if (s.rated_app > 0) r.avg_rating = round_to(average_rating(s.rating_sum_x10, s.rated_app), 100.0);
    const auto comp = ctx.known->find(s.compobjid);
    r.region = comp != ctx.known->end() ? comp->second.region : std::string(kRegionWorld);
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

void sort_player_stat_rows(std::vector<PlayerStatRow>& rows) {
  // The rows are large: their keys are sorted, then each row is moved once.
  struct Key {
    std::int64_t compobjid, goals, app, playerid;
    std::size_t at;
  };
  std::vector<Key> keys;
  keys.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    keys.push_back({rows[i].compobjid, rows[i].goals, rows[i].app, rows[i].playerid, i});
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.compobjid != b.compobjid) return a.compobjid < b.compobjid;
    if (a.goals != b.goals) return a.goals > b.goals;
    if (a.app != b.app) return a.app > b.app;
    if (a.playerid != b.playerid) return a.playerid < b.playerid;
    return a.at < b.at;  // equal rows keep their order
  });
  std::vector<PlayerStatRow> sorted;
  sorted.reserve(rows.size());
  for (const Key& k : keys) sorted.push_back(std::move(rows[k.at]));
  rows = std::move(sorted);
}

}  // namespace vnk::save
