// The installer's private file on Linux: a folder made by mkdtemp (mode 0700) and the file
// created new inside it.
#ifndef _WIN32

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <utility>

#include <fmt/format.h>

#include "installer_file.hpp"
#include "vnk/core/files.hpp"

namespace vnk::update {
namespace {

namespace fs = std::filesystem;

}  // namespace

// Also cleans up after a create that failed once the folder was made. The file has to go first,
// because rmdir removes only an empty folder.
InstallerFile::Impl::~Impl() {
  if (handle >= 0) ::close(static_cast<int>(handle));
  if (kept) return;
  ::unlink(file.c_str());
  ::rmdir(folder.c_str());
}

std::expected<InstallerFile, std::string> InstallerFile::create(const fs::path& parent, std::string_view version) {
  // mkdtemp writes the chosen name over the six X's, so it needs a string it may change.
  std::string folder = (parent / "vantora_cap_nhat_XXXXXX").string();
  if (!::mkdtemp(folder.data())) return std::unexpected(core::os_error_text(errno));
  // Made before the file is opened, so that if the open fails its destructor removes the folder.
  auto impl = std::make_unique<Impl>();
  impl->folder = folder;
  impl->file = impl->folder / core::path_from_utf8(fmt::format("Vantora_{}_setup.exe", version));
  impl->handle = ::open(impl->file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (impl->handle < 0) return std::unexpected(core::os_error_text(errno));
  return InstallerFile(std::move(impl));
}

std::expected<void, std::string> InstallerFile::append(std::string_view bytes) {
  const int fd = static_cast<int>(impl_->handle);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A signal may interrupt a write before any byte is taken; that is retried. A short write is
    // no error either: the loop goes on with the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(core::os_error_text(n < 0 ? errno : EIO));
    bytes.remove_prefix(static_cast<std::size_t>(n));
    impl_->size += static_cast<std::uint64_t>(n);
  }
  return {};
}

std::expected<void, std::string> InstallerFile::read_back(const std::function<void(std::string_view)>& take) {
  const int fd = static_cast<int>(impl_->handle);
  std::array<char, 64 * 1024> piece;
  for (off_t at = 0;;) {
    // pread leaves the file position alone, so an append after a read still writes at the end.
    const ssize_t n = ::pread(fd, piece.data(), piece.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(core::os_error_text(errno));
    if (n == 0) return {};
    take(std::string_view(piece.data(), static_cast<std::size_t>(n)));
    at += n;
  }
}

std::expected<fs::path, std::string> InstallerFile::keep() {
  if (::fsync(static_cast<int>(impl_->handle)) != 0) return std::unexpected(core::os_error_text(errno));
  // The handle is given up before close is tried, so the destructor cannot close the descriptor
  // again even if this fails. `kept` is set last: any failure in here still lets the destructor
  // remove the file.
  const int closing = static_cast<int>(std::exchange(impl_->handle, -1));
  if (::close(closing) != 0) return std::unexpected(core::os_error_text(errno));
  impl_->kept = true;
  return impl_->file;
}

}  // namespace vnk::update

#endif
