// The UnRAR library's paths and session on Windows: paths are wide already, and the library
// opens them as they are.
#ifdef _WIN32

#include <cerrno>

#include "texts.hpp"
#include "unrar.hpp"
#include "vnk/core/files.hpp"

namespace vnk::import {

std::expected<std::wstring, ImportError> to_wide_path(const fs::path& path) {
  if (path.native().find(L'\0') != std::wstring::npos)
    return std::unexpected(ImportError::io(texts::path_has_nul(core::path_text(path)), core::os_error_text(EINVAL)));
  return path.native();
}

fs::path path_from_wide(std::wstring_view wide) { return fs::path(wide); }

UnrarSession::UnrarSession() : lock_(unrar_lock()) {}

UnrarSession::~UnrarSession() = default;

}  // namespace vnk::import

#endif
