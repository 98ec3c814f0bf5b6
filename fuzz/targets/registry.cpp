// The registry stand-in file (VNK_REGISTRY_FILE) as every registry read takes it: each value
// of a known kind under a key of a known root reads back by its key and name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "fuzz_check.hpp"
#include "scratch_file.hpp"
#include "vnk/core/json.hpp"
#include "vnk/platform/registry.hpp"

using namespace vnk;

namespace {

bool is_value(const core::OrderedJson& v) {
  if (v.is_string() || v.is_number_unsigned()) return true;
  if (!v.is_array()) return false;
  for (const auto& s : v) {
    if (!s.is_string()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("VNK_REGISTRY_FILE", (fuzz::scratch_dir() / "registry.json").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::scratch_file("registry.json", data, size);
  const platform::Registry& registry = platform::system_registry();
  const auto doc = core::parse_json_strict_ordered(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!doc || !doc->is_object()) {
    VNK_FUZZ_CHECK(registry.value_names("HKLM\\SOFTWARE").empty());
    return 0;
  }
  for (const auto& [key, values] : doc->items()) {
    if (!values.is_object() || !platform::canonical_registry_key(key)) continue;
    (void)registry.value_names(key);
    for (const auto& [name, value] : values.items()) {
      if (is_value(value)) VNK_FUZZ_CHECK(registry.read_value(key, name).has_value());
    }
  }
  return 0;
}
