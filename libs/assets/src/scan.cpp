/*
 * Builds asset entries and the list of cas archives from the game's install files. Each stage
 * feeds the next: layout.toc gives the catalogs, the globals tocs give the collectors, the
 * superbundles these name give chunk locations, and the manifests found through those chunks list
 * the files. Data is read before Patch, so in the catalog and collector maps a Patch value
 * replaces the Data one. The remaining tocs are read at most once, either before the manifests
 * when one of their chunks is lacking or at the end for files whose chunk was not located.
 */
#include <algorithm>

#include "cas_file.hpp"
#include "key_set.hpp"
#include "scan.hpp"
#include "vnk/core/text.hpp"

namespace vnk::assets {

// Kept in lower case because lowered names are compared with them and they serve as keys of the
// collector map. Their order also sets precedence: when two manifests list the same key, the one
// read first wins.
const std::array<std::string_view, 5> kCollectorNames = {
    "core/chunkfiles/chunkfilecollector", "core/chunkfiles/launch/cfc_gm_launch", "core/chunkfiles/cfc_gamemodes",
    "core/chunkfiles/cfc_additional_data", "core/chunkfiles/cfc_telstar"};

namespace {

bool is_collector_name(std::string_view lower) {
  for (auto n : kCollectorNames)
    if (n == lower) return true;
  return false;
}

// Reads a file found under the roots; nothing when it is not there.
AssetResult<std::optional<std::string>> read_if_present(const GameRoots& roots, std::string_view rel) {
  auto path = resolve_game_file(roots, rel);
  if (!path) return std::nullopt;
  auto bytes = read_whole_file(*path);
  // A file that is there but cannot be read is an error, not an absence.
  if (!bytes) return std::unexpected(bytes.error());
  return std::move(*bytes);
}

AssetResult<CatalogMap> read_catalogs(const GameRoots& roots) {
  CatalogMap catalogs;
  bool found = false;
  for (std::string_view rel : {"Data/layout.toc", "Patch/layout.toc"}) {
    auto file = read_if_present(roots, rel);
    if (!file) return std::unexpected(file.error());
    if (!*file) continue;
    found = true;
    if (auto r = read_layout_catalogs(**file, catalogs); !r) return std::unexpected(r.error());
  }
  // Either layout.toc is enough, but at least one catalog must come out of what was read.
  if (!found || catalogs.empty()) return std::unexpected(AssetError::invalid_game_dir(roots.root1));
  return catalogs;
}

// The collectors of the bundle win32/default_settings listed by one globals toc.
AssetResult<void> read_collectors(const GameRoots& roots, const CatalogMap& catalogs, OodleDecompressFn oodle,
                                  std::string_view toc_file, CollectorMap& collectors) {
  auto toc = read_binary_toc_header(toc_file);
  if (!toc) return std::unexpected(toc.error());
  auto record = find_toc_bundle(*toc, "win32/default_settings");
  if (!record) return std::unexpected(record.error());
  // A globals toc without this bundle is no error; it simply adds no collectors.
  if (!*record) return {};
  auto items = read_cas_bundle(**record);
  if (!items) return std::unexpected(items.error());
  if (items->empty()) return {};
  // Item 0 is the bundle's own directory; the ebx with index i is stored in item i + 1.
  auto stored = read_chunk_bytes(roots, catalogs, (*items)[0]);
  if (!stored) return std::unexpected(stored.error());
  auto sb = open_binary_sb(*stored, oodle);
  if (!sb) return std::unexpected(sb.error());
  for (const SbEbx& ebx : binary_sb_ebx(*sb)) {
    std::string lower = core::ascii_lower(ebx.name);
    // Widened to 64 bits so that adding 1 cannot wrap before the comparison. With 4 items the
    // highest index accepted is 2, which reads item 3.
    if (!is_collector_name(lower) || std::uint64_t{ebx.index} + 1 >= items->size()) continue;
    auto raw = read_chunk_bytes(roots, catalogs, (*items)[ebx.index + 1]);
    if (!raw) return std::unexpected(raw.error());
    auto ebx_bytes = decode_blocks(oodle, *raw, ebx.decoded_size);
    if (!ebx_bytes) return std::unexpected(ebx_bytes.error());
    auto c = read_chunk_file_collector(ebx.name, *ebx_bytes);
    if (!c) return std::unexpected(c.error());
    collectors.insert_or_assign(std::move(lower), std::move(*c));
  }
  return {};
}

// globals, globalsfull, then each collector's superbundle, in collector order.
std::vector<std::string> superbundle_names(const CollectorMap& collectors) {
  std::vector<std::string> names = {"globals", "globalsfull"};
  for (auto n : kCollectorNames) {
    auto it = collectors.find(std::string(n));
    if (it == collectors.end()) continue;
    std::string sb = core::ascii_lower(it->second.superbundle);
    // Collectors may share a superbundle or name none; dropping repeats and empty names keeps a
    // toc from being read twice.
    if (!sb.empty() && std::find(names.begin(), names.end(), sb) == names.end()) names.push_back(std::move(sb));
  }
  return names;
}

AssetResult<void> read_superbundles(const GameRoots& roots, const std::vector<std::string>& names, ChunkMap& chunks,
                                    DoneSet& done) {
  for (std::string_view folder : {"Data", "Patch"}) {
    for (const auto& name : names) {
      std::string rel = std::string(folder) + "/Win32/" + name + ".toc";
      auto file = read_if_present(roots, rel);
      if (!file) return std::unexpected(file.error());
      if (!*file) continue;
      auto toc = read_binary_toc_header(**file);
      if (!toc) return std::unexpected(toc.error());
      if (auto r = read_toc_chunks(*toc, chunks); !r) return std::unexpected(r.error());
      // Recorded only once the chunks are in the map, and lowered because the scan of the
      // remaining tocs compares lowered paths.
      done.insert(core::ascii_lower(rel));
    }
  }
  return {};
}

AssetResult<std::vector<std::string>> read_manifests(const GameRoots& roots, const CatalogMap& catalogs,
                                                     OodleDecompressFn oodle, const CollectorMap& collectors,
                                                     const ChunkMap& chunks) {
  std::vector<std::string> manifests;
  for (auto n : kCollectorNames) {
    auto c = collectors.find(std::string(n));
    if (c == collectors.end()) continue;
    const ChunkLocation* loc = chunks.find(c->second.manifest_chunk_id);
    // A collector whose manifest chunk has no known location is passed over; the scan fails only
    // if no manifest at all is left.
    if (!loc) continue;
    auto raw = read_chunk_bytes(roots, catalogs, *loc);
    if (!raw) return std::unexpected(raw.error());
    auto m = decode_blocks(oodle, *raw, c->second.manifest_size);
    if (!m) return std::unexpected(m.error());
    manifests.push_back(std::move(*m));
  }
  if (manifests.empty()) return std::unexpected(AssetError::no_legacy_manifest());
  return manifests;
}

}  // namespace

AssetResult<ScanResult> scan_game_data(const GameRoots& roots, OodleDecompressFn oodle) {
  auto catalogs = read_catalogs(roots);
  if (!catalogs) return std::unexpected(catalogs.error());

  CollectorMap collectors;
  for (std::string_view rel : {"Data/Win32/globals.toc", "Patch/Win32/globals.toc"}) {
    auto file = read_if_present(roots, rel);
    if (!file) return std::unexpected(file.error());
    if (!*file) continue;
    if (auto r = read_collectors(roots, *catalogs, oodle, **file, collectors); !r) return std::unexpected(r.error());
  }
  if (collectors.empty()) return std::unexpected(AssetError::no_legacy_manifest());

  ChunkMap chunks;
  DoneSet done;
  if (auto r = read_superbundles(roots, superbundle_names(collectors), chunks, done); !r) return std::unexpected(r.error());
  bool full_scan = collectors_need_full_scan(collectors, chunks);
  // Without this, a manifest whose chunk lies in a toc not yet read would be passed over.
  if (full_scan) scan_remaining_tocs(roots, done, chunks);

  auto manifests = read_manifests(roots, *catalogs, oodle, collectors, chunks);
  if (!manifests) return std::unexpected(manifests.error());

  // Sized by what the manifests hold, so the key set stays as small as the scan allows.
  std::size_t listed = 0;
  // Counts repeated keys as well, so it is an upper bound on the entries kept.
  for (const auto& m : *manifests) listed += manifest_entry_count(m);
  ScanResult out;
  out.entries.reserve(listed);
  CasPaths cas;
  KeySet seen(listed);
  std::vector<ManifestEntry> pending;
  // Files of one chunk follow each other in a manifest: the last chunk found, and the id of its
  // cas archive, are kept at hand.
  std::optional<Guid> last_chunk;
  const ChunkLocation* last_loc = nullptr;
  std::optional<std::uint16_t> last_id;
  for (const auto& m : *manifests) {
    for_each_manifest_entry(m, [&](const ManifestEntry& e) {
      // The insert is evaluated first, so an entry without a chunk still claims its key and later
      // entries with that key are dropped.
      if (!seen.insert(e.key) || !e.chunk) return;
      if (!last_chunk || !same_guid(*e.chunk, *last_chunk)) {
        last_chunk = e.chunk;
        // A miss is remembered as well, so a run of files from an unlocated chunk costs one
        // lookup. The pointer stays usable because the chunk map is not changed during this loop.
        last_loc = chunks.find(*e.chunk);
        last_id = last_loc ? register_cas_path(*catalogs, cas, *last_loc) : std::nullopt;
      }
      // Three outcomes: an unlocated chunk waits for the remaining tocs, a located one with a
      // registered archive becomes an entry, and one whose archive could not be registered is
      // dropped.
      if (!last_loc)
        pending.push_back(e);
      else if (last_id)
        out.entries.push_back(chunk_asset(e, *last_loc, *last_id));
    });
  }
  // After an early full scan there are no further tocs to search, so the pending entries are left
  // out.
  if (!pending.empty() && !full_scan) {
    scan_remaining_tocs(roots, done, chunks);
    // The locations are looked up afresh, since the scan above may have added to the map. These
    // entries land behind the others, so the result is not in manifest order.
    for (const ManifestEntry& e : pending)
      if (const ChunkLocation* loc = chunks.find(*e.chunk))
        if (auto a = register_chunk_asset(*catalogs, cas, e, *loc)) out.entries.push_back(*a);
  }
  // Each entry's cas_path_id is a position in this list, so its order must be kept. The entries
  // themselves are not sorted by key here, which find_asset_entry needs.
  out.cas_paths = std::move(cas.paths);
  return out;
}

}  // namespace vnk::assets
