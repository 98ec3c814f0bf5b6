// Writes the seed corpora: vnk_fuzz_seeds <corpus folder> <repository folder>.
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "seeds.hpp"

namespace vnk::fuzz_seeds {

// Just the latest target is remembered, so the seeds of one target must be written in an unbroken
// run: writing save, t3db and then save again would empty the save folder a second time and lose
// its first seeds.
void SeedWriter::write(std::string_view target, std::string_view name, std::string_view bytes) {
  const fs::path dir = corpus_ / std::string(target);
  if (last_target_ != target) {
    std::error_code ec;
    // An error here is dropped, while the overload on the next line throws if the folder can't be
    // made.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    last_target_ = std::string(target);
  }
  std::ofstream file(dir / std::string(name), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write seed " + (dir / std::string(name)).string());
}

std::string SeedWriter::source_file(std::string_view relative) const {
  std::ifstream in(source_dir_ / std::string(relative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + std::string(relative));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vnk::fuzz_seeds

int main(int argc, char** argv) {
  using namespace vnk::fuzz_seeds;
  if (argc != 3) {
    std::fprintf(stderr, "usage: vnk_fuzz_seeds <corpus folder> <repository folder>\n");
    return 2;
  }
  try {
    SeedWriter out(argv[1], argv[2]);
    write_json_seeds(out);
    write_ini_seeds(out);
    write_save_seeds(out);
    write_pe_seeds(out);
    write_rar_seeds(out);
    write_asset_seeds(out);
    write_live_seeds(out);
    write_season_seeds(out);
    write_update_seeds(out);
  } catch (const std::exception& e) {
    // The first failure skips the remaining writers; seeds already written stay on disk, and
    // status 1 sets this apart from the usage error's 2.
    std::fprintf(stderr, "vnk_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
