// Junctions and symbolic links on Windows as reparse points: a junction is made by setting a
// mount-point reparse point on a new empty folder, and either kind is read back through
// FSCTL_GET_REPARSE_POINT. The reparse data's layout (all fields little-endian):
//   u32 tag, u16 data length (bytes after these 8), u16 reserved,
//   u16 substitute name offset, u16 substitute name length,
//   u16 print name offset, u16 print name length,
//   [symbolic links only: u32 flags, 1 = relative],
//   UTF-16 names; offsets and lengths in bytes from the start of the names.
#ifdef _WIN32

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "vnk/core/bytes.hpp"
#include "vnk/core/files.hpp"
#include "vnk/platform/links.hpp"

namespace vnk::platform {
namespace {

constexpr std::uint32_t kMountPointTag = 0xA0000003;
constexpr std::uint32_t kSymbolicLinkTag = 0xA000000C;
constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kMaxReparseBytes = 16 * 1024;
// The object-manager prefix of a substitute name ("\??\C:\...").
constexpr std::wstring_view kNtPrefix = L"\\??\\";
constexpr std::wstring_view kVerbatimPrefix = L"\\\\?\\";

void put_u16(std::vector<std::uint8_t>& b, std::size_t at, std::size_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  put_u16(b, at, v & 0xFFFF);
  put_u16(b, at + 2, v >> 16);
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

Handle open_link(const std::filesystem::path& path, DWORD access) {
  return Handle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The mount-point data naming `target` (absolute, without a "\\?\" prefix).
std::vector<std::uint8_t> mount_point_data(std::wstring target) {
  if (target.starts_with(kVerbatimPrefix)) target.erase(0, kVerbatimPrefix.size());
  const std::wstring substitute = std::wstring(kNtPrefix) + target;
  const std::size_t sub_bytes = substitute.size() * sizeof(wchar_t);
  const std::size_t print_bytes = target.size() * sizeof(wchar_t);
  // Both names end in a NUL that the lengths do not count.
  const std::size_t names_bytes = sub_bytes + sizeof(wchar_t) + print_bytes + sizeof(wchar_t);
  std::vector<std::uint8_t> b(kHeaderBytes + 8 + names_bytes, 0);
  put_u32(b, 0, kMountPointTag);
  put_u16(b, 4, b.size() - kHeaderBytes);
  put_u16(b, 8, 0);
  put_u16(b, 10, sub_bytes);
  put_u16(b, 12, sub_bytes + sizeof(wchar_t));
  put_u16(b, 14, print_bytes);
  std::memcpy(b.data() + 16, substitute.data(), sub_bytes);
  std::memcpy(b.data() + 16 + sub_bytes + sizeof(wchar_t), target.data(), print_bytes);
  return b;
}

// A name of the reparse data; none when it lies outside the data.
std::optional<std::wstring> name_in(const std::vector<std::uint8_t>& b, std::size_t names_at, std::size_t offset_at) {
  const core::ByteReader in(b);
  const std::size_t offset = in.u16_at(offset_at), length = in.u16_at(offset_at + 2);
  if (names_at + offset + length > b.size() || length % sizeof(wchar_t) != 0) return std::nullopt;
  std::wstring name(length / sizeof(wchar_t), L'\0');
  std::memcpy(name.data(), b.data() + names_at + offset, length);
  return name;
}

}  // namespace

std::expected<void, std::string> create_folder_link(const std::filesystem::path& target,
                                                    const std::filesystem::path& link) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(target, ec);
  if (ec) return std::unexpected(core::os_error_text(ec));
  const std::vector<std::uint8_t> data = mount_point_data(absolute.native());
  if (data.size() > kMaxReparseBytes) return std::unexpected(core::windows_error_text(ERROR_FILENAME_EXCED_RANGE));
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return std::unexpected(core::windows_error_text(::GetLastError()));
  DWORD err = ERROR_SUCCESS;
  {
    const Handle h = open_link(link, GENERIC_WRITE);
    DWORD returned = 0;
    if (!h.valid() || !::DeviceIoControl(h.get(), FSCTL_SET_REPARSE_POINT, const_cast<std::uint8_t*>(data.data()),
                                         static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr))
      err = ::GetLastError();
  }
  if (err == ERROR_SUCCESS) return {};
  ::RemoveDirectoryW(link.c_str());
  return std::unexpected(core::windows_error_text(err));
}

std::optional<std::filesystem::path> link_target(const std::filesystem::path& link) {
  const Handle h = open_link(link, FILE_READ_ATTRIBUTES);
  if (!h.valid()) return std::nullopt;
  std::vector<std::uint8_t> b(kMaxReparseBytes);
  DWORD got = 0;
  if (!::DeviceIoControl(h.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, b.data(), static_cast<DWORD>(b.size()), &got,
                         nullptr) ||
      got < kHeaderBytes + 8)
    return std::nullopt;
  b.resize(got);
  const std::uint32_t tag = core::ByteReader(b).u32_at(0);
  std::size_t names_at = kHeaderBytes + 8;
  if (tag == kSymbolicLinkTag) names_at += 4;
  else if (tag != kMountPointTag) return std::nullopt;
  if (names_at > b.size()) return std::nullopt;
  auto name = name_in(b, names_at, 12);
  if (!name || name->empty()) {
    name = name_in(b, names_at, 8);
    if (name && name->starts_with(kNtPrefix)) name->erase(0, kNtPrefix.size());
  }
  if (!name || name->empty()) return std::nullopt;
  return std::filesystem::path(*name);
}

}  // namespace vnk::platform

#endif
