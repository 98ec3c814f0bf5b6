// Building the club view of a career save.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "career/analysis_indexes.hpp"
#include "vnk/save/career.hpp"
#include "vnk/save/club.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/save.hpp"

namespace vnk::save {

struct SeasonSections;

// The texts of the two tables the club view reads: board objectives and league prizes.
struct ClubTables {
  std::string_view objectives;
  std::string_view prizes;
};

// The user club's view of an FC 27 save; none without a season summary, a club or a current
// date. `sections` are the season sections the summary read (none: no view). The club is the
// team of `mboc` when the teams map knows it, else the user team. Reads the embedded tables.
std::optional<ClubView> build_club_view(const CareerSave& save, const SeasonSections* sections,
                                        const NameResolver& names,
                                        std::optional<std::int64_t> user_teamid, const TeamNames& teams,
                                        const LeagueMap& leagues, const TeamLeagues& team_league,
                                        const CareerSummary* summary);
// The same with the given tables.
std::optional<ClubView> build_club_view(const CareerSave& save, const SeasonSections* sections,
                                        const NameResolver& names,
                                        std::optional<std::int64_t> user_teamid, const TeamNames& teams,
                                        const LeagueMap& leagues, const TeamLeagues& team_league,
                                        const CareerSummary* summary, const ClubTables& tables);

}  // namespace vnk::save
