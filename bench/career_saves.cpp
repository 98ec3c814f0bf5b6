// Writes the career of the browser benchmark: LOCALAPPDATA below the folder given as the one
// argument, holding the game's settings folder with the real-scale synthetic career save twice
// (two saves to choose between) and its squad file.
#include <cstdio>
#include <filesystem>

#include "bench_save.hpp"
#include "vnk/core/files.hpp"
#include "vnk/save/embedded.hpp"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace vnk;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const test::SyntheticSave s = test::make_synthetic_save(save::embedded_file("data/meta.json"), bench::real_scale_career());
  const fs::path settings = fs::path(argv[1]) / "EA SPORTS FC 27" / "settings";
  bool ok = core::create_dirs(settings).has_value();
  ok = ok && core::write_file(settings / "CmMgrC20260715", s.save).has_value();
  ok = ok && core::write_file(settings / "CmMgrC20260716", s.save).has_value();
  ok = ok && core::write_file(settings / "Squads20260715", s.squad_files.at(0)).has_value();
  std::printf("%zu\n", s.payload_size);
  return ok ? 0 : 1;
}
