// Converts the published game tables into the program's data files.
// Usage: vnk_convert_game_tables <game-tables folder> <repository folder>
#include <iostream>

#include "convert.hpp"
#include "vnk/core/files.hpp"

// Exits with 2 for wrong usage, 1 for a failed conversion or write, and 0 on success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vnk_convert_game_tables <game-tables folder> <repository folder>\n";
    return 2;
  }
  auto files = vnk::tools::convert_game_tables(argv[1]);
  if (!files) {
    std::cerr << "vnk_convert_game_tables: " << files.error() << "\n";
    return 1;
  }
  const std::filesystem::path repo = argv[2];
  // All conversion is finished before the first write, so a bad source leaves the repository
  // untouched. A failed write stops the loop, and files written before it stay in place.
  for (const auto& f : *files) {
    const auto path = repo / f.path;
    if (auto ok = vnk::core::create_dirs(path.parent_path()); !ok) {
      std::cerr << "vnk_convert_game_tables: " << ok.error() << "\n";
      return 1;
    }
    if (auto ok = vnk::core::write_file_atomic(path, f.bytes); !ok) {
      std::cerr << "vnk_convert_game_tables: " << f.path << ": " << ok.error() << "\n";
      return 1;
    }
    std::cout << f.path << " " << f.bytes.size() << " bytes\n";
  }
  return 0;
}
