// Drive letters on Windows: GetLogicalDrives and GetDriveTypeW.
#ifdef _WIN32

#include <windows.h>

#include "vnk/platform/drives.hpp"

namespace vnk::platform {
namespace {

std::wstring root_text(char letter) { return {static_cast<wchar_t>(letter), L':', L'\\'}; }

// Bit 0 of the mask is A, so C is tested by shifting right by 2. The range check comes first and
// keeps the shift within 0 to 25; lowercase letters fail it.
bool has_drive(char letter) {
  return letter >= 'A' && letter <= 'Z' && (::GetLogicalDrives() >> (letter - 'A') & 1u) != 0;
}

class WindowsDrives final : public Drives {
 public:
  std::optional<std::filesystem::path> root(char letter) const override {
    if (!has_drive(letter)) return std::nullopt;
    return std::filesystem::path(root_text(letter));
  }
  DriveType type(char letter) const override {
    if (letter < 'A' || letter > 'Z') return DriveType::NoRootDir;
    const UINT type = ::GetDriveTypeW(root_text(letter).c_str());
    // The cast relies on DriveType using the numbers of GetDriveTypeW; a code above RamDisk
    // becomes Unknown.
    return type <= static_cast<UINT>(DriveType::RamDisk) ? static_cast<DriveType>(type) : DriveType::Unknown;
  }
};

}  // namespace

const Drives& system_drives() {
  static const WindowsDrives d;
  return d;
}

}  // namespace vnk::platform

#endif
