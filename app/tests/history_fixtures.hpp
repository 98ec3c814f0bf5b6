// Career summaries for the history's tests: standings tables with a leader and the user's
// club, and one user player.
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "vnk/save/analyze.hpp"

namespace history_fixtures {

using namespace vnk;

// One standings table: its competition, the leader's and the user's matches played.
struct Table {
  std::int64_t compobjid = 0;
  std::int64_t p = 0;
};

inline save::CareerSummary summary(std::int32_t season, std::string date, const std::vector<Table>& tables,
                            std::int64_t user_app) {
  save::CareerSummary c;
  c.season_start = season;
  c.season_label = fmt::format("{}/{:02}", season, (season + 1) % 100);
  c.date = std::move(date);
  c.competitions = {{10, "", "Giải 10", "league"}, {20, "", "Cúp 20", "cup"}, {30, "", "Giao hữu", "friendly"}};
  for (const Table& t : tables) {
    save::StandingsTable table{t.compobjid, fmt::format("Giải {}", t.compobjid), {}};
    table.rows.push_back({1, 5, fmt::format("Đội {}", t.compobjid), t.p});
    save::StandingsRow user{2, 1, "Đội nhà", t.p};
    user.is_user = true;
    table.rows.push_back(user);
    c.standings.push_back(table);
  }
  save::PlayerStatRow row;
  row.playerid = 7;
  row.name = "Cầu thủ 7";
  row.compobjid = 10;
  row.app = user_app;
  row.goals = user_app / 2;
  row.is_user_team = true;
  c.player_stats.push_back(row);
  return c;
}

inline save::CareerAnalysis analysis_of(save::CareerSummary c) {
  save::CareerAnalysis a;
  a.user_team = save::UserTeam{1, "Đội nhà"};
  a.career = std::move(c);
  return a;
}

}  // namespace history_fixtures
