// Paths the tests spell in UTF-8, and paths that are not valid Unicode.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "vnk/core/files.hpp"

namespace vnk::test {

// A path from UTF-8 text (narrow text is read in the ANSI code page on Windows).
inline std::filesystem::path u8path(std::string_view text) { return core::path_from_utf8(text); }

// `before` + a name unit that is not valid Unicode + `after`: the byte 0xFF on Linux, a lone
// surrogate in the UTF-16 names of Windows.
inline std::filesystem::path invalid_path(std::string_view before, std::string_view after) {
#ifdef _WIN32
  return u8path(before).native() + std::wstring(1, wchar_t(0xD800)) + u8path(after).native();
#else
  return std::string(before) + "\xff" + std::string(after);
#endif
}

}  // namespace vnk::test
