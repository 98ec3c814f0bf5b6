#define ZSTD_STATIC_LINKING_ONLY
#include "container/zstd.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <xxhash.h>
#include <zstd.h>
#include <zstd_errors.h>

#include "memory/buffer_pool.hpp"
#include "error_texts.hpp"

namespace vnk::save {

namespace {

struct DctxFree {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};
using Dctx = std::unique_ptr<ZSTD_DCtx, DctxFree>;

SaveError zstd_error(std::size_t code) { return SaveError::zstd(ZSTD_getErrorName(code)); }

// The whole of a frame at hand, as one piece.
class WholeSource : public FrameSource {
 public:
  explicit WholeSource(ByteView data) : data_(data) {}
  std::expected<ByteView, SaveError> next() override { return std::exchange(data_, ByteView()); }

 private:
  ByteView data_;
};

// The frame's input as zstd reads it, with the last 4 bytes it consumed (a checksum ends the
// frame).
class Input {
 public:
  explicit Input(FrameSource& source, ByteView first) : source_(source), piece_(first) { in_ = {first.data(), first.size(), 0}; }

  ZSTD_inBuffer& buffer() { return in_; }
  // Notes the bytes zstd consumed since the last call.
  void consumed(std::size_t from) {
    for (std::size_t i = std::max(from, in_.pos >= 4 ? in_.pos - 4 : 0); i < in_.pos; ++i) push(piece_[i]);
  }
  // Moves to the next piece once this one is used up; false at the end of the input.
  std::expected<bool, SaveError> refill() {
    if (in_.pos < in_.size) return true;
    auto next = source_.next();
    if (!next) return std::unexpected(next.error());
    piece_ = *next;
    in_ = {piece_.data(), piece_.size(), 0};
    return !piece_.empty();
  }
  bool at_end_of_piece() const { return in_.pos == in_.size; }
  std::uint32_t last_u32() const { return core::load_le<std::uint32_t>(tail_.data()); }

 private:
  void push(std::uint8_t b) {
    std::memmove(tail_.data(), tail_.data() + 1, 3);
    tail_[3] = b;
  }
  FrameSource& source_;
  ByteView piece_;
  ZSTD_inBuffer in_{};
  std::array<std::uint8_t, 4> tail_{};
};

// One decoding call: output goes to [out + *pos, out + end); false once the frame is done.
// With `full`, output that does not fit fails with it.
std::expected<bool, SaveError> step(ZSTD_DCtx* dctx, Input& input, std::uint8_t* out, std::size_t end, std::size_t& pos,
                                    const SaveError* full = nullptr) {
  ZSTD_outBuffer ob{out, end, pos};
  const std::size_t before = input.buffer().pos;
  const std::size_t rc = ZSTD_decompressStream(dctx, &ob, &input.buffer());
  input.consumed(before);
  const bool room_left = ob.pos < end;
  pos = ob.pos;
  if (full && ZSTD_isError(rc) && ZSTD_getErrorCode(rc) == ZSTD_error_dstSize_tooSmall) return std::unexpected(*full);
  if (ZSTD_isError(rc)) return std::unexpected(zstd_error(rc));
  if (rc == 0) return false;
  auto more = input.refill();
  if (!more) return std::unexpected(more.error());
  // Room was left and all input is used, yet the frame is not finished.
  if (!*more && room_left) return std::unexpected(texts::zstd_incomplete_frame());
  return true;
}

// A frame of declared size, decoded straight into a buffer of that size.
std::expected<void, SaveError> decode_declared_stream(ZSTD_DCtx* dctx, Input& input, Bytes& out, DecodeWatch* watch) {
  ZSTD_DCtx_setParameter(dctx, ZSTD_d_stableOutBuffer, 1);
  std::size_t pos = 0;
  for (;;) {
    auto more = step(dctx, input, out.data(), out.size(), pos);
    if (!more) return std::unexpected(more.error());
    if (watch != nullptr) watch->decoded(pos);
    if (!*more) break;
  }
  out.resize(pos);
  return {};
}

// A frame of declared size at hand whole: one call decodes it. Returns the frame's length.
std::expected<std::size_t, SaveError> decode_declared(ZSTD_DCtx* dctx, ByteView data, Bytes& out) {
  const std::size_t frame_len = ZSTD_findFrameCompressedSize(data.data(), data.size());
  if (ZSTD_isError(frame_len)) return std::unexpected(zstd_error(frame_len));
  const std::size_t n = ZSTD_decompressDCtx(dctx, out.data(), out.size(), data.data(), frame_len);
  if (ZSTD_isError(n)) return std::unexpected(zstd_error(n));
  out.resize(n);
  return frame_len;
}

// A frame of unknown size: decoded straight into room for one byte more than the ceiling
// (which tells a frame that overflows it from one that fills it; its memory is taken only as
// output reaches it, and the decoder keeps no window of its own to copy out of), then copied
// once into a buffer of at least `capacity` bytes.
std::expected<Bytes, SaveError> decode_undeclared(ZSTD_DCtx* dctx, Input& input, std::size_t capacity,
                                                  std::size_t ceiling) {
  const std::size_t size = ceiling + 1;
  Bytes room;
  room.resize(size);
  ZSTD_DCtx_setParameter(dctx, ZSTD_d_stableOutBuffer, 1);
  const SaveError full = texts::zstd_ceiling_exceeded(ceiling);
  std::size_t pos = 0;
  for (;;) {
    auto more = step(dctx, input, room.data(), size, pos, &full);
    if (!more) return std::unexpected(more.error());
    if (pos > ceiling) return std::unexpected(full);
    if (!*more) break;
  }
  Bytes out = take_buffer(std::max(pos, std::min(capacity, ceiling)));
  out.resize(pos);
  if (pos != 0) std::memcpy(out.data(), room.data(), pos);
  return out;
}

// The frame header at the start of `first`, refused when it declares more than `ceiling`.
std::expected<ZSTD_frameHeader, SaveError> frame_header(ByteView first, std::size_t ceiling) {
  ZSTD_frameHeader header{};
  const std::size_t header_rc = ZSTD_getFrameHeader(&header, first.data(), first.size());
  if (ZSTD_isError(header_rc)) return std::unexpected(zstd_error(header_rc));
  if (header_rc != 0) return std::unexpected(texts::zstd_incomplete_header());
  // A frame that says it holds more than the ceiling is refused before any of it is decoded.
  if (header.frameType == ZSTD_frame && header.frameContentSize != ZSTD_CONTENTSIZE_UNKNOWN &&
      header.frameContentSize > ceiling) {
    return std::unexpected(texts::zstd_ceiling_exceeded(ceiling));
  }
  return header;
}

bool declares_size(const ZSTD_frameHeader& header) {
  return header.frameType == ZSTD_frame && header.frameContentSize != ZSTD_CONTENTSIZE_UNKNOWN &&
         header.frameContentSize >= 1;
}

std::expected<Dctx, SaveError> new_dctx() {
  Dctx dctx(ZSTD_createDCtx());
  if (!dctx) return std::unexpected(texts::zstd_out_of_memory());
  // The checksum is verified by the caller, so that a mismatch reports both values.
  ZSTD_DCtx_setParameter(dctx.get(), ZSTD_d_forceIgnoreChecksum, ZSTD_d_ignoreChecksum);
  return dctx;
}

// Why the output does not match the frame's checksum, if it has one.
std::optional<SaveError> checksum_fault(ByteView out, const ZSTD_frameHeader& header, std::uint32_t stored) {
  if (header.frameType == ZSTD_frame && header.checksumFlag) {
    const std::uint32_t computed = static_cast<std::uint32_t>(XXH64(out.data(), out.size(), 0));
    if (stored != computed) return texts::zstd_checksum_mismatch(stored, computed);
  }
  return std::nullopt;
}

// The output when the frame's checksum, if it has one, matches it.
std::expected<Bytes, SaveError> checked(Bytes out, const ZSTD_frameHeader& header, std::uint32_t stored) {
  if (auto fault = checksum_fault(out, header, stored)) {
    keep_buffer(std::move(out));
    return std::unexpected(std::move(*fault));
  }
  return out;
}

// A frame of declared size decoded into `out` and its checksum verified, `watch` (when given)
// following it from start to end.
std::expected<void, SaveError> decode_declared_checked(ZSTD_DCtx* dctx, Input& input, const ZSTD_frameHeader& header,
                                                       Bytes& out, DecodeWatch* watch) {
  struct Ending {
    DecodeWatch* watch;
    ~Ending() {
      if (watch != nullptr) watch->ended();
    }
  } ending{watch};
  if (watch != nullptr) watch->started(out);
  if (auto ok = decode_declared_stream(dctx, input, out, watch); !ok) return ok;
  if (auto fault = checksum_fault(out, header, input.last_u32())) return std::unexpected(std::move(*fault));
  return {};
}

}  // namespace

std::expected<Bytes, SaveError> decode_zstd_all(ByteView data, std::size_t initial_capacity, std::size_t ceiling) {
  auto header = frame_header(data, ceiling);
  if (!header) return std::unexpected(header.error());
  auto dctx = new_dctx();
  if (!dctx) return std::unexpected(dctx.error());
  if (declares_size(*header)) {
    Bytes out = take_buffer(static_cast<std::size_t>(header->frameContentSize));
    auto frame_len = decode_declared(dctx->get(), data, out);
    if (!frame_len) {
      keep_buffer(std::move(out));
      return std::unexpected(frame_len.error());
    }
    return checked(std::move(out), *header, *frame_len >= 4 ? core::ByteReader(data).u32_at(*frame_len - 4) : 0);
  }
  WholeSource source(data);
  Input input(source, *source.next());
  auto out = decode_undeclared(dctx->get(), input, initial_capacity, ceiling);
  if (!out) return std::unexpected(out.error());
  return checked(std::move(*out), *header, input.last_u32());
}

std::expected<Bytes, SaveError> decode_zstd_stream(FrameSource& source, std::size_t initial_capacity,
                                                   std::size_t ceiling, DecodeWatch* watch) {
  auto first = source.next();
  if (!first) return std::unexpected(first.error());
  auto header = frame_header(*first, ceiling);
  if (!header) return std::unexpected(header.error());
  auto dctx = new_dctx();
  if (!dctx) return std::unexpected(dctx.error());
  Input input(source, *first);
  if (declares_size(*header)) {
    Bytes out = take_buffer(static_cast<std::size_t>(header->frameContentSize));
    if (auto ok = decode_declared_checked(dctx->get(), input, *header, out, watch); !ok) {
      keep_buffer(std::move(out));
      return std::unexpected(ok.error());
    }
    return out;
  }
  auto out = decode_undeclared(dctx->get(), input, initial_capacity, ceiling);
  if (!out) return std::unexpected(out.error());
  return checked(std::move(*out), *header, input.last_u32());
}

}  // namespace vnk::save
