// Numbers read from byte buffers at byte offsets. The formats the program reads (saves, game
// data, executables, reparse data, another process's memory) keep their numbers little-endian
// unless they say otherwise, at any alignment.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace vnk::core {

// The value of type T stored little-endian (or big-endian) in the sizeof(T) bytes at `p`, which
// need not be aligned. One load on a little-endian machine.
template <class T>
inline T load_le(const void* p) noexcept {
  static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
  if constexpr (std::is_floating_point_v<T>) {
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    return std::bit_cast<T>(load_le<Bits>(p));
  } else {
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) v = std::byteswap(v);
    return v;
  }
}
template <class T>
inline T load_be(const void* p) noexcept {
  static_assert(std::is_integral_v<T>);
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little && sizeof(T) > 1) v = std::byteswap(v);
  return v;
}

// A read-only view of bytes that reads numbers at byte offsets. It does not own the bytes.
//
// Two kinds of read:
//  - checked (`u32(at)`, ...): none when any byte of the value lies past the end. Offsets are
//    64-bit and never wrap, so an offset taken from a file can be passed as it is.
//  - after a test (`u32_at(at)`, ...): the caller has tested `has(at, width)`; a plain load.
//    Debug builds assert the test.
class ByteReader {
 public:
  constexpr ByteReader() noexcept = default;
  constexpr ByteReader(const std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}
  constexpr ByteReader(std::span<const std::uint8_t> bytes) noexcept : data_(bytes.data()), size_(bytes.size()) {}
  ByteReader(std::string_view bytes) noexcept
      : data_(reinterpret_cast<const std::uint8_t*>(bytes.data())), size_(bytes.size()) {}

  constexpr std::size_t size() const noexcept { return size_; }
  constexpr const std::uint8_t* data() const noexcept { return data_; }

  // Whether the `n` bytes from `at` lie within the view.
  constexpr bool has(std::uint64_t at, std::uint64_t n) const noexcept { return at <= size_ && n <= size_ - at; }

  std::optional<std::uint8_t> u8(std::uint64_t at) const noexcept { return checked<std::uint8_t>(at); }
  std::optional<std::uint16_t> u16(std::uint64_t at) const noexcept { return checked<std::uint16_t>(at); }
  std::optional<std::uint32_t> u32(std::uint64_t at) const noexcept { return checked<std::uint32_t>(at); }
  std::optional<std::uint64_t> u64(std::uint64_t at) const noexcept { return checked<std::uint64_t>(at); }
  std::optional<std::int16_t> i16(std::uint64_t at) const noexcept { return checked<std::int16_t>(at); }
  std::optional<std::int32_t> i32(std::uint64_t at) const noexcept { return checked<std::int32_t>(at); }
  std::optional<std::int64_t> i64(std::uint64_t at) const noexcept { return checked<std::int64_t>(at); }
  std::optional<float> f32(std::uint64_t at) const noexcept { return checked<float>(at); }

  std::uint8_t u8_at(std::uint64_t at) const noexcept { return tested<std::uint8_t>(at); }
  std::uint16_t u16_at(std::uint64_t at) const noexcept { return tested<std::uint16_t>(at); }
  std::uint32_t u32_at(std::uint64_t at) const noexcept { return tested<std::uint32_t>(at); }
  std::uint64_t u64_at(std::uint64_t at) const noexcept { return tested<std::uint64_t>(at); }
  std::int16_t i16_at(std::uint64_t at) const noexcept { return tested<std::int16_t>(at); }
  std::int32_t i32_at(std::uint64_t at) const noexcept { return tested<std::int32_t>(at); }
  float f32_at(std::uint64_t at) const noexcept { return tested<float>(at); }
  std::uint16_t u16be_at(std::uint64_t at) const noexcept {
    assert(has(at, 2));
    return load_be<std::uint16_t>(data_ + at);
  }
  std::uint32_t u32be_at(std::uint64_t at) const noexcept {
    assert(has(at, 4));
    return load_be<std::uint32_t>(data_ + at);
  }
  std::uint64_t u64be_at(std::uint64_t at) const noexcept {
    assert(has(at, 8));
    return load_be<std::uint64_t>(data_ + at);
  }

  // An unsigned number of `width` bytes (1 to 8) at `at`, after has(at, width).
  std::uint64_t le_at(std::uint64_t at, unsigned width) const noexcept {
    assert(width >= 1 && width <= 8 && has(at, width));
    std::uint64_t v = 0;
    for (unsigned i = width; i-- > 0;) v = (v << 8) | data_[at + i];
    return v;
  }
  std::uint64_t be_at(std::uint64_t at, unsigned width) const noexcept {
    assert(width >= 1 && width <= 8 && has(at, width));
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | data_[at + i];
    return v;
  }

 private:
  template <class T>
  std::optional<T> checked(std::uint64_t at) const noexcept {
    if (!has(at, sizeof(T))) return std::nullopt;
    return load_le<T>(data_ + at);
  }
  template <class T>
  T tested(std::uint64_t at) const noexcept {
    assert(has(at, sizeof(T)));
    return load_le<T>(data_ + at);
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace vnk::core
