// Address sums that refuse to wrap.
#pragma once

#include <cstdint>
#include <optional>

namespace vnk::live {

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
