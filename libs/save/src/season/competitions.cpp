/*
 * Works out what a competition is from its node in the tree, the save's leagues and the table of
 * English names. describe_competition derives a code and its number, then tries friendlies,
 * leagues, season halves and the rest in that order, the first match deciding. known_competition
 * only reads descriptions stored earlier, while competition_info falls back to a fresh one without
 * storing it. competition_of_stage uses the tree alone to climb from a stage to its competition.
 */
#include "season/competitions.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "error_texts.hpp"

namespace vnk::save {

namespace {

constexpr std::array<std::pair<std::string_view, std::int64_t>, 27> kCountryCodes{{
    {"BRA", 54},  {"AUST", 4},  {"BELG", 7},   {"DENM", 13},  {"ENGL", 14},  {"FRAN", 18},  {"GERM", 21},
    {"IREL", 25}, {"ITAL", 27}, {"NETH", 34},  {"NORW", 36},  {"POLA", 37},  {"PORT", 38},  {"ROMA", 39},
    {"SCOT", 42}, {"SPAN", 45}, {"SWED", 46},  {"SWIT", 47},  {"TURK", 48},  {"ARGE", 52},  {"MEXI", 83},
    {"UNIT", 95}, {"CHNA", 155}, {"INDI", 159}, {"KORE", 167}, {"SARB", 183}, {"ASTR", 195},
}};

// Codes must match exactly. The 0 for an unknown code means no country, which region_of_country
// places in the world region.
std::int64_t country_of_code(std::string_view code) {
  for (const auto& [c, id] : kCountryCodes) {
    if (c == code) return id;
  }
  return 0;
}

const CompetitionNode* node_of(const CompetitionTree& tree, std::int64_t id) {
  const auto it = tree.find(id);
  return it == tree.end() ? nullptr : &it->second;
}

std::string_view region_of_country(std::int64_t countryid) {
  return is_european_country(countryid) ? kRegionEurope : kRegionWorld;
}

// Continental and international competitions keep country and level 0, and cups keep level 0, so
// only leagues carry a level.
CompetitionInfo make_info(std::string code, std::string name, std::string_view kind, std::string_view region,
                          std::int64_t countryid = 0, std::int64_t level = 0) {
  return {std::move(code), std::move(name), std::string(kind), region, countryid, level};
}

// A number found in the save's leagues.
CompetitionInfo describe_league(std::string code, const LeagueInfo& league, std::optional<std::uint8_t> parent_level) {
  std::string name = clean_competition_name(league.name.empty() ? texts::competition_of_code(code) : league.name);
  // Comes before the parent level, so the flag wins over a continental parent.
  if (league.is_international) {
    return make_info(std::move(code), std::move(name), kKindInternational, kRegionInternational);
  }
  // An absent level does not equal 1, so a league without a known parent is described as a
  // domestic one.
  if (parent_level == 1) {
    const bool europe = is_european_competition_name(name);
    return make_info(std::move(code), std::move(name), kKindContinental, europe ? kRegionEurope : kRegionWorld);
  }
  const std::string_view region = region_of_country(league.countryid);
  return make_info(std::move(code), std::move(name), kKindLeague, region, league.countryid, league.level);
}

// One half of a Mexican (84, 85) or Argentine (152, 153) season: described as the league of
// the whole season when the save knows it.
CompetitionInfo describe_season_half(std::string code, std::int64_t number, const LeagueMap& leagues) {
  const bool mexico = number == 84 || number == 85;
  const auto alias = leagues.find(mexico ? 341 : 353);
  const LeagueInfo* a = alias == leagues.end() ? nullptr : &alias->second;
  // The dereference relies on 84, 85, 152 and 153 all having an entry in the table of English
  // names.
  std::string name = a != nullptr && !a->name.empty() ? a->name : std::string(*english_competition_name(number));
  name = clean_competition_name(name);
  // Without a positive country in the save, the ids paired with MEXI and ARGE are used. The level
  // is raised to at least 1, so a stored 0 becomes a first division.
  const std::int64_t countryid = a != nullptr && a->countryid > 0 ? a->countryid : (mexico ? 83 : 52);
  const std::int64_t level = a != nullptr ? std::max<std::int64_t>(a->level, 1) : 1;
  return make_info(std::move(code), std::move(name), kKindLeague, region_of_country(countryid), countryid, level);
}

CompetitionInfo describe_other(std::string code, std::int64_t number, std::optional<std::uint8_t> parent_level,
                               const CompetitionNode* node, const CompetitionTree& tree,
                               const CountryNodeMap& country_nodes) {
  // With no known parent, only the listed numbers can make the competition international.
  const bool international =
      number == 980 || number == 981 || number == 1991 || number == 2136 || parent_level == 0;
  const std::optional<std::string_view> english = english_competition_name(number);
  std::string name = english ? std::string(*english) : texts::competition_of_code(code);
  if (international) return make_info(std::move(code), std::move(name), kKindInternational, kRegionInternational);
  if (parent_level == 1) {
    const bool europe = is_european_competition_name(name);
    return make_info(std::move(code), std::move(name), kKindContinental, europe ? kRegionEurope : kRegionWorld);
  }
  // What is left is a domestic cup, or one without a country when the tree yields 0.
  const std::int64_t countryid = competition_country(node, tree, country_nodes);
  return make_info(std::move(code), std::move(name), kKindCup, region_of_country(countryid), countryid);
}

}  // namespace

// Takes "C", an optional sign and at least one digit: "C13" gives 13 and "C-5" gives -5, while
// "C+" and "CRTR" give nothing.
std::optional<std::int64_t> competition_number(std::string_view code) {
  if (code.size() < 2 || code.front() != 'C') return std::nullopt;
  std::string_view digits = code.substr(1);
  const bool negative = digits.front() == '-';
  if (digits.front() == '+' || negative) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  // Accumulated as a negative number, so that the most negative value fits.
  std::int64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const int d = c - '0';
    // Checks before multiplying that value * 10 - d still fits. For d = 8 the bound is
    // -922337203685477580, which times 10 minus 8 is exactly INT64_MIN.
    if (value < (INT64_MIN + d) / 10) return std::nullopt;
    value = value * 10 - d;
  }
  if (negative) return value;
  // Without a minus sign this number has no positive counterpart in 64 bits, and negating it would
  // overflow.
  if (value == INT64_MIN) return std::nullopt;
  return -value;
}

CompetitionInfo describe_competition(std::int64_t id, const CompetitionTree& tree, const LeagueMap& leagues,
                                     const CountryNodeMap& country_nodes) {
  const CompetitionNode* node = node_of(tree, id);
  const std::string_view shortname = node != nullptr ? std::string_view(node->shortname) : std::string_view();
  // Id 1927 is the pre-season unless its shortname starts with "C"; then the code decides, as for
  // other ids.
  if (shortname == "CRTR" || (id == 1927 && (shortname.empty() || !shortname.starts_with('C')))) {
    std::string code = shortname.empty() ? std::string("C1927") : std::string(shortname);
    return make_info(std::move(code), std::string(texts::kPreSeason), kKindFriendly, kRegionWorld);
  }
  // Without a shortname the id serves as the number: id 201 becomes "C201" and so 201.
  std::string code = shortname.empty() ? fmt::format("C{}", id) : std::string(shortname);
  const std::optional<std::int64_t> number = competition_number(code);
  std::optional<std::uint8_t> parent_level;
  if (node != nullptr) {
    if (const CompetitionNode* parent = node_of(tree, node->parent)) parent_level = parent->level;
  }
  // A code without a number cannot be looked up in the leagues or the English names, so it ends as
  // a cup whose country comes from the tree.
  if (!number) {
    const std::int64_t countryid = competition_country(node, tree, country_nodes);
    std::string name = texts::competition_of_code(code);
    return make_info(std::move(code), std::move(name), kKindCup, region_of_country(countryid), countryid);
  }
  // Tested before the leagues, so these two stay friendlies even when the save lists them as
  // leagues.
  if (*number == 900 || *number == 901) {
    return make_info(std::move(code), std::string(*english_competition_name(*number)), kKindFriendly,
                     kRegionInternational);
  }
  // The save's own entry wins: 84 is described as a season half only when the leagues do not hold
  // 84 itself.
  if (const auto league = leagues.find(*number); league != leagues.end()) {
    return describe_league(std::move(code), league->second, parent_level);
  }
  if (*number == 84 || *number == 85 || *number == 152 || *number == 153) {
    return describe_season_half(std::move(code), *number, leagues);
  }
  return describe_other(std::move(code), *number, parent_level, node, tree, country_nodes);
}

const CompetitionInfo* known_competition(const SeasonCompetitions& season, std::int64_t id) {
  const auto it = season.known.find(id);
  return it == season.known.end() ? nullptr : &it->second;
}

CompetitionInfo competition_info(const SeasonCompetitions& season, std::int64_t id) {
  if (const CompetitionInfo* info = known_competition(season, id)) return *info;
  // Needs the tree and the leagues to be set, and repeats the work on each call for the same
  // unknown id.
  return describe_competition(id, *season.tree, *season.leagues, season.country_nodes);
}

int competition_kind_rank(std::string_view kind) {
  if (kind == kKindLeague) return 0;
  if (kind == kKindContinental) return 1;
  if (kind == kKindCup) return 2;
  if (kind == kKindInternational) return 3;
  if (kind == kKindFriendly) return 4;
  return 5;
}

std::int64_t competition_country(const CompetitionNode* node, const CompetitionTree& tree,
                                 const CountryNodeMap& country_nodes) {
  if (node == nullptr) return 0;
  // A positive entry for the parent node wins. Otherwise the parent's shortname is read as a
  // country code, but only at level 2: "ENGL" gives 14.
  if (const auto it = country_nodes.find(node->parent); it != country_nodes.end() && it->second > 0) {
    return it->second;
  }
  const CompetitionNode* parent = node_of(tree, node->parent);
  if (parent != nullptr && parent->level == 2) return country_of_code(parent->shortname);
  return 0;
}

bool is_european_top_league(const SeasonCompetitions& season, std::int64_t id) {
  const CompetitionInfo info = competition_info(season, id);
  // The same conditions under which line_competition gives a Golden Shoe factor, so the two need
  // to change together.
  return info.kind == kKindLeague && info.level == 1 && is_european_country(info.countryid);
}

std::int64_t competition_of_stage(std::int64_t id, const CompetitionTree& tree) {
  std::int64_t current = id;
  // Climbs while the node's level is 4 or deeper: from level 5 through 4 to a parent at 3, whose
  // id is returned. The limit of 8 climbs ends the walk should parents form a loop. A parent id
  // that is not in the tree is returned as it is.
  for (int climb = 0; climb < 8; ++climb) {
    const CompetitionNode* node = node_of(tree, current);
    if (node == nullptr || node->level < 4 || node->parent < 0 || node->parent == current) break;
    current = node->parent;
  }
  return current;
}

}  // namespace vnk::save
