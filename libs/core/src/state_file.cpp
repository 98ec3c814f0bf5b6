/*
 * Loads a state file whole into memory under a size limit, hands the text to the caller's parser,
 * and moves a file that cannot be used to a free name beside it. load_state_file runs the whole
 * path: read_state_file, a check for blank content, the parser, and set_aside_invalid_file when
 * the content is refused. The flag in StateReadError separates two kinds of failure: a file that
 * is wrong in itself is renamed, while one that a system error kept from being read stays where it
 * is.
 */
#include "vnk/core/state_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <windows.h>
#endif

#include <cerrno>

#include <fmt/format.h>

#include "texts.hpp"
#include "vnk/core/fd_io.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/unique_fd.hpp"

namespace vnk::core {
namespace {

namespace fs = std::filesystem;

constexpr int kMostSetAsideNames = 1000;

std::unexpected<StateReadError> unusable(std::string text) { return std::unexpected(StateReadError{true, std::move(text)}); }

std::unexpected<StateReadError> unreadable(int err) { return std::unexpected(StateReadError{false, os_error_text(err)}); }

std::string too_large_text(std::size_t limit) { return texts::larger_than(limit); }

// The first name carries no number: for the file "state" and the suffix ".bad" the names run
// "state.bad", "state.bad-2", "state.bad-3". The += extends the file name itself, where /= would
// add a new path component.
fs::path numbered(const fs::path& file, std::string_view suffix, int n) {
  fs::path p = file;
  p += path_from_utf8(suffix).native();
  if (n > 1) p += path_from_utf8("-" + std::to_string(n)).native();
  return p;
}

#ifdef _WIN32
// Renames without replacing: 0, EEXIST when the new name is taken, else another value with
// the system's text in `text`.
int rename_keeping(const fs::path& from, const fs::path& to, std::string& text) {
  if (::MoveFileExW(from.c_str(), to.c_str(), 0)) return 0;
  const DWORD code = ::GetLastError();
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
    text = os_error_text(EEXIST);
    return EEXIST;
  }
  text = windows_error_text(code);
  return EIO;
}
#else
int rename_keeping(const fs::path& from, const fs::path& to, std::string& text) {
  // The check for a taken name and the rename are one step in the kernel, so no other process can
  // create the new name in between and lose its file.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  text = os_error_text(err);
  return err;
}
#endif

}  // namespace

std::expected<std::string, StateReadError> read_state_file(const fs::path& file, std::size_t limit) {
  auto opened = open_regular_file(file);
  if (!opened) {
    if (opened.error() == EISDIR || opened.error() == EINVAL) return unusable(texts::kNotPlainFile);
    return unreadable(opened.error());
  }
  UniqueFd fd = std::move(*opened);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return unreadable(errno);
  // The size comes from the open descriptor, so it belongs to the file being read even if the name
  // is replaced meanwhile. A file of exactly `limit` bytes passes.
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > limit) return unusable(too_large_text(limit));
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  // Read to the end: a file that grew past the limit since fstat is still refused.
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unreadable(errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > limit) return unusable(too_large_text(limit));
  }
  return out;
}

std::optional<fs::path> set_aside_invalid_file(const fs::path& file, std::string_view reason, const LogLine& log,
                                               std::string_view suffix) {
  int err = EEXIST;
  std::string why;
  fs::path bad;
  // Only a taken name leads to another try; success or a different error ends the loop. If all
  // 1000 names are taken, err is still EEXIST and the last name tried is the one logged.
  for (int n = 1; n <= kMostSetAsideNames && err == EEXIST; ++n) {
    bad = numbered(file, suffix, n);
    err = rename_keeping(file, bad, why);
  }
  if (err != 0) {
    if (log)
      log(texts::not_set_aside(path_text(file), reason, path_text(bad), why));
    return std::nullopt;
  }
  if (log) log(texts::set_aside(path_text(file), reason, path_text(bad)));
  return bad;
}

// True only when the parser accepted the content. A missing, unreadable, blank or refused file
// gives false, and of these only a file refused for its kind, size or content is renamed.
bool load_state_file(const fs::path& file, const StateParser& parse, const LogLine& log, std::string_view suffix) {
  auto bytes = read_state_file(file);
  if (!bytes) {
    if (bytes.error().unusable) set_aside_invalid_file(file, bytes.error().text, log, suffix);
    return false;
  }
  // Nothing worth keeping in a file of white space alone.
  if (trim(*bytes).empty()) return false;
  auto parsed = parse(*bytes);
  if (!parsed) {
    set_aside_invalid_file(file, parsed.error(), log, suffix);
    return false;
  }
  return true;
}

}  // namespace vnk::core
