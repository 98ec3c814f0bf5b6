#define ZSTD_STATIC_LINKING_ONLY
#include "zstd.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <xxhash.h>
#include <zstd.h>

#include "error_texts.hpp"

namespace vnk::save {

namespace {

struct DctxFree {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

SaveError zstd_error(std::size_t code) { return SaveError::zstd(ZSTD_getErrorName(code)); }

// A frame of declared size: the buffer has that size and the frame decodes straight into it.
// Returns the frame's length in `data`.
std::expected<std::size_t, SaveError> decode_declared(ZSTD_DCtx* dctx, ByteView data, std::size_t size,
                                                      Bytes& out) {
  const std::size_t frame_len = ZSTD_findFrameCompressedSize(data.data(), data.size());
  if (ZSTD_isError(frame_len)) return std::unexpected(zstd_error(frame_len));
  out.resize(size);
  const std::size_t n = ZSTD_decompressDCtx(dctx, out.data(), out.size(), data.data(), frame_len);
  if (ZSTD_isError(n)) return std::unexpected(zstd_error(n));
  out.resize(n);
  return frame_len;
}

// A frame of unknown size: decoded into buffers that grow with the output (each as large as
// all before it), then joined once; never more than `ceiling` bytes. Returns the frame's
// length in `data`.
std::expected<std::size_t, SaveError> decode_streaming(ZSTD_DCtx* dctx, ByteView data, std::size_t capacity,
                                                       std::size_t ceiling, Bytes& out) {
  struct Piece {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::size_t used = 0;
  };
  std::vector<Piece> pieces;
  std::size_t total = 0;  // bytes produced
  std::size_t room = 0;   // bytes the pieces can hold
  ZSTD_inBuffer in{data.data(), data.size(), 0};
  for (;;) {
    if (pieces.empty() || pieces.back().used == pieces.back().size) {
      if (room > ceiling) return std::unexpected(texts::zstd_ceiling_exceeded(ceiling));
      // One byte past the ceiling tells a frame that overflows it from one that fills it.
      const std::size_t size = std::min(std::max({room, kZstdOutputStep, pieces.empty() ? std::min(capacity, ceiling) : 0}),
                                        ceiling + 1 - room);
      pieces.push_back({std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]), size, 0});
      room += size;
    }
    Piece& piece = pieces.back();
    const std::size_t step = std::min(kZstdOutputStep, piece.size - piece.used);
    ZSTD_outBuffer ob{piece.bytes.get() + piece.used, step, 0};
    const std::size_t rc = ZSTD_decompressStream(dctx, &ob, &in);
    piece.used += ob.pos;
    total += ob.pos;
    if (ZSTD_isError(rc)) return std::unexpected(zstd_error(rc));
    if (total > ceiling) return std::unexpected(texts::zstd_ceiling_exceeded(ceiling));
    if (rc == 0) break;
    // Room was left and all input is used, yet the frame is not finished.
    if (in.pos == data.size() && ob.pos < step) return std::unexpected(texts::zstd_incomplete_frame());
  }
  out.resize(total);
  std::size_t at = 0;
  for (const Piece& piece : pieces) {
    if (piece.used != 0) std::memcpy(out.data() + at, piece.bytes.get(), piece.used);
    at += piece.used;
  }
  return in.pos;
}

}  // namespace

std::expected<Bytes, SaveError> decode_zstd_all(ByteView data, std::size_t initial_capacity,
                                                std::size_t ceiling) {
  ZSTD_frameHeader header{};
  const std::size_t header_rc = ZSTD_getFrameHeader(&header, data.data(), data.size());
  if (ZSTD_isError(header_rc)) return std::unexpected(zstd_error(header_rc));
  if (header_rc != 0) return std::unexpected(texts::zstd_incomplete_header());

  std::unique_ptr<ZSTD_DCtx, DctxFree> dctx(ZSTD_createDCtx());
  if (!dctx) return std::unexpected(texts::zstd_out_of_memory());
  // The checksum is verified below, so that a mismatch reports both values.
  ZSTD_DCtx_setParameter(dctx.get(), ZSTD_d_forceIgnoreChecksum, ZSTD_d_ignoreChecksum);

  const bool known = header.frameType == ZSTD_frame && header.frameContentSize != ZSTD_CONTENTSIZE_UNKNOWN;
  // A frame that says it holds more than the ceiling is refused before any of it is decoded.
  if (known && header.frameContentSize > ceiling) return std::unexpected(texts::zstd_ceiling_exceeded(ceiling));
  Bytes out;
  const bool declared = known && header.frameContentSize >= 1;
  auto frame_len = declared ? decode_declared(dctx.get(), data, static_cast<std::size_t>(header.frameContentSize), out)
                            : decode_streaming(dctx.get(), data, initial_capacity, ceiling, out);
  if (!frame_len) return std::unexpected(frame_len.error());

  if (header.frameType == ZSTD_frame && header.checksumFlag) {
    const std::uint32_t stored = read_u32le(data, *frame_len - 4);
    const std::uint32_t computed = static_cast<std::uint32_t>(XXH64(out.data(), out.size(), 0));
    if (stored != computed) {
      return std::unexpected(texts::zstd_checksum_mismatch(stored, computed));
    }
  }
  return out;
}

}  // namespace vnk::save
