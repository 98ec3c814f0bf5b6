/*
 * Turns an index into the bytes of a cache file and back. asset_cache_bytes writes magic, version,
 * header, CAS paths, entries and a CRC-32 trailer, and parse_asset_cache takes them in that order
 * through one Cursor, so a change on one side needs the same change on the other. A cache is taken
 * whole or not at all: damage, a different header or a count that does not fit gives nullopt. The
 * writer neither sorts nor checks the entries, so callers must pass them strictly ascending by
 * key, or the file is refused when read.
 */
#include <algorithm>
#include <unistd.h>

#include <zlib.h>

#include "bytes.hpp"
#include "cache.hpp"
#include "cas_file.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::assets {
namespace {

// Key 8, cas_path_id 2 and six 32-bit fields 24, with no padding.
constexpr std::size_t kEntryBytes = 34;
// Present flag 1, size 8, seconds 8, nanoseconds 4.
constexpr std::size_t kStampBytes = 21;

std::uint32_t crc32_of(std::string_view d) {
  // crc32_z takes a size_t length, so a body over 4 GiB is still summed whole.
  return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(d.data()), d.size()));
}

// A forward reader over the body; every take fails once the bytes run out.
struct Cursor {
  std::string_view d;
  std::uint64_t pos = 0;
  bool take(std::uint64_t n, std::string_view& out) {
    // A failed take leaves pos and out as they were.
    if (!core::ByteReader(d).has(pos, n)) return false;
    out = d.substr(pos, n);
    pos += n;
    return true;
  }
  bool num(unsigned width, std::uint64_t& v) {
    const core::ByteReader in(d);
    if (!in.has(pos, width)) return false;
    v = in.le_at(pos, width);
    pos += width;
    return true;
  }
};

bool read_header(Cursor& c, CacheHeader& h) {
  std::uint64_t mode, n, count;
  std::string_view folder;
  if (c.d.size() <= 16 || !c.num(1, mode) || !c.num(4, n) || !c.take(n, folder) || !core::is_valid_utf8(folder))
    return false;
  if (!c.num(4, count) || count != 7) return false;
  // Any mode byte passes here; the comparison with the expected header in parse_asset_cache turns
  // away a different one.
  h.index_mode = static_cast<IndexMode>(mode);
  h.folder_text = std::string(folder);
  for (FileStamp& s : h.stamps) {
    std::uint64_t present, size, secs, nanos;
    if (!c.num(1, present) || !c.num(8, size) || !c.num(8, secs) || !c.num(4, nanos)) return false;
    s = FileStamp{present != 0, size, secs, static_cast<std::uint32_t>(nanos)};
  }
  return true;
}

bool read_entries(Cursor& c, std::size_t cas_count, std::vector<AssetEntry>& entries) {
  std::uint64_t count;
  // The entries must fill the rest of the body exactly: with 68 bytes left only a count of 2
  // passes, and with 70 left no count does. This also bounds the reserve and lets the loop read
  // without further checks.
  if (!c.num(4, count) || (c.d.size() - c.pos) / kEntryBytes != count || (c.d.size() - c.pos) % kEntryBytes != 0)
    return false;
  // Room made once, each entry written once.
  entries.reserve(count);
  std::uint64_t previous = 0;
  for (std::uint64_t i = 0; i < count; ++i, c.pos += kEntryBytes) {
    const core::ByteReader d(c.d);
    const std::uint64_t p = c.pos;
    // cas_path_id is stored right after the key but is the last constructor argument, hence p + 8
    // at the end.
    const AssetEntry& e = entries.emplace_back(d.u64_at(p), d.u32_at(p + 10), d.u32_at(p + 14), d.u32_at(p + 18),
                                               d.u32_at(p + 22), d.u32_at(p + 26), d.u32_at(p + 30), d.u16_at(p + 8));
    // Lookups are binary searches: the keys must be strictly ascending.
    if (e.cas_path_id >= cas_count || (i > 0 && previous >= e.key)) return false;
    previous = e.key;
  }
  return true;
}

}  // namespace

std::optional<CacheContent> parse_asset_cache(std::string_view file, const CacheHeader& expected) {
  // Keeps size() - 4 from wrapping and leaves a body of at least 12 bytes, enough for magic and
  // version.
  if (file.size() < 16) return std::nullopt;
  std::string_view body = file.substr(0, file.size() - 4);
  if (crc32_of(body) != core::ByteReader(file).u32_at(file.size() - 4)) return std::nullopt;
  Cursor c{body};
  std::string_view magic;
  std::uint64_t version;
  if (!c.take(8, magic) || magic != kAssetCacheMagic || !c.num(4, version) || version != 1) return std::nullopt;
  CacheHeader h;
  // Compared before the paths and entries are parsed, so a stale cache costs no memory for them.
  if (!read_header(c, h) || h != expected) return std::nullopt;
  CacheContent out;
  std::uint64_t cas_count;
  if (!c.num(4, cas_count)) return std::nullopt;
  // Nothing is reserved from cas_count: a count too large for the bytes ends at the first failed
  // take.
  for (std::uint64_t i = 0; i < cas_count; ++i) {
    std::uint64_t len;
    std::string_view text;
    if (!c.num(2, len) || !c.take(len, text) || !core::is_valid_utf8(text)) return std::nullopt;
    out.cas_paths.emplace_back(text);
  }
  if (!read_entries(c, out.cas_paths.size(), out.entries)) return std::nullopt;
  return out;
}

std::optional<CacheContent> read_asset_cache(const std::filesystem::path& file, const CacheHeader& expected) {
  // An unreadable file counts as no cache, and its error is dropped.
  auto bytes = read_whole_file(file);
  if (!bytes) return std::nullopt;
  return parse_asset_cache(*bytes, expected);
}

std::string asset_cache_bytes(const CacheHeader& h, const std::vector<std::string>& cas_paths,
                              const std::vector<AssetEntry>& entries) {
  std::string out;
  std::size_t paths = 0;
  for (const auto& p : cas_paths) paths += 2 + std::min<std::size_t>(p.size(), 65535);
  // The exact final length; with no folder text, paths or entries it is 180 bytes, 147 of them the
  // seven stamps.
  out.reserve(8 + 4 + 1 + 4 + h.folder_text.size() + 4 + h.stamps.size() * kStampBytes + 4 + paths + 4 +
              entries.size() * kEntryBytes + 4);
  out.append(kAssetCacheMagic);
  bytes::put_le(out, 1, 4);
  bytes::put_le(out, static_cast<std::uint8_t>(h.index_mode), 1);
  bytes::put_le(out, h.folder_text.size(), 4);
  out.append(h.folder_text);
  bytes::put_le(out, h.stamps.size(), 4);
  for (const FileStamp& s : h.stamps) {
    bytes::put_le(out, s.present ? 1 : 0, 1);
    bytes::put_le(out, s.size, 8);
    bytes::put_le(out, s.mtime_secs, 8);
    bytes::put_le(out, s.mtime_nanos, 4);
  }
  bytes::put_le(out, cas_paths.size(), 4);
  for (const auto& p : cas_paths) {
    std::size_t len = std::min<std::size_t>(p.size(), 65535);
    bytes::put_le(out, len, 2);
    out.append(p, 0, len);
  }
  bytes::put_le(out, entries.size(), 4);
  // The entries are stored in place, in the room reserved above. The size is returned as asked:
  // libstdc++ 12 hands the operation the capacity instead.
  const std::size_t at = out.size(), end = at + entries.size() * kEntryBytes;
  out.resize_and_overwrite(end, [&entries, at, end](char* data, std::size_t) {
    char* p = data + at;
    for (const AssetEntry& e : entries) {
      p = bytes::store_le(p, e.key);
      // store_le writes as many bytes as the value's type has, so this field must be 16 bits wide
      // for an entry to fill its 34.
      p = bytes::store_le(p, e.cas_path_id);
      for (std::uint32_t v : {e.offset, e.size, e.range_start, e.range_end, e.logical_offset, e.logical_size})
        p = bytes::store_le(p, v);
    }
    return end;
  });
  // The sum is taken before put_le appends, so the trailer does not cover itself.
  bytes::put_le(out, crc32_of(out), 4);
  return out;
}

void write_asset_cache(const std::filesystem::path& file, const CacheHeader& header,
                       const std::vector<std::string>& cas_paths, const std::vector<AssetEntry>& entries) {
  std::string bytes = asset_cache_bytes(header, cas_paths, entries);
  // The process id in the temporary name keeps two processes from writing the same temporary file.
  if (!core::create_dirs(file.parent_path())) return;
  (void)core::write_file_atomic(file, bytes, ".tmp." + std::to_string(::getpid()), core::WriteSync::Unsynced);
}

}  // namespace vnk::assets
