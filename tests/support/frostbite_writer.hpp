// Writers of the game's Frostbite data formats for tests: block streams, signed toc headers,
// DbObject layouts, BinaryToc with its Huffman name table, CasBundle records, BinarySb,
// RIFF EBX collectors and legacy manifests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vnk::test {

using Guid16 = std::array<std::uint8_t, 16>;
// A GUID whose bytes are all `seed`-derived and never all zero.
Guid16 test_guid(std::uint32_t seed);

// Little- and big-endian numbers appended to `out`.
void put_le(std::string& out, std::uint64_t v, unsigned width);
void put_be(std::string& out, std::uint64_t v, unsigned width);

// ---- block streams
enum class BlockCoding { Stored, Zlib, Zstd, Oodle };
// What the test Oodle library does with a payload: decode it, or return n - 1, or -1.
enum class OodleReply : std::uint8_t { Decode = 0, Short = 1, Fail = 2 };

// The 8-byte block header, fields as they stand (byte 5 = flag nibble << 4 | size bits 16-19).
std::string block_header(std::uint32_t decompressed, std::uint8_t type, std::uint32_t compressed,
                         std::uint8_t flag_nibble = 7);
// One block of at most 256 KiB of `plain`.
std::string encode_block(std::string_view plain, BlockCoding coding, OodleReply reply = OodleReply::Decode);
// `plain` in blocks of `block_size` bytes.
std::string encode_blocks(std::string_view plain, BlockCoding coding, std::size_t block_size = 0x10000);
// The payload the test Oodle library turns into `plain`.
std::string test_oodle_payload(std::string_view plain, OodleReply reply = OodleReply::Decode);
// The transform that library applies to each byte.
inline constexpr std::uint8_t kTestOodleXor = 0x5A;

// ---- toc files
// 00 D1 CE 01 and 552 more header bytes before `body`.
std::string signed_file(std::string_view body);

// DbObject values: a value's bytes (type byte, name for a named one, payload).
std::string db_string(std::string_view name, std::string_view text);  // stored with its NUL
std::string db_int32(std::string_view name, std::int32_t v);
std::string db_list(std::string_view name, const std::vector<std::string>& children);
std::string db_object(std::string_view name, const std::vector<std::string>& fields);
// The type byte with bit 7 set means "no name"; pass an empty name for unnamed values.
std::string db_value(std::uint8_t type, std::string_view name, std::string_view payload);
// The unsigned LEB128 form of v.
std::string varint(std::uint64_t v);

// installManifest.installChunks of (persistentIndex, installBundle), signed.
std::string layout_toc(const std::vector<std::pair<std::int32_t, std::string>>& install_chunks, bool signed_header = true);

// Where stored bytes lie: a cas archive (catalog, number, Data or Patch) and a range in it.
struct CasSpot {
  std::uint32_t catalog_id = 0;
  std::uint16_t cas_num = 0;
  bool is_patch = false;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

struct TocChunkRow {
  Guid16 guid;  // natural order; stored reversed
  CasSpot spot;
};
struct TocBundleRow {
  std::string name;    // Huffman-coded as written
  std::string record;  // the CasBundle record
  std::uint32_t size_flags = 0;  // OR-ed into the size field's top two bits
};
std::string binary_toc(const std::vector<TocChunkRow>& chunks, const std::vector<TocBundleRow>& bundles,
                       bool signed_header = true);

std::string cas_bundle(const std::vector<CasSpot>& items);

// A BinarySb (from its magic) listing EBX assets (name, decoded size).
std::string binary_sb(const std::vector<std::pair<std::string, std::uint32_t>>& ebx);

// A ChunkFileCollector EBX file.
std::string collector_ebx(std::string_view superbundle, const Guid16& manifest_id, std::uint32_t fixup_size,
                          std::uint32_t data_size);

struct ManifestRow {
  std::uint64_t key = 0;
  std::uint32_t range_start = 0, range_end = 0, logical_offset = 0, logical_size = 0;
  std::optional<Guid16> chunk;  // none: an all-zero GUID
};
std::string manifest(const std::vector<ManifestRow>& rows);

}  // namespace vnk::test
