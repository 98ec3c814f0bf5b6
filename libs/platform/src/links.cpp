// Hard links on Linux; Windows: links_windows.cpp.
#ifndef _WIN32

#include "vnk/platform/links.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "vnk/core/files.hpp"

namespace vnk::platform {
namespace {

class LinuxLinks final : public Links {
 public:
  std::expected<void, std::string> create_hard_link(const std::filesystem::path& existing,
                                                    const std::filesystem::path& link) const override {
    // On Linux link() does not follow a symbolic link at `existing`: the new name then refers to
    // the symbolic link itself.
    if (::link(existing.c_str(), link.c_str()) != 0) return std::unexpected(core::os_error_text(errno));
    return {};
  }
  bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) const override {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    // An inode number is unique only within its device, so both must match. stat follows symbolic
    // links, so a link and its target compare equal.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
};

}  // namespace

const Links& system_links() {
  static const LinuxLinks l;
  return l;
}

std::expected<void, std::string> create_folder_link(const std::filesystem::path& target,
                                                    const std::filesystem::path& link) {
  std::error_code ec;
  // The target is stored as given and need not exist; a relative one is resolved from the folder
  // that holds the link.
  std::filesystem::create_directory_symlink(target, link, ec);
  if (ec) return std::unexpected(core::os_error_text(ec));
  return {};
}

std::optional<std::filesystem::path> link_target(const std::filesystem::path& link) {
  std::error_code ec;
  auto target = std::filesystem::read_symlink(link, ec);
  // Also taken when the path exists but is not a symbolic link.
  if (ec) return std::nullopt;
  return target;
}

}  // namespace vnk::platform

#endif
