// Included first in every C++ file of the Windows build. A path made from narrow text decodes
// it in the ANSI code page on Windows, so UTF-8 text with letters outside that page (most
// Vietnamese ones) becomes another name; such texts become paths through
// vnk::core::path_from_utf8 only. This header makes the other ways fail to compile: a path
// from a std::string, a std::string_view, a char pointer or a range of string iterators, given
// to a constructor, to =, /=, +=, /, assign, append, concat or to any call taking a path.
// String literals stay allowed: ASCII reads the same in every code page.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

#if defined(__GLIBCXX__) && defined(_GLIBCXX_FILESYSTEM_IS_WINDOWS)
// libstdc++ picks the path sources it accepts through these two traits.
namespace std::filesystem {
inline namespace __cxx11 {
namespace __detail {
template <> inline constexpr bool __is_path_src<std::string> = false;
template <> inline constexpr bool __is_path_src<std::string_view> = false;
template <> inline constexpr bool __is_path_src<char*> = false;
template <> inline constexpr bool __is_path_src<const char*> = false;
template <> inline constexpr bool __is_path_src<char* const> = false;
template <> inline constexpr bool __is_path_src<const char* const> = false;
template <> struct __is_path_iter_src<std::iterator_traits<std::string::iterator>, void> : std::false_type {};
template <> struct __is_path_iter_src<std::iterator_traits<std::string::const_iterator>, void> : std::false_type {};
}  // namespace __detail
}  // namespace __cxx11
}  // namespace std::filesystem
#endif

// The guard holds (a newer C++ library that chose its sources otherwise fails here).
static_assert(!std::is_convertible_v<const std::string&, std::filesystem::path> &&
                  !std::is_constructible_v<std::filesystem::path, const std::string&> &&
                  !std::is_constructible_v<std::filesystem::path, std::string_view> &&
                  !std::is_constructible_v<std::filesystem::path, const char*> &&
                  !std::is_constructible_v<std::filesystem::path, std::string::const_iterator,
                                           std::string::const_iterator>,
              "a narrow string must not become a path implicitly in the Windows build");
static_assert(std::is_constructible_v<std::filesystem::path, const char (&)[5]> &&
                  std::is_constructible_v<std::filesystem::path, const std::wstring&> &&
                  std::is_constructible_v<std::filesystem::path, const std::u8string&>,
              "literals and wide and UTF-8 texts still make paths");
