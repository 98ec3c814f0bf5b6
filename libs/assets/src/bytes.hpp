// Bounds tests and fixed-width number reads over byte buffers. Every read is preceded by a
// `fits` test; positions and lengths are 64-bit so sums of file fields cannot wrap unseen.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vnk::assets::bytes {

// Whether `n` bytes from `pos` lie within the buffer.
inline bool fits(std::string_view d, std::uint64_t pos, std::uint64_t n) {
  return pos <= d.size() && n <= d.size() - pos;
}

// a + b, or false when the sum overflows 64 bits.
inline bool add(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_add_overflow(a, b, &out); }

inline std::uint8_t u8(std::string_view d, std::uint64_t pos) { return static_cast<std::uint8_t>(d[pos]); }

// Fixed-width loads; the caller has checked that the bytes are there.
template <class T>
inline T load(std::string_view d, std::uint64_t pos) {
  T v;
  std::memcpy(&v, d.data() + pos, sizeof v);
  return v;
}
template <class T>
inline T load_le(std::string_view d, std::uint64_t pos) {
  T v = load<T>(d, pos);
  return std::endian::native == std::endian::little ? v : std::byteswap(v);
}
template <class T>
inline T load_be(std::string_view d, std::uint64_t pos) {
  T v = load<T>(d, pos);
  return std::endian::native == std::endian::big ? v : std::byteswap(v);
}

inline std::uint16_t le16(std::string_view d, std::uint64_t pos) { return load_le<std::uint16_t>(d, pos); }
inline std::uint32_t le32(std::string_view d, std::uint64_t pos) { return load_le<std::uint32_t>(d, pos); }
inline std::uint64_t le64(std::string_view d, std::uint64_t pos) { return load_le<std::uint64_t>(d, pos); }
inline std::uint16_t be16(std::string_view d, std::uint64_t pos) { return load_be<std::uint16_t>(d, pos); }
inline std::uint32_t be32(std::string_view d, std::uint64_t pos) { return load_be<std::uint32_t>(d, pos); }
inline std::uint64_t be64(std::string_view d, std::uint64_t pos) { return load_be<std::uint64_t>(d, pos); }

// A number of 1 to 8 bytes.
inline std::uint64_t le(std::string_view d, std::uint64_t pos, unsigned width) {
  std::uint64_t v = 0;
  for (unsigned i = width; i-- > 0;) v = (v << 8) | u8(d, pos + i);
  return v;
}
inline std::uint64_t be(std::string_view d, std::uint64_t pos, unsigned width) {
  std::uint64_t v = 0;
  for (unsigned i = 0; i < width; ++i) v = (v << 8) | u8(d, pos + i);
  return v;
}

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
