/*
 * Looks up embedded files by exact name in the built-in table.
 */
#include "vnk/save/embedded.hpp"

#include <cstddef>
#include <string>

#include "embedded_files.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::save {

std::optional<std::string_view> embedded_data(std::string_view name) {
  for (std::size_t i = 0; i < detail::kEmbeddedFileCount; ++i) {
    if (detail::kEmbeddedFiles[i].name == name) return detail::kEmbeddedFiles[i].bytes;
  }
  return std::nullopt;
}

// For names that must exist: a missing one is a panic, where embedded_data returns none for the
// caller to handle.
std::string_view embedded_file(std::string_view name) {
  if (auto bytes = embedded_data(name)) return *bytes;
  core::panic("embedded file missing: " + std::string(name));
}

}  // namespace vnk::save
