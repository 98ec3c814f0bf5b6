// Building the club view of a career save.
#pragma once

#include <cstdint>
#include <optional>

#include "analysis_indexes.hpp"
#include "vnk/save/career.hpp"
#include "vnk/save/club.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/save.hpp"

namespace vnk::save {

struct SeasonSections;

// The user club's view of an FC 27 save; none without a user team or when the save cannot
// give one. `sections` are the season sections the summary read (none: no view).
std::optional<ClubView> build_club_view(const CareerSave& save, const SeasonSections* sections,
                                        const NameResolver& names,
                                        std::optional<std::int64_t> user_teamid, const TeamNames& teams,
                                        const LeagueMap& leagues, const TeamLeagues& team_league,
                                        const CareerSummary* summary);

}  // namespace vnk::save
