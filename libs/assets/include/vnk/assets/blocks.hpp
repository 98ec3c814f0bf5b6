// Frostbite block streams: blocks of an 8-byte header and a stored, zlib, zstd or Oodle
// payload, one after another, decoded into one buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/assets/error.hpp"

namespace vnk::assets {

// OodleLZ_Decompress of the game's Oodle library: source, source length, destination, wanted
// length, fuzz-safe, check-CRC, verbosity, decoder buffer base and size, callback, callback
// data, decoder memory and size, thread phase; returns the number of bytes produced.
using OodleDecompressFn = std::int64_t (*)(const void* src, std::int64_t src_len, void* dst, std::int64_t dst_len,
                                           std::int32_t fuzz_safe, std::int32_t check_crc, std::int32_t verbosity,
                                           void* dec_buf_base, std::int64_t dec_buf_size, void* callback,
                                           void* callback_user, void* decoder_memory, std::int64_t decoder_memory_size,
                                           std::int32_t thread_phase);

inline constexpr std::uint64_t kMaxBlockSize = 0x40000;         // decoded bytes of one block
inline constexpr std::uint64_t kMaxDecodedSize = 0x10000000;    // one stream, one asset: 256 MiB

enum BlockType : std::uint8_t { kBlockStored = 0, kBlockZlib = 2, kBlockZstd = 15, kBlockOodleFirst = 17, kBlockOodleLast = 31 };

struct BlockHeader {
  std::uint64_t decompressed_size = 0;
  std::uint64_t compressed_size = 0;  // payload bytes after the header
  std::uint8_t block_type = 0;
  friend bool operator==(const BlockHeader&, const BlockHeader&) = default;
};

// The header at `offset` of `data`, checked; the payload is not looked at.
AssetResult<BlockHeader> parse_block_header(std::string_view data, std::uint64_t offset);

// Decodes the stream. With `expected`, stops once that many bytes exist and fails unless the
// output is exactly that long. Without an Oodle function, Oodle blocks fail as unsupported.
AssetResult<std::string> decode_blocks(OodleDecompressFn oodle, std::string_view data,
                                       std::optional<std::uint64_t> expected = std::nullopt);

}  // namespace vnk::assets
