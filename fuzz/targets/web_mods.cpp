// The web mod list as the play view reads it from the maker's site: the document, the mods
// kept for the site, and each kept mod written as the answer's JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "vnk/core/json.hpp"
#include "packs/web_mods.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto mods = app::read_web_mods(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!mods) return 0;
  const auto kept = app::keep_site_mods(std::move(*mods), "https://vantora.vn/");
  VNK_FUZZ_CHECK(kept.size() <= app::kWebModsShown);
  for (const app::WebMod& mod : kept) {
    VNK_FUZZ_CHECK(mod.url.starts_with("https://vantora.vn/"));
    VNK_FUZZ_CHECK(core::parse_json_strict(core::json_compact(app::web_mod_sorted_json(mod))).has_value());
    (void)app::web_mod_json(mod);
  }
  return 0;
}
