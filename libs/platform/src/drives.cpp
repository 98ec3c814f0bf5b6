#include "vnk/platform/drives.hpp"

#include <sys/statvfs.h>

namespace vnk::platform {
namespace {

class LinuxDrives final : public Drives {
 public:
  std::optional<std::filesystem::path> root(char letter) const override {
    if (letter == 'C') return std::filesystem::path("/");
    return std::nullopt;
  }
  DriveType type(char letter) const override { return letter == 'C' ? DriveType::Fixed : DriveType::NoRootDir; }
  std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) const override {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
  }
};

}  // namespace

const Drives& system_drives() {
  static const LinuxDrives d;
  return d;
}

}  // namespace vnk::platform
