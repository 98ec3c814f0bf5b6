// Drive letters and their types. The free space of a volume is DiskSpace's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vnk::platform {

// Numbered as GetDriveTypeW numbers them.
enum class DriveType : std::uint32_t {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6,
};

class Drives {
 public:
  virtual ~Drives() = default;
  // The folder that is the root of drive `letter` (upper-case 'A' to 'Z'): "X:\" on Windows.
  // None when the machine has no such drive.
  virtual std::optional<std::filesystem::path> root(char letter) const = 0;
  virtual DriveType type(char letter) const = 0;
};

// On Linux there are no drive letters: the stand-in has one fixed drive C whose root is "/".
const Drives& system_drives();

}  // namespace vnk::platform
