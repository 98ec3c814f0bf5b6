// The downloaded installer laid out on Windows: a new folder whose access list grants its owner
// alone, the file created new inside it, so nothing already there is written through.
#ifdef _WIN32

#include <cstdlib>

#include <windows.h>
#include <sddl.h>

#include <algorithm>

#include <fmt/format.h>

#include "vnk/core/files.hpp"
#include "vnk/update/updater.hpp"

namespace vnk::update {
namespace {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> make_private_folder(const fs::path& parent) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  // Protected from inheritance; full access for the owner, for the folder and what it holds.
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;OW)", SDDL_REVISION_1, &sd, nullptr))
    return std::unexpected(core::windows_error_text(::GetLastError()));
  SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::expected<fs::path, std::string> result = std::unexpected(core::windows_error_text(ERROR_ALREADY_EXISTS));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "vantora_cap_nhat_";
    for (int i = 0; i < 6; ++i) {
      unsigned int r = 0;
      if (::rand_s(&r) != 0) r = static_cast<unsigned>(::GetTickCount64()) + static_cast<unsigned>(i);
      name += kLetters[r % (sizeof kLetters - 1)];
    }
    fs::path folder = parent / name;
    if (::CreateDirectoryW(folder.c_str(), &sa)) {
      result = std::move(folder);
      break;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      result = std::unexpected(core::windows_error_text(::GetLastError()));
      break;
    }
  }
  ::LocalFree(sd);
  return result;
}

}  // namespace

std::expected<fs::path, std::string> lay_out_installer(const fs::path& parent, std::string_view version,
                                                       std::string_view bytes) {
  auto folder = make_private_folder(parent);
  if (!folder) return std::unexpected(folder.error());
  const fs::path file = *folder / core::path_from_utf8(fmt::format("Vantora_{}_setup.exe", version));
  HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  auto drop = [&](DWORD code) {
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      ::DeleteFileW(file.c_str());
    }
    ::RemoveDirectoryW(folder->c_str());
    return std::unexpected(core::windows_error_text(code));
  };
  if (h == INVALID_HANDLE_VALUE) return drop(::GetLastError());
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(h, bytes.data(), want, &n, nullptr)) return drop(::GetLastError());
    if (n == 0) return drop(ERROR_WRITE_FAULT);
    bytes.remove_prefix(n);
  }
  if (!::FlushFileBuffers(h)) return drop(::GetLastError());
  if (!::CloseHandle(h)) {
    h = INVALID_HANDLE_VALUE;
    const DWORD code = ::GetLastError();
    ::DeleteFileW(file.c_str());
    return drop(code);
  }
  return file;
}

}  // namespace vnk::update

#endif
