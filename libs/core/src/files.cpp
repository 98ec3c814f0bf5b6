#include "vnk/core/files.hpp"

#include <cerrno>
#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fmt/format.h>

#include "texts.hpp"
#include "vnk/core/text.hpp"

namespace vnk::core {
#ifndef _WIN32
namespace {

std::expected<void, std::string> write_all_fd(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

// Creates `<path><suffix>.<six random letters>` exclusively: an existing name, a link
// included, is never opened, so a planted link cannot redirect the write.
int create_unique_temp(const fs::path& path, std::string_view suffix, fs::path& out) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char noise[6];
    if (::getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) return -1;
    std::string name = path.filename().native();
    name += suffix;
    name += '.';
    for (unsigned char b : noise) name += kLetters[b % (sizeof kLetters - 1)];
    out = path.parent_path() / name;
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Makes a rename in the folder durable; a folder that cannot be synced is left as it is.
void sync_folder(const fs::path& folder) {
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  (void)::fsync(dfd);
  ::close(dfd);
}

// Opens `name` below `folder` for writing, created when missing, and empties it. Non-blocking,
// so a FIFO under the name cannot hold the writer; a link or anything but a regular file is
// refused (ELOOP, EINVAL) and left as it is.
int open_regular_truncated(int folder, const char* name) {
  int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = EINVAL;
  } else if (::ftruncate(fd, 0) != 0) {
    err = errno;
  }
  if (err == 0) return fd;
  ::close(fd);
  errno = err;
  return -1;
}

// Writes and syncs the open temporary file, closes it and renames it over `path`; on failure
// the temporary file is removed.
std::expected<void, std::string> finish_replace(int fd, const fs::path& tmp, const fs::path& path,
                                                std::string_view bytes, bool synced) {
  auto r = write_all_fd(fd, bytes);
  if (r && synced && ::fsync(fd) != 0) r = std::unexpected(os_error_text(errno));
  if (::close(fd) != 0 && r) r = std::unexpected(os_error_text(errno));
  if (r && ::rename(tmp.c_str(), path.c_str()) != 0) r = std::unexpected(os_error_text(errno));
  if (!r) {
    ::unlink(tmp.c_str());
    return r;
  }
  if (synced) sync_folder(path.parent_path());
  return r;
}

}  // namespace

std::string os_error_text(int errno_value) {
  char buf[256];
  const char* msg = ::strerror_r(errno_value, buf, sizeof buf);
  return texts::os_error(msg, errno_value);
}

#endif

std::string os_error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return os_error_text(ec.value());
  return ec.message();
}

#ifdef _WIN32
std::string path_text(const fs::path& p) { return wide_to_utf8(p.native()); }

fs::path path_from_utf8(std::string_view text) { return fs::path(utf8_to_wide(text)); }

std::optional<std::string> exact_path_text(const fs::path& p) {
  std::string text = wide_to_utf8(p.native());
  if (utf8_to_wide(text) != p.native()) return std::nullopt;
  return text;
}
#else
std::string path_text(const fs::path& p) { return utf8_lossy(p.native()); }

fs::path path_from_utf8(std::string_view text) { return fs::path(std::string(text)); }

std::optional<std::string> exact_path_text(const fs::path& p) {
  if (!is_valid_utf8(p.native())) return std::nullopt;
  return p.native();
}

std::expected<std::string, std::string> read_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  std::string out;
  // A regular file is read into a buffer of its size, without regrowing it.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return std::unexpected(os_error_text(e));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

std::expected<void, std::string> write_file(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  auto r = write_all_fd(fd, bytes);
  if (::close(fd) != 0 && r) return std::unexpected(os_error_text(errno));
  return r;
}

std::expected<void, std::string> write_file_at(int folder, const std::string& name, std::string_view bytes) {
  int fd = open_regular_truncated(folder, name.c_str());
  if (fd < 0) return std::unexpected(os_error_text(errno));
  auto r = write_all_fd(fd, bytes);
  if (::close(fd) != 0 && r) return std::unexpected(os_error_text(errno));
  return r;
}

std::expected<void, std::string> write_file_atomic(const fs::path& path, std::string_view bytes,
                                                   std::string_view temp_suffix, WriteSync sync) {
  fs::path tmp;
  int fd = create_unique_temp(path, temp_suffix, tmp);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  return finish_replace(fd, tmp, path, bytes, sync == WriteSync::Synced);
}

std::expected<void, std::string> write_file_atomic_fixed_temp(const fs::path& path, std::string_view bytes,
                                                              std::string_view temp_suffix) {
  fs::path tmp = path;
  tmp += std::string(temp_suffix);
  int fd = open_regular_truncated(AT_FDCWD, tmp.c_str());
  if (fd < 0) return std::unexpected(os_error_text(errno));
  return finish_replace(fd, tmp, path, bytes, true);
}

#endif

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

std::expected<void, std::string> create_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(os_error_text(ec));
  return {};
}

}  // namespace vnk::core
