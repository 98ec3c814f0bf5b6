// Live Editor's le_config.json as the launch's configuration step reads and patches it: a
// valid JSON file stays valid JSON.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "mods_config.hpp"
#include "pack_files.hpp"
#include "scratch_file.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"
#include "vnk/core/text.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The step under test is given the folder and not this path, so the file must carry the name
  // that step looks for.
  const std::filesystem::path file = fuzz::scratch_file("le_config.json", data, size);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Judged from the input buffer before the call below, which may rewrite the file.
  const bool was_json = core::is_valid_utf8(input) && core::Json::accept(launch::strip_byte_order_marks(input));
  (void)launch::configure_live_editor(fuzz::scratch_dir(), core::GameEdition::Fc27, false);
  // Input that was not valid JSON carries no promise about the file left behind; for it the run
  // just has to get through the call.
  if (was_json) {
    const auto after = core::read_file(file);
    VNK_FUZZ_CHECK(after.has_value());
    VNK_FUZZ_CHECK(core::Json::accept(launch::strip_byte_order_marks(*after)));
  }
  return 0;
}
