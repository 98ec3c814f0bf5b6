// Converts the published game tables (the folder data/game-tables of the shared material) into
// the program's data files.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace vnk::tools {

struct DataFile {
  std::string path;   // relative to the repository, e.g. "data/meta.json"
  std::string bytes;
};

// Every data file, in a fixed order. Fails with a text naming the source file and line.
std::expected<std::vector<DataFile>, std::string> convert_game_tables(const std::filesystem::path& source_dir);

}  // namespace vnk::tools
