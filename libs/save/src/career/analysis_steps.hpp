// The steps of the career analysis, each usable on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "career/analysis_indexes.hpp"
#include "t3db/t3db.hpp"
#include "vnk/save/analyze.hpp"

namespace vnk::save {

struct PlayerIndex;

inline constexpr std::size_t kLeagueScorerLimit = 20;
inline constexpr std::size_t kDisciplineLimit = 20;
inline constexpr std::size_t kPlayerListLimit = 100;
// Generated players: the run of ids from this one upward with no gap above kGeneratedMaxGap.
inline constexpr std::int64_t kGeneratedFirstId = 460000;
inline constexpr std::int64_t kGeneratedMaxGap = 5000;
// A generated player who joined at most this many days before the season date is new.
inline constexpr std::int64_t kNewArrivalDays = 45;

TeamNames read_teams_map(const Database& squad_db);
LeagueMap read_leagues_map(const Database& squad_db);
PlayerRowIndex read_player_rows(const Database& squad_db);
IdSet read_id_set(const Database& db, std::string_view table, std::string_view column = "playerid");

// `leagues` and the team to domestic league map from `leagueteamlinks`.
std::vector<LeagueTable> build_league_tables(const Database& squad_db, const LeagueMap& leagues,
                                             const TeamNames& teams, const NameResolver& names,
                                             TeamLeagues& team_league);

// The lines that the scorer and discipline lists are made of.
struct LeagueStatLines {
  std::vector<LeagueStatLine> scorers;     // goals >= 1
  std::vector<LeagueStatLine> discipline;  // yellows + 3 x reds >= 1
};

// The walk over `teamplayerlinks`: the player to team and player to club maps, the growth
// count per team and the league statistics lines, in table order.
LeagueStatLines walk_team_player_links(const Database& squad_db, AnalysisIndexes& indexes);

// The team with the most growth-set links; at equal counts a team of a domestic league, then
// the lower id. None without any growth link.
std::optional<UserTeam> pick_user_team(const std::unordered_map<std::int64_t, std::int64_t>& growth_count,
                                       const TeamLeagues& team_league, const TeamNames& teams);

// The live data handed to the season summary: the options' live data only when its user
// team is the user team found in the save; else none.
const LiveCareerInput* live_for_summary(const AnalysisOptions& options, const std::optional<UserTeam>& user_team);

// The name of a player id: its `players` row's display name when the index finds it, else
// the edited name or "#{id}".
std::string player_name_of_id(const PlayerRowIndex& rows, const NameResolver& names, std::int64_t playerid);
ScorerRow scorer_row(const LeagueStatLine& line, const PlayerRowIndex& rows, const NameResolver& names,
                     const TeamNames& teams, const LeagueMap& leagues);

void add_scorer_lists(CareerAnalysis& out, std::vector<LeagueStatLine> lines, std::size_t world_limit,
                      const AnalysisIndexes& indexes, const NameResolver& names);
std::vector<DisciplineRow> build_discipline(std::vector<LeagueStatLine> lines, const AnalysisIndexes& indexes,
                                            const NameResolver& names);

std::vector<CoefficientRow> club_coefficient_rows(const Database& career_db, const TeamNames& teams);
std::vector<CoefficientRow> nation_coefficient_rows(const Database& career_db, const NameResolver& names);
std::vector<GrowthRow> growth_rows(const Database& career_db, const PlayerRowIndex& rows, const NameResolver& names);
std::vector<AwardRow> award_rows(const Database& career_db, const PlayerRowIndex& rows, const NameResolver& names,
                                 const TeamNames& teams);
std::vector<TeamOfWeekRow> team_of_week_rows(const Database& career_db, const PlayerRowIndex& rows,
                                             const NameResolver& names);

// The date of a "YYYY-MM-DD" text: year as signed 32-bit, month and day as unsigned 8-bit
// (a leading '+' accepted, pieces after the third ignored), not range-checked; none for fewer
// than three pieces or a piece that is not such a number.
std::optional<CivilDate> read_date_text(std::string_view text);
// read_date_text, none unless the month lies in 1..12 and the day in 1..31.
std::optional<CivilDate> parse_season_date(std::string_view text);
// The larger of `option_floor` and the season year - 21; `option_floor` without a season date.
std::int64_t prospect_floor(std::int32_t option_floor, const std::optional<CivilDate>& season);

// `top_players` and `prospects` (players born in `floor` or later).
void add_top_players_and_prospects(CareerAnalysis& out, const Database& squad_db, const AnalysisIndexes& indexes,
                                   const NameResolver& names, std::int64_t floor);
// `directory` and `directory_teams`; `players` indexes every row of the squad's `players`
// (the names are taken from it).
void add_directory(CareerAnalysis& out, const Database& squad_db, const AnalysisIndexes& indexes,
                   PlayerIndex&& players);

// The label of a player's team: for "academy" "Học viện {user team}" (or "Học viện của bạn"),
// otherwise "Tự do" for 0 and 111592, "Tự do (nữ)" for 131368, else the team's name or "".
std::string team_label(std::string_view source, std::int64_t teamid, const std::optional<std::string_view>& user_team_name,
                       const TeamNames& teams);
std::optional<std::int64_t> playerid_of_row(const Table& players, std::size_t row);
// The run of ids from kGeneratedFirstId upward: sorted, each within kGeneratedMaxGap of the
// one before it (the first of kGeneratedFirstId). Ids below kGeneratedFirstId are ignored.
IdSet generated_player_ids(std::vector<std::int64_t> ids);
// `generated`, with `today` the day number of the season date.
std::vector<GeneratedPlayerRow> build_generated(const Database& career_db, const Database& squad_db,
                                                const AnalysisIndexes& indexes, const NameResolver& names,
                                                const std::optional<UserTeam>& user_team,
                                                std::optional<std::int64_t> today);

}  // namespace vnk::save
