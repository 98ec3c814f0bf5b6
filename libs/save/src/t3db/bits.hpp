// Bit-level reading of t3db records: unsigned fields of 1 to 64 bits, inline strings, and the
// length prefixes of the blob's long strings. The checked readers fail as a table's decoding
// does; the unchecked ones are for bits already checked to lie inside the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "t3db/bytes.hpp"
#include "vnk/save/error.hpp"

namespace vnk::save {

// Bit k of a field is bit (bit_offset + k) % 8 of byte (bit_offset + k) / 8, least
// significant first. `width` in 1..64 and the bits lie inside the record.
std::uint64_t bits_unchecked(const std::uint8_t* record, std::uint64_t bit_offset, std::uint32_t width);

// Why a field of `width` bits at `bit_offset` cannot be read from records of `record_size`
// bytes; none when it can (width 0 always can).
std::optional<SaveError> bits_fault(std::uint64_t record_size, std::uint64_t bit_offset, std::uint32_t width);
// The same for an inline string of `depth` bits.
std::optional<SaveError> inline_string_fault(std::uint64_t record_size, std::uint64_t bit_offset,
                                             std::uint32_t depth);

// The raw bytes of an in-bounds inline string, up to its first 0 byte; `scratch` holds them
// when they do not start on a byte boundary.
std::string_view inline_bytes(const std::uint8_t* record, std::uint64_t bit_offset, std::uint32_t depth,
                              std::string& scratch);

// Text read from the game's files: UTF-8 with invalid sequences replaced by U+FFFD.
std::string utf8_text(std::string_view raw);

std::expected<std::uint64_t, SaveError> read_bits(ByteView record, std::uint64_t bit_offset, std::uint32_t width);
std::expected<std::string, SaveError> read_inline_string(ByteView record, std::uint64_t bit_offset,
                                                         std::uint32_t depth);
// The length prefix (1 byte, or 2 bytes big-endian) at `offset` of the blob.
std::expected<std::uint32_t, SaveError> read_long_string_len(ByteView blob, std::uint64_t offset,
                                                             std::uint32_t prefix_size);

}  // namespace vnk::save
