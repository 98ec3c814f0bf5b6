#include "vnk/core/fd_io.hpp"

#include <fcntl.h>

#include <algorithm>
#include <climits>
#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vnk::core {

#ifdef _WIN32

int open_fd(const std::filesystem::path& path, int flags, int mode) {
  int fd = -1;
  const int permission = (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
  errno = ::_wsopen_s(&fd, path.c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, permission);
  return errno == 0 ? fd : -1;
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
