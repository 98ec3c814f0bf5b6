// A pack's FIFA Mod Manager profile as opening the pack and the profile check read it: the
// edition it names and the mods it has applied.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "scratch_file.hpp"
#include "vnk/launch/mods_config.hpp"
#include "vnk/launch/pack.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kNothing[1] = {0};
  fuzz::scratch_file("pack/mm/FIFA Mod Manager.exe", kNothing, 0);
  const std::filesystem::path profile = fuzz::scratch_file("pack/mm/FIFA Mod Manager.json", data, size);
  if (auto pack = launch::open_pack(fuzz::scratch_dir() / "pack")) (void)launch::pack_json(*pack);
  if (auto doc = launch::read_json_file(profile)) {
    (void)launch::applied_mod_names(*doc, core::GameEdition::Fc26);
    (void)launch::applied_mod_names(*doc, core::GameEdition::Fc27);
  }
  return 0;
}
