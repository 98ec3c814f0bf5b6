// UTC calendar conversions and the program's time texts.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vnk::core {

struct UtcParts {
  std::int64_t year = 1970;
  unsigned month = 1;   // 1..12
  unsigned day = 1;     // 1..31
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  unsigned millisecond = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day);

UtcParts utc_parts_from_unix_ms(std::int64_t unix_ms);
std::int64_t unix_ms(std::chrono::system_clock::time_point t);

// "YYYY-MM-DDTHH:MM:SSZ", seconds truncated; a time before 1970 gives 1970-01-01T00:00:00Z.
std::string utc_time_text(std::chrono::system_clock::time_point t);
std::string utc_time_text_from_unix_ms(std::int64_t unix_ms);

}  // namespace vnk::core
