#include "file_head.hpp"

#include <cerrno>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace vnk::app {

#ifdef _WIN32
std::ptrdiff_t read_file_head(const std::filesystem::path& file, char* out, std::size_t size) {
  int fd = -1;
  if (::_wsopen_s(&fd, file.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0) != 0) return -1;
  std::size_t got = 0;
  while (got < size) {
    int n = ::_read(fd, out + got, static_cast<unsigned>(size - got));
    if (n < 0) {
      ::_close(fd);
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::_close(fd);
  return static_cast<std::ptrdiff_t>(got);
}
#else
std::ptrdiff_t read_file_head(const std::filesystem::path& file, char* out, std::size_t size) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return static_cast<std::ptrdiff_t>(got);
}
#endif

}  // namespace vnk::app
