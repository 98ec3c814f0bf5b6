// Building the season summary of a career save.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "analysis_indexes.hpp"
#include "vnk/save/analysis_types.hpp"
#include "vnk/save/career.hpp"
#include "vnk/save/live_input.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/save.hpp"

namespace vnk::save {

struct SeasonSections;
struct PlayerIndex;

// The season summary of an FC 27 save, built with the analysis's working indexes; none when
// the save cannot give one. `live` is the running game's data, handed over only for the
// save's own user team.
std::optional<CareerSummary> build_career_summary(const CareerSave& save, const NameResolver& names,
                                                  std::optional<std::int64_t> user_teamid,
                                                  const TeamNames& teams, const LeagueMap& leagues,
                                                  const std::vector<CoefficientRow>& nation_coefficients,
                                                  const PlayerTeams& player_club, const LiveCareerInput* live);
// The index of the save's players, given when it is first needed: the summary's work that
// does not read players is done before (the index may still be being built). Callable from
// several threads.
using PlayerIndexWhenNeeded = std::function<const PlayerIndex&()>;
// The same with the season sections already read from the save (none: no summary) and the
// index of the save's players (none: built here).
std::optional<CareerSummary> build_career_summary(const CareerSave& save, const SeasonSections* sections,
                                                  const NameResolver& names,
                                                  std::optional<std::int64_t> user_teamid,
                                                  const TeamNames& teams, const LeagueMap& leagues,
                                                  const std::vector<CoefficientRow>& nation_coefficients,
                                                  const PlayerTeams& player_club, const LiveCareerInput* live,
                                                  const PlayerIndexWhenNeeded& players);

// The season date the summary of the same arguments carries (its `date`, read back), without
// building the summary; none when there is no summary.
std::optional<CivilDate> summary_season_date(const CareerSave& save, const SeasonSections* sections,
                                            const LiveCareerInput* live);

}  // namespace vnk::save
