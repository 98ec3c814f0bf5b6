// Small arithmetic of the season summary and the club view. Figures from a save or from the
// running game can be anything a field holds: tallies wrap as unsigned 64-bit numbers instead
// of overflowing. Figures shown are rounded half away from zero by multiplying, rounding and
// dividing in double precision.
#pragma once

#include <cmath>
#include <cstdint>

#include "vnk/save/players.hpp"

namespace vnk::save {

inline std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// `value` rounded to 1 / `scale` (10.0: one decimal, 100.0: two).
inline double round_to(double value, double scale) { return std::round(value * scale) / scale; }

// Completed years from `birth` to `on`: the year difference, less one when (month, day) of
// `on` comes before the birthday. Narrowed to 32 bits.
inline std::int32_t age_on(const CivilDate& birth, const CivilDate& on) {
  std::int64_t years = std::int64_t{on.year} - birth.year;
  if (on.month < birth.month || (on.month == birth.month && on.day < birth.day)) --years;
  return static_cast<std::int32_t>(years);
}

// The average match rating of `rating_sum_x10` over `rated_app` rated appearances, unrounded.
inline double average_rating(std::int64_t rating_sum_x10, std::int64_t rated_app) {
  return static_cast<double>(rating_sum_x10) / (static_cast<double>(rated_app) * 10.0);
}

}  // namespace vnk::save
