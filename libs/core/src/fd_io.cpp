#include "vnk/core/fd_io.hpp"

#include <fcntl.h>

#include <algorithm>
#include <climits>
#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include "windows_errno.hpp"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vnk::core {

#ifdef _WIN32

int open_fd(const std::filesystem::path& path, int flags, int mode) {
  int fd = -1;
  const int permission = (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
  clear_crt_error();
  errno = ::_wsopen_s(&fd, path.c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, permission);
  if (errno != 0) keep_crt_error();
  return errno == 0 ? fd : -1;
}

std::expected<UniqueFd, int> open_regular_file(const std::filesystem::path& path) {
  // Opening a pipe's name connects to it or fails at once; nothing is read before the type
  // of the handle is known. The handle is not inherited by started programs.
  const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A folder cannot be opened as a file at all.
    const DWORD attributes = code == ERROR_ACCESS_DENIED ? ::GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::unexpected(EISDIR);
    return std::unexpected(errno_from_windows(code));
  }
  int refused = 0;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    refused = EINVAL;
  } else if (!::GetFileInformationByHandle(h, &info)) {
    refused = errno_from_windows(::GetLastError());
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    refused = EISDIR;
  }
  if (refused != 0) {
    ::CloseHandle(h);
    return std::unexpected(refused);
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY);
  if (fd < 0) {
    ::CloseHandle(h);
    return std::unexpected(EMFILE);
  }
  // Bytes as they are, never line ends translated.
  ::_setmode(fd, _O_BINARY);
  return UniqueFd(fd);
}

long long read_fd_at(int fd, void* into, std::size_t n, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) {
    errno = EINVAL;
    return -1;
  }
  if (::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
  return ::_read(fd, into, static_cast<unsigned>(std::min<std::size_t>(n, INT_MAX)));
}

long long fd_file_size(int fd) {
  struct _stat64 st {};
  return ::_fstat64(fd, &st) == 0 ? st.st_size : -1;
}

void advise_sequential(int) {}

#else

int open_fd(const std::filesystem::path& path, int flags, int mode) {
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

std::expected<UniqueFd, int> open_regular_file(const std::filesystem::path& path) {
  // Non-blocking, so a FIFO without a writer or a device opens at once; for a regular file
  // the flag changes nothing.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno);
  if (S_ISDIR(st.st_mode)) return std::unexpected(EISDIR);
  if (!S_ISREG(st.st_mode)) return std::unexpected(EINVAL);
  return fd;
}

long long read_fd_at(int fd, void* into, std::size_t n, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) {
    errno = EINVAL;
    return -1;
  }
  return ::pread(fd, into, n, static_cast<off_t>(offset));
}

long long fd_file_size(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

void advise_sequential(int fd) { (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

#endif

}  // namespace vnk::core
