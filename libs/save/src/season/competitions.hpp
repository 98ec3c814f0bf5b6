// Competitions of a career. Every competition (league, cup, continental or international
// tournament, friendly) is a node of the game's competition tree, named by its id; statistics
// lines, fixtures and live tables carry such ids. This turns an id into a description (code,
// display name, kind, region, country, league level) and climbs from a stage or group to the
// competition it belongs to. Pure functions of the tree, the save's leagues and the country
// nodes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "career/analysis_indexes.hpp"
#include "t3db/compobj.hpp"

namespace vnk::save {

// Kinds and regions are plain texts, compared exactly.
inline constexpr std::string_view kKindLeague = "league";
inline constexpr std::string_view kKindContinental = "continental";
inline constexpr std::string_view kKindCup = "cup";
inline constexpr std::string_view kKindInternational = "international";
inline constexpr std::string_view kKindFriendly = "friendly";
inline constexpr std::string_view kRegionEurope = "europe";
inline constexpr std::string_view kRegionWorld = "world";
inline constexpr std::string_view kRegionInternational = "international";

struct CompetitionInfo {
  std::string code;
  std::string name;
  std::string kind;
  std::string_view region;  // one of the kRegion texts
  std::int64_t countryid = 0;
  std::int64_t level = 0;  // league level; 0 for everything that is not a league
  friend bool operator==(const CompetitionInfo&, const CompetitionInfo&) = default;
};

// Country node id (level 2) -> countryid of a league hanging under it.
using CountryNodeMap = std::unordered_map<std::int64_t, std::int64_t>;
// Competition id -> description, kept once a competition of the season has been described.
using CompetitionMap = std::unordered_map<std::int64_t, CompetitionInfo>;

// What describing a competition of one season needs: the season's tree (embedded nodes and
// the save's own), the save's leagues, the country nodes, and the descriptions made so far.
struct SeasonCompetitions {
  const CompetitionTree* tree = nullptr;
  const LeagueMap* leagues = nullptr;
  CountryNodeMap country_nodes;
  CompetitionMap known;
};

// Never fails: an id outside the tree is described by its number.
CompetitionInfo describe_competition(std::int64_t id, const CompetitionTree& tree, const LeagueMap& leagues,
                                     const CountryNodeMap& country_nodes);
// The kept description of `id`, else a new one (not kept).
CompetitionInfo competition_info(const SeasonCompetitions& season, std::int64_t id);
// The kept description of `id`, or null.
const CompetitionInfo* known_competition(const SeasonCompetitions& season, std::int64_t id);

// "league" 0, "continental" 1, "cup" 2, "international" 3, "friendly" 4, any other text 5.
int competition_kind_rank(std::string_view kind);
std::optional<std::string_view> english_competition_name(std::int64_t number);
// The country of the league under the node's parent, else of the parent's country code.
std::int64_t competition_country(const CompetitionNode* node, const CompetitionTree& tree,
                                 const CountryNodeMap& country_nodes);
// Trailing white space removed, then a trailing " (digits)" suffix.
std::string clean_competition_name(std::string_view name);
bool is_european_competition_name(std::string_view name);
// Whether `text` contains one of `needles` (plain byte substrings).
bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles);
// 1..51, 165, 208 and 219.
bool is_european_country(std::int64_t countryid);
// A first-division league (level exactly 1) of a European country.
bool is_european_top_league(const SeasonCompetitions& season, std::int64_t id);

// The number of a competition code: "C" followed by an optional sign and decimal digits
// that fit in 64 bits; none for anything else.
std::optional<std::int64_t> competition_number(std::string_view code);

// The competition a stage or group node belongs to: climbs parents while the node is a
// stage (level 4 or more), at most 8 times; an id outside the tree is its own competition.
std::int64_t competition_of_stage(std::int64_t id, const CompetitionTree& tree);

// "Less than" on ids by a count: the larger count first, then the smaller id; an id without
// an entry counts 0. `count_of` reads the count from a map's value.
template <class Map, class CountOf>
bool ids_by_count_less(const Map& counts, CountOf count_of, std::int64_t a, std::int64_t b) {
  const auto count = [&](std::int64_t id) -> std::int64_t {
    const auto it = counts.find(id);
    return it == counts.end() ? 0 : static_cast<std::int64_t>(count_of(it->second));
  };
  const std::int64_t ca = count(a), cb = count(b);
  return ca != cb ? ca > cb : a < b;
}

}  // namespace vnk::save
