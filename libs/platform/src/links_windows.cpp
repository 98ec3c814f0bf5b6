// Hard links on Windows: CreateHardLinkW, and files compared by volume and file index.
#ifdef _WIN32

#include <windows.h>

#include <optional>

#include "vnk/core/files.hpp"
#include "vnk/platform/links.hpp"

namespace vnk::platform {
namespace {

struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what the path names (a link at its end followed); none when it cannot be
// opened.
std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
  const HANDLE h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info);
  ::CloseHandle(h);
  if (!ok) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

class WindowsLinks final : public Links {
 public:
  std::expected<void, std::string> create_hard_link(const std::filesystem::path& existing,
                                                    const std::filesystem::path& link) const override {
    if (!::CreateHardLinkW(link.c_str(), existing.c_str(), nullptr))
      return std::unexpected(core::windows_error_text(::GetLastError()));
    return {};
  }
  bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) const override {
    const auto ia = identity_of(a);
    const auto ib = identity_of(b);
    return ia && ib && *ia == *ib;
  }
};

}  // namespace

const Links& system_links() {
  static const WindowsLinks l;
  return l;
}

}  // namespace vnk::platform

#endif
