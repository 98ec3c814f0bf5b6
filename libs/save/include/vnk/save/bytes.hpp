// Views over byte buffers and little-endian reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vnk::save {

using ByteView = std::span<const std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;

// The view borrows the text's storage and copies nothing, so it must not outlive the text.
inline ByteView as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string_view as_text(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The caller guarantees pos + 2 (or 4) <= bytes.size().
inline std::uint16_t read_u16le(ByteView bytes, std::size_t pos) {
  // Both bytes widen to int before the shift, so 0x34 0x12 gives 0x34 | 0x1200 = 0x1234.
  return static_cast<std::uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
}
inline std::uint32_t read_u32le(ByteView bytes, std::size_t pos) {
  // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of 0x80
  // or more would reach the sign bit.
  return static_cast<std::uint32_t>(bytes[pos]) | static_cast<std::uint32_t>(bytes[pos + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[pos + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[pos + 3]) << 24;
}

}  // namespace vnk::save
