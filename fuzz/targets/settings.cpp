// settings.json as the program reads it at start: a file that is read is normalised, a file
// that is not is set aside with its bytes and the defaults are used; what the program then
// writes reads back as the same settings.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_check.hpp"
#include "scratch_file.hpp"
#include "program/settings.hpp"
#include "state_file_check.hpp"
#include "vnk/core/json.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The app-data folder, and with it the error log of the set-aside lines, in the scratch folder.
  const platform::ProgramFolders folders{fuzz::scratch_dir(), fuzz::scratch_dir() / "app", std::nullopt};
  const std::filesystem::path file = app::settings_path(folders);
  fuzz::scratch_file(std::filesystem::relative(file, fuzz::scratch_dir()).string(), data, size);
  const app::Settings read = app::read_settings_file(folders);
  VNK_FUZZ_CHECK(fuzz::input_kept(file, data, size));
  VNK_FUZZ_CHECK(read == app::normalize_settings(read));

  const auto back = core::parse_json_strict(app::settings_file_text(read));
  VNK_FUZZ_CHECK(back.has_value());
  const auto again = app::settings_from_json(*back);
  VNK_FUZZ_CHECK(again.has_value() && *again == read);
  fuzz::clear_scratch_dir();
  return 0;
}
