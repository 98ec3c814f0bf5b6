// Building the season summary of a career save.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "career/analysis_indexes.hpp"
#include "vnk/save/analysis_types.hpp"
#include "vnk/save/career.hpp"
#include "vnk/save/live_input.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/save.hpp"

namespace vnk::save {

struct SeasonSections;
struct PlayerIndex;

// The index of the save's players, given when it is first needed: the summary's work that
// does not read players is done before (the index may still be being built). Callable from
// several threads.
using PlayerIndexWhenNeeded = std::function<const PlayerIndex&()>;

// What the season summary is built from: the save, what the analysis has read of it and its
// working indexes. Every pointer but `live` is set.
struct CareerSummaryInput {
  const CareerSave* save = nullptr;
  const SeasonSections* sections = nullptr;  // read from the save; null: no summary
  const NameResolver* names = nullptr;
  std::optional<std::int64_t> user_teamid;
  const TeamNames* teams = nullptr;
  const LeagueMap* leagues = nullptr;
  const std::vector<CoefficientRow>* nation_coefficients = nullptr;
  const PlayerTeams* player_club = nullptr;
  // The running game's data, handed over only for the save's own user team.
  const LiveCareerInput* live = nullptr;
  PlayerIndexWhenNeeded players;  // none: the index is built here
};

// The season summary of an FC 27 save; none when the save cannot give one.
std::optional<CareerSummary> build_career_summary(const CareerSummaryInput& in);

// The season date the summary of the same arguments carries (its `date`, read back), without
// building the summary; none when there is no summary.
std::optional<CivilDate> summary_season_date(const CareerSave& save, const SeasonSections* sections,
                                            const LiveCareerInput* live);

}  // namespace vnk::save
