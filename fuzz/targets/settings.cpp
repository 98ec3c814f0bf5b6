// settings.json as the program reads it at start: a file that is read is normalised, a file
// that is not is set aside with its bytes and the defaults are used; what the program then
// writes reads back as the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "fuzz_check.hpp"
#include "scratch_file.hpp"
#include "settings.hpp"
#include "state_file_check.hpp"
#include "vnk/core/json.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The error log of the set-aside lines goes to the scratch folder.
  ::setenv("LOCALAPPDATA", fuzz::scratch_dir().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = fuzz::scratch_file("settings.json", data, size);
  const app::Settings read = app::read_settings_file(file);
  VNK_FUZZ_CHECK(fuzz::input_kept(file, data, size));
  VNK_FUZZ_CHECK(read == app::normalize_settings(read));

  const auto back = core::parse_json_strict(app::settings_file_text(read));
  VNK_FUZZ_CHECK(back.has_value());
  const auto again = app::settings_from_json(*back);
  VNK_FUZZ_CHECK(again.has_value() && *again == read);
  fuzz::clear_scratch_dir();
  return 0;
}
