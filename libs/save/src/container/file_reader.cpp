/*
 * Wraps one owned descriptor so that callers get either the bytes they asked for or a SaveError
 * with the system's text. The POSIX loops go on after short reads, so a count below the request
 * means the end of the file. read and read_rest move the descriptor's position, while read_at
 * leaves it alone. read_file_bytes chains open and read_rest for callers that want the whole file.
 */
#include "container/file_reader.hpp"

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <utility>

#include "memory/buffer_pool.hpp"
#include "vnk/core/fd_io.hpp"
#include "vnk/core/files.hpp"

namespace vnk::save {

// Opening, reading and the size on Windows: file_reader_windows.cpp.
#ifndef _WIN32
namespace {
SaveError read_error(int errno_value) { return SaveError::io(core::os_error_text(errno_value)); }
}  // namespace

std::expected<FileReader, SaveError> FileReader::open(const std::filesystem::path& path) {
  auto fd = core::open_regular_file(path);
  if (!fd) return std::unexpected(read_error(fd.error()));
  return FileReader(fd->release());
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::size_t, SaveError> FileReader::read(std::uint8_t* into, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd_, into + done, n - done);
    // A signal that interrupts the call before it transfers anything is no fault; the same piece
    // is asked for again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(read_error(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::expected<std::size_t, SaveError> FileReader::read_at(std::uint64_t offset, std::uint8_t* into, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, into + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(read_error(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::expected<std::uint64_t, SaveError> FileReader::size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::unexpected(read_error(errno));
  return static_cast<std::uint64_t>(st.st_size);
}
#endif

// The source is left with -1, which the destructor skips, so the descriptor is closed once.
FileReader::FileReader(FileReader&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

std::expected<void, SaveError> FileReader::read_rest(Bytes& out) {
  // A regular file is read in one go into room for one byte more than its size, which tells
  // its end; a file that grows meanwhile, or any other, into room that doubles.
  std::size_t want = 64 * 1024;
  struct stat st {};
  // A file of 10 bytes asks for 11: the read stops at 10, and the unfilled byte proves the end
  // without another round.
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) want = static_cast<std::size_t>(st.st_size) + 1;
  for (;;) {
    const std::size_t at = out.size();
    if (out.capacity() - at < want) {
      Bytes bigger = take_buffer(at + want);
      // The copy writes through bigger.begin(), so the new buffer's size must already cover the
      // old bytes.
      std::copy(out.begin(), out.end(), bigger.begin());
      keep_buffer(std::move(out));
      out = std::move(bigger);
    }
    out.resize(out.capacity());
    auto got = read(out.data() + at, out.size() - at);
    if (!got) {
      // A failed read leaves `out` with the bytes it held before that round.
      out.resize(at);
      return std::unexpected(got.error());
    }
    out.resize(at + *got);
    if (out.size() < out.capacity()) return {};
    want = std::max(want, at);
  }
}

std::expected<Bytes, SaveError> read_file_bytes(const std::filesystem::path& path) {
  auto file = FileReader::open(path);
  if (!file) return std::unexpected(file.error());
  Bytes out;
  if (auto ok = file->read_rest(out); !ok) {
    keep_buffer(std::move(out));
    return std::unexpected(ok.error());
  }
  return out;
}

}  // namespace vnk::save
