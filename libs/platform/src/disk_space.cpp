// Linux; Windows: disk_space_windows.cpp.
#ifndef _WIN32

#include "vnk/platform/disk_space.hpp"

#include <sys/statvfs.h>

namespace vnk::platform {
namespace {

class SystemDiskSpace final : public DiskSpace {
 public:
  std::optional<std::uint64_t> available_bytes(const std::filesystem::path& folder) const override {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000. Both are widened first, so the product is formed in 64 bits.
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
  }
};

}  // namespace

const DiskSpace& system_disk_space() {
  static const SystemDiskSpace instance;
  return instance;
}

}  // namespace vnk::platform

#endif
