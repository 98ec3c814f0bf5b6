/*
 * Builds the asset index of a game folder, from the cache file when read_asset_cache accepts it,
 * else from a scan. The decompression library is loaded first in both cases, because the finished
 * index carries it along with a function pointer into it. Scanned entries are sorted by key,
 * saved, and then moved into the index. open_asset_index chooses the mode and falls back from
 * ModData to Game.
 */
#include "vnk/assets/index.hpp"

#include <algorithm>
#include <utility>

#include "cache.hpp"
#include "index_build.hpp"
#include "scan.hpp"
#include "texts.hpp"
#include "vnk/core/files.hpp"

namespace vnk::assets {
namespace {

constexpr std::string_view kOodleLibraryName = "oo2core_9_win64.dll";
constexpr std::string_view kModDataFolder = "FIFAModData";

// The function lies inside the library, so `decompress` may be called only while `library` is
// held; the two must travel together.
struct Oodle {
  std::unique_ptr<platform::LoadedLibrary> library;
  OodleDecompressFn decompress;
};

AssetResult<Oodle> load_oodle(const fs::path& game_dir, const platform::DynamicLibrary& loader) {
  fs::path path = game_dir / core::path_from_utf8(kOodleLibraryName);
  // Tested before loading, so that an absent file gets its own message instead of a loader code.
  if (!core::is_file(path)) return std::unexpected(AssetError::oodle_load(path, texts::kOodleFileMissing));
  auto lib = loader.load(path);
  if (!lib) return std::unexpected(AssetError::oodle_load(path, texts::oodle_not_loaded(lib.error())));
  auto fn = (*lib)->symbol("OodleLZ_Decompress");
  if (!fn) {
    std::uint32_t code = fn.error();
    lib->reset();
    return std::unexpected(AssetError::oodle_load(path, texts::oodle_no_decompress(code)));
  }
  return Oodle{std::move(*lib), reinterpret_cast<OodleDecompressFn>(*fn)};
}

// Keys are hashes: their top 16 bits deal the entries into buckets of about one entry each,
// in one pass with no chain of dependent reads, and each bucket is then sorted on its own.
void sort_by_key(std::vector<AssetEntry>& entries) {
  if (entries.size() < 2) return;
  // One 32-bit counter for each value of the top 16 bits; the positions below need fewer than 2^32
  // entries.
  std::vector<std::uint32_t> next(1 << 16);
  for (const AssetEntry& e : entries) ++next[e.key >> 48];
  std::uint32_t sum = 0;
  // Turns the counts into start positions: 2, 0, 3 become 0, 2, 2, and sum ends at 5.
  for (std::uint32_t& s : next) sum += std::exchange(s, sum);
  std::vector<AssetEntry> sorted(entries.size());
  for (const AssetEntry& e : entries) sorted[next[e.key >> 48]++] = e;
  // Each bucket now ends where the next one starts.
  auto by_key = [](const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; };
  // In the same example the dealt buckets end at 2, 2 and 5, so the ranges are [0,2), [2,2) and
  // [2,5). Buckets already follow each other by their top bits, so sorting inside each one orders
  // the whole. Equal keys come out in no fixed order.
  for (std::size_t b = 0, begin = 0; b < next.size(); begin = next[b++])
    if (next[b] - begin > 1) std::sort(sorted.begin() + begin, sorted.begin() + next[b], by_key);
  entries.swap(sorted);
}

GameRoots roots_of(const fs::path& game_dir, IndexMode mode) {
  if (mode == IndexMode::Game) return GameRoots{game_dir, std::nullopt};
  return GameRoots{game_dir / core::path_from_utf8(kModDataFolder), game_dir};
}

// The cache file name of a mode.
std::string_view asset_cache_name(IndexMode mode) {
  // Each mode has its own file, so changing modes does not overwrite the other cache.
  return mode == IndexMode::Game ? "vnk_assets_v1_game.bin" : "vnk_assets_v1_moddata.bin";
}

}  // namespace

AssetResult<AssetIndex> build_asset_index(const fs::path& game_dir, const fs::path& cache_dir, IndexMode mode,
                                          const platform::DynamicLibrary& loader) {
  auto oodle = load_oodle(game_dir, loader);
  if (!oodle) return std::unexpected(oodle.error());
  AssetIndex index{roots_of(game_dir, mode), {}, {}, oodle->decompress, std::move(oodle->library), mode};
  // Made before the scan and saved unchanged after it, so the same header serves for the check and
  // for the new file.
  CacheHeader header = make_cache_header(game_dir, mode);
  fs::path cache_file = cache_dir / core::path_from_utf8(asset_cache_name(mode));
  // Entries from the cache are not sorted again, since they were sorted before they were saved.
  if (auto cached = read_asset_cache(cache_file, header)) {
    index.cas_paths = std::move(cached->cas_paths);
    index.entries = std::move(cached->entries);
    return index;
  }
  // On error the index, and with it the library, is released before the error is given.
  auto scan = scan_game_data(index.roots, index.oodle_decompress);
  if (!scan) return std::unexpected(scan.error());
  // An empty scan counts as a failure and leaves the cache file unwritten.
  if (scan->entries.empty()) return std::unexpected(AssetError::no_legacy_manifest());
  sort_by_key(scan->entries);
  // This has to come before the moves below, which take the contents of both vectors.
  write_asset_cache(cache_file, header, scan->cas_paths, scan->entries);
  index.cas_paths = std::move(scan->cas_paths);
  index.entries = std::move(scan->entries);
  return index;
}

AssetResult<AssetIndex> open_asset_index(const fs::path& game_dir, const fs::path& cache_dir,
                                         const platform::DynamicLibrary& loader) {
  fs::path mod_data = game_dir / core::path_from_utf8(kModDataFolder);
  // One layout.toc in either folder is enough to try ModData.
  bool mod_mode = core::is_file(mod_data / "Patch" / "layout.toc") || core::is_file(mod_data / "Data" / "layout.toc");
  if (!mod_mode) return build_asset_index(game_dir, cache_dir, IndexMode::Game, loader);
  auto index = build_asset_index(game_dir, cache_dir, IndexMode::ModData, loader);
  // Any ModData error is dropped here, and the caller sees only the outcome of the Game attempt.
  if (index) return index;
  return build_asset_index(game_dir, cache_dir, IndexMode::Game, loader);
}

}  // namespace vnk::assets
