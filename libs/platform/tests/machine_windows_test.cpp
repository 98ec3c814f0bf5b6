// The machine's drives, free space, version line and a process's memory on Windows, read
// through the system's own calls under Wine's.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <regex>

#include "vnk/platform/disk_space.hpp"
#include "vnk/platform/drives.hpp"
#include "vnk/platform/os_version.hpp"
#include "vnk/platform/process_memory.hpp"

using namespace vnk::platform;

namespace {

TEST(MachineWindows, DrivesFreeSpaceAndVersion) {
  const Drives& drives = system_drives();
  ASSERT_EQ(drives.root('C'), std::filesystem::path("C:\\"));
  EXPECT_EQ(drives.type('C'), DriveType::Fixed);
  // A letter past every drive Wine maps, and no letter at all.
  EXPECT_EQ(drives.root('Q'), std::nullopt);
  EXPECT_EQ(drives.type('Q'), DriveType::NoRootDir);
  EXPECT_EQ(drives.root('?'), std::nullopt);

  const auto free = system_disk_space().available_bytes("C:\\");
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
  EXPECT_EQ(system_disk_space().available_bytes("Q:\\"), std::nullopt);

  const auto line = system_os_version().version_line();
  ASSERT_TRUE(line);
  // Wine answers as the Windows version its prefix is set to be.
  EXPECT_TRUE(std::regex_match(*line, std::regex(R"(Microsoft Windows \[Version \d+\.\d+\.\d+(\.\d+)?\])"))) << *line;
}

TEST(ProcessMemoryWindows, ModulesAndBytesByAddress) {
  static const std::array<std::uint8_t, 8> marker{0x56, 0x4e, 0x4b, 0x21, 0x00, 0xff, 0x10, 0x7f};
  auto reader = system_process_memory().open(::GetCurrentProcessId());
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->still_running());

  const auto modules = reader->modules();
  ASSERT_TRUE(modules);
  const auto own = std::find_if(modules->begin(), modules->end(),
                                [](const ProcessModule& m) { return m.name == "vnk_platform_tests.exe"; });
  ASSERT_NE(own, modules->end());
  const auto at = reinterpret_cast<std::uint64_t>(marker.data());
  EXPECT_TRUE(at >= own->base && at < own->base + own->size);
  EXPECT_TRUE(std::is_sorted(modules->begin(), modules->end(), [](auto& a, auto& b) { return a.base < b.base; }));

  std::array<std::uint8_t, 8> read{};
  ASSERT_TRUE(reader->read(at, read));
  EXPECT_EQ(read, marker);
  EXPECT_TRUE(reader->read(at, {}));
  // Address zero is never mapped: the read fails rather than stopping short.
  EXPECT_FALSE(reader->read(0, read));
  EXPECT_EQ(system_process_memory().open(0xfffffff0u), nullptr);
}

}  // namespace

#endif
