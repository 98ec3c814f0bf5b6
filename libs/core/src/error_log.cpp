#include "vnk/core/error_log.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#endif

#include "vnk/core/time.hpp"

namespace vnk::core {
namespace {

// Opens the log for appending. Anything but a plain file under the log's name (a link, a
// FIFO) or a log past its limit is removed first, never written through.
int open_log(const std::filesystem::path& log_file) {
#ifdef _WIN32
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(log_file, ec);
  if (!ec && std::filesystem::exists(status) &&
      (!std::filesystem::is_regular_file(status) || std::filesystem::file_size(log_file, ec) > kErrorLogLimit))
    std::filesystem::remove(log_file, ec);
  int fd = -1;
  ::_wsopen_s(&fd, log_file.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
              _S_IREAD | _S_IWRITE);
  return fd;
#else
  struct stat st;
  if (::lstat(log_file.c_str(), &st) == 0 &&
      (!S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kErrorLogLimit))
    ::unlink(log_file.c_str());
  return ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
#endif
}

}  // namespace

void append_error_log(const std::filesystem::path& log_file, std::string_view version,
                      std::string_view message, std::chrono::system_clock::time_point now) {
  std::error_code ec;
  std::filesystem::create_directories(log_file.parent_path(), ec);
  int fd = open_log(log_file);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  std::string line = utc_time_text(now);
  line += " v";
  line += version;
  line += ' ';
  line += message;
  line += '\n';
  // One write with O_APPEND keeps lines of concurrent writers whole.
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace vnk::core
