// Game data trees for tests: layout.toc catalogs, superbundle tocs, cas archives and the
// legacy-file manifests that the asset index reads, below a game folder or its FIFAModData.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/frostbite_writer.hpp"

namespace vnk::test {

namespace fs = std::filesystem;

// FNV-1 of the path, "\" read as "/", ASCII lower-cased: the key the game files are found by.
std::uint64_t test_asset_key(std::string_view game_path);

// Collects the pieces of a data tree, then writes them. Paths are relative to the root with
// "/"; the folder part "win32" of cas paths is written "Win32", as installs have it.
class GameDataWriter {
 public:
  explicit GameDataWriter(fs::path root) : root_(std::move(root)) {}

  void catalog(bool patch, std::int32_t persistent_index, std::string install_bundle);
  // Appends stored bytes to the cas archive of the catalog's bundle.
  CasSpot put(std::string_view stored, std::uint32_t catalog_id, std::uint16_t cas_num = 1, bool patch = false);
  void toc_chunk(const std::string& toc_rel, const Guid16& guid, const CasSpot& spot);
  void toc_bundle(const std::string& toc_rel, std::string name, std::string record);
  void file(const std::string& rel, std::string bytes);
  // The cas archive of a spot, relative to the root as it is written.
  std::string cas_file(const CasSpot& spot) const;
  // Writes everything; a layout.toc only for the folders that have catalogs.
  void write() const;

 private:
  struct Toc {
    std::vector<TocChunkRow> chunks;
    std::vector<TocBundleRow> bundles;
  };
  std::string cas_rel(std::uint32_t catalog_id, std::uint16_t cas_num, bool patch) const;
  fs::path root_;
  std::map<bool, std::vector<std::pair<std::int32_t, std::string>>> catalogs_;
  std::map<std::string, std::string> files_;
  std::map<std::string, Toc> tocs_;
};

struct GameFile {
  std::string game_path;
  std::string bytes;
  bool without_chunk = false;  // listed in the manifest with an all-zero GUID, not stored
  bool own_chunk = false;      // in a chunk of its own, whatever files_per_chunk says
};

// A whole tree: catalogs, the bundle win32/default_settings in globals.toc with its BinarySb
// and one collector per manifest, the manifests and the file chunks.
struct GameDataSpec {
  std::vector<GameFile> files;
  BlockCoding file_coding = BlockCoding::Zstd;
  BlockCoding meta_coding = BlockCoding::Zstd;          // BinarySb and collector files
  std::vector<BlockCoding> manifests = {BlockCoding::Zlib};  // one collector each; files dealt round-robin
  std::size_t files_per_chunk = 1;  // more than one: files packed into shared chunks
  // The toc that lists the manifest and file chunks: "globals", a superbundle the collectors
  // name, or (with `name_superbundle` false) a toc only the full scan finds.
  std::string chunk_toc = "globals";
  bool name_superbundle = true;
  std::string file_toc;      // where the file chunks are listed instead, when not empty
  bool patch = false;        // data in the Patch folder instead of Data
  std::size_t extra_tocs = 0;  // more toc files of filler chunks in Win32
  std::int64_t manifest_size_delta = 0;  // the collectors misstate the manifest's length by this
  std::uint32_t guid_seed = 0;  // added to every GUID's seed, so two trees can differ
  std::string file_bundle = "win32/superbundlelayout/fifa_installpackage_01";  // install bundle of the files
};

// A block-coded chunk of the tree's metadata (BinarySb, collector, manifest).
struct CodedChunk {
  std::string cas_file;  // relative to the root, as written
  CasSpot spot;
  std::uint64_t decoded_size = 0;
};

// Writes the tree `spec` describes below `root` (a game folder, or its FIFAModData); gives the coded
// metadata chunks.
std::vector<CodedChunk> write_game_data(const fs::path& root, const GameDataSpec& spec);

// The test Oodle library built with the tests, copied into `game_dir` as oo2core_9_win64.dll.
void install_test_oodle(const fs::path& game_dir);
// Where that library was built (VNK_TEST_OODLE_DIR at compile time).
fs::path test_oodle_library();

}  // namespace vnk::test
