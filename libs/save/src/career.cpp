#include "career_summary.hpp"

namespace vnk::save {

// The season sections are not read yet: no save gives a summary, and the analysis goes on
// without one.
std::optional<CareerSummary> build_career_summary(const CareerSave&, const NameResolver&, std::optional<std::int64_t>,
                                                  const TeamNames&, const LeagueMap&,
                                                  const std::vector<CoefficientRow>&, const PlayerTeams&,
                                                  const LiveCareerInput*) {
  return std::nullopt;
}

}  // namespace vnk::save
