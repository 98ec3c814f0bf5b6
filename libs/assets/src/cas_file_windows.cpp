// Reads of the game's data files on Windows: a C runtime descriptor shared with the game's own
// readers and writers, and reads at an offset through its handle.
#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "cas_file.hpp"
#include "vnk/core/fd_io.hpp"
#include "texts.hpp"
#include "vnk/core/files.hpp"

namespace vnk::assets {
namespace {

// One read call takes at most this much.
constexpr std::uint64_t kMaxPiece = 1u << 30;

AssetError os_error(int e) { return AssetError::io_text(core::os_error_text(e)); }
AssetError short_file() { return AssetError::io_text(texts::kUnexpectedEnd); }

}  // namespace

AssetResult<DataFile> DataFile::open(const std::filesystem::path& path) {
  auto fd = core::open_regular_file(path);
  if (!fd) return std::unexpected(os_error(fd.error()));
  struct _stat64 st {};
  if (::_fstat64(fd->get(), &st) != 0) return std::unexpected(os_error(errno));
  return DataFile(fd->release(), static_cast<std::uint64_t>(st.st_size));
}

DataFile::~DataFile() {
  if (fd_ >= 0) ::_close(fd_);
}

AssetResult<std::string> DataFile::read(std::uint64_t offset, std::uint64_t n) const {
  if (offset > size_ || n > size_ - offset) return std::unexpected(short_file());
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  std::string out;
  // The size is returned as asked: libstdc++ 12 hands the operation the capacity instead.
  out.resize_and_overwrite(n, [n](char*, std::size_t) { return n; });
  for (std::uint64_t done = 0; done < n;) {
    const std::uint64_t at = offset + done;
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!::ReadFile(handle, out.data() + done, static_cast<DWORD>(std::min(n - done, kMaxPiece)), &got, &place)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF) return std::unexpected(short_file());
      return std::unexpected(AssetError::io_text(core::windows_error_text(code)));
    }
    if (got == 0) return std::unexpected(short_file());
    done += got;
  }
  return out;
}

AssetResult<std::string> read_whole_file(const std::filesystem::path& path) {
  auto bytes = core::read_file(path);
  if (!bytes) return std::unexpected(AssetError::io_text(bytes.error()));
  return std::move(*bytes);
}

}  // namespace vnk::assets

#endif
