// The next opponent: the two teams side by side, the opponent's style from the game's default
// team mentalities with one tactics tip, and up to three key players (top scorer, top
// assister, best average rating, then the best overall ratings of the squad).
#include <fmt/format.h>

#include <map>
#include <unordered_set>

#include "t3db/cells.hpp"
#include "club/club_matches.hpp"
#include "club/club_parts.hpp"
#include "club/club_rows.hpp"
#include "club/club_texts.hpp"
#include "season/season_math.hpp"
#include "vnk/core/text.hpp"

namespace vnk::save {

namespace {

constexpr std::size_t kKeyPlayers = 3;

// The first row of the table whose integer `column` equals `value`.
std::optional<std::size_t> first_row_with(const Table& t, std::string_view column, std::int64_t value) {
  const cells::Column c = cells::column(t, column);
  if (!c) return std::nullopt;
  for (std::size_t row = 0; row < t.row_count; ++row) {
    if (cells::int_opt(t, row, c) == value) return row;
  }
  return std::nullopt;
}

// Looks first for the formation that the mentality row points to. If that id is missing, not
// positive or not found, the first formation row of the opponent's own team is used.
std::optional<std::string> formation_name(const Database& db, std::int64_t opponent,
                                          std::optional<std::int64_t> source_formation) {
  const Table* t = find_table(db, "formations");
  if (t == nullptr) return std::nullopt;
  std::optional<std::size_t> row;
  if (source_formation && *source_formation > 0) row = first_row_with(*t, "formationid", *source_formation);
  if (!row) row = first_row_with(*t, "teamid", opponent);
  if (!row) return std::nullopt;
  const cells::Column name = cells::column(*t, "formationname");
  // The name is read as text just when the column really holds strings.
  if (!name || name.kind != ValueKind::Str) return std::nullopt;
  return std::string(core::trim(cells::text_of(*t, *row, name)));
}

// An empty optional equals none of these numbers, so a missing value ends in none just like an
// unknown one.
std::optional<std::string_view> build_up_name(std::optional<std::int64_t> build_up) {
  if (build_up == 0) return club_texts::kBuildUpBalanced;
  if (build_up == 1) return club_texts::kBuildUpCounter;
  if (build_up == 2) return club_texts::kBuildUpShort;
  return std::nullopt;
}

// Defensive depth goes before build-up, and both bounds are inclusive. A depth of 70 with build-up
// 2 gives the high-line tip; a depth of 50 with the same build-up falls through to the
// short-passing tip.
std::optional<std::string_view> tactics_tip(std::optional<std::int64_t> depth, std::optional<std::int64_t> build_up) {
  if (depth && *depth >= 65) return club_texts::kTipHighLine;
  if (depth && *depth <= 30) return club_texts::kTipDeepBlock;
  if (build_up == 2) return club_texts::kTipShortPassing;
  if (build_up == 1) return club_texts::kTipCounter;
  return std::nullopt;
}

// The mentality row comes from the career database, but the formation it refers to is looked up in
// the squad database. Each part is optional and is added just when its cell gives something.
std::optional<OppStyle> opponent_style(const ClubContext& ctx, std::int64_t opponent) {
  const Table* t = find_table(career_db(*ctx.save), "cm_default_mentalities");
  if (t == nullptr) return std::nullopt;
  const std::optional<std::size_t> row = first_row_with(*t, "teamid", opponent);
  if (!row) return std::nullopt;
  const auto cell = [&](std::string_view column) { return cells::int_opt(*t, *row, cells::column(*t, column)); };
  const std::optional<std::int64_t> source = cell("sourceformationid");
  const std::optional<std::int64_t> depth = cell("defensivedepth");
  const std::optional<std::int64_t> build_up = cell("buildupplay");
  OppStyle style;
  style.formation = formation_name(squad_db(*ctx.save), opponent, source);
  if (depth) style.items.push_back({std::string(club_texts::kDefensiveDepth), *depth});
  if (const auto name = build_up_name(build_up)) style.build_up = std::string(*name);
  if (const auto tip = tactics_tip(depth, build_up)) style.tip = std::string(*tip);
  // The tip needs no test of its own, because it can only come from a depth or from a build-up
  // value that also has a name.
  if (!depth && !style.formation && !style.build_up) return std::nullopt;
  return style;
}

// A player can have several rows, so his figures are added up by id. A missing summary gives an
// empty map.
std::map<std::int64_t, OpponentFigures> opponent_figures(const CareerSummary* summary, std::int64_t opponent) {
  std::map<std::int64_t, OpponentFigures> out;
  if (summary == nullptr) return out;
  for (const PlayerStatRow& r : summary->player_stats) {
    if (r.teamid != opponent) continue;
    OpponentFigures& f = out[r.playerid];
    f.goals = wrap_add(f.goals, r.goals);
    f.assists = wrap_add(f.assists, r.assists);
    f.app = wrap_add(f.app, r.app);
    if (r.avg_rating) {
      // The rating is kept as a sum weighted by rated appearances, since averages of separate rows
      // cannot simply be added. The division has to wait until all rows are in.
      f.rating_sum += *r.avg_rating * static_cast<double>(r.rated_app);
      f.rated_app = wrap_add(f.rated_app, r.rated_app);
    }
  }
  return out;
}

// "7,26": two decimals, a comma for the decimal mark.
std::string rating_text(double average) {
  std::string text = fmt::format("{:.2f}", average);
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

// Fills up to three places in a fixed order: top scorer, top assister, best average ratings, then
// best overall ratings. `picked` carries the chosen ids from step to step, so that no player is
// chosen twice.
std::vector<KeyPlayerRow> key_players(const ClubContext& ctx, std::int64_t opponent) {
  std::vector<KeyPlayerRow> rows;
  std::unordered_set<std::int64_t> picked;
  const std::map<std::int64_t, OpponentFigures> figures = opponent_figures(ctx.summary, opponent);
  bool any_appearance = false;
  for (const auto& [id, f] : figures) any_appearance = any_appearance || f.app >= 1;
  // If nobody in the figures has appeared, the statistics are passed over and all the places go to
  // the overall ratings.
  if (any_appearance) {
    std::vector<FigureEntry> entries = collect_stat_entries(figures);
    sort_by_goals(entries);
    for (const auto& [id, f] : entries) {
      // The list runs from most goals down, so the first entry with a goal is the top scorer. If
      // nobody has scored, the loop ends without a pick.
      if (f.goals <= 0) continue;
      push_key_player_row(rows, ctx.squad, id, int_to_text(f.goals), club_texts::kStatGoals);
      picked.insert(id);
      break;
    }
    sort_by_assists(entries);
    for (const auto& [id, f] : entries) {
      // A top scorer who also leads the assists is passed over here. If A has 12 goals and 9
      // assists and B has 7 assists, A is shown for goals and B for assists.
      if (f.assists <= 0 || picked.contains(id)) continue;
      push_key_player_row(rows, ctx.squad, id, int_to_text(f.assists), club_texts::kStatAssists);
      picked.insert(id);
      break;
    }
    std::vector<RatedEntry> rated = collect_rated_entries(figures);
    sort_by_rating(rated);
    for (const auto& [entry, average] : rated) {
      // The limit counts the rows already filled, so a scorer and an assister leave one place for
      // a rating.
      if (rows.size() >= kKeyPlayers) break;
      // `insert` reports false for an id already picked, so this both tests the player and marks
      // him in one step.
      if (!picked.insert(entry.first).second) continue;
      push_key_player_row(rows, ctx.squad, entry.first, rating_text(average), club_texts::kStatRating);
    }
  }
  if (rows.size() < kKeyPlayers) {
    std::vector<std::int64_t> rest = collect_unpicked_players(ctx.squad_of(opponent), picked);
    sort_by_overall(rest, ctx.squad);
    // The number of turns is fixed before the loop because `rows` grows inside it. The enclosing
    // test keeps the subtraction from going below zero.
    const std::size_t turns = std::min(rest.size(), kKeyPlayers - rows.size());
    for (std::size_t i = 0; i < turns; ++i) {
      const auto it = ctx.squad.find(rest[i]);
      // The overall rating is read from the squad entry, so the id must be found there first.
      if (it != ctx.squad.end()) push_key_player_row(rows, ctx.squad, rest[i], int_to_text(it->second.overall),
                                                     club_texts::kStatOverall);
    }
  }
  return rows;
}

}  // namespace

OpponentView build_opponent_view(const ClubContext& ctx, std::int64_t opponent) {
  OpponentView out;
  // Both sides go through the same function, the club first, so their figures are worked out alike
  // and can be compared.
  out.compare = TeamCompare{team_ratings(ctx, ctx.club), team_ratings(ctx, opponent)};
  out.style = opponent_style(ctx, opponent);
  out.key_players = key_players(ctx, opponent);
  return out;
}

}  // namespace vnk::save
