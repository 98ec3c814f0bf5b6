// The JSON form of the analysis lists in the `analyze_save` answer. Every object is a
// key-sorted map; lists are arrays, never null; a real that is not finite is written null.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vnk/core/json.hpp"
#include "vnk/save/analysis_types.hpp"
#include "vnk/save/analyze.hpp"

namespace vnk::save {

core::Json real_json(double v);
core::Json league_json(const LeagueTable& league);
core::Json league_table_rows_json(const std::vector<LeagueTableRow>& rows);
core::Json scorer_rows_json(const std::vector<ScorerRow>& rows);
// Keyed by the league id in decimal.
core::Json scorers_by_league_json(const std::map<std::int64_t, std::vector<ScorerRow>>& lists);
core::Json discipline_json(const std::vector<DisciplineRow>& rows);
core::Json player_rows_json(const std::vector<PlayerRow>& rows);
core::Json generated_json(const std::vector<GeneratedPlayerRow>& rows);
// Each entry an array: playerid, name, teamid, overall, potential, birth_date, position, nation.
core::Json directory_json(const std::vector<DirectoryEntry>& entries);
// Keyed by the team id in decimal.
core::Json directory_teams_json(const std::map<std::int64_t, std::string>& teams);
// Club rows under `teamid` and `team`, nation rows under `countryid` and `nation`.
core::Json club_coefficients_json(const std::vector<CoefficientRow>& rows);
core::Json nation_coefficients_json(const std::vector<CoefficientRow>& rows);
core::Json growth_json(const std::vector<GrowthRow>& rows);
core::Json awards_json(const std::vector<AwardRow>& rows);
core::Json team_of_week_json(const std::vector<TeamOfWeekRow>& rows);

// The sixteen members `save` to `team_of_week` of the answer; the caller adds `career`,
// `club` and `history`.
core::Json analysis_lists_json(const CareerAnalysis& analysis);

}  // namespace vnk::save
