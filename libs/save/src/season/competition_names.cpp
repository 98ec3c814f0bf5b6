// English names of the competitions the game knows by number, the cleaning of league names
// and the European tests on names and countries.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "season/competitions.hpp"
#include "vnk/core/text.hpp"

namespace vnk::save {

namespace {

// Kept in ascending order of number for the binary search below. A new entry goes in at its place,
// and the array size has to grow with it. The names are literals, so views of them stay valid for
// the whole run.
constexpr std::array<std::pair<std::int64_t, std::string_view>, 53> kEnglishNames{{
    {21, "Play-Offs"},
    {22, "Play-Offs"},
    {33, "Play-Offs"},
    {81, "Play-Offs"},
    {84, "Liga MX Clausura"},
    {85, "Liga MX Apertura"},
    {152, "Torneo Apertura"},
    {153, "Torneo Clausura"},
    {201, "FA Cup"},
    {202, "Carabao Cup"},
    {203, "EFL Trophy"},
    {204, "Coupe de France"},
    {206, "DFB-Pokal"},
    {207, "Franz Beckenbauer Supercup"},
    {208, "Copa de España"},
    {210, "Coppa Italia"},
    {211, "EA SPORTS FC Supercup"},
    {212, "ÖFB-Cup"},
    {213, "Belgian Cup"},
    {215, "Danish Cup"},
    {216, "Play-Offs"},
    {217, "NM Cup"},
    {218, "Taça de Portugal"},
    {219, "Scottish Cup"},
    {220, "Svenska Cupen"},
    {221, "Schweizer Pokal"},
    {223, "UEFA Champions League"},
    {224, "UEFA Europa League"},
    {225, "Supercopa de España"},
    {226, "UEFA Conference League"},
    {227, "UEFA Women's Champions League"},
    {228, "FA Community Shield"},
    {232, "UEFA Super Cup"},
    {233, "Trophée des Champions"},
    {234, "U.S. Open Cup"},
    {268, "Türkiye Kupası"},
    {314, "KNVB Beker"},
    {354, "Play-Offs"},
    {360, "Play-Offs"},
    {361, "Play-Offs"},
    {365, "FAI Cup"},
    {366, "Puchar Polski"},
    {414, "Play-Offs"},
    {451, "Play-Offs"},
    {900, "International Friendly"},
    {901, "Women International Friendly"},
    {980, "UEFA European Championship"},
    {981, "EC Qualifiers"},
    {1004, "Cupa României"},
    {1015, "CONMEBOL Recopa"},
    {1991, "Men's International Cup"},
    {3005, "AFC Champions League Elite"},
    {5060, "Play-Offs"},
}};
// Stops the build when an entry is out of place, which would otherwise make some lookups miss
// without a sign.
static_assert(std::is_sorted(kEnglishNames.begin(), kEnglishNames.end()));

}  // namespace

// Case matters, so callers pass text already in lower case. An empty list of needles gives false.
bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(), [&](std::string_view n) { return text.find(n) != text.npos; });
}

std::optional<std::string_view> english_competition_name(std::int64_t number) {
  // The search gives the first entry that is not smaller: 205 lands on 206, so the number has to
  // be compared before the name is used.
  const auto it = std::lower_bound(kEnglishNames.begin(), kEnglishNames.end(), number,
                                   [](const auto& entry, std::int64_t n) { return entry.first < n; });
  if (it == kEnglishNames.end() || it->first != number) return std::nullopt;
  return it->second;
}

std::string clean_competition_name(std::string_view name) {
  const std::string_view trimmed = core::trim_end(name);
  // Only the last bracket is looked at, and only digits in it are dropped: "Cup (A) (12)" becomes
  // "Cup (A)", which itself would stay as it is.
  const std::size_t open = trimmed.rfind(" (");
  if (open != trimmed.npos && trimmed.ends_with(')')) {
    // The 3 stands for the space and the two brackets. The closing bracket comes after the " (",
    // so the length cannot fall below zero.
    const std::string_view inside = trimmed.substr(open + 2, trimmed.size() - open - 3);
    if (!inside.empty() && std::all_of(inside.begin(), inside.end(), core::is_ascii_digit)) {
      return std::string(trimmed.substr(0, open));
    }
  }
  return std::string(trimmed);
}

bool is_european_competition_name(std::string_view name) {
  const std::string lower = core::ascii_lower(name);
  // The exclusions come first because a name such as "AFC Champions League Elite" also contains
  // "champions league" and would pass the second test.
  if (contains_any(lower, {"afc", "caf", "concacaf", "libertadores", "sudamericana"})) return false;
  return contains_any(lower, {"uefa", "champions league", "europa league", "conference league"});
}

// Ranks, weights, regions and the Golden Shoe all rest on this test. Country 0, used where no
// country is found, is not European.
bool is_european_country(std::int64_t countryid) {
  return (countryid >= 1 && countryid <= 51) || countryid == 165 || countryid == 208 || countryid == 219;
}

}  // namespace vnk::save
