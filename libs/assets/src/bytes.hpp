// Sums of file fields and little-endian writes; numbers are read through core::ByteReader.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "vnk/core/bytes.hpp"

namespace vnk::assets::bytes {

// a + b, or false when the sum overflows 64 bits.
inline bool add(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_add_overflow(a, b, &out); }

// Stores v little-endian at `p`, which has room for it.
template <class T>
inline char* store_le(char* p, T v) {
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  std::memcpy(p, &v, sizeof v);
  return p + sizeof v;
}

// Appends v as `width` little-endian bytes.
inline void put_le(std::string& out, std::uint64_t v, unsigned width) {
  char b[8];
  for (unsigned i = 0; i < width; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  out.append(b, width);
}

}  // namespace vnk::assets::bytes
