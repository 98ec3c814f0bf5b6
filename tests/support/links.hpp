// Links planted by tests: a link to a folder (a junction on Windows) and a symbolic link to
// anything. A test is skipped where the system makes no such link (Wine makes no reparse
// points; Windows gives file symbolic links only to administrators and developer mode).
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "vnk/platform/links.hpp"

namespace vnk::test {

inline std::expected<void, std::string> make_symbolic_link(const std::filesystem::path& target,
                                                           const std::filesystem::path& link) {
#ifdef _WIN32
  (void)target;
  (void)link;
  return std::unexpected(std::string("no symbolic links to files on Windows"));
#else
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
#endif
}

// Plants a link where this system makes one; false where it makes none, so a test can keep
// its other checks and make the link-specific ones only when the link is there.
inline bool plant_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  return vnk::platform::create_folder_link(target, link).has_value();
}

inline bool plant_symbolic_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  return make_symbolic_link(target, link).has_value();
}

}  // namespace vnk::test

#define VNK_FOLDER_LINK_OR_SKIP(target, link)                                                     \
  if (auto vnk_made_ = ::vnk::platform::create_folder_link((target), (link)); !vnk_made_)         \
  GTEST_SKIP() << "this system makes no folder links: " << vnk_made_.error()

#define VNK_SYMBOLIC_LINK_OR_SKIP(target, link)                                                   \
  if (auto vnk_made_ = ::vnk::test::make_symbolic_link((target), (link)); !vnk_made_)             \
  GTEST_SKIP() << "this system makes no symbolic links: " << vnk_made_.error()
