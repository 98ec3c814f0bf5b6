// Small helpers shared by the launch steps' sources.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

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

// Something is at the path (a link counts itself) and its metadata can be read.
inline bool metadata_readable(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec)) && !ec;
}

// The file's name as UTF-8; none when the name is not valid UTF-8 or there is none.
inline std::optional<std::string> utf8_file_name(const std::filesystem::path& p) {
  if (!p.has_filename()) return std::nullopt;
  return core::exact_path_text(p.filename());
}

}  // namespace vnk::launch::detail
