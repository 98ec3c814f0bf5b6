// Free space on Windows: GetDiskFreeSpaceExW, the bytes open to the calling user.
#ifdef _WIN32

#include <windows.h>

#include "vnk/platform/disk_space.hpp"

namespace vnk::platform {
namespace {

class WindowsDiskSpace final : public DiskSpace {
 public:
  std::optional<std::uint64_t> available_bytes(const std::filesystem::path& folder) const override {
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
  }
};

}  // namespace

const DiskSpace& system_disk_space() {
  static const WindowsDiskSpace instance;
  return instance;
}

}  // namespace vnk::platform

#endif
