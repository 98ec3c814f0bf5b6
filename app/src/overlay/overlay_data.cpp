/*
 * Builds the overlay's statistics snapshot from the newest career save. build_overlay_data finds
 * and reads the save, resolves names, adds live game data where the edition has it, and runs the
 * analysis; overlay_data_json then reshapes the result into the JSON the overlay gets. A missing
 * or unreadable save, or one without career data, ends the chain with an error text, while missing
 * live data does not. The helpers only read the analysis and keep pointers into it, so it must
 * outlive them.
 */
#include "overlay/overlay_data.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

#include "career/analyze.hpp"
#include "program/commands.hpp"
#include "overlay/live.hpp"
#include "program/settings.hpp"
#include "vnk/save/analyze.hpp"
#include "vnk/save/save.hpp"
#include "vnk/save/saves.hpp"

namespace vnk::app {

namespace fs = std::filesystem;

namespace {

using save::PlayerStatRow;

// These are upper limits: a shorter list is sent as it is, without padding.
constexpr std::size_t kScorerCount = 10;
constexpr std::size_t kAssistCount = 5;
constexpr std::size_t kSquadCount = 26;
constexpr std::size_t kBallonCount = 10;
constexpr std::size_t kKopaCount = 5;
constexpr std::size_t kGoldenShoeCount = 10;

// x to `decimals` places, halves away from zero; null when not finite.
core::Json rounded(double x, int decimals) {
  // For 7.256 and 2 places: 725.6 rounds to 726, giving 7.26. The test is on the result, so it
  // also catches a product that overflows to infinity, not just a non-finite x; JSON has no number
  // for either.
  const double scale = std::pow(10.0, decimals);
  const double r = std::round(x * scale) / scale;
  return std::isfinite(r) ? core::Json(r) : core::Json(nullptr);
}

core::Json finite_or_null(std::optional<double> x) {
  return x && std::isfinite(*x) ? core::Json(*x) : core::Json(nullptr);
}

// The first table with a row of the user's team wins; without one the first table stands in, and
// null means there are no tables. The pointer refers into standings.
const save::StandingsTable* user_league(const std::vector<save::StandingsTable>& standings) {
  for (const auto& t : standings) {
    if (std::any_of(t.rows.begin(), t.rows.end(), [](const save::StandingsRow& r) { return r.is_user; })) return &t;
  }
  return standings.empty() ? nullptr : &standings.front();
}

core::Json league_json(const save::StandingsTable& t) {
  core::Json rows = core::Json::array();
  for (const auto& r : t.rows) {
    rows.push_back({{"d", r.d}, {"gd", r.gd}, {"is_user", r.is_user}, {"l", r.l}, {"p", r.p},
                    {"pos", r.pos}, {"pts", r.pts}, {"team", r.team}, {"w", r.w}});
  }
  return {{"name", t.name}, {"played", t.played}, {"rows", std::move(rows)}, {"total", t.total}};
}

// Walks the candidates in the order of (key desc, app asc, other desc) and keeps the rows
// whose key is above 0, at most `limit`.
template <class Key, class Other>
core::Json leader_rows(std::vector<const PlayerStatRow*> rows, Key key, Other other, std::size_t limit) {
  // With equal goals, a player with 20 appearances comes before one with 24, and equal appearances
  // fall back to the other count. Full ties keep the order of the input because the sort is
  // stable.
  std::stable_sort(rows.begin(), rows.end(), [&](const PlayerStatRow* a, const PlayerStatRow* b) {
    if (key(*a) != key(*b)) return key(*a) > key(*b);
    if (a->app != b->app) return a->app < b->app;
    return other(*a) > other(*b);
  });
  core::Json out = core::Json::array();
  for (const PlayerStatRow* r : rows) {
    if (out.size() == limit) break;
    if (key(*r) > 0) out.push_back(overlay_value_row(*r, key(*r)));
  }
  return out;
}

// rating_sum holds each average multiplied by its rated appearances, so it means nothing until
// divided by rated_app.
struct PlayerTotals {
  std::string name, position;
  std::int64_t app = 0, goals = 0, assists = 0, motm = 0, rated_app = 0;
  double rating_sum = 0;
};

// Merges a player's rows from several competitions into one, leaving friendlies out, then lists
// the squad by appearances and goals.
core::Json my_team_json(const save::CareerSummary& career, std::int64_t user) {
  std::unordered_set<std::int64_t> friendly;
  for (const auto& c : career.competitions)
    if (c.kind == "friendly") friendly.insert(c.compobjid);
  // By player id, so that players equal in appearances and goals come in id order.
  std::map<std::int64_t, PlayerTotals> totals;
  for (const auto& r : career.player_stats) {
    if (r.teamid != user || friendly.contains(r.compobjid)) continue;
    PlayerTotals& t = totals[r.playerid];
    // Name and position are overwritten by each row, so the last one counted decides them.
    t.name = r.name;
    t.position = r.position;
    t.app += r.app;
    t.goals += r.goals;
    t.assists += r.assists;
    t.motm += r.motm;
    // Weights each average by its rated appearances: 7.0 over 10 and 8.0 over 2 give 86 / 12,
    // shown as 7.17, not 7.5. A row without an average adds to neither sum, so it cannot pull the
    // result down.
    if (r.avg_rating) {
      t.rating_sum += *r.avg_rating * static_cast<double>(r.rated_app);
      t.rated_app += r.rated_app;
    }
  }
  std::vector<const PlayerTotals*> order;
  // The pointers refer to entries of totals, which must not be changed from here on.
  for (const auto& [id, t] : totals) order.push_back(&t);
  std::stable_sort(order.begin(), order.end(), [](const PlayerTotals* a, const PlayerTotals* b) {
    return a->app != b->app ? a->app > b->app : a->goals > b->goals;
  });
  core::Json out = core::Json::array();
  for (std::size_t i = 0; i < order.size() && i < kSquadCount; ++i) {
    const PlayerTotals& t = *order[i];
    // A player without rated appearances gets null, which also avoids a division by zero.
    core::Json rating = t.rated_app > 0 ? rounded(t.rating_sum / static_cast<double>(t.rated_app), 2) : nullptr;
    out.push_back({{"app", t.app}, {"assists", t.assists}, {"avg_rating", std::move(rating)}, {"goals", t.goals},
                   {"motm", t.motm}, {"name", t.name}, {"pos", t.position}});
  }
  return out;
}

// Keeps the order of the list it is given and cuts it at the limit; the rank comes from the row,
// not from the position here.
core::Json golden_shoe_json(const std::vector<save::GoldenShoeRow>& list, std::int64_t user) {
  core::Json out = core::Json::array();
  for (std::size_t i = 0; i < list.size() && i < kGoldenShoeCount; ++i) {
    const auto& r = list[i];
    out.push_back({{"factor", finite_or_null(r.factor)}, {"goals", r.goals}, {"is_user", r.teamid == user},
                   {"league", r.league}, {"name", r.name}, {"points", rounded(r.points, 1)}, {"rank", r.rank},
                   {"team", r.team}});
  }
  return out;
}

}  // namespace

core::Json overlay_value_row(const PlayerStatRow& row, std::int64_t value) {
  return {{"app", row.app}, {"is_user", row.is_user_team}, {"name", row.name}, {"team", row.team},
          {"value", value}};
}

// Shared by the ballon and kopa lists, which differ only in source and limit. The list must
// already be in rank order, since the cut simply takes its first rows.
core::Json overlay_award_row(std::int64_t user_teamid, const std::vector<save::AwardRankingRow>& list,
                             std::size_t limit) {
  core::Json out = core::Json::array();
  for (std::size_t i = 0; i < list.size() && i < limit; ++i) {
    const auto& r = list[i];
    out.push_back({{"age", r.age}, {"app", r.app}, {"assists", r.assists}, {"avg_rating", finite_or_null(r.avg_rating)},
                   {"goals", r.goals}, {"is_user", r.teamid == user_teamid}, {"name", r.name},
                   {"points", rounded(r.points, 1)}, {"position", r.position}, {"rank", r.rank}, {"team", r.team}});
  }
  return out;
}

core::Json overlay_data_json(const save::CareerSummary& career, const std::optional<save::UserTeam>& user_team) {
  // Without a user team, -1 is the id that my_team and the award lists compare with. The scorer
  // and assist rows do not depend on it: they carry the row's own is_user_team.
  const std::int64_t user = career.user_teamid.value_or(-1);
  const save::StandingsTable* league = user_league(career.standings);
  std::vector<const PlayerStatRow*> candidates;
  // Scorers and assists count the chosen league alone; without a league there are no candidates
  // and both lists come out empty.
  if (league) {
    for (const auto& r : career.player_stats)
      if (r.compobjid == league->compobjid) candidates.push_back(&r);
  }
  const auto goals = [](const PlayerStatRow& r) { return r.goals; };
  const auto assists = [](const PlayerStatRow& r) { return r.assists; };
  core::Json out;
  // This call gets a copy of the candidates because the scorers below still need them; that later
  // call may take the vector itself.
  out["assists"] = leader_rows(candidates, assists, goals, kAssistCount);
  out["ballon"] = overlay_award_row(user, career.ballon_dor, kBallonCount);
  out["date"] = career.date;
  out["golden_shoe"] = golden_shoe_json(career.golden_shoe, user);
  out["kopa"] = overlay_award_row(user, career.kopa, kKopaCount);
  out["league"] = league ? league_json(*league) : core::Json(nullptr);
  out["live"] = career.live;
  out["my_team"] = my_team_json(career, user);
  out["scorers"] = leader_rows(std::move(candidates), goals, assists, kScorerCount);
  out["season"] = career.season_label;
  out["team"] = user_team ? core::Json(user_team->name) : core::Json(nullptr);
  return out;
}

std::expected<core::Json, std::string> build_overlay_data(AppState& state, const Services& services) {
  const fs::path folder = game_settings_dir(state);
  const std::optional<fs::path> newest = save::newest_career_save(folder);
  if (!newest) return std::unexpected(std::string(kNoCareerSaveText));
  const core::GameEdition edition = current_edition(state);
  auto save = save::read_career_save(*newest, edition);
  if (!save) return std::unexpected(std::string(kOverlaySaveUnreadablePrefix) + save.error().message());
  const save::NameResolver names = names_with_edits(state, folder, edition);
  save::AnalysisOptions options;
  // Other editions skip the live read. It can block for up to the services' time budget, and when
  // it finds nothing options.live stays empty and the analysis still runs.
  if (edition == core::GameEdition::Fc27) options.live = read_live_data(state.live_reader, services);
  const save::CareerAnalysis analysis = save::run_save_analysis(*save, names, options);
  if (!analysis.career) return std::unexpected(std::string(kNoCareerDataText));
  return overlay_data_json(*analysis.career, analysis.user_team);
}

// The command's argument is ignored; each call builds the snapshot anew, so it reflects the newest
// save at that moment.
Answer cmd_overlay_snapshot(App& app, const core::Json&) {
  auto data = build_overlay_data(app.state, app.services);
  if (!data) return std::unexpected(data.error());
  return answer_json(*data);
}

}  // namespace vnk::app
