// Frostbite block streams: blocks of an 8-byte header and a stored, zlib, zstd or Oodle
// payload, one after another, decoded into one buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/assets/index.hpp"

namespace vnk::assets {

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
