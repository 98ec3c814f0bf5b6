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
  std::uint64_t pos = 12;
  while (pos + 8 <= f.size()) {
    std::string_view tag = f.substr(pos, 4);
    std::uint64_t data = pos + 8;
    std::uint64_t end = data + le32(f, pos + 4);
    if (end > f.size()) break;
    if (tag == "EBXD") {
      std::uint64_t payload = (data + 15) / 16 * 16;
      out.ebxd = payload > end ? std::nullopt : std::optional(f.substr(payload, end - payload));
    } else if (tag == "EFIX") {
      out.efix = f.substr(data, end - data);
    }
    pos = (end + 1) / 2 * 2;
  }
  return out;
}

// The offset of instance 0 in the instance data, from the fixup tables.
AssetResult<std::uint32_t> first_instance(std::string_view name, std::string_view efix) {
  if (efix.size() < 20) return format_error("EFIX", texts::kFixupCount1Missing);
  std::uint64_t p = 24 + 16 * std::uint64_t{le32(efix, 0x10)};
  if (!fits(efix, p - 4, 4)) return format_error("EFIX", texts::kFixupCount2Missing);
  p += 4 * std::uint64_t{le32(efix, p - 4)};
  if (!fits(efix, p, 4)) return format_error("EFIX", texts::kFixupCount3Missing);
  if (le32(efix, p) == 0) return format_error("EFIX", texts::no_instances(name));
  if (!fits(efix, p + 4, 4)) return format_error("EFIX", texts::kFirstInstanceOffsetMissing);
  return le32(efix, p + 4);
}

}  // namespace

AssetResult<ChunkFileCollector> read_chunk_file_collector(std::string_view name, std::string_view ebx) {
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
  if (fits(data, inst, 0x30)) {
    std::uint64_t rel = le64(data, inst + 0x28), at;
    if (rel != 0 && add(inst + 0x28, rel, at))
      if (auto s = read_cstring(data, at)) c.superbundle = std::move(s->first);
  }
  if (!fits(data, inst, 0x40)) return format_error("ChunkFileCollector", texts::ebxd_too_short(name));
  if (!fits(data, inst, 0x44)) return format_error("ChunkFileCollector", texts::fixup_size_missing(name));
  if (!fits(data, inst, 0x48)) return format_error("ChunkFileCollector", texts::data_size_missing(name));
  c.manifest_chunk_id = guid_at(data, inst + 0x30);
  c.manifest_size = std::uint64_t{le32(data, inst + 0x40)} + le32(data, inst + 0x44);
  return c;
}

std::size_t manifest_entry_count(std::string_view m) {
  if (m.size() < 56) return 0;
  const std::uint64_t count = le32(m, 0x0C), table = le32(m, 0x10);
  return table > m.size() ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, (m.size() - table) / 28));
}

void for_each_manifest_entry(std::string_view m, const std::function<void(const ManifestEntry&)>& visit) {
  const std::size_t count = manifest_entry_count(m);
  if (count == 0) return;
  const std::uint64_t table = le32(m, 0x10), guids = le64(m, 0x30);
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t e = table + 28 * i;
    ManifestEntry me{le64(m, e), le32(m, e + 8), le32(m, e + 12), le32(m, e + 16), le32(m, e + 20), std::nullopt};
    std::uint64_t g;
    if (add(guids, 16 * std::uint64_t{le32(m, e + 24)}, g) && fits(m, g, 16)) {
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
