/*
 * Turns paths and system errors into text, and reads, writes and atomically replaces whole files;
 * POSIX bodies stand here beside functions shared by both systems. An atomic write fills a new
 * temporary file in the target's own folder, syncs it if asked, closes it and only then renames it
 * over the target, so a reader finds either the old bytes or the new ones. System failures travel
 * as errno until they are made into text, so errno has to be read before another call can change
 * it.
 */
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

#include "file_writes.hpp"
#include "texts.hpp"
#include "vnk/core/fd_io.hpp"
#include "vnk/core/text.hpp"

namespace vnk::core {
#ifndef _WIN32

std::expected<void, std::string> write_all_fd(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // write may accept fewer bytes than offered, so pointer and remainder advance by what was
    // taken: 10 bytes with 4 accepted leave 6 for the next round. Empty input succeeds without a
    // call.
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

int sync_fd(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

std::optional<std::string> temp_letters() {
  // The size has to equal kTempLetterCount, because is_temp_name recognises leftovers by that
  // exact length.
  unsigned char noise[6];
  if (::getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) return std::nullopt;
  std::string out;
  // sizeof counts the closing zero, so 63 - 1 gives 62 letters: a byte of 200 picks index 200 % 62
  // = 14, the letter "o".
  for (unsigned char b : noise) out += kTempLetters[b % (sizeof kTempLetters - 1)];
  return out;
}

namespace {

// Creates `<path><suffix>.<six random letters>` exclusively: an existing name, a link
// included, is never opened, so a planted link cannot redirect the write.
int create_unique_temp(const fs::path& path, std::string_view suffix, fs::path& out) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto letters = temp_letters();
    if (!letters) return -1;
    std::string name = path.filename().native();
    name += suffix;
    name += '.';
    name += *letters;
    // The same folder as the target, since rename cannot move a file to another file system.
    out = path.parent_path() / name;
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Only a taken name is worth another draw; other errors go back at once with errno intact for
    // the caller's text.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Makes a rename in the folder durable; a folder that cannot be synced is left as it is.
void sync_folder(const fs::path& folder) {
  // A bare file name has an empty parent path, which means the current folder.
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  (void)::fsync(dfd);
  ::close(dfd);
}

// Writes and syncs the open temporary file, closes it and renames it over `path`; on failure
// the temporary file is removed.
std::expected<void, std::string> finish_replace(int fd, const fs::path& tmp, const fs::path& path,
                                                std::string_view bytes, bool synced) {
  auto r = write_all_fd(fd, bytes);
  if (r && synced && ::fsync(fd) != 0) r = std::unexpected(os_error_text(errno));
  // The close runs even after a failure, to release the descriptor, but its error counts only when
  // no earlier step has failed.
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
  // This strerror_r returns the message, which may be a static string and not buf, so the returned
  // pointer is the one to use.
  const char* msg = ::strerror_r(errno_value, buf, sizeof buf);
  return texts::os_error(msg, errno_value);
}

#endif

std::string os_error_text(const std::error_code& ec) {
#ifdef _WIN32
  // The system category holds Windows error codes there.
  if (ec.category() == std::system_category()) return windows_error_text(static_cast<unsigned long>(ec.value()));
#endif
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return os_error_text(ec.value());
  return ec.message();
}

#ifdef _WIN32
std::string path_text(const fs::path& p) { return wide_to_utf8(p.native()); }

fs::path path_from_utf8(std::string_view text) { return fs::path(utf8_to_wide(text)); }

std::optional<std::string> exact_path_text(const fs::path& p) {
  std::string text = wide_to_utf8(p.native());
  // A name that does not come back unchanged from UTF-8 gives none, so a text handed out leads
  // back to the same path.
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
  auto fd = open_regular_file(path);
  if (!fd) return std::unexpected(os_error_text(fd.error()));
  std::string out;
  // Read into a buffer of the file's size, without regrowing it.
  struct stat st {};
  // The size is only a hint: the loop reads until read returns 0, so a file that grows meanwhile
  // is still taken to its end.
  if (::fstat(fd->get(), &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd->get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::expected<void, std::string> write_file(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
  // A folder that already exists is no error, so the call can be repeated.
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(os_error_text(ec));
  return {};
}

}  // namespace vnk::core
