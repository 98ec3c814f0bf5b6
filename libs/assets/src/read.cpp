/*
 * Turns a game path, or an index entry, into the decoded bytes of one file. The path is hashed to
 * a key, the key is looked up by binary search, and the entry found tells which cas archive holds
 * the file, which stretch of its blocks to decode and which slice of the output to keep. Reading
 * an entry reports what went wrong, while the lookups by path turn a missing entry and a failed
 * read alike into an empty result. The head and crest readers go through the path lookup and
 * convert the DDS bytes to PNG.
 */
#include "vnk/assets/read.hpp"

#include <fmt/format.h>

#include "asset_files.hpp"
#include "blocks.hpp"
#include "cas_file.hpp"
#include "dds.hpp"
#include "roots.hpp"
#include "texts.hpp"

namespace vnk::assets {
namespace {

AssetError block(std::string message) { return AssetError::block(std::move(message)); }

// The end is checked before substr, which would quietly return fewer bytes when the size runs
// over. With 100 decoded bytes, start 90 and size 10 passes; size 11 is an error.
AssetResult<std::string> slice(const std::string& decoded, std::uint64_t start, std::uint64_t size,
                               std::string_view message) {
  std::uint64_t end = start + size;
  if (end > decoded.size())
    return std::unexpected(block(texts::too_few_bytes(message, start, end, decoded.size())));
  return decoded.substr(start, size);
}

// Blocks in front of range_start are stepped over by their headers; gives the output they
// would have produced.
AssetResult<std::uint64_t> skip_to_range(const DataFile& file, const AssetEntry& e) {
  std::uint64_t pos = 0, skipped = 0;
  // Stops at the first block boundary at or past range_start. With stored blocks of 108 and 58
  // bytes, headers included, a range_start of 166 is met exactly; 150 also stops at 166 and is
  // refused below, as decoding has to begin at a block header.
  while (pos < e.range_start) {
    auto header_bytes = file.read(std::uint64_t{e.offset} + pos, 8);
    if (!header_bytes) return std::unexpected(header_bytes.error());
    auto h = parse_block_header(*header_bytes, 0);
    if (!h) return std::unexpected(h.error());
    pos += 8 + h->compressed_size;
    skipped += h->decompressed_size;
  }
  if (pos != e.range_start)
    return std::unexpected(block(texts::range_start_off_block(e.range_start, pos)));
  return skipped;
}

}  // namespace

std::uint64_t asset_key(std::string_view game_path) {
  // 64-bit FNV-1: multiply first, then xor, wrapping modulo 2^64. Backslashes and ASCII capitals
  // are folded first, so "Data\UI" and "data/ui" give one key; index keys must be formed the same
  // way to be found.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char ch : game_path) {
    // Where char is signed, a byte above 0x7f would otherwise be sign-extended and disturb the
    // upper bits of the hash.
    auto c = static_cast<std::uint8_t>(ch);
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
    h = (h * 0x100000001b3ULL) ^ c;
  }
  return h;
}

// The entries must be in ascending key order. The pointer returned leads into the index and lasts
// only while its entries are left unchanged.
const AssetEntry* find_asset_entry(const AssetIndex& index, std::uint64_t key) {
  const auto& v = index.entries;
  if (v.empty()) return nullptr;
  std::size_t base = 0, size = v.size();
  // Keeps in the window the last entry whose key is not above the wanted one. For 40 in 10, 20,
  // 30, 40, 50, base goes 0, 2, 3, 3 while size goes 5, 3, 2, 1. A key below the first leaves base
  // at 0 and fails the final comparison.
  while (size > 1) {
    std::size_t half = size / 2;
    if (v[base + half].key <= key) base += half;
    size -= half;
  }
  return v[base].key == key ? &v[base] : nullptr;
}

AssetResult<std::string> read_asset_entry(const AssetIndex& index, const AssetEntry& e) {
  if (e.cas_path_id >= index.cas_paths.size())
    return std::unexpected(AssetError::format(texts::kIndexContext, texts::kCasPathIdOutside));
  const std::string& rel = index.cas_paths[e.cas_path_id];
  auto path = resolve_game_file(index.roots, rel);
  if (!path) return std::unexpected(AssetError::format("CAS", texts::data_file_missing(rel)));
  if (e.logical_size > kMaxDecodedSize)
    return std::unexpected(block(texts::legacy_file_too_large(e.logical_size)));
  // A range_end of 0 means the range runs to the end of the stored chunk.
  std::uint32_t range_end = e.range_end == 0 ? e.size : e.range_end;
  if (e.range_start > range_end || range_end > e.size)
    return std::unexpected(block(texts::bad_block_range(e.range_start, range_end, e.size)));
  auto file = DataFile::open(*path);
  if (!file) return std::unexpected(file.error());

  if (e.range_start == 0) {
    auto raw = file->read(e.offset, range_end);
    if (!raw) return std::unexpected(raw.error());
    // The file is the whole chunk, so its logical size is the length expected of the decoder and
    // nothing needs cutting out.
    if (range_end == e.size && e.logical_offset == 0) return decode_blocks(index.oodle_decompress, *raw, e.logical_size);
    auto decoded = decode_blocks(index.oodle_decompress, *raw);
    if (!decoded) return std::unexpected(decoded.error());
    return slice(*decoded, e.logical_offset, e.logical_size, texts::kShortAfterDecoding);
  }
  auto skipped = skip_to_range(*file, e);
  if (!skipped) return std::unexpected(skipped.error());
  auto raw = file->read(std::uint64_t{e.offset} + e.range_start, range_end - e.range_start);
  if (!raw) return std::unexpected(raw.error());
  auto decoded = decode_blocks(index.oodle_decompress, *raw);
  if (!decoded) return std::unexpected(decoded.error());
  // logical_offset counts from the start of the chunk's decoded output, but only the blocks from
  // range_start on were decoded. With 65536 bytes skipped, offset 70000 becomes 4464. A smaller
  // offset than the skipped amount would wrap the unsigned subtraction.
  if (e.logical_offset < *skipped)
    return std::unexpected(block(texts::logical_offset_before_blocks(e.logical_offset, *skipped)));
  return slice(*decoded, e.logical_offset - *skipped, e.logical_size, texts::kShortPacked);
}

std::optional<std::string> read_asset(const AssetIndex& index, std::string_view game_path) {
  const AssetEntry* e = find_asset_entry(index, asset_key(game_path));
  if (!e) return std::nullopt;
  auto bytes = read_asset_entry(index, *e);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::string head_path(std::uint32_t player_id) { return fmt::format("data/ui/imgAssets/heads/p{}.dds", player_id); }

std::string crest_path(std::uint32_t team_id, std::string_view shade) {
  return fmt::format("data/ui/imgAssets/{}/{}/l{}.dds", "crest", shade, team_id);
}

std::optional<std::string> read_head_png(const AssetIndex& index, std::uint32_t player_id) {
  auto dds = read_asset(index, head_path(player_id));
  if (!dds) return std::nullopt;
  return decode_dds_to_png(*dds);
}

std::optional<std::string> read_crest_png(const AssetIndex& index, std::uint32_t team_id) {
  auto dds = read_asset(index, crest_path(team_id, "dark"));
  // The light crest is tried only when the dark one cannot be read.
  if (!dds) dds = read_asset(index, crest_path(team_id, "light"));
  if (!dds) return std::nullopt;
  return decode_dds_to_png(*dds);
}

}  // namespace vnk::assets
