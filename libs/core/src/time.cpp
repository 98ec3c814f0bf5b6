/*
 * Converts between calendar dates, days counted from 1970-01-01 and UTC text by arithmetic alone.
 * days_from_civil and civil_from_days are inverses; utc_parts_from_unix_ms splits milliseconds
 * into a day and a time of day, and the text functions format those parts down to whole seconds.
 */
#include "vnk/core/time.hpp"

#include <fmt/format.h>

namespace vnk::core {

// Howard Hinnant's civil calendar algorithms.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, which puts the leap day at its end; January and February
  // belong to the year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 has era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 gives day
  // 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& year, unsigned& month, unsigned& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = y + (month <= 2);
}

UtcParts utc_parts_from_unix_ms(std::int64_t ms) {
  std::int64_t days = ms / 86400000;
  std::int64_t rem = ms % 86400000;
  // Division truncates toward zero, so times before 1970 are moved to the day below: -1 ms becomes
  // day -1 with 86399999 ms, the last millisecond of 1969-12-31.
  if (rem < 0) {
    rem += 86400000;
    --days;
  }
  UtcParts p;
  civil_from_days(days, p.year, p.month, p.day);
  p.hour = static_cast<unsigned>(rem / 3600000);
  p.minute = static_cast<unsigned>(rem / 60000 % 60);
  p.second = static_cast<unsigned>(rem / 1000 % 60);
  p.millisecond = static_cast<unsigned>(rem % 1000);
  return p;
}

std::int64_t unix_ms(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::string utc_time_text_from_unix_ms(std::int64_t ms) {
  if (ms < 0) ms = 0;
  UtcParts p = utc_parts_from_unix_ms(ms);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", p.year, p.month, p.day, p.hour, p.minute, p.second);
}

std::string utc_time_text(std::chrono::system_clock::time_point t) { return utc_time_text_from_unix_ms(unix_ms(t)); }

}  // namespace vnk::core
