#include "cas_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vnk/core/files.hpp"

namespace vnk::assets {
namespace {

AssetError os_error(int e) { return AssetError::io_text(core::os_error_text(e)); }
AssetError short_file() { return AssetError::io_text("unexpected end of file"); }

}  // namespace

AssetResult<DataFile> DataFile::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return std::unexpected(os_error(e));
  }
  return DataFile(fd, static_cast<std::uint64_t>(st.st_size));
}

DataFile::~DataFile() {
  if (fd_ >= 0) ::close(fd_);
}

AssetResult<std::string> DataFile::read(std::uint64_t offset, std::uint64_t n) const {
  if (offset > size_ || n > size_ - offset) return std::unexpected(short_file());
  std::string out;
  // The size is returned as asked: libstdc++ 12 hands the operation the capacity instead.
  out.resize_and_overwrite(n, [n](char*, std::size_t) { return n; });
  std::uint64_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd_, out.data() + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    if (r == 0) return std::unexpected(short_file());
    done += static_cast<std::uint64_t>(r);
  }
  return out;
}

AssetResult<std::string> read_whole_file(const std::filesystem::path& path) {
  auto r = core::read_file(path);
  if (!r) return std::unexpected(AssetError::io_text(r.error()));
  return std::move(*r);
}

}  // namespace vnk::assets
