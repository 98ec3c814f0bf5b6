/*
 * Reads the tables of a career save into one CareerAnalysis: league tables, player lists,
 * coefficients, awards, a directory, the season summary and the club view. run_save_analysis sets
 * the order: three workers read the player index, the player rows and the season sections while
 * the calling thread builds the shared indexes and finds the user team. A fourth worker then makes
 * the summary and, with it, the club view, while the calling thread fills the lists. The indexes
 * which that worker reads must be complete before it starts, and the directory has to wait for the
 * summary.
 */
#include "vnk/save/analyze.hpp"

#include <array>
#include <charconv>
#include <future>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "season/analysis_orders.hpp"
#include "career/analysis_steps.hpp"
#include "t3db/cells.hpp"
#include "career/career_summary.hpp"
#include "club/club_view.hpp"
#include "container/container.hpp"
#include "career/player_index.hpp"
#include "career/player_names.hpp"
#include "season/season_sections.hpp"
#include "vnk/core/workers.hpp"

namespace vnk::save {

using cells::Column;
using cells::int_of;
using cells::text_in;

namespace {

// A decimal number with an optional leading '+' that fits T exactly.
template <class T>
std::optional<T> parse_date_piece(std::string_view s) {
  // One '+' is dropped and any sign after it is refused, since from_chars itself would take a '-'
  // for a signed type. The whole piece must be used up and fit: as an 8-bit month "07" gives 7,
  // while "7x" and "300" give nothing.
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  T v{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// One row per row of the named table, in table order; `pass` is called once with the table
// (to look its columns up) and gives the builder of one row from a row number.
template <class Row, class Pass>
std::vector<Row> table_pass(const Database& db, std::string_view table, Pass pass) {
  std::vector<Row> out;
  const Table* t = find_table(db, table);
  if (t == nullptr) return out;
  // The columns are looked up in this one call, before the loop, so the lookup is not repeated for
  // each row. A save without the table has already given an empty list.
  auto row_of = pass(*t);
  out.reserve(t->row_count);
  for (std::size_t row = 0; row < t->row_count; ++row) out.push_back(row_of(row));
  return out;
}

// One coefficient row per table row: id cell, its name, points / 1000 and the five years
// each divided by `year_divisor`; in the coefficient order.
template <class NameOf>
std::vector<CoefficientRow> coefficient_rows(const Database& career_db, std::string_view table,
                                             std::string_view id_column, double year_divisor, NameOf name_of) {
  auto out = table_pass<CoefficientRow>(career_db, table, [&](const Table& t) {
    const Column id = cells::column(t, id_column), points = cells::column(t, "points");
    const std::array<Column, 5> years = {cells::column(t, "year1"), cells::column(t, "year2"), cells::column(t, "year3"),
                                         cells::column(t, "year4"), cells::column(t, "year5")};
    return [&t, id, points, years, year_divisor, &name_of](std::size_t row) {
      CoefficientRow r;
      r.id = int_of(t, row, id);
      r.name = name_of(r.id);
      r.points = static_cast<double>(int_of(t, row, points)) / 1000.0;
      // A points cell of 85000 becomes 85.0. The years have their own divisor: a cell of 1250 is
      // 12.5 for clubs (100) and 1.25 for nations (1000).
      for (std::size_t y = 0; y < 5; ++y) r.years[y] = static_cast<double>(int_of(t, row, years[y])) / year_divisor;
      return r;
    };
  });
  sort_coefficients(out);
  return out;
}

}  // namespace

TeamNames read_teams_map(const Database& squad_db) {
  TeamNames out;
  const Table* t = find_table(squad_db, "teams");
  if (t == nullptr) return out;
  const Column id = cells::column(*t, "teamid");
  const Column name = cells::column(*t, "teamname");
  // Both columns are needed: without either the map stays empty. When a team id occurs twice, the
  // later row's name stands.
  if (!id || !name) return out;
  out.reserve(t->row_count);
  for (std::size_t row = 0; row < t->row_count; ++row) {
    if (const auto teamid = cells::int_opt(*t, row, id)) out.insert_or_assign(*teamid, cells::text_of(*t, row, name));
  }
  return out;
}

LeagueMap read_leagues_map(const Database& squad_db) {
  LeagueMap out;
  const Table* t = find_table(squad_db, "leagues");
  if (t == nullptr) return out;
  const Column id = cells::column(*t, "leagueid");
  if (!id) return out;
  const Column name = cells::column(*t, "leaguename");
  const Column country = cells::column(*t, "countryid");
  const Column level = cells::column(*t, "level");
  const Column international = cells::column(*t, "isinternationalleague");
  out.reserve(t->row_count);
  for (std::size_t row = 0; row < t->row_count; ++row) {
    const auto leagueid = cells::int_opt(*t, row, id);
    if (!leagueid) continue;
    out.insert_or_assign(*leagueid, LeagueInfo{cells::text_of(*t, row, name), int_of(*t, row, country),
                                               int_of(*t, row, level), cells::flag_of(*t, row, international)});
  }
  return out;
}

PlayerRowIndex read_player_rows(const Database& squad_db) {
  PlayerRowIndex out;
  // The table is kept even when it has no id column; `rows` is then empty and player_name_of_id
  // falls back to the resolver. Of two rows with the same id the later one is indexed.
  out.players = find_table(squad_db, "players");
  if (out.players == nullptr) return out;
  const Column id = cells::column(*out.players, "playerid");
  if (!id) return out;
  out.rows.reserve(out.players->row_count);
  for (std::size_t row = 0; row < out.players->row_count; ++row) {
    if (const auto playerid = cells::int_opt(*out.players, row, id)) out.rows.insert_or_assign(*playerid, row);
  }
  return out;
}

IdSet read_id_set(const Database& db, std::string_view table, std::string_view column) {
  IdSet out;
  const Table* t = find_table(db, table);
  if (t == nullptr) return out;
  const Column c = cells::column(*t, column);
  if (!c) return out;
  out.reserve(t->row_count);
  for (std::size_t row = 0; row < t->row_count; ++row) {
    if (const auto id = cells::int_opt(*t, row, c)) out.insert(*id);
  }
  return out;
}

std::optional<UserTeam> pick_user_team(const std::unordered_map<std::int64_t, std::int64_t>& growth_count,
                                       const TeamLeagues& team_league, const TeamNames& teams) {
  // A total order over distinct team ids, so the hash order of the counts never decides.
  std::optional<std::tuple<std::int64_t, bool, std::int64_t>> best;  // count, domestic, teamid
  for (const auto& [teamid, count] : growth_count) {
    const bool domestic = team_league.contains(teamid);
    if (!best) {
      best = std::tuple(count, domestic, teamid);
      continue;
    }
    const auto& [best_count, best_domestic, best_team] = *best;
    // Take teams 5 and 9 with 20 links each: 9 wins if only it plays in a domestic league, else 5
    // as the lower id. A team with 21 links beats both, domestic or not.
    if (count != best_count ? count > best_count
                            : domestic != best_domestic ? domestic : teamid < best_team) {
      best = std::tuple(count, domestic, teamid);
    }
  }
  if (!best) return std::nullopt;
  const std::int64_t teamid = std::get<2>(*best);
  return UserTeam{teamid, text_in(teams, teamid)};
}

// The result points into `options`, so it is valid only as long as the caller keeps them.
const LiveCareerInput* live_for_summary(const AnalysisOptions& options, const std::optional<UserTeam>& user_team) {
  // Live data belongs to the running career only when its user team is the save's.
  if (!options.live || !user_team || options.live->user_teamid != user_team->teamid) return nullptr;
  return &*options.live;
}

std::string player_name_of_id(const PlayerRowIndex& rows, const NameResolver& names, std::int64_t playerid) {
  if (rows.players != nullptr) {
    if (auto it = rows.rows.find(playerid); it != rows.rows.end() && it->second < rows.players->row_count) {
      return player_name_by_id(names, playerid, rows.players, it->second);
    }
  }
  return player_name_by_id(names, playerid);
}

std::vector<CoefficientRow> club_coefficient_rows(const Database& career_db, const TeamNames& teams) {
  return coefficient_rows(career_db, "clubcoefficients", "teamid", 100.0,
                          [&](std::int64_t id) { return text_in(teams, id); });
}

std::vector<CoefficientRow> nation_coefficient_rows(const Database& career_db, const NameResolver& names) {
  return coefficient_rows(career_db, "nationcoefficients", "countryid", 1000.0,
                          [&](std::int64_t id) { return nation_name(names, id); });
}

std::vector<GrowthRow> growth_rows(const Database& career_db, const PlayerRowIndex& rows, const NameResolver& names) {
  return table_pass<GrowthRow>(career_db, "career_playergrowthuserseason", [&](const Table& t) {
    return [&t, id = cells::column(t, "playerid"), &rows, &names](std::size_t row) {
      GrowthRow g;
      g.playerid = int_of(t, row, id);
      g.name = player_name_of_id(rows, names, g.playerid);
      // Every column but the id is taken under its own field name, so the values follow whatever
      // columns the table has. A cell that gives no integer leaves its field out of the map
      // instead of storing 0.
      for (std::size_t c = 0; c < t.fields.size(); ++c) {
        const std::string_view field = t.fields[c].name;
        if (field == "playerid") continue;
        if (const auto v = t.cell(row, c).as_int()) g.values.insert_or_assign(std::string(field), *v);
      }
      return g;
    };
  });
}

std::vector<AwardRow> award_rows(const Database& career_db, const PlayerRowIndex& rows, const NameResolver& names,
                                 const TeamNames& teams) {
  return table_pass<AwardRow>(career_db, "career_playerawards", [&](const Table& t) {
    return [&t, player = cells::column(t, "playerid"), team = cells::column(t, "teamid"),
            season = cells::column(t, "season"), type = cells::column(t, "typeid"), count = cells::column(t, "count"),
            &rows, &names, &teams](std::size_t row) {
      AwardRow a;
      a.playerid = int_of(t, row, player);
      a.name = player_name_of_id(rows, names, a.playerid);
      a.teamid = int_of(t, row, team);
      a.team = text_in(teams, a.teamid);
      a.season = int_of(t, row, season);
      a.type_id = int_of(t, row, type);
      a.count = int_of(t, row, count);
      return a;
    };
  });
}

std::vector<TeamOfWeekRow> team_of_week_rows(const Database& career_db, const PlayerRowIndex& rows,
                                             const NameResolver& names) {
  return table_pass<TeamOfWeekRow>(career_db, "career_teamofweek", [&](const Table& t) {
    return [&t, player = cells::column(t, "playerid"), month = cells::column(t, "month"),
            weeks = cells::column(t, "weekswon"), rating = cells::column(t, "matchrating"), &rows,
            &names](std::size_t row) {
      TeamOfWeekRow w;
      w.playerid = int_of(t, row, player);
      w.name = player_name_of_id(rows, names, w.playerid);
      w.month = int_of(t, row, month);
      w.weekswon = int_of(t, row, weeks);
      w.matchrating = int_of(t, row, rating);
      return w;
    };
  });
}

std::optional<CivilDate> read_date_text(std::string_view text) {
  std::string_view pieces[3];
  std::size_t n = 0;
  std::size_t start = 0;
  // "2025-07-01" gives three pieces; "2025-07" ends the loop after two and is refused; in
  // "2025-07-01-x" the third piece stops at the next dash, so the tail is dropped. A leading '-'
  // makes the first piece empty, so negative years are refused as well.
  while (n < 3) {
    const std::size_t dash = text.find('-', start);
    pieces[n++] = text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (n < 3) return std::nullopt;
  const auto year = parse_date_piece<std::int32_t>(pieces[0]);
  const auto month = parse_date_piece<std::uint8_t>(pieces[1]);
  const auto day = parse_date_piece<std::uint8_t>(pieces[2]);
  if (!year || !month || !day) return std::nullopt;
  return CivilDate{*year, *month, *day};
}

std::optional<CivilDate> parse_season_date(std::string_view text) {
  const std::optional<CivilDate> d = read_date_text(text);
  if (!d || d->month < 1 || d->month > 12 || d->day < 1 || d->day > 31) return std::nullopt;
  return d;
}

std::int64_t prospect_floor(std::int32_t option_floor, const std::optional<CivilDate>& season) {
  if (!season) return option_floor;
  // For a 2025 season the year bound is 2004: an option of 2000 gives 2004, one of 2006 stays
  // 2006. Widening before the subtraction keeps the lowest 32-bit years from overflowing.
  return std::max<std::int64_t>(option_floor, std::int64_t{season->year} - 21);
}

CareerAnalysis run_save_analysis(const CareerSave& save, const NameResolver& names, const AnalysisOptions& options) {
  CareerAnalysis out;
  // Every player's name and facts, read once for the season summary and the directory, while
  // the other lists and the summary's first steps go on.
  std::optional<PlayerIndex> players;
  // The worker writes `players`, so nothing may read it until `indexed` has been waited for. It is
  // declared before the handle and so is destroyed after it.
  core::Joined<void> indexed = core::on_worker([&] { players.emplace(index_all_players(find_table(squad_db(save), "players"), names)); });
  auto player_rows = core::on_worker([&] { return read_player_rows(squad_db(save)); });
  // The season's sections need nothing of the indexes: they are read meanwhile.
  auto sections_read = core::on_worker([&] { return read_season_sections(save); });
  AnalysisIndexes ix;
  ix.teams = read_teams_map(squad_db(save));
  ix.leagues = read_leagues_map(squad_db(save));
  // This call also fills `ix.team_league`, which the choice of the user team and the club view
  // read, so it has to come before both.
  out.leagues = build_league_tables(squad_db(save), ix.leagues, ix.teams, names, ix.team_league);
  // The growth ids must be in place before the walk over the team links, which counts them per
  // team; the user team is then picked from those counts.
  ix.growth_set = read_id_set(career_db(save), "career_playergrowthuserseason");
  LeagueStatLines lines = walk_team_player_links(squad_db(save), ix);
  out.user_team = pick_user_team(ix.growth_count, ix.team_league, ix.teams);

  // Made before the season worker starts, since that worker reads it through a pointer; the other
  // lists of `out` can then be filled beside it.
  out.nation_coefficients = nation_coefficient_rows(career_db(save), names);
  const std::optional<std::int64_t> user_teamid =
      out.user_team ? std::optional(out.user_team->teamid) : std::nullopt;
  // The sections are waited for here because both the season worker and the season date below need
  // them. `season_sections` points into the local `sections` and is null when there are none.
  const std::optional<SeasonSections> sections = sections_read.get();
  const SeasonSections* season_sections = sections ? &*sections : nullptr;
  const LiveCareerInput* live = live_for_summary(options, out.user_team);
  // The season summary and the club view are built beside the other lists: both only read
  // the save, the names and the indexes, and the lists need no more of the summary than its date.
  // Once the summary is made (or has failed), its working data is gone: `summary_made` says so.
  std::promise<void> summary_done;
  const std::future<void> summary_made = summary_done.get_future();
  auto season = core::on_worker([&] {
    std::pair<std::optional<CareerSummary>, std::optional<ClubView>> built;
    {
      // The destructor signals at the end of this inner scope, whether the summary was made or an
      // exception left it; without that, a failed summary would leave the calling thread waiting
      // on `summary_made` for good. The scope closes before the club view, so the directory need
      // not wait for that.
      const struct Made {
        std::promise<void>& done;
        ~Made() { done.set_value(); }
      } made{summary_done};
      built.first = build_career_summary({.save = &save,
                                          .sections = season_sections,
                                          .names = &names,
                                          .user_teamid = user_teamid,
                                          .teams = &ix.teams,
                                          .leagues = &ix.leagues,
                                          .nation_coefficients = &out.nation_coefficients,
                                          .player_club = &ix.player_club,
                                          .live = live,
                                          .players = [&]() -> const PlayerIndex& {
                                            // The index's own fault is the one the analysis gives.
                                            indexed.wait();
                                            if (!players) throw std::runtime_error("no player index");
                                            return *players;
                                          }});
    }
    built.second = build_club_view(save, season_sections, names, user_teamid, ix.teams, ix.leagues, ix.team_league,
                                   built.first ? &*built.first : nullptr);
    return built;
  });

  // This writes into `ix` while the season worker runs. It is allowed because the worker uses
  // other members of `ix` and not `player_rows`; the lists below need it for the players' names.
  ix.player_rows = player_rows.get();
  add_scorer_lists(out, std::move(lines.scorers), options.world_scorer_limit, ix, names);
  out.discipline = build_discipline(std::move(lines.discipline), ix, names);
  out.club_coefficients = club_coefficient_rows(career_db(save), ix.teams);
  out.user_growth = growth_rows(career_db(save), ix.player_rows, names);
  out.awards = award_rows(career_db(save), ix.player_rows, names, ix.teams);
  out.team_of_week = team_of_week_rows(career_db(save), ix.player_rows, names);
  // One date serves two lists: its year can raise the prospects' birth year floor, and its day
  // number goes to the generated players. Without a date the floor is the option's own and `today`
  // is empty.
  const std::optional<CivilDate> date = summary_season_date(save, season_sections, live);
  const std::optional<std::int64_t> today = date ? std::optional(days_from_civil_date(*date)) : std::nullopt;
  add_top_players_and_prospects(out, squad_db(save), ix, names, prospect_floor(options.prospect_birth_year_floor, date));
  out.generated = build_generated(career_db(save), squad_db(save), ix, names, out.user_team, today);
  // The directory, a row for every player, is made once the summary's working data is gone:
  // the two are never held together. It is made beside the club view, which reads neither the
  // index nor the directory. Nothing else reads the index any more: the directory takes the
  // players' names from it.
  summary_made.wait();
  // This comes before season.get() so that a failed index reports its own exception and not the
  // "no player index" error it caused in the worker. It also has to precede the use of `*players`.
  indexed.get();
  add_directory(out, squad_db(save), ix, std::move(*players));
  // The worker's results enter `out` here, on the calling thread, once the club view is finished,
  // so the two threads do not write to `out` at the same time.
  std::tie(out.career, out.club) = season.get();

  out.save.title = save.title;
  out.save.decompressed_len = save.decompressed_len;
  return out;
}

}  // namespace vnk::save
