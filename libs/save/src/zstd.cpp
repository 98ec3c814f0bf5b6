#define ZSTD_STATIC_LINKING_ONLY
#include "vnk/save/zstd.hpp"

#include <algorithm>
#include <memory>

#include <fmt/format.h>
#include <xxhash.h>
#include <zstd.h>

namespace vnk::save {

namespace {

struct DctxFree {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

SaveError zstd_error(std::size_t code) { return SaveError::zstd(ZSTD_getErrorName(code)); }

}  // namespace

std::expected<Bytes, SaveError> decode_zstd_all(ByteView data, std::size_t initial_capacity,
                                                std::size_t ceiling) {
  ZSTD_frameHeader header{};
  const std::size_t header_rc = ZSTD_getFrameHeader(&header, data.data(), data.size());
  if (ZSTD_isError(header_rc)) return std::unexpected(zstd_error(header_rc));
  if (header_rc != 0) return std::unexpected(SaveError::zstd("incomplete frame header"));

  std::size_t capacity = initial_capacity;
  if (header.frameType == ZSTD_frame && header.frameContentSize != ZSTD_CONTENTSIZE_UNKNOWN &&
      header.frameContentSize >= 1 && header.frameContentSize <= ceiling) {
    // One byte more lets the decoder finish the frame without another allocation.
    capacity = static_cast<std::size_t>(header.frameContentSize) + 1;
  }
  capacity = std::min(capacity, ceiling + 1);

  std::unique_ptr<ZSTD_DCtx, DctxFree> dctx(ZSTD_createDCtx());
  if (!dctx) return std::unexpected(SaveError::zstd("out of memory"));
  // The checksum is verified below, so that a mismatch reports both values.
  ZSTD_DCtx_setParameter(dctx.get(), ZSTD_d_forceIgnoreChecksum, ZSTD_d_ignoreChecksum);

  Bytes out;
  out.reserve(capacity);
  ZSTD_inBuffer in{data.data(), data.size(), 0};
  for (;;) {
    if (out.size() > ceiling) {
      return std::unexpected(SaveError::zstd(
          fmt::format("dữ liệu giải nén vượt quá giới hạn {} byte", ceiling)));
    }
    if (out.size() == out.capacity()) {
      out.reserve(std::min(out.capacity() + std::max(out.capacity() / 2, kZstdOutputStep), ceiling + 1));
    }
    const std::size_t step = std::min(kZstdOutputStep, out.capacity() - out.size());
    const std::size_t before = out.size();
    out.resize(before + step);
    ZSTD_outBuffer ob{out.data() + before, step, 0};
    const std::size_t rc = ZSTD_decompressStream(dctx.get(), &ob, &in);
    out.resize(before + ob.pos);
    if (ZSTD_isError(rc)) return std::unexpected(zstd_error(rc));
    if (rc == 0) break;
    // Room was left and all input is used, yet the frame is not finished.
    if (in.pos == data.size() && ob.pos < step) {
      return std::unexpected(SaveError::zstd("incomplete frame"));
    }
  }
  if (out.size() > ceiling) {
    return std::unexpected(
        SaveError::zstd(fmt::format("dữ liệu giải nén vượt quá giới hạn {} byte", ceiling)));
  }

  if (header.frameType == ZSTD_frame && header.checksumFlag) {
    const std::uint32_t stored = read_u32le(data, in.pos - 4);
    const std::uint32_t computed = static_cast<std::uint32_t>(XXH64(out.data(), out.size(), 0));
    if (stored != computed) {
      return std::unexpected(SaveError::zstd(fmt::format(
          "sai checksum zstd: mong đợi {:#010x}, thực tế {:#010x}", stored, computed)));
    }
  }
  return out;
}

}  // namespace vnk::save
