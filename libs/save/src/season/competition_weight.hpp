// How much a competition counts in the season's award scores: a non-negative factor from its
// kind, name, region, country and league level, and the UEFA rank of its country.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vnk::save {

// `uefa_rank` is the 1-based place of the country in the UEFA country ranking, if any.
double competition_weight(std::string_view kind, std::string_view name, std::string_view region,
                          std::int64_t countryid, std::int64_t level, std::optional<std::int64_t> uefa_rank);
// The weight of a first division of the country.
double first_division_weight(std::int64_t countryid, std::optional<std::int64_t> uefa_rank);
// On a lower-cased name: it contains "european championship", or one of its words is "euro"
// alone or followed by digits.
bool is_euro_championship_name(std::string_view lower_name);

}  // namespace vnk::save
