/*
 * Paths, names, result codes and password requests cross between this program and UnRAR here. On
 * non-Windows systems a path goes out through to_wide_path, and path_from_wide must undo exactly
 * the same byte mapping, so the two change together. An UnrarSession takes the shared lock first
 * and then switches the calling thread's locale, undoing both in reverse order.
 */
#include "unrar.hpp"

#include <cerrno>
#ifndef _WIN32
#include <locale.h>
#endif

#include "texts.hpp"
#include "unrar_api.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::import {
#ifndef _WIN32
namespace {

// The library's marking of names that are not valid in the character locale: the mark
// anywhere in the name, and each such byte b as the code point 0xE000 + b.
constexpr wchar_t kMappedMark = 0xFFFE;
constexpr wchar_t kMapStart = 0xE000;

}  // namespace

std::expected<std::wstring, ImportError> to_wide_path(const fs::path& path) {
  const std::string& bytes = path.native();
  // Checked first because the library reads the path only up to a NUL and would open a shorter
  // name.
  if (bytes.find('\0') != std::string::npos)
    return std::unexpected(ImportError::io(texts::path_has_nul(core::path_text(path)), core::os_error_text(EINVAL)));
  if (core::is_valid_utf8(bytes)) return core::utf8_to_wide(bytes);
  std::wstring out;
  for (std::size_t i = 0; i < bytes.size();) {
    // Valid sequences stay characters; every byte of an invalid one is mapped on its own.
    std::size_t len = 1;
    auto lead = static_cast<unsigned char>(bytes[i]);
    // A stray continuation byte (0x80 to 0xBF) keeps length 1, fails the validity check below and
    // is mapped alone.
    if (lead >= 0xC0) len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::string_view seq = std::string_view(bytes).substr(i, len);
    if (lead >= 0x80 && (seq.size() != len || !core::is_valid_utf8(seq))) {
      out.push_back(static_cast<wchar_t>(kMapStart + lead));
      ++i;
    } else {
      out += core::utf8_to_wide(seq);
      i += len;
    }
  }
  // Without the mark, path_from_wide would take the mapped bytes for real characters. The bytes 61
  // FF become 0x61, 0xE0FF, 0xFFFE, and come back as 61 FF.
  out.push_back(kMappedMark);
  return out;
}

fs::path path_from_wide(std::wstring_view wide) {
  bool mapped = wide.find(kMappedMark) != std::wstring_view::npos;
  std::string bytes;
  for (wchar_t c : wide) {
    if (mapped && c == kMappedMark) continue;
    // ASCII bytes are never mapped, so U+E041 stays a character even in a marked name.
    if (mapped && c >= kMapStart + 0x80 && c <= kMapStart + 0xFF)
      bytes.push_back(static_cast<char>(c - kMapStart));
    else
      core::append_utf8(bytes, static_cast<char32_t>(c));
  }
  return fs::path(bytes);
}

#endif

std::string wide_text(const wchar_t* wide, std::size_t max_units) {
  std::size_t n = 0;
  while (n < max_units && wide[n] != 0) ++n;
  return core::wide_to_utf8(std::wstring_view(wide, n));
}

int known_unrar_code(int raw) {
  return raw == ERAR_SUCCESS || (raw >= ERAR_END_ARCHIVE && raw <= ERAR_BAD_PASSWORD) ? raw : -1;
}

// `code` picks the case; `raw` is used only by the default, so an unrecognised result still shows
// its own number.
ImportError import_error_from_unrar(int code, int raw, const std::string& archive_text,
                                    const fs::path& archive_path) {
  switch (code) {
    case ERAR_BAD_DATA:
    case ERAR_BAD_ARCHIVE:
    case ERAR_UNKNOWN_FORMAT:
    case ERAR_EREAD:
      return ImportError::damaged(archive_text);
    case ERAR_MISSING_PASSWORD:
    case ERAR_BAD_PASSWORD:
      return ImportError::password_protected();
    case ERAR_EOPEN: {
      if (!detail::metadata_readable(archive_path)) return ImportError::rar_not_found(archive_path);
      return ImportError::io(texts::rar_not_opened(core::path_text(archive_path)), texts::kUnrarOpenFailed);
    }
    default:
      return ImportError::unrar(raw, texts::archive_not_opened(archive_text));
  }
}

int supply_archive_password(bool& supplied, bool& refused, wchar_t* buffer, long units,
                            std::string_view password) {
  if (!supplied) {
    // Set before the checks, so an empty or oversized password also uses up the single offer. With
    // 8 units, at most 7 fit beside the NUL.
    supplied = true;
    std::wstring wide = core::utf8_to_wide(password);
    if (!wide.empty() && buffer != nullptr && units > 0 && wide.size() < static_cast<std::size_t>(units)) {
      wide.copy(buffer, wide.size());
      buffer[wide.size()] = 0;
      return 1;
    }
  }
  refused = true;
  return -1;
}

// The mutex is not recursive: a thread holding an UnrarSession must not open another.
std::mutex& unrar_lock() {
  static std::mutex m;
  return m;
}

#ifndef _WIN32
UnrarSession::UnrarSession() : lock_(unrar_lock()) {
  static const locale_t utf8 = [] {
    locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return l != nullptr ? l : ::newlocale(LC_CTYPE_MASK, "", nullptr);
  }();
  // If neither locale could be created, previous_ stays null and the thread's locale is left
  // alone.
  if (utf8 != nullptr) previous_ = ::uselocale(utf8);
}

// The body runs before lock_ is released. uselocale acts on the calling thread, so a session must
// end on the thread that began it.
UnrarSession::~UnrarSession() {
  if (previous_ != nullptr) ::uselocale(previous_);
}

#endif

}  // namespace vnk::import
