// Linux; Windows: drives_windows.cpp.
#ifndef _WIN32

#include "vnk/platform/drives.hpp"

namespace vnk::platform {
namespace {

class LinuxDrives final : public Drives {
 public:
  // Only capital C exists here and stands for the whole file tree. Other letters, lowercase c
  // included, have no root, and type() agrees with that.
  std::optional<std::filesystem::path> root(char letter) const override {
    if (letter == 'C') return std::filesystem::path("/");
    return std::nullopt;
  }
  DriveType type(char letter) const override { return letter == 'C' ? DriveType::Fixed : DriveType::NoRootDir; }
};

}  // namespace

const Drives& system_drives() {
  static const LinuxDrives d;
  return d;
}

}  // namespace vnk::platform

#endif
