/*
 * Reads up to `size` leading bytes of a file into the caller's buffer and answers how many
 * arrived, or -1 when opening or reading fails.
 */
#include "file_head.hpp"

#include <cerrno>
#include <fcntl.h>

#include "vnk/core/fd_io.hpp"
#include "vnk/core/unique_fd.hpp"

namespace vnk::app {

namespace {
#ifdef _WIN32
constexpr int kHeadFlags = O_RDONLY;
#else
// A pipe or device under the name never holds the read up.
constexpr int kHeadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#endif
}  // namespace

std::ptrdiff_t read_file_head(const std::filesystem::path& file, char* out, std::size_t size) {
  core::UniqueFd fd(core::open_fd(file, kHeadFlags));
  if (fd.get() < 0) return -1;
  std::size_t got = 0;
  while (got < size) {
    // Offset and remaining size follow `got`: after 100 of 512 bytes, the next read asks for 412
    // at 100.
    const long long n = core::read_fd_at(fd.get(), out + got, size - got, got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace vnk::app
