/*
 * Splits a FILETIME count into calendar fields and formats the clock's current time from them for
 * the log. Division takes whole days since 1970 off first, and the remainder gives the time of
 * day; no zone offset is added.
 */
#include "time_text.hpp"

#include <array>

#include <fmt/format.h>

#include "vnk/core/time.hpp"
#include "vnk/platform/file_times.hpp"

namespace vnk::launch {

CivilTime file_time_to_civil(std::uint64_t file_time) {
  static constexpr std::array<std::string_view, 7> kWeekdays{"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  // Compared before subtracting, since the unsigned difference would wrap to a huge count.
  const std::uint64_t ticks = file_time < platform::kUnixEpochFileTime ? 0 : file_time - platform::kUnixEpochFileTime;
  const std::uint64_t seconds = ticks / 10000000;
  const std::uint64_t days = seconds / 86400;
  const std::uint64_t in_day = seconds % 86400;
  CivilTime c;
  // Day 0 is a Thursday, hence the table's start; day 5 gives Tue.
  c.weekday = kWeekdays[days % 7];
  std::int64_t year = 1970;
  unsigned month = 1, day = 1;
  core::civil_from_days(static_cast<std::int64_t>(days), year, month, day);
  c.year = static_cast<std::uint32_t>(year);
  c.month = static_cast<std::uint8_t>(month);
  c.day = static_cast<std::uint8_t>(day);
  c.hour = static_cast<std::uint8_t>(in_day / 3600);
  c.minute = static_cast<std::uint8_t>(in_day / 60 % 60);
  c.second = static_cast<std::uint8_t>(in_day % 60);
  // Cut off, not rounded, so it stays below 100: 799999 ticks give 7.
  c.hundredths = static_cast<std::uint8_t>(ticks % 10000000 / 100000);
  return c;
}

std::string log_time_stamp(const platform::Clock& clock) {
  const CivilTime c = file_time_to_civil(platform::file_time_from(clock.now()));
  return fmt::format("{} {:02}/{:02}/{:04} {:02}:{:02}:{:02}.{:02}", c.weekday, c.month, c.day, c.year, c.hour,
                     c.minute, c.second, c.hundredths);
}

}  // namespace vnk::launch
