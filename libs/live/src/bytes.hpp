// Little-endian values inside a byte buffer, and address sums that refuse to wrap.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vnk::live {

inline std::uint64_t le_at(std::span<const std::uint8_t> b, std::size_t at, unsigned width) {
  std::uint64_t v = 0;
  for (unsigned i = width; i-- > 0;) v = (v << 8) | b[at + i];
  return v;
}
inline std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::uint16_t>(le_at(b, at, 2)); }
inline std::int16_t i16_at(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int16_t>(u16_at(b, at)); }
inline std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::uint32_t>(le_at(b, at, 4)); }
inline std::int32_t i32_at(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int32_t>(u32_at(b, at)); }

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
