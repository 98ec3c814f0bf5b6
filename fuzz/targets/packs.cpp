// packs.json as every registry change reads it: a file that is not read is set aside with its
// bytes and the registry starts empty; what the program then writes reads back the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_check.hpp"
#include "packs/pack_registry.hpp"
#include "scratch_file.hpp"
#include "state_file_check.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The app-data folder, and with it packs.json and the error log, in the scratch folder.
  const platform::ProgramFolders folders{fuzz::scratch_dir(), fuzz::scratch_dir() / "app", std::nullopt};
  const std::filesystem::path file = app::registry_path(folders);
  fuzz::scratch_file(std::filesystem::relative(file, fuzz::scratch_dir()).string(), data, size);
  const app::Registry read = app::load_registry(folders);
  VNK_FUZZ_CHECK(fuzz::input_kept(file, data, size));

  const auto back = app::parse_registry(app::registry_file_text(read));
  VNK_FUZZ_CHECK(back.has_value() && *back == read);
  fuzz::clear_scratch_dir();
  return 0;
}
