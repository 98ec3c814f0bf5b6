/*
 * Converts between FILETIME counts, which are 100-nanosecond ticks, and the clocks of C++ and
 * POSIX, by shifting with kUnixEpochFileTime. Outside Windows it also reads and sets the times of
 * files through the same shift. Times too early for a FILETIME become 0 on the way in, and finer
 * fractions than a tick are dropped.
 */
#include "vnk/platform/file_times.hpp"

#include <cerrno>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "vnk/core/files.hpp"

namespace vnk::platform {
namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

// Reading and setting times on Windows: file_times_windows.cpp.
#ifndef _WIN32

timespec timespec_from_file_time(std::uint64_t ft) {
  const std::int64_t ticks = static_cast<std::int64_t>(ft) - static_cast<std::int64_t>(kUnixEpochFileTime);
  std::int64_t sec = ticks / 10000000;
  std::int64_t rem = ticks % 10000000;
  // Division rounds toward zero, but tv_nsec may not be negative, so a second is borrowed. One
  // tick before 1970 gives sec 0 and rem -1, which become sec -1 and rem 9999999, or 999999900
  // nanoseconds.
  if (rem < 0) {
    rem += 10000000;
    --sec;
  }
  return timespec{static_cast<time_t>(sec), static_cast<long>(rem * 100)};
}

std::uint64_t file_time_from_timespec(const timespec& ts) {
  const std::int64_t ticks = static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
  const std::int64_t ft = ticks + static_cast<std::int64_t>(kUnixEpochFileTime);
  // A negative count would turn into a huge one when cast to unsigned.
  return ft < 0 ? 0 : static_cast<std::uint64_t>(ft);
}

class LinuxFileTimes final : public FileTimes {
 public:
  std::optional<std::uint64_t> last_write_time(const std::filesystem::path& file) const override {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return file_time_from_timespec(st.st_mtim);
  }
  std::expected<void, std::string> set_file_times(const std::filesystem::path& file,
                                                  const FileTimeSet& times) const override {
    timespec ts[2];
    // UTIME_OMIT leaves that time as it is on the file. The creation time is not read here, since
    // utimensat takes only access and write times.
    ts[0] = times.last_access ? timespec_from_file_time(*times.last_access) : timespec{0, UTIME_OMIT};
    ts[1] = times.last_write ? timespec_from_file_time(*times.last_write) : timespec{0, UTIME_OMIT};
    if (::utimensat(AT_FDCWD, file.c_str(), ts, 0) != 0) return std::unexpected(core::os_error_text(errno));
    return {};
  }
};
#endif

}  // namespace

std::uint64_t file_time_from(std::chrono::system_clock::time_point t) {
  const auto since_unix = std::chrono::duration_cast<Ticks>(t.time_since_epoch()).count();
  const std::int64_t ft = since_unix + static_cast<std::int64_t>(kUnixEpochFileTime);
  return ft < 0 ? 0 : static_cast<std::uint64_t>(ft);
}

std::chrono::system_clock::time_point time_point_from_file_time(std::uint64_t file_time) {
  const auto ticks = Ticks(static_cast<std::int64_t>(file_time) - static_cast<std::int64_t>(kUnixEpochFileTime));
  // The cast goes to the clock's own unit, and a coarser clock loses the remainder: with
  // microseconds, 15 ticks become 1.
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(ticks));
}

#ifndef _WIN32
const FileTimes& system_file_times() {
  static const LinuxFileTimes f;
  return f;
}
#endif

}  // namespace vnk::platform
