// What the club view's builders share: the season's matches, the club and the current date,
// the club's league places, the squads of the club and of its next opponent, and the names of
// teams and competitions. Built once per analysis by build_club_view and read by the club
// parts (matches, board, finance, opponent, availability, manager).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "career/analysis_indexes.hpp"
#include "season/competitions.hpp"
#include "t3db/compobj.hpp"
#include "vnk/save/career.hpp"
#include "vnk/save/club.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/players.hpp"
#include "vnk/save/save.hpp"

namespace vnk::save {

// One match of the season, its teams resolved and its competition climbed from the stage.
struct ClubMatch {
  std::uint64_t slot = 0;
  std::int64_t compobjid = 0;
  std::int64_t home_teamid = 0;
  std::int64_t away_teamid = 0;
  std::int64_t home_goals = 0;  // 255 without a score
  std::int64_t away_goals = 0;
  std::int64_t home_pen = 0;
  std::int64_t away_pen = 0;
  std::uint32_t date = 0;  // YYYYMMDD
  std::uint16_t time = 0;  // hours x 100 + minutes
  std::uint8_t status = 0;  // 0 not played, 3 decided on penalties
  friend bool operator==(const ClubMatch&, const ClubMatch&) = default;
};
using MatchRefs = std::vector<const ClubMatch*>;

// A player of the club's or the opponent's squad.
struct SquadPlayer {
  std::string name;
  std::int64_t position = -1;
  std::int64_t overall = 0;
  std::optional<CivilDate> birth_date;
  std::int64_t wage = 0;            // a week
  std::int64_t contract_until = 0;  // a year
};
using SquadIndex = std::unordered_map<std::int64_t, SquadPlayer>;
// Team id -> its players in `teamplayerlinks` order; a team without links has no entry.
using SquadLists = std::unordered_map<std::int64_t, std::vector<std::int64_t>>;

struct Place {
  std::int64_t pos = 0;
  std::int64_t pts = 0;
};
using PlaceMap = std::unordered_map<std::int64_t, Place>;  // team id -> place in the club's league

// Competition names and kinds, each described once.
class CompetitionLookup {
 public:
  CompetitionLookup(const CompetitionTree& tree, const LeagueMap& leagues);
  const CompetitionInfo& info(std::int64_t id) const;
  const std::string& name(std::int64_t id) const { return info(id).name; }
  bool is_friendly(std::int64_t id) const;
  const CompetitionTree& tree() const { return *tree_; }

 private:
  const CompetitionTree* tree_;
  const LeagueMap* leagues_;
  CountryNodeMap country_nodes_;
  mutable CompetitionMap known_;
};

struct ClubContext {
  const CareerSave* save = nullptr;
  const NameResolver* names = nullptr;
  const TeamNames* teams = nullptr;
  const CareerSummary* summary = nullptr;
  const CompetitionLookup* comps = nullptr;
  std::vector<ClubMatch> matches;  // fixture-list order
  std::int64_t club = 0;
  CivilDate today;
  std::optional<ClubLeague> league;
  PlaceMap places;
  SquadLists squads;
  SquadIndex squad;

  const std::vector<std::int64_t>& squad_of(std::int64_t teamid) const;
};

// The team's name, else "#" and its id.
std::string team_name_or_id(const TeamNames& teams, std::int64_t teamid);

}  // namespace vnk::save
