/*
 * Maps a competition to a factor from 0.0 to 1.5. The kind picks the branch: leagues and cups
 * scale the first division weight of their country, while continental and international ones are
 * told apart by words in the lower-cased name. The first matching test wins, so the order of the
 * tests is part of the result.
 */
#include "season/competition_weight.hpp"

#include <algorithm>
#include <string>

#include "season/competitions.hpp"
#include "vnk/core/text.hpp"

namespace vnk::save {

namespace {

// "euro" alone or followed by one or more ASCII digits.
bool is_euro_word(std::u32string_view word) {
  if (!word.starts_with(U"euro")) return false;
  // An empty rest passes, so "euro" and "euro2024" both count while "europa" does not.
  const std::u32string_view rest = word.substr(4);
  return std::all_of(rest.begin(), rest.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; });
}

}  // namespace

bool is_euro_championship_name(std::string_view lower_name) {
  if (lower_name.find("european championship") != lower_name.npos) return true;
  // Decoded first so that an accented letter counts as part of its word and does not split it.
  const std::u32string text = core::utf8_to_u32(lower_name);
  std::size_t start = 0;
  while (start < text.size()) {
    if (!core::is_unicode_alphanumeric(text[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < text.size() && core::is_unicode_alphanumeric(text[end])) ++end;
    if (is_euro_word(std::u32string_view(text).substr(start, end - start))) return true;
    start = end;
  }
  return false;
}

double first_division_weight(std::int64_t countryid, std::optional<std::int64_t> uefa_rank) {
  if (is_european_country(countryid)) {
    if (!uefa_rank) return 0.55;
    if (*uefa_rank >= 1 && *uefa_rank <= 5) return 1.0;
    if (*uefa_rank >= 6 && *uefa_rank <= 10) return 0.8;
    if (*uefa_rank >= 11 && *uefa_rank <= 21) return 0.65;
    return 0.55;
  }
  // The ids that kCountryCodes pairs with ARGE and BRA.
  if (countryid == 52 || countryid == 54) return 0.5;
  return 0.4;
}

double competition_weight(std::string_view kind, std::string_view name, std::string_view region,
                          std::int64_t countryid, std::int64_t level, std::optional<std::int64_t> uefa_rank) {
  const std::string lower = core::ascii_lower(name);
  if (kind == kKindCup) return first_division_weight(countryid, uefa_rank) * 0.5;
  if (kind == kKindLeague) {
    const double w = first_division_weight(countryid, uefa_rank);
    // At a first division weight of 0.8, level 2 gives 0.4 and deeper levels 0.16. A level of 0 or
    // less counts as a first division.
    if (level > 2) return w * 0.2;
    if (level == 2) return w * 0.5;
    return w;
  }
  if (kind == kKindContinental) {
    // The region is tested too, so a Champions League outside Europe drops to 0.5.
    if (region == kRegionEurope && lower.find("champions league") != lower.npos) return 1.5;
    if (lower.find("europa league") != lower.npos) return 1.0;
    if (contains_any(lower, {"conference league", "libertadores"})) return 0.8;
    return 0.5;
  }
  if (kind == kKindInternational) {
    // Must precede the finals: "world cup qualifiers" also contains "world cup" and would get 1.4.
    if (contains_any(lower, {"qualif", "nations league", "u21", "u-21", "under-21", "under 21"})) return 0.8;
    if (lower.find("world cup") != lower.npos || is_euro_championship_name(lower) ||
        contains_any(lower, {"copa américa", "copa america"})) {
      return 1.4;
    }
    return 0.8;
  }
  // Friendlies and unknown kinds weigh nothing.
  return 0.0;
}

}  // namespace vnk::save
