// Where benchmarks keep their large fixtures: VNK_BENCH_DIR, else the temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vnk::bench {

inline std::filesystem::path bench_dir(const std::string& name) {
  const char* dir = std::getenv("VNK_BENCH_DIR");
  return std::filesystem::path(dir && *dir ? dir : std::filesystem::temp_directory_path().string()) / name;
}

}  // namespace vnk::bench
