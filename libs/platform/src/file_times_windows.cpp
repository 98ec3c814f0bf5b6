// File times on Windows: the FILETIME counts the system keeps, read and set as they are.
#ifdef _WIN32

#include <windows.h>

#include "vnk/core/files.hpp"
#include "vnk/platform/file_times.hpp"

namespace vnk::platform {
namespace {

// The high half is widened before the shift, which would otherwise exceed its 32 bits. High 1 and
// low 2 give 4294967298.
std::uint64_t count_of(const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

FILETIME filetime_of(std::uint64_t count) {
  // The first cast keeps just the low 32 bits, so this undoes count_of exactly.
  return FILETIME{static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)};
}

class WindowsFileTimes final : public FileTimes {
 public:
  std::optional<std::uint64_t> last_write_time(const std::filesystem::path& file) const override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Reads the times by path, with no handle to open or close, and works for folders too.
    if (!::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return count_of(data.ftLastWriteTime);
  }
  std::expected<void, std::string> set_file_times(const std::filesystem::path& file,
                                                  const FileTimeSet& times) const override {
    // Folders are opened with the backup flag, which is what lets their times be set.
    const HANDLE h = ::CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // CreateFileW reports failure by this value and not by null.
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(core::windows_error_text(::GetLastError()));
    FILETIME creation{}, access{}, write{};
    if (times.creation) creation = filetime_of(*times.creation);
    if (times.last_access) access = filetime_of(*times.last_access);
    if (times.last_write) write = filetime_of(*times.last_write);
    // A null pointer tells SetFileTime to leave that time alone, so an absent value is never
    // written as the zero held in its variable.
    const bool ok = ::SetFileTime(h, times.creation ? &creation : nullptr, times.last_access ? &access : nullptr,
                                  times.last_write ? &write : nullptr);
    // The error code is taken before CloseHandle, which may overwrite it.
    const DWORD code = ok ? 0 : ::GetLastError();
    ::CloseHandle(h);
    if (!ok) return std::unexpected(core::windows_error_text(code));
    return {};
  }
};

}  // namespace

const FileTimes& system_file_times() {
  static const WindowsFileTimes f;
  return f;
}

}  // namespace vnk::platform

#endif
