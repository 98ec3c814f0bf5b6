// The season's matches as the club view reads them: built from the fixture list, asked for a
// team's played and coming matches, turned into result letters; the date helpers used with
// match dates; a team's row of `teams` and its comparison ratings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "club/club_context.hpp"
#include "season/season_sections.hpp"
#include "t3db/t3db.hpp"

namespace vnk::save {

// One match per fixture entry whose two slots hold teams, in list order.
std::vector<ClubMatch> club_matches(const std::vector<FixtureEntry>& entries, const TeamSlots& slots,
                                    const CompetitionTree& tree);

// False only for a friendly when friendlies are left out.
bool passes_friendly_filter(bool leave_out_friendlies, const ClubMatch& m, const CompetitionLookup& comps);
// Played matches of the team, in match order.
MatchRefs team_played_matches(const std::vector<ClubMatch>& matches, std::int64_t teamid, bool leave_out_friendlies,
                              const CompetitionLookup& comps);
// Matches not yet played of the team, in list order (callers sort them).
MatchRefs team_coming_matches(const std::vector<ClubMatch>& matches, std::int64_t teamid);
// Adds the competition of every match of the team, played or not.
void team_competitions(const std::vector<ClubMatch>& matches, std::int64_t teamid, std::set<std::int64_t>& out);

// A match seen from one team: the home side's figures when the team is at home, else the away
// side's (also for a team that did not play in it).
struct TeamScore {
  std::int64_t gf = 0;
  std::int64_t ga = 0;
  std::int64_t pf = 0;
  std::int64_t pa = 0;
};
TeamScore score_for(const ClubMatch& m, std::int64_t teamid);
// "W", "D" or "L"; equal goals are decided by penalties only after a shoot-out (status 3).
std::string_view result_letter(const ClubMatch& m, std::int64_t teamid);
std::vector<std::string> result_letters(const MatchRefs& matches, std::int64_t teamid);
// The last `n` of the list (all when fewer), in list order.
MatchRefs last_matches(MatchRefs matches, std::size_t n);

// The date text "YYYY-MM-DD" of a stored YYYYMMDD, empty when it is not a date.
std::string match_date_text(std::uint32_t yyyymmdd);
// "HH:MM" of hours x 100 + minutes.
std::string match_time_text(std::uint16_t time);
// A day count whose differences are days; the day is not checked against the month.
std::int64_t civil_day_count(const CivilDate& date);

// The cells of the team's first row of `teams`, column by column: (is an integer, value).
// None without the table or a row of the team.
std::optional<std::vector<std::pair<bool, std::int64_t>>> team_row_values(const Database& db, std::int64_t teamid,
                                                                          std::initializer_list<std::string_view> columns);

// Whole years at `date`; none for a player outside the index or without a birth date.
std::optional<std::int32_t> player_age_at(const SquadIndex& squad, std::int64_t playerid, const CivilDate& date);
// Overall, squad age, goals per match and average match rating of a team this season.
TeamRatings team_ratings(const ClubContext& ctx, std::int64_t teamid);

}  // namespace vnk::save
