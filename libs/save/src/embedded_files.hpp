// The table of embedded files; its definition is generated at build time from data/.
#pragma once

#include <cstddef>
#include <string_view>

namespace vnk::save::detail {

struct EmbeddedFile {
  std::string_view name;
  std::string_view bytes;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

}  // namespace vnk::save::detail
