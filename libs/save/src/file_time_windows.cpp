// A listed file's last write time on Windows, from its FILETIME.
#ifdef _WIN32

#include <windows.h>

#include <chrono>
#include <cstdint>

#include "file_time.hpp"

namespace vnk::save {

std::filesystem::file_time_type entry_write_time(const std::filesystem::directory_entry& entry, std::error_code& ec) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(entry.path().c_str(), GetFileExInfoStandard, &data)) {
    ec.assign(static_cast<int>(::GetLastError()), std::system_category());
    return {};
  }
  ec.clear();
  // 100-nanosecond ticks since 1601-01-01, that day 11644473600 seconds before 1970's first.
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
  const std::uint64_t ticks = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  const auto since_unix = Ticks(static_cast<std::int64_t>(ticks)) - std::chrono::seconds(11644473600);
  const std::chrono::sys_time<Ticks> sys(since_unix);
  return std::chrono::file_clock::from_sys(sys);
}

}  // namespace vnk::save

#endif
