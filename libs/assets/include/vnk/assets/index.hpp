// The asset index of a game folder: every legacy file of its data by key, where it lies in the
// cas archives, and the game's Oodle library that decodes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vnk/assets/error.hpp"
#include "vnk/platform/dynamic_library.hpp"

namespace vnk::assets {

namespace fs = std::filesystem;

// 0: the game's own Data and Patch folders; 1: FIFAModData first, the game folder second.
enum class IndexMode : std::uint8_t { Game = 0, ModData = 1 };

// One file of the game's data as the index knows it.
struct AssetEntry {
  std::uint64_t key = 0;             // asset_key of the file's game path
  std::uint32_t offset = 0;          // where the file's chunk starts in its cas archive
  std::uint32_t size = 0;            // stored length of the chunk
  std::uint32_t range_start = 0;     // first byte of the chunk to read, from `offset`
  std::uint32_t range_end = 0;       // end of the bytes to read, from `offset`; 0 for `size`
  std::uint32_t logical_offset = 0;  // where the file starts in the decoded chunk
  std::uint32_t logical_size = 0;    // the file's length
  std::uint16_t cas_path_id = 0;     // index into the cas paths
  friend bool operator==(const AssetEntry&, const AssetEntry&) = default;
};

// The one or two folders that relative game-data paths are looked up under. Game mode: root1
// is the game folder. Mod-data mode: root1 is its FIFAModData, root2 the game folder.
struct GameRoots {
  fs::path root1;
  std::optional<fs::path> root2;
};

// OodleLZ_Decompress of the game's Oodle library: source, source length, destination, wanted
// length, fuzz-safe, check-CRC, verbosity, decoder buffer base and size, callback, callback
// data, decoder memory and size, thread phase; returns the number of bytes produced.
using OodleDecompressFn = std::int64_t (*)(const void* src, std::int64_t src_len, void* dst, std::int64_t dst_len,
                                           std::int32_t fuzz_safe, std::int32_t check_crc, std::int32_t verbosity,
                                           void* dec_buf_base, std::int64_t dec_buf_size, void* callback,
                                           void* callback_user, void* decoder_memory, std::int64_t decoder_memory_size,
                                           std::int32_t thread_phase);

// Immutable once made; read by many threads at once. The Oodle library stays loaded while the
// index exists.
struct AssetIndex {
  GameRoots roots;
  std::vector<std::string> cas_paths;
  std::vector<AssetEntry> entries;  // ascending by key, keys unique
  OodleDecompressFn oodle_decompress = nullptr;
  std::unique_ptr<platform::LoadedLibrary> oodle_library;
  IndexMode index_mode = IndexMode::Game;
};

// Mod-data mode when FIFAModData holds a layout.toc, falling back to game mode when that
// fails; game mode otherwise. Each mode's index is read from its cache file in `cache_dir`,
// else scanned and saved there.
AssetResult<AssetIndex> open_asset_index(const fs::path& game_dir, const fs::path& cache_dir,
                                         const platform::DynamicLibrary& loader);

}  // namespace vnk::assets
