/*
 * Fills the caller's buffer from the start of a file by positioned reads, repeated until it is
 * full or the file ends.
 */
#include "career/file_head.hpp"

#include <cerrno>
#include <fcntl.h>

#include "vnk/core/fd_io.hpp"
#include "vnk/core/unique_fd.hpp"

namespace vnk::app {

std::ptrdiff_t read_file_head(const std::filesystem::path& file, char* out, std::size_t size) {
  auto fd = core::open_regular_file(file);
  if (!fd) return -1;
  std::size_t got = 0;
  while (got < size) {
    const long long n = core::read_fd_at(fd->get(), out + got, size - got, got);
    // An interrupted read is tried again at the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // End of file: a short file returns its smaller count, an empty one 0.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace vnk::app
