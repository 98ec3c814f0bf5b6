// A 16-byte chunk GUID in its natural byte order, usable as a hash-map key.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

namespace vnk::assets {

using Guid = std::array<std::uint8_t, 16>;

// The 16 bytes at `pos` as stored (the caller has checked that they are there).
inline Guid guid_at(std::string_view data, std::uint64_t pos) {
  Guid g;
  std::memcpy(g.data(), data.data() + pos, 16);
  return g;
}

// Equality as two 64-bit words, without a call out to memcmp.
inline bool same_guid(const Guid& a, const Guid& b) {
  std::uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a.data(), 8);
  std::memcpy(&a1, a.data() + 8, 8);
  std::memcpy(&b0, b.data(), 8);
  std::memcpy(&b1, b.data() + 8, 8);
  return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

struct GuidHash {
  std::size_t operator()(const Guid& g) const noexcept {
    std::uint64_t a, b;
    std::memcpy(&a, g.data(), 8);
    std::memcpy(&b, g.data() + 8, 8);
    return std::hash<std::uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ULL));
  }
};

}  // namespace vnk::assets
