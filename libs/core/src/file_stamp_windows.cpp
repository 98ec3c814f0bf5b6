// A file's stamp on Windows: the file opened for its attributes alone (links followed) and its
// FILETIME, in 100-nanosecond steps.
#ifdef _WIN32

#include <windows.h>

#include "vnk/core/file_stamp.hpp"

namespace vnk::core {

FileStamp file_stamp(const std::filesystem::path& file) {
  HANDLE h = ::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info);
  ::CloseHandle(h);
  if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
  FileStamp s{true, (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow};
  const std::uint64_t ticks =
      (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
  if (ticks >= kUnixEpochFileTime) {
    const std::uint64_t since = ticks - kUnixEpochFileTime;
    s.mtime_secs = since / 10'000'000;
    s.mtime_nanos = static_cast<std::uint32_t>(since % 10'000'000) * 100;
  }
  return s;
}

}  // namespace vnk::core

#endif
