// The club view of a career save: the `club` record of the analysis.
#pragma once

#include <cstdint>
#include <optional>

#include "vnk/save/analysis_types.hpp"
#include "vnk/save/career.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/save.hpp"

namespace vnk::save {

struct ClubView {
  friend bool operator==(const ClubView&, const ClubView&) = default;
};

// The user club's view of an FC 27 save; none without a user team or when the save cannot
// give one.
std::optional<ClubView> build_club_view(const CareerSave& save, const NameResolver& names,
                                        std::optional<std::int64_t> user_teamid, const TeamNames& teams,
                                        const LeagueMap& leagues, const TeamLeagues& team_league,
                                        const CareerSummary* summary);

}  // namespace vnk::save
