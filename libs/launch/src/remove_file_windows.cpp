// Removing a file on Windows: a read-only mark does not keep it.
#ifdef _WIN32

#include <windows.h>

#include "mods.hpp"
#include "vnk/core/files.hpp"

namespace vnk::launch {

std::expected<void, std::string> remove_file_forced(const fs::path& path) {
  if (::DeleteFileW(path.c_str())) return {};
  const DWORD err = ::GetLastError();
  if (err != ERROR_ACCESS_DENIED) return std::unexpected(core::windows_error_text(err));
  // Only a plain file loses its read-only mark; a link keeps its target's.
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) && !(attrs & kNotPlain))
    (void)::SetFileAttributesW(path.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
  if (::DeleteFileW(path.c_str())) return {};
  return std::unexpected(core::windows_error_text(::GetLastError()));
}

}  // namespace vnk::launch

#endif
