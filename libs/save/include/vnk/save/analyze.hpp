// The career analysis: one loaded career save turned into the league tables, scorer,
// discipline and player lists, generated players, coefficients, growth, awards, team of the
// week, the user team, the season summary and the club view. It reads only and never fails:
// a missing table or column gives empty lists or default values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vnk/save/analysis_types.hpp"
#include "vnk/save/career.hpp"
#include "vnk/save/club.hpp"
#include "vnk/save/live_input.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/save.hpp"

namespace vnk::save {

inline constexpr std::size_t kWorldScorerLimit = 50;
inline constexpr std::int32_t kProspectBirthYearFloor = 2005;
struct AnalysisOptions {
  std::optional<LiveCareerInput> live;
  std::size_t world_scorer_limit = kWorldScorerLimit;
  std::int32_t prospect_birth_year_floor = kProspectBirthYearFloor;
};

struct CareerAnalysis {
  SaveInfo save;
  std::optional<UserTeam> user_team;
  std::vector<LeagueTable> leagues;  // ascending league id
  std::vector<ScorerRow> scorers_world;
  std::map<std::int64_t, std::vector<ScorerRow>> scorers_by_league;
  std::vector<DisciplineRow> discipline;
  std::vector<PlayerRow> top_players;
  std::vector<PlayerRow> prospects;
  std::vector<GeneratedPlayerRow> generated;
  std::vector<DirectoryEntry> directory;
  std::map<std::int64_t, std::string> directory_teams;
  std::vector<CoefficientRow> club_coefficients;
  std::vector<CoefficientRow> nation_coefficients;
  std::vector<GrowthRow> user_growth;
  std::vector<AwardRow> awards;
  std::vector<TeamOfWeekRow> team_of_week;
  std::optional<CareerSummary> career;
  std::optional<ClubView> club;
};

CareerAnalysis run_save_analysis(const CareerSave& save, const NameResolver& names, const AnalysisOptions& options);

// The players `teamplayerlinks` links to the user team that `players` holds, for the career
// history: by overall descending, then id. Empty without a user team.
std::vector<UserSquadEntry> user_squad_rows(const CareerSave& save, const std::optional<UserTeam>& user_team,
                                            const NameResolver& names);

}  // namespace vnk::save
