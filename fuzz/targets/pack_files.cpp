// A pack's own files as opening the pack and the profile check read them: the same bytes as
// its FIFA Mod Manager profile (the edition it names, the mods it has applied) and as its
// pack code file ma_goi.txt.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "mods_config.hpp"
#include "pack_files.hpp"
#include "scratch_file.hpp"
#include "vnk/launch/pack.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::scratch_file("pack/mm/FIFA Mod Manager.exe", data, 0);
  fuzz::scratch_file("pack/mm/ma_goi.txt", data, size);
  const std::filesystem::path profile = fuzz::scratch_file("pack/mm/FIFA Mod Manager.json", data, size);
  if (auto pack = launch::open_pack(fuzz::scratch_dir() / "pack")) (void)launch::pack_json(*pack);
  if (auto doc = launch::read_json_file(profile)) {
    (void)launch::applied_mod_names(*doc, core::GameEdition::Fc26);
    (void)launch::applied_mod_names(*doc, core::GameEdition::Fc27);
  }
  return 0;
}
