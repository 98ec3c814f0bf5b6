// The perfect hash of the embedded interface table, shared by the build step and the lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <xxhash.h>

namespace vnk::shell {

inline std::uint64_t ui_path_hash(std::string_view path, std::uint64_t key) {
  return XXH3_64bits_withSeed(path.data(), path.size(), key);
}
inline std::size_t ui_bucket(std::uint64_t h, std::size_t buckets) { return static_cast<std::size_t>(h % buckets); }
// One probe: the slot is fixed by the key's hash and its bucket's displacement pair.
inline std::size_t ui_slot(std::uint64_t h, std::uint32_t d0, std::uint32_t d1, std::size_t n) {
  std::uint64_t h2 = (h >> 32) | 1;
  return static_cast<std::size_t>((static_cast<std::uint64_t>(h & 0xffffffffu) + d0 * h2 + d1) % n);
}

}  // namespace vnk::shell
