// The seed corpora of the fuzz targets, written by the test fixture writers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vnk::fuzz_seeds {

namespace fs = std::filesystem;

// Writes seeds into <corpus>/<target>/; the first seed of a target empties its folder.
class SeedWriter {
 public:
  SeedWriter(fs::path corpus, fs::path source_dir) : corpus_(std::move(corpus)), source_dir_(std::move(source_dir)) {}
  void write(std::string_view target, std::string_view name, std::string_view bytes);
  // A file of the repository, e.g. "data/meta.json".
  std::string source_file(std::string_view relative) const;

 private:
  fs::path corpus_;
  fs::path source_dir_;
  std::string last_target_;
};

void write_json_seeds(SeedWriter& out);     // json, settings, packs, registry, version_info, le_config,
                                            // pack_files
void write_ini_seeds(SeedWriter& out);      // fcsetup
void write_save_seeds(SeedWriter& out);     // save, t3db, squad
void write_pe_seeds(SeedWriter& out);       // pe
void write_rar_seeds(SeedWriter& out);      // rar_listing, rar_names
void write_asset_seeds(SeedWriter& out);    // asset_*
void write_live_seeds(SeedWriter& out);     // live_memory
void write_season_seeds(SeedWriter& out);   // season
void write_update_seeds(SeedWriter& out);   // update_feed, minisign, web_mods

}  // namespace vnk::fuzz_seeds
