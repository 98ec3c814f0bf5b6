/*
 * Reads two kinds of bundle data: big-endian CAS bundle records, which give chunk locations, and
 * little-endian binary superbundles, which give EBX names. For the second kind, open_binary_sb
 * first brings the stored bytes to a form that starts at the magic, and binary_sb_ebx then takes
 * its offsets from there. Malformed CAS records are errors, while a cut or unreadable EBX table
 * just yields fewer names.
 */
#include "bytes.hpp"
#include "dbobject.hpp"
#include "fail.hpp"
#include "texts.hpp"
#include "toc.hpp"

namespace vnk::assets {
namespace {

using namespace bytes;


bool magic_at(std::string_view d, std::uint64_t pos) { return core::ByteReader(d).u32(pos) == kBinarySbMagic; }

}  // namespace

AssetResult<std::vector<ChunkLocation>> read_cas_bundle(std::string_view record) {
  constexpr const char* ctx = "CasBundle";
  if (record.size() < 36) return format_error(ctx, texts::bundle_header_too_short(record.size()));
  std::uint64_t flags = core::ByteReader(record).u32be_at(0x08), nflags = core::ByteReader(record).u32be_at(0x0C);
  std::uint64_t p = core::ByteReader(record).u32be_at(0x10);
  // Both are 32-bit values summed in 64 bits, so the sum cannot wrap; the check also bounds the
  // reserve by the record's size.
  if (flags + nflags > record.size()) return format_error(ctx, texts::kFlagTablePastEnd);
  std::vector<ChunkLocation> items;
  items.reserve(nflags);
  std::optional<ChunkLocation> cas;
  for (std::uint64_t i = 0; i < nflags; ++i) {
    // One flag byte per item. The top bit says that an 8-byte CAS file reference precedes the
    // item's own 8 bytes, and items without it reuse the last reference. Flags 80 00 80 thus take
    // 16 + 8 + 16 = 40 bytes from p.
    if (core::ByteReader(record).u8_at(flags + i) & 0x80) {
      if (!core::ByteReader(record).has(p, 2)) return format_error(ctx, texts::kIsPatchMissing);
      if (!core::ByteReader(record).has(p + 2, 4)) return format_error(ctx, texts::kCatalogIdMissing);
      if (!core::ByteReader(record).has(p + 6, 2)) return format_error(ctx, texts::kCasNumMissing);
      cas = ChunkLocation{core::ByteReader(record).u32be_at(p + 2), 0, 0, core::ByteReader(record).u16be_at(p + 6), core::ByteReader(record).u16be_at(p) != 0};
      p += 8;
    }
    if (!cas) return format_error(ctx, texts::kFirstItemWithoutCasFile);
    if (!core::ByteReader(record).has(p, 4)) return format_error(ctx, texts::kItemOffsetMissing);
    if (!core::ByteReader(record).has(p + 4, 4)) return format_error(ctx, texts::kItemSizeMissing);
    ChunkLocation item = *cas;
    item.offset = core::ByteReader(record).u32be_at(p);
    item.cas_size = core::ByteReader(record).u32be_at(p + 4);
    items.push_back(item);
    p += 8;
  }
  return items;
}

AssetResult<std::string> open_binary_sb(std::string_view stored, OodleDecompressFn oodle) {
  std::string sb;
  // Stored uncompressed: the four bytes before the magic are dropped and no block decoding is
  // tried.
  if (stored.size() >= 8 && magic_at(stored, 4)) {
    sb.assign(stored.substr(4));
  } else {
    auto decoded = decode_blocks(oodle, stored);
    if (!decoded) return std::unexpected(decoded.error());
    if (decoded->size() >= 8 && magic_at(*decoded, 4))
      sb = decoded->substr(4);
    else if (magic_at(*decoded, 0))
      sb = std::move(*decoded);
    else
      return format_error("BinarySb", texts::kBinarySbUnrecognised);
  }
  if (sb.size() < 32) return format_error("BinarySb", texts::kBinarySbTooShort);
  return sb;
}

std::vector<SbEbx> binary_sb_ebx(std::string_view sb) {
  std::vector<SbEbx> out;
  if (sb.size() < 32) return out;
  std::uint64_t total = core::ByteReader(sb).u32_at(0x04), count = core::ByteReader(sb).u32_at(0x08), strings = core::ByteReader(sb).u32_at(0x14);
  // Skips the 32-byte header and `total` records of 20 bytes: with a total of 3 the EBX table
  // starts at 92.
  std::uint64_t table = 0x20 + 20 * total;
  for (std::uint64_t i = 0; i < count && core::ByteReader(sb).has(table + 8 * i, 8); ++i) {
    std::uint64_t e = table + 8 * i;
    auto name = read_cstring(sb, strings + core::ByteReader(sb).u32_at(e));
    // An entry without a readable name is left out, but later ones keep their table position i, so
    // the indices may have gaps.
    if (name) out.push_back(SbEbx{static_cast<std::uint32_t>(i), std::move(name->first), core::ByteReader(sb).u32_at(e + 4)});
  }
  return out;
}

}  // namespace vnk::assets
