/*
 * Reads bit-packed fields and strings out of t3db records. Each checked reader first asks a fault
 * function whether the bits fit the record, then calls the matching unchecked reader, which relies
 * on that answer. No state is kept between calls; inline_bytes borrows a scratch string from its
 * caller.
 */
#include "t3db/bits.hpp"

#include <cstring>

#include "error_texts.hpp"
#include "vnk/core/text.hpp"

namespace vnk::save {

std::uint64_t bits_unchecked(const std::uint8_t* record, std::uint64_t bit_offset, std::uint32_t width) {
  const std::uint8_t* p = record + (bit_offset >> 3);
  const unsigned shift = static_cast<unsigned>(bit_offset & 7);
  // A 64-bit field at shift 7 touches (7 + 64 + 7) / 8 = 9 bytes, one more than lo can hold, so
  // the ninth is merged separately.
  const unsigned nbytes = (shift + width + 7) / 8;  // 1..9
  std::uint64_t lo = 0;
  const unsigned first = nbytes < 8 ? nbytes : 8;
  for (unsigned i = 0; i < first; ++i) lo |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  std::uint64_t v = lo >> shift;
  if (nbytes == 9) v |= static_cast<std::uint64_t>(p[8]) << (64 - shift);
  // Shifting by 64 is undefined, so a full-width field goes without a mask.
  if (width < 64) v &= (std::uint64_t{1} << width) - 1;
  return v;
}

std::optional<SaveError> bits_fault(std::uint64_t record_size, std::uint64_t bit_offset, std::uint32_t width) {
  if (width == 0) return std::nullopt;
  if (width > 64) return texts::field_too_wide();
  // Ending exactly at the record's end is allowed: 8 bits at bit 24 fit a 4-byte record.
  if (bit_offset + width > record_size * 8) return texts::bits_beyond_record(width, bit_offset, record_size);
  return std::nullopt;
}

std::optional<SaveError> inline_string_fault(std::uint64_t record_size, std::uint64_t bit_offset,
                                             std::uint32_t depth) {
  if (depth == 0) return std::nullopt;
  if (depth % 8 != 0) return texts::inline_depth_not_bytes();
  if (bit_offset + depth > record_size * 8) return texts::inline_beyond_record(depth, bit_offset);
  return std::nullopt;
}

std::string_view inline_bytes(const std::uint8_t* record, std::uint64_t bit_offset, std::uint32_t depth,
                              std::string& scratch) {
  const std::size_t n = depth / 8;
  const std::uint8_t* p = record + bit_offset / 8;
  const unsigned shift = static_cast<unsigned>(bit_offset % 8);
  if (shift == 0) {
    // The aligned case copies nothing: the view points into the record and lasts as long as it
    // does.
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(p, 0, n));
    return std::string_view(reinterpret_cast<const char*>(p), zero ? static_cast<std::size_t>(zero - p) : n);
  }
  // Byte i takes its low bits from p[i] and its high bits from p[i + 1], which for i < n
  // still holds bits of the string; it stops at the first 0 byte.
  scratch.resize(n);
  std::size_t i = 0;
  for (; i < n; ++i) {
    // At shift 3, p[i] gives the low 5 bits and p[i + 1] the high 3; the cast drops what lies
    // above bit 7.
    const auto b = static_cast<std::uint8_t>(p[i] >> shift | p[i + 1] << (8 - shift));
    if (b == 0) break;
    scratch[i] = static_cast<char>(b);
  }
  return std::string_view(scratch).substr(0, i);
}

std::string utf8_text(std::string_view raw) {
  return core::is_valid_utf8(raw) ? std::string(raw) : core::utf8_lossy(raw);
}

std::expected<std::uint64_t, SaveError> read_bits(ByteView record, std::uint64_t bit_offset, std::uint32_t width) {
  if (auto fault = bits_fault(record.size(), bit_offset, width)) return std::unexpected(*fault);
  // bits_unchecked needs a width of at least 1, so 0 is answered here.
  if (width == 0) return 0;
  return bits_unchecked(record.data(), bit_offset, width);
}

std::expected<std::string, SaveError> read_inline_string(ByteView record, std::uint64_t bit_offset,
                                                         std::uint32_t depth) {
  if (auto fault = inline_string_fault(record.size(), bit_offset, depth)) return std::unexpected(*fault);
  if (depth == 0) return std::string();
  std::string scratch;
  // The text is copied out before scratch, which the view may point into, is destroyed.
  return utf8_text(inline_bytes(record.data(), bit_offset, depth, scratch));
}

std::expected<std::uint32_t, SaveError> read_long_string_len(ByteView blob, std::uint64_t offset,
                                                             std::uint32_t prefix_size) {
  if (offset + prefix_size > blob.size()) return std::unexpected(texts::string_length_beyond_blob(offset));
  if (prefix_size == 1) return blob[offset];
  // High byte first: 01 2C is 300.
  return static_cast<std::uint32_t>(blob[offset]) << 8 | blob[offset + 1];
}

}  // namespace vnk::save
