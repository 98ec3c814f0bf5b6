// Helpers shared by every use of the UnRAR library: wide paths, result codes, the password
// answer and the one lock around the library.
#pragma once

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "error.hpp"

namespace vnk::import {

// The path as the library's wide text (wchar_t, NUL-terminated). Bytes that are not UTF-8
// are carried in the library's private-use mapping so the library reopens the same file
// (Windows paths are wide already and pass unchanged).
// A NUL inside the path is refused with Io "Đường dẫn chứa ký tự NUL không hợp lệ: \"…\"".
std::expected<std::wstring, ImportError> to_wide_path(const fs::path& path);
// The inverse of to_wide_path for names the library hands back (volume names).
fs::path path_from_wide(std::wstring_view wide);
// Text of a wide name of at most `max_units` units up to its first NUL; invalid code points
// become U+FFFD.
std::string wide_text(const wchar_t* wide, std::size_t max_units);

// The library's result codes (ERAR_SUCCESS, ERAR_END_ARCHIVE to ERAR_BAD_PASSWORD: 0, 10 to
// 24) unchanged, -1 for anything else.
int known_unrar_code(int raw);

// The error of an archive the library could not open. ERAR_EOPEN looks the archive up again:
// a missing file is RarNotFound.
ImportError import_error_from_unrar(int code, int raw, const std::string& archive_text,
                                    const fs::path& archive_path);

// Answers a wide password request of the library: the password once per pass, when there is
// one and it fits the buffer with its NUL; every other request is refused. Returns 1 or -1.
int supply_archive_password(bool& supplied, bool& refused, wchar_t* buffer, long units,
                            std::string_view password);

// The process-wide lock held around every use of the library, from open to close.
std::mutex& unrar_lock();

// Holds unrar_lock and, for as long as it is held, gives the calling thread a UTF-8
// character locale, through which the library turns wide names into file-system names (on
// Windows the library opens wide names as they are, and only the lock is held).
class UnrarSession {
 public:
  UnrarSession();
  ~UnrarSession();
  UnrarSession(const UnrarSession&) = delete;
  UnrarSession& operator=(const UnrarSession&) = delete;

 private:
  std::unique_lock<std::mutex> lock_;
#ifndef _WIN32
  locale_t previous_ = nullptr;
#endif
};

}  // namespace vnk::import
