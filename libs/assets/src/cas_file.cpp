// Reads of the game's data files on Linux.
#ifndef _WIN32

#include "cas_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vnk/core/fd_io.hpp"
#include "texts.hpp"
#include "vnk/core/files.hpp"

namespace vnk::assets {
namespace {

AssetError os_error(int e) { return AssetError::io_text(core::os_error_text(e)); }
AssetError short_file() { return AssetError::io_text(texts::kUnexpectedEnd); }

}  // namespace

AssetResult<DataFile> DataFile::open(const std::filesystem::path& path) {
  auto fd = core::open_regular_file(path);
  if (!fd) return std::unexpected(os_error(fd.error()));
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return std::unexpected(os_error(errno));
  return DataFile(fd->release(), static_cast<std::uint64_t>(st.st_size));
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
  auto opened = core::open_regular_file(path);
  if (!opened) return std::unexpected(os_error(opened.error()));
  const int fd = opened->get();
  // Read straight into a buffer of the file's size, then on to the end in case it grew.
  struct stat st {};
  const std::size_t size = ::fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
  std::string out;
  int error = 0;
  auto read_some = [&](char* data, std::size_t n) {
    for (;;) {
      ssize_t r = ::read(fd, data, n);
      if (r >= 0 || errno != EINTR) {
        if (r < 0) error = errno;
        return r > 0 ? static_cast<std::size_t>(r) : 0;
      }
    }
  };
  // The size is returned as found: libstdc++ 12 hands the operation the capacity instead.
  out.resize_and_overwrite(size, [&](char* data, std::size_t) {
    std::size_t done = 0;
    for (std::size_t n = 1; done < size && n > 0; done += n) n = read_some(data + done, size - done);
    return done;
  });
  if (out.size() == size) {
    char more[65536];
    for (std::size_t n; error == 0 && (n = read_some(more, sizeof more)) > 0;) out.append(more, n);
  }
  if (error != 0) return std::unexpected(os_error(error));
  return out;
}

}  // namespace vnk::assets

#endif
