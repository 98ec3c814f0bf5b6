// The name rules of the import: archive entry names, volume names, pack folder names drawn
// from archive names, and the editions and versions named in them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "name.hpp"
#include "paths.hpp"
#include "rar.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)import::is_safe_relative_path(text);
  (void)import::is_valid_pack_folder_name(text);
  if (auto part = import::split_part_name(text)) {
    VNK_FUZZ_CHECK(!part->digits.empty());
  }
  (void)import::edition_from_name(text);
  (void)import::normalized_pack_name(text);
  // A name with a NUL cannot name a file.
  if (text.find('\0') != std::string_view::npos) return 0;
  const std::filesystem::path archive = std::filesystem::path("/tmp") / std::string(text);
  VNK_FUZZ_CHECK(import::is_valid_pack_folder_name(import::pack_folder_name(archive)));
  (void)import::archive_display_name(archive);
  return 0;
}
