/*
 * Finds a legacy-file manifest and lists its entries. read_chunk_file_collector walks the RIFF
 * chunks of an EBX file, gets the first instance's offset from the EFIX tables and reads the
 * manifest's GUID and size from that instance in EBXD. The manifest functions work on the decoded
 * manifest: manifest_entry_count settles how many entries fit, and the other two rely on it for
 * their bounds.
 */
#include <algorithm>

#include "bytes.hpp"
#include "collector.hpp"
#include "dbobject.hpp"
#include "fail.hpp"
#include "texts.hpp"

namespace vnk::assets {
namespace {

using namespace bytes;


struct RiffChunks {
  std::optional<std::string_view> ebxd;  // the instance data
  std::optional<std::string_view> efix;
};

RiffChunks walk_riff(std::string_view f) {
  RiffChunks out;
  // Past "RIFF", the 32-bit size and the "EBX" form type.
  std::uint64_t pos = 12;
  while (pos + 8 <= f.size()) {
    std::string_view tag = f.substr(pos, 4);
    std::uint64_t data = pos + 8;
    std::uint64_t end = data + core::ByteReader(f).u32_at(pos + 4);
    // A chunk running past the end stops the walk, but those found before it are kept.
    if (end > f.size()) break;
    if (tag == "EBXD") {
      // The payload starts at the next multiple of 16 counted from the start of the file: data at
      // 20 gives 32. If that lies past the chunk's end, the chunk counts as missing.
      std::uint64_t payload = (data + 15) / 16 * 16;
      out.ebxd = payload > end ? std::nullopt : std::optional(f.substr(payload, end - payload));
    } else if (tag == "EFIX") {
      out.efix = f.substr(data, end - data);
    }
    // Chunks start at even offsets, so an end of 45 continues at 46.
    pos = (end + 1) / 2 * 2;
  }
  return out;
}

// The offset of instance 0 in the instance data, from the fixup tables.
AssetResult<std::uint32_t> first_instance(std::string_view name, std::string_view efix) {
  if (efix.size() < 20) return format_error("EFIX", texts::kFixupCount1Missing);
  // The first count is followed by 16-byte records, then a second count with 4-byte records, then
  // a third count and the offset wanted. With counts of 1 and 3, the second count is at 36, the
  // third at 52 and the offset at 56.
  std::uint64_t p = 24 + 16 * std::uint64_t{core::ByteReader(efix).u32_at(0x10)};
  if (!core::ByteReader(efix).has(p - 4, 4)) return format_error("EFIX", texts::kFixupCount2Missing);
  p += 4 * std::uint64_t{core::ByteReader(efix).u32_at(p - 4)};
  if (!core::ByteReader(efix).has(p, 4)) return format_error("EFIX", texts::kFixupCount3Missing);
  if (core::ByteReader(efix).u32_at(p) == 0) return format_error("EFIX", texts::no_instances(name));
  if (!core::ByteReader(efix).has(p + 4, 4)) return format_error("EFIX", texts::kFirstInstanceOffsetMissing);
  return core::ByteReader(efix).u32_at(p + 4);
}

}  // namespace

AssetResult<ChunkFileCollector> read_chunk_file_collector(std::string_view name, std::string_view ebx) {
  // The length is passed because the fourth byte is a NUL, which would otherwise end the literal.
  if (ebx.size() < 12 || !ebx.starts_with("RIFF") || ebx.substr(8, 4) != std::string_view("EBX\0", 4))
    return format_error("RIFF EBX", texts::bad_riff_magic(name));
  if (ebx.size() < 20) return format_error("RIFF EBX", texts::ebxd_missing(name));
  RiffChunks chunks = walk_riff(ebx);
  if (!chunks.ebxd) return format_error("RIFF EBX", texts::ebxd_missing(name));
  if (!chunks.efix) return format_error("RIFF EBX", texts::efix_missing(name));
  auto inst_offset = first_instance(name, *chunks.efix);
  if (!inst_offset) return std::unexpected(inst_offset.error());
  const std::string_view data = *chunks.ebxd;
  const std::uint64_t inst = *inst_offset;

  ChunkFileCollector c{std::string(name)};
  if (core::ByteReader(data).has(inst, 0x30)) {
    // The name's offset is relative to the field that holds it: with inst 0x40 and a value of 0x58
    // the string is at 0x68 + 0x58 = 0xC0. Zero, overflow or an unreadable string leaves
    // superbundle empty without an error.
    std::uint64_t rel = core::ByteReader(data).u64_at(inst + 0x28), at;
    if (rel != 0 && add(inst + 0x28, rel, at))
      if (auto s = read_cstring(data, at)) c.superbundle = std::move(s->first);
  }
  if (!core::ByteReader(data).has(inst, 0x40)) return format_error("ChunkFileCollector", texts::ebxd_too_short(name));
  if (!core::ByteReader(data).has(inst, 0x44)) return format_error("ChunkFileCollector", texts::fixup_size_missing(name));
  if (!core::ByteReader(data).has(inst, 0x48)) return format_error("ChunkFileCollector", texts::data_size_missing(name));
  c.manifest_chunk_id = guid_at(data, inst + 0x30);
  // Widened before adding, so two large 32-bit sizes do not wrap.
  c.manifest_size = std::uint64_t{core::ByteReader(data).u32_at(inst + 0x40)} + core::ByteReader(data).u32_at(inst + 0x44);
  return c;
}

std::size_t manifest_entry_count(std::string_view m) {
  // The header is 56 bytes, which also covers the 64-bit GUID table offset at 0x30.
  if (m.size() < 56) return 0;
  const std::uint64_t count = core::ByteReader(m).u32_at(0x0C), table = core::ByteReader(m).u32_at(0x10);
  // 200 bytes with the table at 56 hold (200 - 56) / 28 = 5 entries, even if 10 are declared.
  return table > m.size() ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, (m.size() - table) / 28));
}

void for_each_manifest_entry(std::string_view m, const std::function<void(const ManifestEntry&)>& visit) {
  const std::size_t count = manifest_entry_count(m);
  if (count == 0) return;
  const std::uint64_t table = core::ByteReader(m).u32_at(0x10), guids = core::ByteReader(m).u64_at(0x30);
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t e = table + 28 * i;
    ManifestEntry me{core::ByteReader(m).u64_at(e), core::ByteReader(m).u32_at(e + 8), core::ByteReader(m).u32_at(e + 12), core::ByteReader(m).u32_at(e + 16), core::ByteReader(m).u32_at(e + 20), std::nullopt};
    std::uint64_t g;
    // The last field is an index into the table of 16-byte GUIDs. An index out of range or an
    // all-zero GUID leaves chunk empty, but the entry is still visited, so the number of visits
    // equals manifest_entry_count.
    if (add(guids, 16 * std::uint64_t{core::ByteReader(m).u32_at(e + 24)}, g) && core::ByteReader(m).has(g, 16)) {
      Guid id = guid_at(m, g);
      if (!same_guid(id, Guid{})) me.chunk = id;
    }
    visit(me);
  }
}

std::vector<ManifestEntry> read_manifest_entries(std::string_view m) {
  std::vector<ManifestEntry> out;
  for_each_manifest_entry(m, [&](const ManifestEntry& e) { out.push_back(e); });
  return out;
}

}  // namespace vnk::assets
