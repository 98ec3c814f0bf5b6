// Hard links and file times on Windows, made and read back through the system's own calls.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "vnk/core/files.hpp"
#include "vnk/platform/file_times.hpp"
#include "vnk/platform/links.hpp"

using namespace vnk::platform;
namespace fs = std::filesystem;

namespace {

// A fresh folder for each test, named with a random number so that concurrent runs do not meet,
// and removed with its contents at the end.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / vnk::core::path_from_utf8("vnk_links_" + std::to_string(std::random_device()()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

TEST(LinksWindows, HardLinksAndSameFile) {
  Scratch s;
  ASSERT_TRUE(vnk::core::write_file(s.dir / "a", "data"));
  ASSERT_TRUE(vnk::core::write_file(s.dir / "b", "data"));
  const Links& links = system_links();
  ASSERT_TRUE(links.create_hard_link(s.dir / "a", s.dir / "a2"));
  EXPECT_TRUE(links.same_file(s.dir / "a", s.dir / "a2"));
  // The two paths differ as text but lead to one file, so comparing the spellings would not be
  // enough.
  EXPECT_TRUE(links.same_file(s.dir / "a", s.dir / "." / "a"));
  EXPECT_FALSE(links.same_file(s.dir / "a", s.dir / "b"));
  EXPECT_FALSE(links.same_file(s.dir / "a", s.dir / "missing"));
  // One file under two names: what is written under one is read under the other.
  ASSERT_TRUE(vnk::core::write_file(s.dir / "a2", "more data"));
  EXPECT_EQ(vnk::core::read_file(s.dir / "a").value_or(""), "more data");
  // A name that is taken is never replaced.
  auto again = links.create_hard_link(s.dir / "a", s.dir / "b");
  ASSERT_FALSE(again);
  // The wording is the system's own and may follow its language, so only its presence is checked.
  EXPECT_FALSE(again.error().empty());
  EXPECT_EQ(vnk::core::read_file(s.dir / "b").value_or(""), "data");
}

TEST(FileTimesWindows, SetAndReadBackToTheTick) {
  Scratch s;
  ASSERT_TRUE(vnk::core::write_file(s.dir / "f", "x"));
  fs::create_directory(s.dir / "folder");
  const FileTimes& times = system_file_times();
  // File times count 100 ns ticks, so this is 1,700,000,000 seconds and 0.1234567 of a second
  // after 1970. The final 7 would be lost by anything that rounds to microseconds.
  const std::uint64_t t = kUnixEpochFileTime + 17000000000000000ULL + 1234567;
  // 864,000,000,000 ticks are 86,400 seconds, which puts this exactly one day before 1970, where a
  // count from 1970 turns negative.
  const std::uint64_t before_1970 = kUnixEpochFileTime - 864000000000ULL;
  // A folder is tried as well because Windows opens a folder handle only when asked with a special
  // flag, unlike a file.
  for (const fs::path& p : {s.dir / "f", s.dir / "folder"}) {
    for (std::uint64_t when : {t, before_1970}) {
      ASSERT_TRUE(times.set_file_times(p, {.creation = when, .last_write = when})) << p;
      EXPECT_EQ(times.last_write_time(p), when) << p;
    }
  }
  EXPECT_EQ(times.last_write_time(s.dir / "missing"), std::nullopt);
  // Setting times on a missing path fails and does not create the file.
  EXPECT_FALSE(times.set_file_times(s.dir / "missing", {.last_write = t}));
}

}  // namespace

#endif
