#include "club_view.hpp"

namespace vnk::save {

// The club sections are not read yet: no save gives a club view.
std::optional<ClubView> build_club_view(const CareerSave&, const SeasonSections*, const NameResolver&, std::optional<std::int64_t>,
                                        const TeamNames&, const LeagueMap&, const TeamLeagues&,
                                        const CareerSummary*) {
  return std::nullopt;
}

}  // namespace vnk::save
