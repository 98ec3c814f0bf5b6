// Players as the analysis lists them, and the game's dates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vnk::save {

// A calendar date of the proleptic Gregorian calendar.
struct CivilDate {
  std::int32_t year = 0;
  std::uint8_t month = 1;  // 1..12
  std::uint8_t day = 1;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Day numbers count days with day 0 = 1582-10-14; negative numbers count backwards.
CivilDate civil_date_from_days(std::int64_t day_number);
std::int64_t days_from_civil_date(const CivilDate& date);
// "YYYY-MM-DD", the year zero-padded to at least four digits.
std::string format_civil_date(const CivilDate& date);
std::string format_day_number(std::int64_t day_number);

// The label of a `preferredposition1` id 0..27 ("GK" .. "LW"); empty for any other id.
std::string_view position_label(std::int64_t id);

// One player of the top player, prospect and generated player lists.
struct PlayerRow {
  std::int64_t playerid = 0;
  std::string name;
  std::int64_t teamid = 0;
  std::string team;
  std::int64_t overall = 0;
  std::int64_t potential = 0;
  std::string birth_date;
  std::int64_t position = 0;
  std::string nation;
  friend bool operator==(const PlayerRow&, const PlayerRow&) = default;
};

}  // namespace vnk::save
