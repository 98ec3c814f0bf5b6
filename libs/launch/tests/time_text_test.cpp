#include <gtest/gtest.h>

#include "fake_clock.hpp"
#include "vnk/launch/time_text.hpp"
#include "vnk/platform/file_times.hpp"

using namespace vnk::launch;
using vnk::platform::kUnixEpochFileTime;

TEST(TimeText, FileTimesToUtcTexts) {
  constexpr std::uint64_t kDay = 864000000000ULL;
  struct Case {
    std::uint64_t file_time;
    const char* text;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {kUnixEpochFileTime - 1, "1970-01-01T00:00:00Z"},
      {kUnixEpochFileTime + kDay, "1970-01-02T00:00:00Z"},
      {kUnixEpochFileTime + 17844ULL * kDay + (19 * 3600 + 32 * 60 + 18) * 10000000ULL + 9999999, "2018-11-09T19:32:18Z"},
      {kUnixEpochFileTime + 11016ULL * kDay, "2000-02-29T00:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_file_time(c.file_time), c.text) << c.file_time;

  const CivilTime t = file_time_to_civil(kUnixEpochFileTime + kDay + 720000);
  EXPECT_EQ(t.weekday, "Fri");
  EXPECT_EQ(t.hundredths, 7);
  EXPECT_EQ(file_time_to_civil(0).weekday, "Thu");
}

TEST(TimeText, ClockTexts) {
  vnk::platform::FakeClock clock;
  clock.set_wall(std::chrono::system_clock::time_point(std::chrono::milliseconds(86400000 + 70)));
  EXPECT_EQ(log_time_stamp(clock), "Fri 01/02/1970 00:00:00.07");
  EXPECT_EQ(now_text(clock), "1970-01-02T00:00:00Z");
  clock.set_wall(std::chrono::system_clock::time_point(std::chrono::seconds(1797363138)));
  EXPECT_EQ(log_time_stamp(clock), "Tue 12/15/2026 19:32:18.00");
}
