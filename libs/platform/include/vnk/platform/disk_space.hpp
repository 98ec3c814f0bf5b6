// Free space of a disk volume.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vnk::platform {

class DiskSpace {
 public:
  virtual ~DiskSpace() = default;
  // Bytes available to the calling user on the volume that holds `folder` (an existing
  // folder); none when the system cannot tell.
  virtual std::optional<std::uint64_t> available_bytes(const std::filesystem::path& folder) const = 0;
};

// The system's answer (statvfs on Linux, GetDiskFreeSpaceExW on Windows).
const DiskSpace& system_disk_space();

}  // namespace vnk::platform
