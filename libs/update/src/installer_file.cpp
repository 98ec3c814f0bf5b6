// The downloaded installer laid out on Linux.
#ifndef _WIN32

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "vnk/core/files.hpp"
#include "vnk/core/unique_fd.hpp"
#include "vnk/update/updater.hpp"

namespace vnk::update {

std::expected<std::filesystem::path, std::string> lay_out_installer(const std::filesystem::path& parent,
                                                                    std::string_view version,
                                                                    std::string_view bytes) {
  std::string folder = (parent / "vantora_cap_nhat_XXXXXX").string();
  if (!::mkdtemp(folder.data())) return std::unexpected(core::os_error_text(errno));
  const std::filesystem::path file = std::filesystem::path(folder) / fmt::format("Vantora_{}_setup.exe", version);
  core::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  auto drop = [&](int e) {
    fd.reset();
    ::unlink(file.c_str());
    ::rmdir(folder.c_str());
    return std::unexpected(core::os_error_text(e));
  };
  if (!fd.valid()) return drop(errno);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return drop(n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fsync(fd.get()) != 0) return drop(errno);
  return file;
}

}  // namespace vnk::update

#endif
