// The game's fcsetup.ini: the display mode the pack status reads from it, and the switch to
// borderless-window mode, after which the status reads "borderless".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "packs/fcsetup.hpp"
#include "fuzz_check.hpp"
#include "packs/pack_status.hpp"
#include "vnk/core/text.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The program reads the file only as UTF-8 text.
  if (!core::is_valid_utf8(text)) return 0;
  (void)app::display_mode_of(text);
  const std::string fixed = app::rewrite_display_mode(text);
  VNK_FUZZ_CHECK(app::display_mode_of(fixed) == "borderless");
  return 0;
}
