// Small helpers shared by the launch steps' sources.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/files.hpp"

namespace vnk::launch::detail {

inline std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += items[i];
  }
  return out;
}

// Reads the open file from its position to its end, at most `limit` bytes, in blocks of the
// buffer's size, handing each block to `take`; closes the file. The error is the system's text.
template <typename Take>
std::expected<void, std::string> read_blocks(int fd, std::span<char> buf, std::uint64_t limit, Take take) {
  std::uint64_t left = limit;
  while (left > 0) {
    const ssize_t n = ::read(fd, buf.data(), std::min<std::uint64_t>(buf.size(), left));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return std::unexpected(core::os_error_text(e));
    }
    if (n == 0) break;
    take(buf.data(), static_cast<std::size_t>(n));
    left -= static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return {};
}

}  // namespace vnk::launch::detail
