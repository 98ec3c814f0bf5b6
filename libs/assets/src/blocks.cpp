/*
 * Turns a stream of blocks into one string. decode_blocks walks the input, has parse_block_header
 * check the header at the current position, and passes the payload to decode_block, which picks a
 * decoder by block type. The decoders append to the same output string, so its length is also the
 * running total that the size limits are tested against. The header must be checked first, because
 * the decoders rely on its size limits for their casts and buffer sizes. The first error ends the
 * walk and the partial output is dropped.
 */
#include "blocks.hpp"

#include <algorithm>
#include <memory>

#include <zlib.h>
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameHeader: tells a bad frame header from bad data
#include <zstd.h>

#include "bytes.hpp"
#include "texts.hpp"

namespace vnk::assets {
namespace {

// Grows `out` by `n` bytes that the caller fills at once.
char* grow(std::string& out, std::uint64_t n) {
  // The old length is taken before growing and the address after it, since growing may move the
  // buffer. The new bytes hold no defined value until written, and the pointer is good only until
  // `out` next changes size.
  std::size_t start = out.size();
  // The size is returned as asked: libstdc++ 12 hands the operation the capacity instead.
  out.resize_and_overwrite(start + n, [size = start + n](char*, std::size_t) { return size; });
  return out.data() + start;
}

// Each decoder writes at most n + 1 bytes: one byte more than the block declares is enough to
// know it lied, and no more memory than that is taken.
AssetResult<void> inflate_block(std::string_view payload, std::uint64_t n, std::string& out) {
  std::size_t start = out.size();
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return std::unexpected(AssetError::block(texts::kZlibInitFailed));
  // Created only after inflateInit has succeeded, so that inflateEnd runs on every return below.
  std::unique_ptr<z_stream, int (*)(z_stream*)> end(&zs, inflateEnd);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
  zs.avail_in = static_cast<uInt>(payload.size());
  zs.next_out = reinterpret_cast<Bytef*>(grow(out, n + 1));
  zs.avail_out = static_cast<uInt>(n + 1);
  for (;;) {
    int r = inflate(&zs, Z_NO_FLUSH);
    // A correct stream of n bytes leaves one byte of room and reaches Z_STREAM_END. A full buffer
    // means n + 1 bytes came out, which the length test below rejects.
    if (r == Z_STREAM_END || zs.avail_out == 0) break;
    if (r == Z_OK) continue;
    out.resize(start);
    // Input that runs out before the stream ends shows up here: the next inflate call can make no
    // progress.
    if (r == Z_BUF_ERROR) return std::unexpected(AssetError::block(texts::kZlibStreamCut));
    return std::unexpected(AssetError::block(texts::zlib_failed(zs.msg ? zs.msg : zError(r))));
  }
  std::uint64_t produced = n + 1 - zs.avail_out;
  out.resize(start + produced);
  if (produced != n)
    return std::unexpected(AssetError::block(texts::zlib_wrong_size(n, produced)));
  return {};
}

AssetResult<void> zstd_block(std::string_view payload, std::uint64_t n, std::string& out) {
  ZSTD_frameHeader fh{};
  std::size_t h = ZSTD_getFrameHeader(&fh, payload.data(), payload.size());
  if (ZSTD_isError(h))
    return std::unexpected(AssetError::block(texts::zstd_init_failed(ZSTD_getErrorName(h))));
  // A positive result is the number of bytes zstd needs to read the header, so the payload ends
  // inside it.
  if (h > 0) return std::unexpected(AssetError::block(texts::kZstdFrameHeaderCut));
  std::unique_ptr<ZSTD_DCtx, std::size_t (*)(ZSTD_DCtx*)> dctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!dctx) return std::unexpected(AssetError::block(texts::kZstdInitFailed));
  std::size_t start = out.size();
  ZSTD_inBuffer in{payload.data(), payload.size(), 0};
  ZSTD_outBuffer o{grow(out, n + 1), n + 1, 0};
  for (;;) {
    std::size_t r = ZSTD_decompressStream(dctx.get(), &o, &in);
    if (ZSTD_isError(r)) {
      out.resize(start);
      return std::unexpected(AssetError::block(texts::zstd_decode_failed(ZSTD_getErrorName(r))));
    }
    // Zero means the frame is complete and flushed. This is tested before the input check, because
    // a complete frame normally uses up its input too.
    if (r == 0 || o.pos == o.size) break;
    if (in.pos == in.size) {
      out.resize(start);
      return std::unexpected(AssetError::block(texts::kZstdFrameCut));
    }
  }
  out.resize(start + o.pos);
  if (o.pos != n)
    return std::unexpected(AssetError::block(texts::zstd_wrong_size(n, o.pos)));
  return {};
}

AssetResult<void> oodle_block(OodleDecompressFn oodle, std::string_view payload, std::uint64_t n, std::string& out) {
  if (!oodle) return std::unexpected(AssetError::oodle_unsupported());
  char* dst = grow(out, n);
  // grow leaves the bytes unset, so they are cleared before the library gets the buffer.
  std::fill_n(dst, n, '\0');
  std::int64_t r = oodle(payload.data(), static_cast<std::int64_t>(payload.size()), dst, static_cast<std::int64_t>(n), 1,
                         0, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, 3);
  if (r != static_cast<std::int64_t>(n)) return std::unexpected(AssetError::oodle_decode(n, r));
  return {};
}

AssetResult<void> decode_block(OodleDecompressFn oodle, const BlockHeader& h, std::string_view payload,
                               std::string& out) {
  std::uint8_t t = h.block_type;
  // The payload already has the declared length, as parse_block_header sets both sizes equal for
  // stored blocks.
  if (t == kBlockStored) {
    out.append(payload);
    return {};
  }
  if (t == kBlockZlib) return inflate_block(payload, h.decompressed_size, out);
  if (t == kBlockZstd) return zstd_block(payload, h.decompressed_size, out);
  if (t >= kBlockOodleFirst && t <= kBlockOodleLast) return oodle_block(oodle, payload, h.decompressed_size, out);
  return std::unexpected(AssetError::block(texts::unsupported_block_type(t)));
}

}  // namespace

AssetResult<BlockHeader> parse_block_header(std::string_view data, std::uint64_t offset) {
  using namespace bytes;
  // Three growing lengths are tested so that the error can say which part of the header is cut
  // off.
  if (!core::ByteReader(data).has(offset, 4))
    return std::unexpected(AssetError::block(texts::block_header_missing(offset)));
  if (!core::ByteReader(data).has(offset, 6))
    return std::unexpected(AssetError::block(texts::block_type_missing(offset)));
  if (!core::ByteReader(data).has(offset, 8))
    return std::unexpected(AssetError::block(texts::block_size_missing(offset)));
  BlockHeader h;
  h.decompressed_size = core::ByteReader(data).be_at(offset + 1, 3);
  std::uint8_t b4 = core::ByteReader(data).u8_at(offset + 4), b5 = core::ByteReader(data).u8_at(offset + 5);
  h.block_type = b4 & 0x7F;
  // Other types have a 20-bit length, the low half of b5 on top: b5 = 0x71 followed by 0x23 0x45
  // gives 0x12345.
  h.compressed_size = h.block_type == kBlockStored
                          ? h.decompressed_size
                          : (std::uint64_t{b5 & 0x0Fu} << 16) | core::ByteReader(data).u16be_at(offset + 6);
  if (h.decompressed_size == 0 || h.decompressed_size > kMaxBlockSize)
    return std::unexpected(AssetError::block(texts::bad_decompressed_size(h.decompressed_size, offset)));
  if (h.block_type != kBlockStored && (b5 & 0xF0) != 0x70)
    return std::unexpected(AssetError::block(texts::bad_block_flags((b4 << 8) | b5, offset)));
  return h;
}

AssetResult<std::string> decode_blocks(OodleDecompressFn oodle, std::string_view data,
                                       std::optional<std::uint64_t> expected) {
  if (expected && *expected > kMaxDecodedSize)
    return std::unexpected(AssetError::block(texts::expected_size_too_large(*expected)));
  std::string out;
  // Never more than the input could produce: every block has at least its 8-byte header.
  std::uint64_t producible = (data.size() / 8) * kMaxBlockSize;
  // A large `expected` on a tiny input reserves little: 16 bytes can hold two headers, so at most
  // 2 * 0x40000 bytes.
  out.reserve(expected ? std::min(*expected, producible) : std::min<std::uint64_t>(data.size(), 65536));
  std::uint64_t pos = 0;
  while (pos < data.size()) {
    // Tested before the next header is parsed, so bytes after the wanted output are not looked at.
    if (expected && out.size() >= *expected) break;
    auto h = parse_block_header(data, pos);
    if (!h) return std::unexpected(h.error());
    std::uint64_t end = pos + 8 + h->compressed_size;
    // Without this test substr would silently shorten the payload.
    if (end > data.size())
      return std::unexpected(AssetError::block(texts::block_past_end(end, data.size())));
    // Uses the declared size, so an oversized stream fails before the block is decoded.
    if (out.size() + h->decompressed_size > kMaxDecodedSize)
      return std::unexpected(AssetError::block(texts::kDecodedTooLarge));
    if (auto r = decode_block(oodle, *h, data.substr(pos + 8, h->compressed_size), out); !r)
      return std::unexpected(r.error());
    // Moves on by at least the 8 header bytes, so the loop ends.
    pos = end;
  }
  // Catches input that ran out early and a last block that went past the wanted length.
  if (expected && out.size() != *expected)
    return std::unexpected(AssetError::block(texts::decoded_length_wrong(*expected, out.size())));
  return out;
}

}  // namespace vnk::assets
