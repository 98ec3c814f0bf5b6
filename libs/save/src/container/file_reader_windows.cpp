// Reading the game's files on Windows: a C runtime descriptor, shared with the game's own
// readers and writers, and reads at an offset through its handle.
#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "container/file_reader.hpp"
#include "vnk/core/fd_io.hpp"
#include "vnk/core/files.hpp"

namespace vnk::save {

namespace {
// One read call takes at most this much.
constexpr std::size_t kMaxPiece = 1u << 30;
SaveError read_error(int errno_value) { return SaveError::io(core::os_error_text(errno_value)); }
}  // namespace

std::expected<FileReader, SaveError> FileReader::open(const std::filesystem::path& path) {
  auto fd = core::open_regular_file(path);
  if (!fd) return std::unexpected(read_error(fd.error()));
  return FileReader(fd->release());
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::_close(fd_);
}

std::expected<std::size_t, SaveError> FileReader::read(std::uint8_t* into, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const int got = ::_read(fd_, into + done, static_cast<unsigned>(std::min(n - done, kMaxPiece)));
    if (got < 0) return std::unexpected(read_error(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Reads at an offset move the descriptor's position; the readers never mix them with read().
std::expected<std::size_t, SaveError> FileReader::read_at(std::uint64_t offset, std::uint8_t* into, std::size_t n) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  std::size_t done = 0;
  while (done < n) {
    const std::uint64_t at = offset + done;
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!::ReadFile(handle, into + done, static_cast<DWORD>(std::min(n - done, kMaxPiece)), &got, &place)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      return std::unexpected(SaveError::io(core::windows_error_text(code)));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::expected<std::uint64_t, SaveError> FileReader::size() {
  struct _stat64 st {};
  if (::_fstat64(fd_, &st) != 0) return std::unexpected(read_error(errno));
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace vnk::save

#endif
