// Whole-frame zstd decoding with a ceiling on the decoded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "t3db/bytes.hpp"
#include "vnk/save/error.hpp"

namespace vnk::save {

// No payload or embedded frame decodes to more than this many bytes.
inline constexpr std::size_t kZstdOutputCeiling = 256u * 1024 * 1024;

// Decodes the first zstd frame of `data`; bytes after it are ignored. A frame that declares
// its content size decodes straight into a buffer of that size, and one that declares more
// than `ceiling` bytes is refused before decoding. Any other frame decodes into room held up
// to the ceiling, whose memory is taken only as output reaches it, and stops there; its output
// is handed back in a buffer of at least `initial_capacity` bytes. A content checksum, when
// the frame has one, is verified. Output beyond `ceiling` bytes, a checksum mismatch and every
// decoder error fail with SaveErrorKind::Zstd.
std::expected<Bytes, SaveError> decode_zstd_all(ByteView data, std::size_t initial_capacity,
                                                std::size_t ceiling = kZstdOutputCeiling);

// Where a frame's bytes come from when they are not all at hand: each call gives the next
// bytes, empty at the end, or the error that ended reading.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual std::expected<ByteView, SaveError> next() = 0;
};

// Follows the output of a frame that declares its size as it is decoded into a buffer of that
// size, which stays put: `started` gives the whole buffer before any of it is written,
// `decoded` how many of its first bytes are final after each step, and `ended` comes last,
// however decoding ends, before the buffer is let go or handed back. Once `ended` returns,
// the buffer may be read only through what the decoding returns.
class DecodeWatch {
 public:
  virtual ~DecodeWatch() = default;
  virtual void started(ByteView out) = 0;
  virtual void decoded(std::size_t done) = 0;
  virtual void ended() = 0;
};

// decode_zstd_all over bytes that arrive piece by piece, so that they need not all be held
// at once. Its result is the same for a frame that decodes; a frame that does not may fail
// with another text than decode_zstd_all gives it. `watch`, when given, follows a frame that
// declares its size.
std::expected<Bytes, SaveError> decode_zstd_stream(FrameSource& source, std::size_t initial_capacity,
                                                   std::size_t ceiling = kZstdOutputCeiling,
                                                   DecodeWatch* watch = nullptr);

}  // namespace vnk::save
