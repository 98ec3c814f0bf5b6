// The installer's private file on Windows: a new folder whose access list grants its owner
// alone, the file created new inside it, so nothing already there is written through.
#ifdef _WIN32

#include <cstdlib>

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "installer_file.hpp"
#include "vnk/core/files.hpp"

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
  // The answer if all 100 names turn out to be taken; the loop replaces it on success or on any
  // other error.
  std::expected<fs::path, std::string> result = std::unexpected(core::windows_error_text(ERROR_ALREADY_EXISTS));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "vantora_cap_nhat_";
    for (int i = 0; i < 6; ++i) {
      unsigned int r = 0;
      // The fallback only has to make a new name likely; a clash is caught by CreateDirectoryW,
      // and privacy comes from the access list.
      if (::rand_s(&r) != 0) r = static_cast<unsigned>(::GetTickCount64()) + static_cast<unsigned>(i);
      // sizeof counts the terminating zero, so one is taken off to leave the 62 letters and
      // digits.
      name += kLetters[r % (sizeof kLetters - 1)];
    }
    fs::path folder = parent / core::path_from_utf8(name);
    // Fails when the name exists, so a folder that someone else made with other rights is never
    // taken over.
    if (::CreateDirectoryW(folder.c_str(), &sa)) {
      result = std::move(folder);
      break;
    }
    // Only a taken name is worth another try; an error such as a missing parent would come back
    // each time.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      result = std::unexpected(core::windows_error_text(::GetLastError()));
      break;
    }
  }
  ::LocalFree(sd);
  return result;
}

std::unexpected<std::string> last_error() { return std::unexpected(core::windows_error_text(::GetLastError())); }

HANDLE handle_of(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

InstallerFile::Impl::~Impl() {
  // Closed first, because the file was opened without sharing and could not be deleted while this
  // handle is open.
  if (handle != -1) ::CloseHandle(handle_of(handle));
  if (kept) return;
  // Empty when the file was never created; then only the folder is removed.
  if (!file.empty()) ::DeleteFileW(file.c_str());
  ::RemoveDirectoryW(folder.c_str());
}

std::expected<InstallerFile, std::string> InstallerFile::create(const fs::path& parent, std::string_view version) {
  auto folder = make_private_folder(parent);
  if (!folder) return std::unexpected(folder.error());
  auto impl = std::make_unique<Impl>();
  impl->folder = std::move(*folder);
  // Kept in a local and stored in `impl` only after the file was created, so the destructor never
  // deletes a file this object did not make.
  const fs::path file = impl->folder / core::path_from_utf8(fmt::format("Vantora_{}_setup.exe", version));
  // Not shared with anyone while it is written and checked.
  const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  impl->handle = reinterpret_cast<std::intptr_t>(h);
  impl->file = file;
  return InstallerFile(std::move(impl));
}

std::expected<void, std::string> InstallerFile::append(std::string_view bytes) {
  while (!bytes.empty()) {
    // Each write names its own offset, since read_back moves the file position that a plain write
    // would use. A size of 5 GiB splits into OffsetHigh 1 and Offset 1073741824.
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(impl_->size);
    place.OffsetHigh = static_cast<DWORD>(impl_->size >> 32);
    DWORD n = 0;
    // WriteFile counts in a DWORD, so larger input goes out in steps of at most 1 GiB.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(handle_of(impl_->handle), bytes.data(), want, &n, &place)) return last_error();
    // A write that succeeds with no bytes would otherwise keep the loop going forever.
    if (n == 0) return std::unexpected(core::windows_error_text(ERROR_WRITE_FAULT));
    bytes.remove_prefix(n);
    impl_->size += n;
  }
  return {};
}

std::expected<void, std::string> InstallerFile::read_back(const std::function<void(std::string_view)>& take) {
  std::array<char, 64 * 1024> piece;
  for (std::uint64_t at = 0;;) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!::ReadFile(handle_of(impl_->handle), piece.data(), static_cast<DWORD>(piece.size()), &got, &place)) {
      // A read that names its offset reports the end of the file as this error, not as zero bytes;
      // both are taken as the end.
      if (::GetLastError() == ERROR_HANDLE_EOF) return {};
      return last_error();
    }
    if (got == 0) return {};
    take(std::string_view(piece.data(), got));
    at += got;
  }
}

std::expected<fs::path, std::string> InstallerFile::keep() {
  if (!::FlushFileBuffers(handle_of(impl_->handle))) return last_error();
  // The handle is swapped for -1 first, so the destructor does not close it again. Until this
  // close nobody else can open the file, so it cannot be started before keep has returned. `kept`
  // follows last, and an earlier failure leaves the file to be removed.
  if (!::CloseHandle(handle_of(std::exchange(impl_->handle, -1)))) return last_error();
  impl_->kept = true;
  return impl_->file;
}

}  // namespace vnk::update

#endif
