// The launch log's time stamp, from Windows FILETIME counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vnk/platform/clock.hpp"

namespace vnk::launch {

struct CivilTime {
  std::string_view weekday;  // "Thu", "Fri", "Sat", "Sun", "Mon", "Tue" or "Wed"
  std::uint32_t year = 1970;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
};

// A time before 1970 is 1970-01-01 00:00:00.00, a Thursday.
CivilTime file_time_to_civil(std::uint64_t file_time);
// "Www MM/DD/YYYY HH:MM:SS.hh", e.g. "Tue 12/15/2026 19:32:18.07".
std::string log_time_stamp(const platform::Clock& clock);

}  // namespace vnk::launch
