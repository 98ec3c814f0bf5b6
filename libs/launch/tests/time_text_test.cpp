/*
 * Checks how Windows file times and a clock become calendar parts and log stamps, with fractions
 * cut down to hundredths and times before 1970 raised to its start.
 */
#include <gtest/gtest.h>

#include "fake_clock.hpp"
#include "time_text.hpp"
#include "vnk/platform/file_times.hpp"

using namespace vnk::launch;
using vnk::platform::kUnixEpochFileTime;

TEST(TimeText, FileTimesToCivilTimes) {
  constexpr std::uint64_t kDay = 864000000000ULL;
  const CivilTime t = file_time_to_civil(kUnixEpochFileTime + kDay + 720000);
  EXPECT_EQ(t.weekday, "Fri");
  EXPECT_EQ(t.hundredths, 7);
  EXPECT_EQ(file_time_to_civil(0).weekday, "Thu");
  EXPECT_EQ(file_time_to_civil(kUnixEpochFileTime - 1).year, 1970u);
  // From 1970 to 2000 there are 10957 days; 59 more reach 29 February, a leap day although 2000 is
  // a century year.
  const CivilTime leap = file_time_to_civil(kUnixEpochFileTime + 11016ULL * kDay);
  EXPECT_EQ(leap.year, 2000u);
  EXPECT_EQ(leap.month, 2);
  EXPECT_EQ(leap.day, 29);
}

TEST(TimeText, ClockTexts) {
  vnk::platform::FakeClock clock;
  clock.set_wall(std::chrono::system_clock::time_point(std::chrono::milliseconds(86400000 + 70)));
  EXPECT_EQ(log_time_stamp(clock), "Fri 01/02/1970 00:00:00.07");
  clock.set_wall(std::chrono::system_clock::time_point(std::chrono::seconds(1797363138)));
  EXPECT_EQ(log_time_stamp(clock), "Tue 12/15/2026 19:32:18.00");
}
