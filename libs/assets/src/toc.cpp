/*
 * Reads a BinaryToc in two stages: read_binary_toc_header strips the signed header and loads the
 * table offsets and counts, then read_toc_chunks and find_toc_bundle follow those offsets into the
 * same body. Offsets count from the start of that body, not of the file. The header step does not
 * compare them with the body size, so the two readers make their own bounds checks. The record
 * that find_toc_bundle returns is a view into the caller's bytes.
 */
#include <algorithm>

#include "bytes.hpp"
#include "dbobject.hpp"
#include "fail.hpp"
#include "texts.hpp"
#include "toc.hpp"

namespace vnk::assets {
namespace {

using namespace bytes;


// Walks the Huffman code of one bundle name and compares it with `wanted` as it goes. False
// when the name differs, or when the code leaves the tables or runs past 8,192 bits.
bool name_equals(const BinaryToc& toc, std::uint64_t bit_pos, std::string_view wanted) {
  // Needs name_node_count >= 2 and both tables inside the body; find_toc_bundle checks this before
  // calling, and the reads below rest on it. Node n has its children at entries 2n and 2n + 1, and
  // the root owns the last pair: with 6 entries it is node 2, with children 4 and 5.
  const auto& h = toc.header;
  const std::uint64_t root = h.name_node_count / 2 - 1;
  std::uint64_t node = root;
  std::size_t matched = 0;
  for (std::uint64_t k = 0; k < 8192; ++k) {
    std::uint64_t p = bit_pos + k;
    if (p / 32 >= h.name_bits_count) return false;
    // Bits are taken from the low end of each big-endian word, so p = 35 is bit 3 of word 1.
    std::uint32_t word = core::ByteReader(toc.body).u32be_at(h.name_bits_offset + 4 * (p / 32));
    std::uint64_t child = 2 * node + ((word >> (p % 32)) & 1);
    if (child >= h.name_node_count) return false;
    std::uint32_t v = core::ByteReader(toc.body).u32be_at(h.name_node_offset + 4 * child);
    if (!(v & 0x80000000u)) {
      node = v;
      continue;
    }
    // A set top bit marks a leaf holding the inverted character: low byte 0x9E gives 'a' (0x61),
    // while 0xFF would invert to 0 and ends the name. The length test rejects a `wanted` that
    // merely begins with this name.
    if ((v & 0xFF) == 0xFF) return matched == wanted.size();
    char c = static_cast<char>(~v & 0xFF);
    // Just the stored name is lowercased, so a `wanted` with capital letters matches nothing.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (matched >= wanted.size() || wanted[matched] != c) return false;
    ++matched;
    node = root;
  }
  return false;
}

}  // namespace

AssetResult<BinaryToc> read_binary_toc_header(std::string_view file) {
  BinaryToc toc{skip_signed_header(file), {}};
  const auto b = toc.body;
  // 60 bytes reach exactly to the end of the last field, the word at 0x38.
  if (b.size() < 60) return format_error("BinaryToc", texts::toc_too_short(b.size()));
  std::uint32_t size = core::ByteReader(b).u32be_at(0);
  if (size != 0x3C) return format_error("BinaryToc", texts::bad_toc_header_size(size));
  auto& h = toc.header;
  h.bundle_table_offset = core::ByteReader(b).u32be_at(0x04);
  h.bundle_count = core::ByteReader(b).u32be_at(0x08);
  h.chunk_guid_table_offset = core::ByteReader(b).u32be_at(0x10);
  h.chunk_count = core::ByteReader(b).u32be_at(0x14);
  h.chunk_data_offset = core::ByteReader(b).u32be_at(0x18);
  h.name_bits_offset = core::ByteReader(b).u32be_at(0x20);
  h.name_bits_count = core::ByteReader(b).u32be_at(0x30);
  h.name_node_count = core::ByteReader(b).u32be_at(0x34);
  h.name_node_offset = core::ByteReader(b).u32be_at(0x38);
  return toc;
}

AssetResult<void> read_toc_chunks(const BinaryToc& toc, ChunkMap& map) {
  const auto b = toc.body;
  const auto& h = toc.header;
  constexpr const char* ctx = "BinaryToc::chunks";
  // Room for the chunks the file can hold, 20 bytes of GUID table each.
  map.reserve(map.size() + std::min<std::uint64_t>(h.chunk_count, b.size() / 20));
  for (std::uint64_t i = 0; i < h.chunk_count; ++i) {
    std::uint64_t e = h.chunk_guid_table_offset + 20 * i;
    if (!core::ByteReader(b).has(e, 16)) return format_error(ctx, texts::kChunkGuidTablePastEnd);
    if (!core::ByteReader(b).has(e + 16, 4)) return format_error(ctx, texts::kChunkIndexMissing);
    std::uint32_t word = core::ByteReader(b).u32be_at(e + 16);
    // Used entries have 1000 in the top four bits and 00 in the lowest two: 0x80000004 passes and
    // selects record 1. Other words are skipped without an error.
    if ((word & 0xF0000003u) != 0x80000000u) continue;
    std::uint64_t record = (word >> 2) & 0x03FFFFFFu;
    if (record >= h.chunk_count) continue;
    std::uint64_t r = h.chunk_data_offset + 16 * record;
    if (!core::ByteReader(b).has(r, 2)) return format_error(ctx, texts::kIsPatchMissing);
    if (!core::ByteReader(b).has(r + 2, 4)) return format_error(ctx, texts::kCatalogIdMissing);
    if (!core::ByteReader(b).has(r + 6, 2)) return format_error(ctx, texts::kCasNumMissing);
    if (!core::ByteReader(b).has(r + 8, 4)) return format_error(ctx, texts::kOffsetMissing);
    if (!core::ByteReader(b).has(r + 12, 4)) return format_error(ctx, texts::kCasSizeMissing);
    ChunkLocation loc{core::ByteReader(b).u32be_at(r + 2), core::ByteReader(b).u32be_at(r + 8), core::ByteReader(b).u32be_at(r + 12), core::ByteReader(b).u16be_at(r + 6), core::ByteReader(b).u16be_at(r) != 0};
    Guid g = guid_at(b, e);
    // The map is keyed by the GUID with its bytes in the reverse of table order, so lookups need
    // that order too.
    std::reverse(g.begin(), g.end());
    map.insert_or_assign(g, loc);
  }
  return {};
}

AssetResult<std::optional<std::string_view>> find_toc_bundle(const BinaryToc& toc, std::string_view name) {
  const auto b = toc.body;
  const auto& h = toc.header;
  if (h.bundle_count == 0 || h.name_node_count < 2) return std::nullopt;
  if (!core::ByteReader(b).has(h.name_node_offset, 4ull * h.name_node_count))
    return format_error("BinaryToc::Huffman", texts::kHuffmanNodesPastEnd);
  if (!core::ByteReader(b).has(h.name_bits_offset, 4ull * h.name_bits_count))
    return format_error("BinaryToc::Huffman", texts::kHuffmanBitsPastEnd);
  for (std::uint64_t i = 0; i < h.bundle_count; ++i) {
    std::uint64_t e = h.bundle_table_offset + 16 * i;
    // A bundle table that is cut short counts as "not found", not as an error.
    if (!core::ByteReader(b).has(e, 16)) return std::nullopt;
    if (!name_equals(toc, core::ByteReader(b).u32be_at(e), name)) continue;
    // The top two bits are not part of the size: 0x40000010 means 16 bytes.
    std::uint64_t size = core::ByteReader(b).u32be_at(e + 4) & 0x3FFFFFFFu;
    std::uint64_t offset = core::ByteReader(b).u64be_at(e + 8);
    std::uint64_t end;
    // The offset has 64 bits, so a wrapped sum could pass the end test below; the overflow is
    // caught first.
    if (!add(offset, size, end)) return format_error("BinaryToc::Bundle", texts::kBundleSizeOverflow);
    if (end > b.size()) return format_error("BinaryToc::Bundle", texts::kBundlePastEnd);
    return b.substr(offset, size);
  }
  return std::nullopt;
}

}  // namespace vnk::assets
