// Little-endian values inside a byte buffer, and address sums that refuse to wrap.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace vnk::live {

// The game and this program both run little-endian: a value is its bytes as they lie.
static_assert(std::endian::native == std::endian::little);

template <typename T>
T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) { return load<std::uint16_t>(&b[at]); }
inline std::int16_t i16_at(std::span<const std::uint8_t> b, std::size_t at) { return load<std::int16_t>(&b[at]); }
inline std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) { return load<std::uint32_t>(&b[at]); }
inline std::int32_t i32_at(std::span<const std::uint8_t> b, std::size_t at) { return load<std::int32_t>(&b[at]); }

// a + b, none when the sum leaves the 64-bit range.
inline std::optional<std::uint64_t> add_address(std::uint64_t a, std::uint64_t b) {
  if (a > UINT64_MAX - b) return std::nullopt;
  return a + b;
}
// a + b for a signed b, none when the sum leaves the 64-bit range.
inline std::optional<std::uint64_t> add_signed(std::uint64_t a, std::int64_t b) {
  if (b >= 0) return add_address(a, static_cast<std::uint64_t>(b));
  const std::uint64_t down = static_cast<std::uint64_t>(-(b + 1)) + 1;
  if (a < down) return std::nullopt;
  return a - down;
}

}  // namespace vnk::live
