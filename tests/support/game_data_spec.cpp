// The whole game data tree of a GameDataSpec.
#include "support/game_data_tree.hpp"

namespace vnk::test {
namespace {

const char* const kCollectors[] = {"Core/ChunkFiles/ChunkFileCollector", "core/chunkfiles/launch/cfc_gm_launch",
                                   "core/chunkfiles/cfc_gamemodes", "core/chunkfiles/cfc_additional_data",
                                   "core/chunkfiles/cfc_telstar"};

// Manifests, collectors and the BinarySb go to the first catalog, file and filler chunks to the
// second.
constexpr std::uint32_t kMetaCatalog = 1, kFileCatalog = 2;

// Consecutive files sharing a chunk: at most `per`, and a file of its own alone.
std::vector<std::pair<std::size_t, std::size_t>> chunk_groups(const GameDataSpec& s) {
  const std::size_t per = s.files_per_chunk ? s.files_per_chunk : 1;
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  for (std::size_t i = 0; i < s.files.size(); ++i) {
    // The file after an own-chunk file must also open a group, or it would join that file's chunk.
    // With three files per chunk and only the middle of three marked, the half-open ranges are
    // (0,1), (1,2), (2,3).
    bool alone = s.files[i].own_chunk || (i > 0 && s.files[i - 1].own_chunk);
    if (groups.empty() || alone || groups.back().second - groups.back().first >= per)
      groups.emplace_back(i, i);
    ++groups.back().second;
  }
  return groups;
}

// Packs the files into chunks listed in `toc`; gives each manifest its rows.
std::vector<std::vector<ManifestRow>> put_files(GameDataWriter& w, const GameDataSpec& s, const std::string& toc) {
  std::vector<std::vector<ManifestRow>> rows(s.manifests.size());
  std::uint32_t chunk = 0;
  for (auto [first, end] : chunk_groups(s)) {
    // Each file starts a block, so the first one read as the whole chunk stops at its end.
    std::string stored;
    std::vector<std::uint32_t> offsets;
    std::uint32_t plain_size = 0;
    for (std::size_t i = first; i < end; ++i) {
      offsets.push_back(plain_size);
      plain_size += static_cast<std::uint32_t>(s.files[i].bytes.size());
      stored += encode_blocks(s.files[i].bytes, s.file_coding);
    }
    CasSpot spot = w.put(stored, kFileCatalog, static_cast<std::uint16_t>(1 + chunk % 3), s.patch);
    // Seeds for file chunks start 100000 above those for manifests, which keeps the two sets apart
    // below that many manifests. The counter moves on only here, after it has chosen the cas
    // number, which cycles through 1, 2, 3.
    Guid16 guid = test_guid(s.guid_seed + 100000 + chunk++);
    w.toc_chunk(toc, guid, spot);
    for (std::size_t i = first; i < end; ++i) {
      const GameFile& f = s.files[i];
      ManifestRow r{test_asset_key(f.game_path), 0, 0, offsets[i - first], static_cast<std::uint32_t>(f.bytes.size()), guid};
      // The chunk is still stored and listed in the toc; only the manifest row loses its GUID.
      if (f.without_chunk) r.chunk.reset();
      // Files are dealt to the manifests in turn, so there must be at least one manifest whenever
      // there are files. With two, files 0 and 2 go to the first.
      rows[i % rows.size()].push_back(r);
    }
  }
  return rows;
}

void put_filler_tocs(GameDataWriter& w, const GameDataSpec& s, const std::string& folder) {
  // One stored block backs every filler entry, so the tocs grow in chunks without adding data.
  // Each toc takes 40 seeds of its own: toc 2 starts at 5000080.
  CasSpot filler = w.put(encode_block("filler", BlockCoding::Stored), kFileCatalog, 9, s.patch);
  for (std::size_t t = 0; t < s.extra_tocs; ++t) {
    std::string rel = folder + "/Win32/sb_" + std::to_string(t) + ".toc";
    for (std::uint32_t c = 0; c < 40; ++c) w.toc_chunk(rel, test_guid(static_cast<std::uint32_t>(5000000 + t * 40 + c)), filler);
  }
}

}  // namespace

std::vector<CodedChunk> write_game_data(const fs::path& root, const GameDataSpec& s) {
  GameDataWriter w(root);
  const std::string folder = s.patch ? "Patch" : "Data";
  w.catalog(s.patch, kMetaCatalog, "win32/installpackage_00");
  w.catalog(s.patch, kFileCatalog, s.file_bundle);
  const std::string globals = folder + "/Win32/globals.toc";
  const std::string chunk_toc = folder + "/Win32/" + s.chunk_toc + ".toc";
  const std::string superbundle = s.name_superbundle && s.chunk_toc != "globals" ? s.chunk_toc : "";

  auto rows = put_files(w, s, s.file_toc.empty() ? chunk_toc : folder + "/Win32/" + s.file_toc + ".toc");
  // Slot 0 is held for the BinarySb, which can be built only after the loop has gathered every
  // collector's size.
  std::vector<CasSpot> items(1);
  std::vector<CodedChunk> coded;
  std::vector<std::pair<std::string, std::uint32_t>> ebx;
  for (std::size_t m = 0; m < s.manifests.size(); ++m) {
    std::string bytes = manifest(rows[m]);
    CasSpot spot = w.put(encode_blocks(bytes, s.manifests[m]), kMetaCatalog, 1, s.patch);
    coded.push_back({w.cas_file(spot), spot, bytes.size()});
    Guid16 guid = test_guid(static_cast<std::uint32_t>(s.guid_seed + m + 1));
    w.toc_chunk(chunk_toc, guid, spot);
    auto half = static_cast<std::uint32_t>(bytes.size() / 2);
    // The two sizes add up to the manifest's size plus the delta: 101 bytes give 50 and 51 with
    // delta 0, and 50 and 52 with delta 1.
    auto rest = static_cast<std::uint32_t>(static_cast<std::int64_t>(bytes.size()) - half + s.manifest_size_delta);
    std::string collector = collector_ebx(superbundle, guid, half, rest);
    CasSpot c = w.put(encode_blocks(collector, s.meta_coding), kMetaCatalog, 1, s.patch);
    coded.push_back({w.cas_file(c), c, collector.size()});
    items.push_back(c);
    ebx.emplace_back(kCollectors[m % 5], static_cast<std::uint32_t>(collector.size()));
  }
  ebx.insert(ebx.begin(), {"ui/someasset", 10});  // an EBX asset that is no collector
  // The non-collector asset put first in `ebx` needs an item too, so one is copied in behind slot
  // 0. This keeps ebx[k] matched with items[k + 1]; without it each collector name would point at
  // its neighbour's bytes.
  items.insert(items.begin() + 1, items.back());
  const std::string sb_bytes = binary_sb(ebx);
  CasSpot sb = w.put(encode_blocks(sb_bytes, s.meta_coding), kMetaCatalog, 1, s.patch);
  // The result lists each manifest followed by its collector, then the BinarySb last, so two
  // manifests give five entries. File and filler chunks are not in it.
  coded.push_back({w.cas_file(sb), sb, sb_bytes.size()});
  items[0] = sb;
  w.toc_bundle(globals, "win32/ui_other", cas_bundle({}));
  w.toc_bundle(globals, "win32/default_settings", cas_bundle(items));
  put_filler_tocs(w, s, folder);
  w.write();
  return coded;
}

}  // namespace vnk::test
