// Whole-file reads and writes and the atomic replace on Windows.
#ifdef _WIN32

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>


#include "file_writes.hpp"
#include "vnk/core/fd_io.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"
#include "vnk/core/text.hpp"
#include "texts.hpp"
#include "windows_errno.hpp"

namespace vnk::core {

std::expected<void, std::string> write_all_fd(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // _write reports its count as an int, so a round is held to 1 GiB to keep that count in range:
    // 3 GiB takes at least three rounds.
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(left, 1u << 30));
    clear_crt_error();
    int n = ::_write(fd, p, chunk);
    if (n < 0) {
      // Kept right after the failing call, so that os_error_text can find the Windows error behind
      // errno through take_windows_error.
      keep_crt_error();
      return std::unexpected(os_error_text(errno));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

int sync_fd(int fd) { return ::_commit(fd) == 0 ? 0 : errno; }

std::optional<std::string> temp_letters() {
  std::string out;
  // Six letters, as kTempLetterCount says; with another number remove_stale_temporaries_at would
  // no longer recognise the leftovers.
  for (int i = 0; i < 6; ++i) {
    unsigned int r = 0;
    if (::rand_s(&r) != 0) return std::nullopt;
    // The closing zero is left out of the 62 letters: r = 1000 gives 1000 % 62 = 8, the letter
    // "i".
    out += kTempLetters[r % (sizeof kTempLetters - 1)];
  }
  return out;
}

namespace {

int open_file(const fs::path& path, int flags) {
  int fd = -1;
  clear_crt_error();
  // Binary mode keeps line ends untranslated, the handle is not inherited by started programs, and
  // others may open the file for reading and writing meanwhile. The returned error goes into
  // errno, where create_unique_temp looks for EEXIST.
  errno = ::_wsopen_s(&fd, path.c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  if (fd < 0) keep_crt_error();
  return fd;
}

// Creates `<path><suffix>.<six random letters>` exclusively: an existing name, a link
// included, is never opened, so a planted link cannot redirect the write.
int create_unique_temp(const fs::path& path, std::string_view suffix, fs::path& out) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto letters = temp_letters();
    if (!letters) return -1;
    // The suffix is UTF-8 and the native name is wide, so the parts are joined as UTF-8 and
    // converted back for the path.
    std::string name = path_text(path.filename());
    name += suffix;
    name += '.';
    name += *letters;
    out = path.parent_path() / path_from_utf8(name);
    int fd = open_file(out, _O_WRONLY | _O_CREAT | _O_EXCL);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::string windows_error_text(unsigned long code) {
  wchar_t* buf = nullptr;
  // With ALLOCATE_BUFFER the system stores its own buffer's address in buf, hence the cast.
  // Inserts are ignored because no arguments are passed for placeholders in a message.
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string msg = n > 0 ? wide_to_utf8(std::wstring_view(buf, n)) : "Unknown error";
  // Freed only now that msg holds a converted copy; the system allocated the buffer, so LocalFree
  // has to release it.
  if (buf) ::LocalFree(buf);
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' ')) msg.pop_back();
  return texts::os_error(msg, code);
}

std::string os_error_text(int errno_value) {
  // The system's own text for the Windows error behind the value, when there is one: a
  // sharing violation reads as such, not as the C runtime's "Permission denied".
  if (const unsigned long code = take_windows_error(errno_value); code != 0) return windows_error_text(code);
  char buf[256];
  // Without a message the text is empty, and the number passed on still identifies the error.
  if (::strerror_s(buf, sizeof buf, errno_value) != 0) buf[0] = '\0';
  return texts::os_error(buf, errno_value);
}

std::expected<std::string, std::string> read_file(const fs::path& path) {
  auto fd = open_regular_file(path);
  if (!fd) return std::unexpected(os_error_text(fd.error()));
  std::string out;
  struct _stat64 st {};
  // Only spares regrowing; the end is where _read returns 0, whatever size was reported here.
  if (::_fstat64(fd->get(), &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    int n = ::_read(fd->get(), buf, sizeof buf);
    if (n < 0) return std::unexpected(os_error_text(errno));
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::expected<void, std::string> write_file(const fs::path& path, std::string_view bytes) {
  // The old contents are gone once this open succeeds, so a later failure leaves a partial file;
  // write_file_atomic replaces the target only after the new bytes are written.
  int fd = open_file(path, _O_WRONLY | _O_CREAT | _O_TRUNC);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  auto r = write_all_fd(fd, bytes);
  if (::_close(fd) != 0 && r) return std::unexpected(os_error_text(errno));
  return r;
}

std::expected<void, std::string> write_file_atomic(const fs::path& path, std::string_view bytes,
                                                   std::string_view temp_suffix, WriteSync sync) {
  fs::path tmp;
  int fd = create_unique_temp(path, temp_suffix, tmp);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  auto r = write_all_fd(fd, bytes);
  if (r && sync == WriteSync::Synced && ::_commit(fd) != 0) r = std::unexpected(os_error_text(errno));
  // Closed before the move, because this handle does not share deletion and MoveFileExW could not
  // rename the file while it is open.
  if (::_close(fd) != 0 && r) r = std::unexpected(os_error_text(errno));
  // The replace is written through to the disk before it returns when the write is synced.
  const DWORD move = MOVEFILE_REPLACE_EXISTING | (sync == WriteSync::Synced ? MOVEFILE_WRITE_THROUGH : 0);
  // MoveFileExW reports through GetLastError and not errno, so its code goes straight to
  // windows_error_text.
  if (r && !::MoveFileExW(tmp.c_str(), path.c_str(), move)) r = std::unexpected(windows_error_text(::GetLastError()));
  // The error text is already in r, so whatever the deletion does cannot replace the first
  // failure.
  if (!r) ::DeleteFileW(tmp.c_str());
  return r;
}

}  // namespace vnk::core

#endif
